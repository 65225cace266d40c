/*
 * Starts the object model once for the test program, then gives each test a stepped frame clock
 * and GameObjects that are destroyed when it ends. The startup runs from a global environment,
 * before the first SetUp, which needs the time manager to exist. Objects are remembered by
 * instance ID in one list that TearDown walks. StepTime moves the clock first and then updates the
 * time manager, so the returned delta covers that move.
 */
#include "Tests/ParticleSystem/ParticleSystemTestBuilder.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Player/Rand.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// The object model with the particle system class added by this host: the engine's class list
// leaves it out.
class ParticleSystemEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        LogCapture capture;
        StartObjectModel(ObjectModelHost());
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
    }
};

// The variable exists so that registration happens during static initialization, before the tests
// run. GoogleTest takes ownership of the environment, so nothing here deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ParticleSystemEnvironment);
} // namespace

void ParticleSystemTest::SetUp()
{
    m_Time = static_cast<TimeManager*>(GetTimeManagerIfExists());
    ASSERT_NE(nullptr, m_Time);
    m_Time->SetTimeScale(1.0f);
    m_Time->ResetTime();
    // Past the first frames after the reset, whose delta times are special.
    for (int frame = 0; frame < 3; ++frame)
        StepTime(0.015625);
    ReseedEngineRandomGenerators();
}

void ParticleSystemTest::TearDown()
{
    ParticleSystem::CleanupManager();
    ParticleSystem::ResetJobSchedulerForTests();
    // Newest objects go first. Looking each one up by ID means an object the test already
    // destroyed yields null and is skipped.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (GameObject* gameObject = dynamic_cast<GameObject*>(FindObjectInIDMap(*it)))
            DestroyObjectHighLevel(gameObject, true);
    m_Objects.clear();
}

float ParticleSystemTest::StepTime(double seconds)
{
    m_Clock.Advance(seconds);
    m_Time->Update();
    return m_Time->GetDeltaTime();
}

GameObject& ParticleSystemTest::NewObject(const char* name, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithTransform(name);
    gameObject.QueryComponent<Transform>()->SetPosition(position);
    m_Objects.push_back(gameObject.GetInstanceID());
    return gameObject;
}

ParticleSystem& ParticleSystemTest::NewSystem(const char* name, const Vector3f& position)
{
    GameObject& gameObject = NewObject(name, position);
    return *static_cast<ParticleSystem*>(AddComponent(gameObject, ParticleSystem::GetClassIDStatic()));
}
