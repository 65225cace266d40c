/*
 * Gives the particle tests a running object model, a clock they move by hand and a known random
 * state. The environment registered at static initialization starts the object model before the
 * first test. After that, the fixture's set-up settles the frame time and reseeds the generators,
 * and its tear-down destroys whatever the test created, by instance ID. Collision messages go into
 * one list shared by all recorders, and particles can be copied into plain rows so that two runs
 * can be compared bit for bit.
 */
#include "Tests/Particles/ParticleTestSupport.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Particles/WorldParticleCollider.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Player/Rand.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
class ParticleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        LogCapture capture;
        // The collision recorder is a test class: only this host makes it.
        ObjectModelHost host;
        // The callback has to be in the host before StartObjectModel receives it. Without the
        // registration the recorder class would have no message handler.
        host.registerClasses = [] {
            MIREL_REGISTER_CLASS_CALLBACKS(ParticleCollisionRecorder, &ParticleCollisionRecorder::PostInitializeClass,
                                           nullptr, nullptr);
        };
        StartObjectModel(host);
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
    }
};

// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// to make the call run during static initialization, ahead of the tests.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ParticleEnvironment);
} // namespace

// The list is built at the first call and outlives each test. The fixture does not empty it, so a
// test that compares the whole list has to clear it first.
std::vector<std::string>& ParticleCollisionRecorder::Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

void ParticleCollisionRecorder::PostInitializeClass()
{
    RegisterMessageCallback(
        kClassID, kOnParticleCollision,
        [](Object* receiver, int, MessageData& data) {
            // The cast holds because the callback is registered under this class's own ID.
            ParticleCollisionRecorder& recorder = *static_cast<ParticleCollisionRecorder*>(receiver);
            GameObject* other = data.GetPointer<GameObject>();
            // Recorded before the emission below, so a message raised by that emission lands after
            // this one. A collision argument of null is written as the word "null".
            Messages().push_back(recorder.GetGameObject()->GetName() + std::string(" <- ") +
                                 (other != nullptr ? other->GetName() : "null"));
            if (recorder.emitInto != nullptr && recorder.emitCount != 0)
                recorder.emitInto->EmitFromScript(recorder.emitCount);
        },
        kGameObjectMessageParameter);
}

void ParticleTest::SetUp()
{
    m_Time = static_cast<TimeManager*>(GetTimeManagerIfExists());
    ASSERT_NE(nullptr, m_Time);
    // With a scale of 1, the delta time equals the clock's step. The step of 0.015625 is 1/64,
    // which a float holds exactly.
    m_Time->SetTimeScale(1.0f);
    m_Time->ResetTime();
    // Past the first frames after the reset, whose delta times are special.
    for (int frame = 0; frame < 3; ++frame)
        StepTime(0.015625);
    // Reseeding comes last, so the draws a test sees do not depend on the tests that ran before
    // it.
    ReseedEngineRandomGenerators();
}

void ParticleTest::TearDown()
{
    // Newest objects go first. IDs are kept instead of pointers because a test may already have
    // destroyed an object; the lookup then gives null and both branches are skipped.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        Object* object = FindObjectInIDMap(*it);
        if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
            DestroyObjectHighLevel(gameObject, true);
        else if (object)
            DestroySingleObject(object);
    }
}

float ParticleTest::StepTime(double seconds)
{
    // The clock has to move before the update, or the step would only show in the next frame's
    // delta time.
    m_Clock.Advance(seconds);
    m_Time->Update();
    return m_Time->GetDeltaTime();
}

GameObject& ParticleTest::NewObject(const char* name, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithTransform(name);
    gameObject.QueryComponent<Transform>()->SetPosition(position);
    m_Objects.push_back(gameObject.GetInstanceID());
    return gameObject;
}

Mesh& ParticleTest::NewMesh(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals,
                            const std::vector<uint16_t>& indices, int topology)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName("Emitter Mesh");
    // Empty arrays are skipped, which lets a test build a mesh without positions or without
    // normals.
    if (!positions.empty())
        mesh->SetVertices(positions.data(), positions.size());
    if (!normals.empty())
        mesh->SetNormals(normals.data(), normals.size());
    Mesh::IndexContainer indexBuffer;
    indexBuffer.assign(indices.begin(), indices.end());
    Mesh::SubMeshContainer submeshes;
    SubMesh submesh;
    submesh.indexCount = uint32_t(indices.size());
    submesh.topology = topology;
    submeshes.push_back(submesh);
    mesh->AssignIndicesAndSubMeshes(indexBuffer, submeshes);
    m_Objects.push_back(mesh->GetInstanceID());
    return *mesh;
}

ParticleRow::ParticleRow(const Particle& p)
{
    // Tests index this order directly: 0 to 2 position, 3 to 5 velocity, 6 size, 9 and 10 the
    // energies, 11 to 14 colour.
    const float row[15] = {p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y, p.velocity.z,
                           p.size, p.rotation, p.angularVelocity, p.energy, p.startEnergy, float(p.color.r),
                           float(p.color.g), float(p.color.b), float(p.color.a)};
    std::memcpy(values, row, sizeof(values));
}

bool ParticleRow::operator==(const ParticleRow& other) const
{
    // This compares bits, not values: 0.0 and -0.0 count as different, and there is no tolerance.
    return std::memcmp(values, other.values, sizeof(values)) == 0;
}

std::vector<ParticleRow> RowsOf(const ParticleArray& particles)
{
    std::vector<ParticleRow> rows;
    for (const Particle& particle : particles)
        rows.emplace_back(particle);
    return rows;
}
