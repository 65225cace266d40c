// One fixed step of 1 to 500 resting boxes (1 m, 1 kg, a grid 1.5 m apart on a ground box, at
// 1/50 s, sleeping off so that every body is stepped): the engine's PhysicsManager::Simulate, with
// every box reporting staying contacts to a component (so the step writes back N poses and
// dispatches N collision messages), against a raw Bullet world stepping the same bodies.
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Registration/ObjectModelStartup.h"

#include "Benchmarks/BulletBoxWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Steps a grid of settled boxes and reports, beside the time, how many stay messages reached them
// per step. StartEngine registers StayCounter with the object model once; a Mirel run then builds
// its own ground and boxes, settles them, times Simulate, and reads the counters before destroying
// the boxes that own them. NewObject makes the bare objects, and the caller adds collider, body
// and counter. The raw Bullet run shares GridPosition, the step length and the twenty settling
// steps.
const float kStep = 1.0f / 50.0f;

// Handles "OnCollisionStay", as the game's passengers do, and counts what it gets.
class StayCounter : public Component
{
    DECLARE_OBJECT_CLASS(StayCounter, Component, 219, 0)
public:
    StayCounter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    uint32_t GetSupportedMessages() override { return 1; }
    static void PostInitializeClass()
    {
        // The callback casts the receiver without a check, which holds because it is registered
        // under this class's own ID.
        RegisterMessageCallback(kClassID, kOnCollisionStay,
                                [](Object* receiver, int, MessageData&) { ++static_cast<StayCounter*>(receiver)->count; },
                                kCollisionMessageParameter);
    }
    // Grows from the component's creation on, so it includes the settling steps.
    int count = 0;
};

void StartEngine()
{
    static bool started = [] {
        ObjectModelHost host;
        // Filled in before StartObjectModel, which takes the host and with it this registration.
        host.registerClasses = [] { MIREL_REGISTER_CLASS_CALLBACKS(StayCounter, &StayCounter::PostInitializeClass, nullptr, nullptr); };
        StartObjectModel(host);
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        return true;
    }();
    (void)started;
}

Vector3f GridPosition(int index)
{
    // Index 27 is column 2 of row 1, so (3.0, 0.5, 1.5). With 500 boxes the farthest centre is at
    // x 36 and z 28.5, well inside the ground's 200 to either side.
    return Vector3f(float(index % 25) * 1.5f, 0.5f, float(index / 25) * 1.5f);
}

GameObject* NewObject(const char* name, const Vector3f& position)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    // The Transform has to exist before SetPosition is called on the query's result below.
    AddComponent(*gameObject, Transform::GetClassIDStatic());
    gameObject->Activate();
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    return gameObject;
}

void RestingBoxesStepOnMirel(benchmark::State& state)
{
    StartEngine();
    PhysicsManager& manager = GetPhysicsManager();
    // Set on the shared manager before this run creates a body; a speed cannot fall below zero.
    manager.SetSleepVelocity(0.0f);
    manager.SetSleepAngularVelocity(0.0f);
    const int count = int(state.range(0));
    std::vector<GameObject*> objects;
    GameObject* ground = NewObject("Ground", Vector3f(0, -0.5f, 0));
    static_cast<BoxCollider*>(AddComponent(*ground, BoxCollider::GetClassIDStatic()))->SetSize(Vector3f(400, 1, 400));
    std::vector<StayCounter*> counters;
    for (int i = 0; i < count; ++i)
    {
        GameObject* box = NewObject("Box", GridPosition(i));
        AddComponent(*box, BoxCollider::GetClassIDStatic());
        AddComponent(*box, Rigidbody::GetClassIDStatic());
        counters.push_back(static_cast<StayCounter*>(AddComponent(*box, StayCounter::GetClassIDStatic())));
        objects.push_back(box);
    }
    // Settled and in touch before the timing starts.
    for (int s = 0; s < 20; ++s)
        manager.Simulate(kStep);
    for (auto _ : state)
        manager.Simulate(kStep);
    int stays = 0;
    for (StayCounter* counter : counters)
        stays += counter->count;
    // The counters also saw the 20 settling steps, so these are added to the divisor and must
    // match that loop. With 80 timed steps, 990 stays make 990 / 100 = 9.9 per step.
    state.counters["stays/step"] = benchmark::Counter(double(stays) / double(state.iterations() + 20));
    for (GameObject* object : objects)
        DestroyObjectHighLevel(object, true);
    DestroyObjectHighLevel(ground, true);
}

void RestingBoxesStepOnBullet(benchmark::State& state)
{
    BulletBoxWorld world(int(state.range(0)), GridPosition, true);
    for (int s = 0; s < 20; ++s)
        world.Step(kStep);
    for (auto _ : state)
        world.Step(kStep);
    // Reading a pose afterwards keeps the compiler from dropping the steps as unused work.
    benchmark::DoNotOptimize(world.FirstBody().getWorldTransform().getOrigin());
}
} // namespace

BENCHMARK(RestingBoxesStepOnMirel)->Name("RestingBoxesStep@mirel")->Arg(1)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(RestingBoxesStepOnBullet)->Name("RestingBoxesStep@bullet")->Arg(1)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
