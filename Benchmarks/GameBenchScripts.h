#pragma once
// Helpers of the benchmarks that drive the game's scripts through a bench assembly of their own:
// starting the engine with the game's assembly and the bench's, registering the behaviour classes
// of an image as scripts, and calling a static bench method with the exception, if any, printed
// under the benchmark's name.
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

namespace GameBench
{
// Every class of `image` derived from the engine's MonoBehaviour becomes a script that
// AddComponent can make.
inline void RegisterBehaviourScripts(MonoImage* image, MonoImage* engine)
{
    MonoClass* behaviour = mono_class_from_name(engine, "MirelEngine", "MonoBehaviour");
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= types; ++row)
        if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row))
            if (klass != behaviour && mono_class_is_subclass_of(klass, behaviour, false))
                CreateMonoScriptForClass(klass);
}

// The image numbers of the started runtime: the engine's first, the game's third, the bench's last.
const int kEngineImage = 0, kGameImage = 2, kBenchImage = 3;

// The object model, the managed runtime with MirelEngine.dll, MirelGame.dll and the bench's
// assembly from `dataDir`, and the time, delayed-call, physics and (silent) audio managers, with
// the game's behaviours registered as scripts. Null when an assembly did not load. Call once.
inline MonoManager* StartGameBenchEngine(const char* dataDir, const char* benchAssembly)
{
    AudioKit::SetDriverCountOverride(0);
    AudioKit::SetStepLockedNoSound(true);
    StartObjectModel();
    RegisterMirelEngineAOTModule();
    RegisterGameAOTModule();
    static ScopedManagedHostSlots managedHost;
    std::string error;
    MonoManager* manager = StartManagedRuntimeWithAssemblies(
        {dataDir, {"MirelEngine.dll", "", "MirelGame.dll", benchAssembly}, &RegisterInternalCalls}, error);
    if (!manager || !manager->GetImage(kGameImage) || !manager->GetImage(kBenchImage))
        return nullptr;
    SetGameManager(kTimeManager, Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kPhysicsManager, Object::Produce(PhysicsManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    AudioManager* audio =
        static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    audio->Reset();
    SetGameManager(kAudioManager, audio);
    audio->AwakeFromLoad(kDefaultAwakeFromLoad);
    RegisterBehaviourScripts(manager->GetImage(kGameImage), manager->GetImage(kEngineImage));
    return manager;
}

// False (with the exception's text on stderr) when the method threw.
inline bool InvokeStatic(const char* bench, MonoMethod* method, void** arguments, MonoObject** result = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* returned = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception)
    {
        MonoObject* nested = nullptr;
        MonoString* text = mono_object_to_string(exception, &nested);
        char* utf8 = text && !nested ? mono_string_to_utf8(text) : nullptr;
        std::fprintf(stderr, "%s: %s\n", bench, utf8 ? utf8 : "an exception that could not be described");
        mono_free(utf8);
    }
    if (result)
        *result = returned;
    return exception == nullptr;
}

// The int a bench method returned (0 when it returned nothing).
inline int UnboxedInt(MonoObject* boxed)
{
    return boxed ? *static_cast<int*>(mono_object_unbox(boxed)) : 0;
}
} // namespace GameBench
