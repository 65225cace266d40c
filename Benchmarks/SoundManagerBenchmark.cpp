// The game's sound manager: each SoundManager.Play finds the first pooled source that is not
// playing by a linear scan. With pools of 1 to 64 sources, all busy but the last, µs per play
// (the play's source is stopped again, so every play scans as far) beside AudioSource.Play and
// Stop on one fixed source.
#include "Benchmarks/GameScriptsBench.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kPlays = 100;
using namespace GameScriptsBench;

MonoManager* StartEngine()
{
    static MonoManager* engine = [] {
        MonoManager* manager = StartGameEngine(MIREL_SOUND_BENCH_DATA_DIR, "MirelSoundBench.dll");
        if (!manager)
            return manager;
        RegisterBehaviourScripts(*manager, kBenchImage);
        return manager;
    }();
    return engine;
}

MonoMethod* BenchMethod(MonoManager& manager, const char* method)
{
    return GameScriptsBench::BenchMethod(manager, "SoundManagerScenes", method);
}

MonoObject* Invoke(MonoMethod* method, void** arguments)
{
    MonoObject* result = nullptr;
    return InvokeStatic(method, arguments, &result) ? result : nullptr;
}

void PooledPlay(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    MonoMethod* make = manager ? BenchMethod(*manager, "Make") : nullptr;
    MonoMethod* play = manager ? BenchMethod(*manager, "PlayPooled") : nullptr;
    MonoMethod* clear = manager ? BenchMethod(*manager, "Clear") : nullptr;
    if (!make || !play || !clear)
    {
        state.SkipWithError("the sound benchmark assembly did not load");
        return;
    }
    int size = int(state.range(0)), count = kPlays;
    void* makeArguments[] = {&size};
    MonoObject* sounds = Invoke(make, makeArguments);
    if (!sounds)
    {
        state.SkipWithError("the sound manager could not be made");
        return;
    }
    const uint32_t handle = mono_gchandle_new(sounds, true);
    for (auto _ : state)
    {
        void* playArguments[] = {sounds, &count};
        if (!Invoke(play, playArguments))
        {
            state.SkipWithError("a play failed");
            break;
        }
    }
    void* clearArguments[] = {sounds};
    Invoke(clear, clearArguments);
    mono_gchandle_free(handle);
    state.SetItemsProcessed(state.iterations() * kPlays);
}

void FixedPlay(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    MonoMethod* make = manager ? BenchMethod(*manager, "MakeFixed") : nullptr;
    MonoMethod* play = manager ? BenchMethod(*manager, "PlayFixed") : nullptr;
    if (!make || !play)
    {
        state.SkipWithError("the sound benchmark assembly did not load");
        return;
    }
    MonoObject* source = Invoke(make, nullptr);
    if (!source)
    {
        state.SkipWithError("the source could not be made");
        return;
    }
    const uint32_t handle = mono_gchandle_new(source, true);
    int count = kPlays;
    for (auto _ : state)
    {
        void* playArguments[] = {source, &count};
        benchmark::DoNotOptimize(Invoke(play, playArguments));
    }
    mono_gchandle_free(handle);
    state.SetItemsProcessed(state.iterations() * kPlays);
}
} // namespace

BENCHMARK(PooledPlay)->Name("SoundManagerPlay@mirel")->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
// The fixed source has no pool: the same play for every pool size, so each size has its ratio.
BENCHMARK(FixedPlay)->Name("SoundManagerPlay@fixed-source")->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
