// The level builder: LevelBuilder.Build of a 200-piece level and the capture of every kind back
// into a record, run in C# as the game runs them, beside 200 plain Instantiate calls of the same
// prefabs under one root: what the builder's own work (lookups, scaling, lists, the markers' sort,
// the capture) costs over the copies it must make anyway.
#include "Benchmarks/GameScriptsBench.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kPieces = 200;
using namespace GameScriptsBench;

struct Bench
{
    MonoMethod* build = nullptr;
    MonoMethod* instantiate = nullptr;
};

Bench* StartBench()
{
    static Bench* bench = [] {
        MonoManager* manager = StartRuntime(MIREL_LEVELBUILD_BENCH_DATA_DIR, "MirelLevelBuildBench.dll");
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

long long InvokeCountOf(MonoMethod* method, int count)
{
    void* arguments[] = {&count};
    return InvokeCount(method, arguments);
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
        placed = InvokeCountOf(bench->*method, 1);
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

BENCHMARK(BuildAndCapture)->Name("LevelBuild@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainInstantiate)->Name("LevelBuild@instantiate")->Unit(benchmark::kMicrosecond);
