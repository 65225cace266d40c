// A level's moving furniture: 200 pieces, a third each vertical movers on kinematic bodies,
// rotators and random blinkers. Components: µs per frame of their per-frame and physics-step
// calls as the behaviour managers make them (one frame, one physics step); PlainLoop: the same
// motions written as one C# loop over the transforms, bodies and renderers.
#include "Game/GameAOT.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Tests/TestSupport/ManualClock.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/tokentype.h>

#include <cstdio>
#include <string>

namespace
{
constexpr int kPieces = 200;
constexpr double kFrame = 0.025; // one physics step a frame
const int kGameImage = 2, kBenchImage = 3;

struct Engine
{
    MonoManager* manager = nullptr;
    TimeManager* time = nullptr;
    ManualClock* clock = nullptr;
};

void RegisterScripts(MonoImage* image, MonoImage* engine)
{
    MonoClass* behaviour = mono_class_from_name(engine, "MirelEngine", "MonoBehaviour");
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= types; ++row)
        if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row))
            if (klass != behaviour && mono_class_is_subclass_of(klass, behaviour, false))
                CreateMonoScriptForClass(klass);
}

Engine* StartEngine()
{
    static Engine* engine = [] {
        AudioKit::SetDriverCountOverride(0);
        AudioKit::SetStepLockedNoSound(true);
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        RegisterGameAOTModule();
        static ScopedManagedHostSlots managedHost;
        static ScopedRecordingGfxDevice device;
        std::string error;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_MOTIONS_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelGame.dll", "MirelLevelMotionsBench.dll"}, &RegisterInternalCalls},
            error);
        if (!manager || !manager->GetImage(kGameImage) || !manager->GetImage(kBenchImage))
        {
            std::fprintf(stderr, "bench_level_motions: %s\n", error.c_str());
            return static_cast<Engine*>(nullptr);
        }
        Engine* created = new Engine();
        created->manager = manager;
        created->clock = new ManualClock();
        created->time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kTimeManager, created->time);
        SetGameManager(kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kPhysicsManager, Object::Produce(PhysicsManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        RegisterScripts(manager->GetImage(kGameImage), manager->GetImage(0));
        return created;
    }();
    return engine;
}

MonoMethod* BenchMethod(Engine& engine, const char* method)
{
    MonoClass* found = mono_class_from_name(engine.manager->GetImage(kBenchImage), "MirelBench", "LevelMotionScenes");
    return found ? mono_class_get_method_from_name(found, method, -1) : nullptr;
}

bool Invoke(MonoMethod* method, void** arguments)
{
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception)
        std::fprintf(stderr, "bench_level_motions: the bench scene raised an exception\n");
    return exception == nullptr;
}

void Advance(Engine& engine)
{
    engine.clock->Advance(kFrame);
    engine.time->Update();
}

bool MakeScene(Engine& engine, bool components)
{
    MonoMethod* make = BenchMethod(engine, "MakeScene");
    int count = kPieces;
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
            break;
        }
    }
    DestroyScene(*engine);
    state.SetItemsProcessed(state.iterations() * kPieces);
}
} // namespace

BENCHMARK(Components)->Name("LevelMotionsFrame@components")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Name("LevelMotionsFrame@one-loop")->Unit(benchmark::kMicrosecond);
