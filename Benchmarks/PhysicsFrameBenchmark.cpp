// A whole engine frame of a physics scene: N boxes (1 m, 1 kg) dropped in a 10-wide grid onto a
// ground box, each with a C# behaviour whose Update reads its position, run by the PlayerLoop for
// 300 frames with rendering off; every frame advances the clock by the fixed step (1/50 s), so
// each frame runs one physics step. Beside it raw Bullet steps the same bodies 300 times. Each
// iteration is the 300 frames: microseconds per frame are the time / 300, and the ratio shows
// what the engine adds to the physics.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Tests/TestSupport/PhysicsSlots.h"
#include "Runtime/ExportGenerated/ScriptingCollision.h"
#include "Tests/TestSupport/ScopedSlot.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include "Benchmarks/BulletBoxWorld.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
// Runs the same box drop through the whole player loop and through Bullet alone, with a fresh
// scene for each timed iteration. SteppedClock replaces the engine's time source, so game time
// depends on the number of frames and not on how fast the machine runs them. StartEngine installs
// that clock once per process; FrameOnMirel then advances it before each PlayerLoop call. Building
// and destroying the scenes happens with the timer paused in both functions.
const double kFrameSeconds = 0.02;
const int kFrames = 300;

class SteppedClock : public TimeSinceStartupClock
{
public:
    double GetTimeSinceStartup() override { return m_Now; }
    void Advance() { m_Now += kFrameSeconds; }

private:
    // Never set back: an iteration moves it from 10 to 16, and the next one goes on from there, so
    // the engine never sees time run backwards.
    double m_Now = 10.0;
};

// Global, since StartEngine hands out its address and FrameOnMirel advances it later.
SteppedClock gClock;

MonoManager* StartEngine()
{
    static MonoManager* manager = []() -> MonoManager* {
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        InstallInternalCallRegistration();
        // The scripting host's slots, as the program's wiring fills them.
        static ScopedManagedHostSlots managedHost;
        static ScopedPhysicsSlots physics;
        static ScopedSlot collisions(&GetCollisionToScripting, &SetCollisionToScripting, &CollisionToScripting);
        if (!InitializeManagedRuntime() || chdir(MIREL_BENCH_DATA_DIR) != 0)
            return nullptr;
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        MonoManager* created = new MonoManager();
        SetMonoManager(created);
        created->GetAssemblyNames() = {"MirelEngine.dll", "", "MirelBenchPhysics.dll"};
        created->AwakeFromLoad();
        // Index 2 is MirelBenchPhysics.dll in the list above; FrameOnMirel takes its script class
        // from this image.
        if (!created->GetImage(2))
            return nullptr;
        // The clock goes in before ResetTime, so the time manager restarts against stepped time
        // and not the real clock.
        SetTimeSinceStartupClock(&gClock);
        TimeManager& time = *static_cast<TimeManager*>(GetTimeManagerIfExists());
        // Cast from the constant that Advance uses, so changing the frame length keeps one physics
        // step to a frame.
        time.SetFixedDeltaTime(float(kFrameSeconds));
        time.ResetTime();
        return created;
    }();
    return manager;
}

Vector3f DropPosition(int index)
{
    // Index 23 is column 3 of row 2, so (4.5, 1.0, 3.0). The ground's top is at 0, so a 1 m box
    // starts with its underside at 0.5 and falls half a metre.
    return Vector3f(float(index % 10) * 1.5f, 1.0f, float(index / 10) * 1.5f);
}

void FrameOnMirel(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    if (!manager)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    const int count = int(state.range(0));
    // One script object serves the boxes of all iterations and is destroyed after the loop.
    MonoScript* script =
        CreateMonoScriptForClass(mono_class_from_name(manager->GetImage(2), "MirelBench", "ReadPosition"));
    for (auto _ : state)
    {
        // A new scene for each iteration, since the last one's boxes have already landed.
        state.PauseTiming();
        std::vector<int> objects;
        GameObject& ground = CreateGameObjectWithTransform("Ground");
        ground.QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        static_cast<BoxCollider*>(AddComponent(ground, BoxCollider::kClassID))->SetSize(Vector3f(400, 1, 400));
        objects.push_back(ground.GetInstanceID());
        for (int i = 0; i < count; ++i)
        {
            GameObject& box = CreateGameObjectWithTransform("Box");
            box.QueryComponent<Transform>()->SetPosition(DropPosition(i));
            AddComponent(box, BoxCollider::kClassID);
            AddComponent(box, Rigidbody::kClassID);
            AddComponent(box, MonoBehaviour::kClassID, script);
            objects.push_back(box.GetInstanceID());
        }
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            gClock.Advance();
            PlayerLoop();
        }
        state.PauseTiming();
        for (int id : objects)
            if (Object* object = FindObjectInIDMap(id))
                DestroyObjectHighLevel(object, true);
        // The next iteration begins with PauseTiming, which expects a running timer.
        state.ResumeTiming();
    }
    DestroySingleObject(script);
}

void FrameOnBullet(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<BulletBoxWorld>(int(state.range(0)), DropPosition, false);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            world->Step(float(kFrameSeconds));
        state.PauseTiming();
        benchmark::DoNotOptimize(world->FirstBody().getWorldTransform().getOrigin());
        // Destroyed by hand while the timer is paused; left to the end of the scope, the world's
        // teardown would be timed.
        world.reset();
        state.ResumeTiming();
    }
}
} // namespace

// A reported 150 ms is 150 / 300 = 0.5 ms, or 500 microseconds, per frame.
BENCHMARK(FrameOnMirel)->Name("BoxDrop300Frames@mirel")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameOnBullet)->Name("BoxDrop300Frames@bullet")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
