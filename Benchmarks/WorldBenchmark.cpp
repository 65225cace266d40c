// The game's world. EdgeChain: ms to build the ground's edge boxes over a 200-tile level as a
// level load does (collect every ground vertex, sort by z, one box object per segment, purge and
// bend passes) beside EdgeMath, sorting the same vertices and computing each segment's centre,
// slope and length in a plain loop: the difference is the objects and colliders. PitchBend: µs
// per frame of a pitch bend over 16 or 64 sounds among 500 other objects, searching the scene for
// the sources every frame (the old way) or writing the list the bender found once.
#include "Benchmarks/GameScriptsBench.h"
#include "Runtime/BaseClasses/Tags.h"

#include <benchmark/benchmark.h>


namespace
{
constexpr int kTiles = 200;
constexpr int kOtherObjects = 500;

MonoManager* StartEngine()
{
    static MonoManager* engine = [] {
        MonoManager* manager = GameScriptsBench::StartGameEngine(MIREL_WORLD_BENCH_DATA_DIR, "MirelWorldBench.dll");
        // The project's tags that the edge builder compares.
        RegisterTag(0, "Untagged");
        RegisterTag(20000, "NoEdge");
        return manager;
    }();
    return engine;
}

MonoMethod* BenchMethod(const char* method)
{
    MonoManager* manager = StartEngine();
    return manager ? GameScriptsBench::BenchMethod(*manager, "WorldScenes", method) : nullptr;
}

// The level is made once for both edge workloads.
bool MakeLevel()
{
    static bool made = [] {
        MonoMethod* make = BenchMethod("MakeLevel");
        int tiles = kTiles;
        void* arguments[] = {&tiles};
        MonoObject* vertices = nullptr;
        return make && GameScriptsBench::InvokeStatic(make, arguments, &vertices) && GameScriptsBench::UnboxedInt(vertices) > 0;
    }();
    return made;
}

void EdgeChain(benchmark::State& state)
{
    MonoMethod* build = BenchMethod("BuildChain");
    MonoMethod* clear = BenchMethod("ClearChain");
    if (!build || !clear || !MakeLevel())
    {
        state.SkipWithError("the world benchmark assembly or its level did not load");
        return;
    }
    int boxes = 0;
    for (auto _ : state)
    {
        MonoObject* made = nullptr;
        if (!GameScriptsBench::InvokeStatic(build, nullptr, &made))
        {
            state.SkipWithError("building the edge chain failed");
            break;
        }
        boxes = GameScriptsBench::UnboxedInt(made);
        state.PauseTiming();
        GameScriptsBench::InvokeStatic(clear, nullptr);
        state.ResumeTiming();
    }
    state.counters["boxes"] = boxes;
}

void EdgeMath(benchmark::State& state)
{
    MonoMethod* join = BenchMethod("SortAndJoinPlain");
    if (!join || !MakeLevel())
    {
        state.SkipWithError("the world benchmark assembly or its level did not load");
        return;
    }
    int segments = 0;
    for (auto _ : state)
    {
        MonoObject* joined = nullptr;
        if (!GameScriptsBench::InvokeStatic(join, nullptr, &joined))
        {
            state.SkipWithError("the plain join failed");
            break;
        }
        segments = GameScriptsBench::UnboxedInt(joined);
    }
    state.counters["segments"] = segments;
}

// The sounds are made once per source count; a later count adds to the earlier scene, so the
// counts run in rising order and each adds the difference.
bool MakeSounds(int sources)
{
    static int made = 0;
    if (sources <= made)
        return true;
    MonoMethod* make = BenchMethod("MakeSounds");
    int adding = sources - made, others = made == 0 ? kOtherObjects : 0;
    void* arguments[] = {&adding, &others};
    MonoObject* found = nullptr;
    if (!make || !GameScriptsBench::InvokeStatic(make, arguments, &found) || GameScriptsBench::UnboxedInt(found) != sources)
        return false;
    made = sources;
    return true;
}

// range(0) sources; `cached` false searches the scene every frame, true writes the list found once.
void PitchBend(benchmark::State& state, bool cached)
{
    const int sources = int(state.range(0));
    MonoMethod* bend = BenchMethod(cached ? "BendCached" : "BendSearching");
    if (!bend || !MakeSounds(sources))
    {
        state.SkipWithError("the world benchmark assembly or its sounds did not load");
        return;
    }
    state.SetLabel(cached ? "sources found once" : "search every frame");
    float pitch = 0.5f;
    int written = 0;
    for (auto _ : state)
    {
        void* arguments[] = {&pitch};
        MonoObject* count = nullptr;
        if (!GameScriptsBench::InvokeStatic(bend, arguments, &count))
        {
            state.SkipWithError("a bend frame failed");
            break;
        }
        written = GameScriptsBench::UnboxedInt(count);
    }
    state.counters["sources"] = written;
}
void PitchBendSearching(benchmark::State& state) { PitchBend(state, false); }
void PitchBendCached(benchmark::State& state) { PitchBend(state, true); }
} // namespace

BENCHMARK(EdgeChain)->Name("GroundEdgeColliders@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(EdgeMath)->Name("GroundEdgeColliders@plain-sort-and-join")->Unit(benchmark::kMillisecond);
// Both ways for one source count before the next count grows the scene. The game's bender writes
// the list it found once.
BENCHMARK(PitchBendSearching)->Name("PitchBenderFrame@search-every-frame")->ArgName("sources")->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(PitchBendCached)->Name("PitchBenderFrame@mirel")->ArgName("sources")->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(PitchBendSearching)->Name("PitchBenderFrame@search-every-frame")->ArgName("sources")->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(PitchBendCached)->Name("PitchBenderFrame@mirel")->ArgName("sources")->Arg(64)->Unit(benchmark::kMicrosecond);
