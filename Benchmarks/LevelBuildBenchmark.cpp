// The level builder: LevelBuilder.Build of a 200-piece level and the capture of every kind back
// into a record, run in C# as the game runs them, beside 200 plain Instantiate calls of the same
// prefabs under one root: what the builder's own work (lookups, scaling, lists, the markers' sort,
// the capture) costs over the copies it must make anyway.
#include "Game/GameAOT.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

#include <string>

namespace
{
constexpr int kPieces = 200;
const int kBenchImage = 3;

struct Bench
{
    MonoMethod* build = nullptr;
    MonoMethod* instantiate = nullptr;
};

Bench* StartBench()
{
    static Bench* bench = [] {
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        RegisterGameAOTModule();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_LEVELBUILD_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelGame.dll", "MirelLevelBuildBench.dll"}, &RegisterInternalCalls},
            error);
        MonoImage* image = manager ? manager->GetImage(kBenchImage) : nullptr;
        MonoClass* builds = image ? mono_class_from_name(image, "MirelBench", "LevelBuilds") : nullptr;
        if (!builds)
            return static_cast<Bench*>(nullptr);
        Bench* made = new Bench();
        made->build = mono_class_get_method_from_name(builds, "Build", 1);
        made->instantiate = mono_class_get_method_from_name(builds, "Instantiate", 1);
        int pieces = kPieces;
        void* arguments[] = {&pieces};
        MonoObject* exception = nullptr;
        MonoObject* set = mono_runtime_invoke(mono_class_get_method_from_name(builds, "Setup", 1), nullptr, arguments, &exception);
        if (exception || !set || !made->build || !made->instantiate)
            return static_cast<Bench*>(nullptr);
        return made;
    }();
    return bench;
}

long long InvokeCount(MonoMethod* method, int count)
{
    void* arguments[] = {&count};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    return exception || !result ? -1 : *static_cast<long long*>(mono_object_unbox(result));
}

void Run(benchmark::State& state, MonoMethod* Bench::*method, const char* what)
{
    Bench* bench = StartBench();
    if (!bench)
    {
        state.SkipWithError("the level build benchmark assembly did not load");
        return;
    }
    long long placed = 0;
    for (auto _ : state)
    {
        placed = InvokeCount(bench->*method, 1);
        if (placed != kPieces)
        {
            state.SkipWithError(what);
            return;
        }
    }
    state.counters["pieces"] = double(placed);
}

void BuildAndCapture(benchmark::State& state) { Run(state, &Bench::build, "Build did not place every piece"); }
void PlainInstantiate(benchmark::State& state) { Run(state, &Bench::instantiate, "Instantiate did not copy every piece"); }
} // namespace

BENCHMARK(BuildAndCapture)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainInstantiate)->Unit(benchmark::kMicrosecond);
