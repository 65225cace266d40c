// One fixed step (PhysicsManager::Simulate at 1/40 s, the game's base step) of 1 to 64 passengers
// resting on a truck bed: each a box body with a configurable joint holding its upright drive, a
// constant force pressing it down, and the game's passenger script receiving "OnCollisionStay"
// (a managed Collision per receiver, then the script's contact rules). The managed side also
// reports the managed bytes a step allocates. Beside it, raw Bullet steps the same boxes.
#include "Benchmarks/BulletBoxWorld.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/ExportGenerated/ScriptingCollision.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Tests/TestSupport/ScopedSlot.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <vector>

namespace
{
// Builds a settled scene of passengers through the engine's own object calls, times its steps,
// then runs a second, untimed batch of steps to work out the managed bytes per step. StartEngine
// does its setup once per process, and the benchmark sizes share the manager it returns.
// RestingPassengers hands back instance IDs, and Destroy takes them at the end so that the next
// size does not begin with leftover bodies. StepOnBullet shares the grid function, step length and
// ten settling steps.
const float kStep = 1.0f / 40.0f;
// Positions in the assembly name list that StartEngine fills: 2 is MirelGame.dll and 3 is
// MirelBenchPhysics.dll. Reordering that list means changing these too.
const int kGameImage = 2, kBenchImage = 3;

MonoManager* StartEngine()
{
    // A function-local static, so the lambda runs on the first call only. A failed start is
    // remembered as null too, and later sizes skip instead of trying again.
    static MonoManager* manager = []() -> MonoManager* {
        ObjectModelHost host;
        StartObjectModel(host);
        RegisterMirelEngineAOTModule();
        InstallInternalCallRegistration();
        // Static, because the scoped slots have to last beyond this lambda for the steps that run
        // later.
        static ScopedManagedHostSlots managedHost;
        static ScopedSlot collisions(&GetCollisionToScripting, &SetCollisionToScripting, &CollisionToScripting);
        if (!InitializeManagedRuntime() || chdir(MIREL_BENCH_DATA_DIR) != 0)
            return nullptr;
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        MonoManager* created = new MonoManager();
        SetMonoManager(created);
        created->GetAssemblyNames() = {"MirelEngine.dll", "", "MirelGame.dll", "MirelBenchPhysics.dll"};
        created->AwakeFromLoad();
        // Both images are checked here because StepOnMirel looks up classes in each without
        // testing the image again.
        return created->GetImage(kGameImage) && created->GetImage(kBenchImage) ? created : nullptr;
    }();
    return manager;
}

struct Grid
{
    float x, y, z;
};
// Eight to a row: i = 10 gives column 2 and row 1, so (3.0, 0.5, 1.5). The height is half a unit
// above the bed's top, which lies at -0.5 + 0.5 = 0.
Grid GridPosition(int i) { return {float(i % 8) * 1.5f, 0.5f, float(i / 8) * 1.5f}; }

// The bed and N passengers settled on it, aboard: pressed down by 8 and held upright by the
// drive (the steps of settling are not timed).
std::vector<int> RestingPassengers(int count, MonoScript* passengerScript)
{
    std::vector<int> objects;
    GameObject& bed = CreateGameObjectWithTransform("Bed");
    bed.QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
    static_cast<BoxCollider*>(AddComponent(bed, BoxCollider::kClassID))->SetSize(Vector3f(400, 1, 400));
    objects.push_back(bed.GetInstanceID());
    for (int i = 0; i < count; ++i)
    {
        GameObject& passenger = CreateGameObjectWithTransform("Passenger");
        const Grid p = GridPosition(i);
        passenger.QueryComponent<Transform>()->SetPosition(Vector3f(p.x, p.y, p.z));
        AddComponent(passenger, BoxCollider::kClassID);
        AddComponent(passenger, Rigidbody::kClassID);
        ConfigurableJoint* joint = static_cast<ConfigurableJoint*>(AddComponent(passenger, ConfigurableJoint::kClassID));
        JointDrive upright;
        upright.mode = 1;
        upright.positionSpring = 0.4f;
        upright.positionDamper = 0.1f;
        joint->SetAngularXDrive(upright);
        static_cast<ConstantForce*>(AddComponent(passenger, ConstantForce::kClassID))->SetForce(Vector3f(0, -8, 0));
        if (passengerScript)
            AddComponent(passenger, MonoBehaviour::kClassID, passengerScript);
        objects.push_back(passenger.GetInstanceID());
    }
    for (int i = 0; i < 10; ++i)
        GetPhysicsManager().Simulate(kStep);
    return objects;
}

void Destroy(const std::vector<int>& objects)
{
    // Looking each ID up skips an object that is already gone, where a stored pointer would
    // dangle.
    for (int id : objects)
        if (Object* object = FindObjectInIDMap(id))
            DestroyObjectHighLevel(object, true);
}

void StepOnMirel(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    if (!manager)
    {
        state.SkipWithError("the managed runtime or the game assembly did not start");
        return;
    }
    MonoScript* script = CreateMonoScriptForClass(mono_class_from_name(manager->GetImage(kGameImage), "", "Immigrant"));
    if (!script)
    {
        state.SkipWithError("the game assembly has no passenger script");
        return;
    }
    const std::vector<int> objects = RestingPassengers(int(state.range(0)), script);
    for (auto _ : state)
        GetPhysicsManager().Simulate(kStep);
    MonoMethod* allocated = mono_class_get_method_from_name(
        mono_class_from_name(manager->GetImage(kBenchImage), "MirelBench", "StayReceiver"), "AllocatedBytes", 0);
    // The null target means a static method is called, and its boxed result is read as a 64-bit
    // integer. A missing method or a null result reads as 0.
    auto allocatedBytes = [allocated]() -> int64_t {
        MonoObject* boxed = allocated ? mono_runtime_invoke(allocated, nullptr, nullptr, nullptr) : nullptr;
        return boxed ? *static_cast<int64_t*>(mono_object_unbox(boxed)) : 0;
    };
    // These steps sit outside the timed loop, so the managed calls that read the total do not add
    // to the measured time. A growth of 102400 bytes over the 50 steps would be reported as 2048
    // per step.
    const int kMeasuredSteps = 50;
    const int64_t before = allocatedBytes();
    for (int i = 0; i < kMeasuredSteps; ++i)
        GetPhysicsManager().Simulate(kStep);
    const int64_t after = allocatedBytes();
    state.counters["managedBytesPerStep"] = double(after - before) / kMeasuredSteps;
    // The passengers carry components made from this script, so they go first and the script after
    // them.
    Destroy(objects);
    DestroySingleObject(script);
}

void StepOnBullet(benchmark::State& state)
{
    BulletBoxWorld world(int(state.range(0)), GridPosition, false);
    for (int i = 0; i < 10; ++i)
        world.Step(kStep);
    for (auto _ : state)
        world.Step(kStep);
    benchmark::DoNotOptimize(world.FirstBody().getWorldTransform().getOrigin().y());
}
} // namespace

// A multiplier of 4 from 1 to 64 gives the sizes 1, 4, 16 and 64.
BENCHMARK(StepOnMirel)->Name("RestingPassengerSteps@mirel")->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMicrosecond);
BENCHMARK(StepOnBullet)->Name("RestingPassengerSteps@bullet")->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMicrosecond);
