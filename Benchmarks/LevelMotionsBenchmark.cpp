// A level's moving furniture: 200 pieces, a third each vertical movers on kinematic bodies,
// rotators and random blinkers. Components: µs per frame of their per-frame and physics-step
// calls as the behaviour managers make them (one frame, one physics step); PlainLoop: the same
// motions written as one C# loop over the transforms, bodies and renderers.
#include "Benchmarks/GameScriptsBench.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Tests/TestSupport/ManualClock.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
// Times two ways of moving one scene of 200 pieces: through the behaviour managers, and through a
// single C# method called once a frame. Both benchmarks take the shared engine from StartEngine,
// build a scene, step a manual clock while the timer is paused, time the motion calls alone and
// then remove the scene. The engine is made once per process, so the clock runs on from one
// benchmark to the next, and a run must leave no pieces behind for the next one.
constexpr int kPieces = 200;
constexpr double kFrame = 0.025; // one physics step a frame
using namespace GameScriptsBench;

struct Engine
{
    MonoManager* manager = nullptr;
    TimeManager* time = nullptr;
    ManualClock* clock = nullptr;
};

// Handed to StartRuntime as its hook. The device is a function static, so it outlives this call
// and stays in place while the scenes run.
void SilentAudioAndRecordedDrawing()
{
    SilenceAudio();
    static ScopedRecordingGfxDevice device;
}

// The lambda runs on the first call and its result is kept, a null one included, so a failed start
// is not tried again. The managers are set once the runtime is up, and the scripts are registered
// after them.
Engine* StartEngine()
{
    static Engine* engine = [] {
        MonoManager* manager =
            StartRuntime(MIREL_MOTIONS_BENCH_DATA_DIR, "MirelLevelMotionsBench.dll", &SilentAudioAndRecordedDrawing);
        if (!manager)
            return static_cast<Engine*>(nullptr);
        Engine* created = new Engine();
        created->manager = manager;
        created->clock = new ManualClock();
        created->time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kTimeManager, created->time);
        SetGameManager(kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kPhysicsManager, Object::Produce(PhysicsManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        RegisterBehaviourScripts(*manager, kGameImage);
        return created;
    }();
    return engine;
}

MonoMethod* BenchMethod(Engine& engine, const char* method)
{
    return GameScriptsBench::BenchMethod(*engine.manager, "LevelMotionScenes", method);
}

bool Invoke(MonoMethod* method, void** arguments)
{
    return InvokeStatic(method, arguments);
}

void Advance(Engine& engine)
{
    // The clock moves first so that the update sees the new time.
    engine.clock->Advance(kFrame);
    engine.time->Update();
}

bool MakeScene(Engine& engine, bool components)
{
    MonoMethod* make = BenchMethod(engine, "MakeScene");
    int count = kPieces;
    // Value arguments go in by address, so the flag is first stored as a MonoBoolean, Mono's own
    // type for a managed bool, and the callee reads the width it expects.
    MonoBoolean withComponents = components;
    void* arguments[] = {&count, &withComponents};
    return make && Invoke(make, arguments);
}

void DestroyScene(Engine& engine)
{
    if (MonoMethod* destroy = BenchMethod(engine, "DestroyScene"))
        Invoke(destroy, nullptr);
}

void Components(benchmark::State& state)
{
    Engine* engine = StartEngine();
    if (!engine || !MakeScene(*engine, true))
    {
        state.SkipWithError("the level motions scene could not be made");
        return;
    }
    // The first frame runs every Start.
    Advance(*engine);
    GetFixedBehaviourManager().Update();
    GetBehaviourManager().Update();
    for (auto _ : state)
    {
        state.PauseTiming();
        Advance(*engine);
        state.ResumeTiming();
        GetFixedBehaviourManager().Update();
        GetBehaviourManager().Update();
    }
    DestroyScene(*engine);
    state.SetItemsProcessed(state.iterations() * kPieces);
}

void PlainLoop(benchmark::State& state)
{
    Engine* engine = StartEngine();
    MonoMethod* move = engine ? BenchMethod(*engine, "MoveAll") : nullptr;
    // The method is looked up first, so a missing one ends the run before a scene is made.
    if (!move || !MakeScene(*engine, false))
    {
        state.SkipWithError("the level motions scene could not be made");
        return;
    }
    float frame = float(kFrame);
    void* arguments[] = {&frame};
    for (auto _ : state)
    {
        state.PauseTiming();
        Advance(*engine);
        state.ResumeTiming();
        if (!Invoke(move, arguments))
        {
            state.SkipWithError("the plain loop failed");
            // Breaking out rather than returning lets the scene still be destroyed below.
            break;
        }
    }
    DestroyScene(*engine);
    state.SetItemsProcessed(state.iterations() * kPieces);
}
} // namespace

BENCHMARK(Components)->Name("LevelMotionsFrame@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Name("LevelMotionsFrame@one-loop")->Unit(benchmark::kMicrosecond);
