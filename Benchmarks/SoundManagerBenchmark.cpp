// The game's sound manager: each SoundManager.Play finds the first pooled source that is not
// playing by a linear scan. With pools of 1 to 64 sources, all busy but the last, µs per play
// (the play's source is stopped again, so every play scans as far) beside AudioSource.Play and
// Stop on one fixed source.
#include "Benchmarks/GameScriptsBench.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kPlays = 100;
using namespace GameScriptsBench;

void SilenceAudio()
{
    AudioKit::SetDriverCountOverride(0);
    AudioKit::SetStepLockedNoSound(true);
}

MonoManager* StartEngine()
{
    static MonoManager* engine = [] {
        MonoManager* manager = StartRuntime(MIREL_SOUND_BENCH_DATA_DIR, "MirelSoundBench.dll", &SilenceAudio);
        if (!manager)
            return manager;
        SetGameManager(kTimeManager, Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        AudioManager* audio =
            static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        audio->Reset();
        SetGameManager(kAudioManager, audio);
        audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        RegisterBehaviourScripts(*manager, kGameImage);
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

BENCHMARK(PooledPlay)->Name("SoundManagerPlay@pool")->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(FixedPlay)->Name("SoundManagerPlay@fixed-source")->Unit(benchmark::kMicrosecond);
