// The host of the benchmarks that run the game's scripts: the object model, the engine's and
// game's AOT modules and one managed runtime over a data folder whose Managed/ holds
// MirelEngine.dll, MirelGame.dll and the benchmark's own assembly (image 3), started once per
// process; and the few calls the benchmarks make into it (classes of the "MirelBench" namespace,
// static methods, boxed results).
#pragma once

#include "Benchmarks/ManagedExceptions.h"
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
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"

#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>

#include <cstdio>
#include <string>

namespace GameScriptsBench
{
constexpr int kEngineImage = 0, kGameImage = 2, kBenchImage = 3;

// Starts the object model and the runtime over `dataFolder` with `benchAssembly` beside the
// engine and the game. `beforeRuntime`, when given, runs once the object model exists and before
// the runtime starts (the audio kit's switches, a graphics device). Null, with the reason on
// stderr, when the game's or the benchmark's image did not load. Call once per process.
inline MonoManager* StartRuntime(const char* dataFolder, const char* benchAssembly, void (*beforeRuntime)() = nullptr)
{
    StartObjectModel();
    RegisterMirelEngineAOTModule();
    RegisterGameAOTModule();
    static ScopedManagedHostSlots managedHost;
    if (beforeRuntime)
        beforeRuntime();
    std::string error;
    MonoManager* manager = StartManagedRuntimeWithAssemblies(
        {dataFolder, {"MirelEngine.dll", "", "MirelGame.dll", benchAssembly}, &RegisterInternalCalls}, error);
    if (!manager || !manager->GetImage(kGameImage) || !manager->GetImage(kBenchImage))
    {
        std::fprintf(stderr, "%s did not load from %s: %s\n", benchAssembly, dataFolder,
                     error.empty() ? "an image is missing" : error.c_str());
        return nullptr;
    }
    return manager;
}

// No audio device: the mixer runs locked to the steps, silent.
inline void SilenceAudio()
{
    AudioKit::SetDriverCountOverride(0);
    AudioKit::SetStepLockedNoSound(true);
}

// Gives every MonoBehaviour subclass of the image a script, so AddComponent finds them.
inline void RegisterBehaviourScripts(MonoManager& manager, int image)
{
    MonoClass* behaviour = mono_class_from_name(manager.GetImage(kEngineImage), "MirelEngine", "MonoBehaviour");
    MonoImage* scripts = manager.GetImage(image);
    const int types = mono_image_get_table_rows(scripts, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= types; ++row)
        if (MonoClass* klass = mono_class_get(scripts, MONO_TOKEN_TYPE_DEF | row))
            if (klass != behaviour && mono_class_is_subclass_of(klass, behaviour, false))
                CreateMonoScriptForClass(klass);
}

// The runtime (with silent audio) and the managers a game scene's scripts reach: time, delayed
// calls, physics and audio; the game's behaviours registered as scripts. Null when an assembly
// did not load. Call once per process.
inline MonoManager* StartGameEngine(const char* dataFolder, const char* benchAssembly)
{
    MonoManager* manager = StartRuntime(dataFolder, benchAssembly, &SilenceAudio);
    if (!manager)
        return nullptr;
    SetGameManager(kTimeManager, Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kPhysicsManager, Object::Produce(PhysicsManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    AudioManager* audio =
        static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    audio->Reset();
    SetGameManager(kAudioManager, audio);
    audio->AwakeFromLoad(kDefaultAwakeFromLoad);
    RegisterBehaviourScripts(*manager, kGameImage);
    return manager;
}

// A method of the benchmark assembly's class "MirelBench.<className>"; `parameters` -1 takes the
// first of that name. Null when either is missing.
inline MonoMethod* BenchMethod(MonoManager& manager, const char* className, const char* method, int parameters = -1)
{
    MonoClass* found = mono_class_from_name(manager.GetImage(kBenchImage), "MirelBench", className);
    return found ? mono_class_get_method_from_name(found, method, parameters) : nullptr;
}

// Calls a static method. False when it threw; the exception then fails the running benchmark.
inline bool InvokeStatic(MonoMethod* method, void** arguments, MonoObject** result = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* returned = mono_runtime_invoke(method, nullptr, arguments, &exception);
    bench_managed::ReportThrown(exception, "a benchmark call");
    if (result)
        *result = exception ? nullptr : returned;
    return exception == nullptr;
}

// A static method returning a long (a count, a number of bytes): -1 when it threw or returned
// nothing.
inline long long InvokeCount(MonoMethod* method, void** arguments)
{
    MonoObject* result = nullptr;
    if (!InvokeStatic(method, arguments, &result) || !result)
        return -1;
    return *static_cast<long long*>(mono_object_unbox(result));
}
// The int a benchmark method returned (0 when it returned nothing).
inline int UnboxedInt(MonoObject* boxed)
{
    return boxed ? *static_cast<int*>(mono_object_unbox(boxed)) : 0;
}
} // namespace GameScriptsBench
