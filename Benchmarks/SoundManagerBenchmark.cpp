// The game's sound manager: each SoundManager.Play finds the first pooled source that is not
// playing by a linear scan. With pools of 1 to 64 sources, all busy but the last, µs per play
// (the play's source is stopped again, so every play scans as far) beside AudioSource.Play and
// Stop on one fixed source.
#include "Game/GameAOT.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/tokentype.h>

#include <string>

namespace
{
constexpr int kPlays = 100;
const int kGameImage = 2, kBenchImage = 3;

void RegisterScripts(MonoImage* image, MonoImage* engine)
{
    MonoClass* behaviour = mono_class_from_name(engine, "MirelEngine", "MonoBehaviour");
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= types; ++row)
        if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row))
            if (klass != behaviour && mono_class_is_subclass_of(klass, behaviour, false))
                CreateMonoScriptForClass(klass);
}

MonoManager* StartEngine()
{
    static MonoManager* engine = [] {
        AudioKit::SetDriverCountOverride(0);
        AudioKit::SetStepLockedNoSound(true);
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        RegisterGameAOTModule();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_SOUND_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelGame.dll", "MirelSoundBench.dll"}, &RegisterInternalCalls},
            error);
        if (!manager || !manager->GetImage(kGameImage) || !manager->GetImage(kBenchImage))
            return static_cast<MonoManager*>(nullptr);
        SetGameManager(kTimeManager, Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        AudioManager* audio =
            static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        audio->Reset();
        SetGameManager(kAudioManager, audio);
        audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        RegisterScripts(manager->GetImage(kGameImage), manager->GetImage(0));
        RegisterScripts(manager->GetImage(kBenchImage), manager->GetImage(0));
        return manager;
    }();
    return engine;
}

MonoMethod* BenchMethod(MonoManager& manager, const char* method)
{
    MonoClass* found = mono_class_from_name(manager.GetImage(kBenchImage), "MirelBench", "SoundManagerScenes");
    return found ? mono_class_get_method_from_name(found, method, -1) : nullptr;
}

MonoObject* Invoke(MonoMethod* method, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    return exception ? nullptr : result;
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
