// Native side of MirelEngine.PlayerPrefs over the foundation's preference store.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/PlayerPrefs.h"

namespace
{
// MirelEngine.PlayerPrefsException (message); does not return. Only a literal crosses the raise,
// so nothing with a destructor is left on this frame.
[[noreturn]] void RaisePlayerPrefsException(const char* message)
{
    // The class is looked up by name and may be absent. A null class also gives a null
    // constructor, so one test below covers both cases.
    MonoClass* klass = GetEngineScriptingClass("PlayerPrefsException");
    // The constructor is chosen by its parameter count alone, so the class should have just one
    // constructor with a single parameter, taking the message string.
    MonoMethod* constructor = klass ? mono_class_get_method_from_name(klass, ".ctor", 1) : nullptr;
    MonoException* exception = nullptr;
    if (constructor)
    {
        MonoObject* object = mono_object_new(mono_domain_get(), klass);
        void* arguments[] = {mono_string_new(mono_domain_get(), message)};
        MonoObject* thrown = nullptr;
        // If the constructor itself throws, the exception is caught in thrown instead of leaving
        // the invoke, and the next line raises that one in place of the half-built object.
        mono_runtime_invoke(constructor, object, arguments, &thrown);
        exception = reinterpret_cast<MonoException*>(thrown ? thrown : object);
    }
    else
        exception = mono_exception_from_name_msg(mono_get_corlib(), "System", "Exception", message);
    mono_raise_exception(exception);
    // Tells the compiler that control does not come back from the raise, as the noreturn attribute
    // promises.
    __builtin_unreachable();
}

// The store's own answer, so that a refused value reaches the script as PlayerPrefsException
// instead of being reported as stored.
bool PlayerPrefs_TrySetInt(MonoString* key, int value)
{
    return PlayerPrefs::SetInt(ScriptingStringToCppString(key), value);
}

bool PlayerPrefs_TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefs::SetFloat(ScriptingStringToCppString(key), value);
}

// The doubled word in the name is part of the binding: it must equal the string in the table
// below, so rename both together with the managed side or not at all.
bool PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefs::SetString(ScriptingStringToCppString(key), ScriptingStringToCppString(value));
}

int PlayerPrefs_GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringToCppString(key), defaultValue);
}

float PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ScriptingStringToCppString(key), defaultValue);
}

// Both strings are converted before the lookup, so the default is copied even when the key exists.
// The temporaries live until the whole expression ends, after the result has become a managed
// string.
MonoString* PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
{
    return CreateScriptingStringFromStdString(
        PlayerPrefs::GetString(ScriptingStringToCppString(key), ScriptingStringToCppString(defaultValue)));
}

bool PlayerPrefs_HasKey(MonoString* key)
{
    return PlayerPrefs::HasKey(ScriptingStringToCppString(key));
}

void PlayerPrefs_DeleteKey(MonoString* key)
{
    PlayerPrefs::DeleteKey(ScriptingStringToCppString(key));
}

void PlayerPrefs_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

// A write that failed was logged by the store; the script learns of it too, since its values
// are not on disk.
void PlayerPrefs_Save()
{
    // No std::string is alive on this frame when the exception is raised, so the jump out skips no
    // destructor here.
    if (!PlayerPrefs::Save())
        RaisePlayerPrefsException("Could not save preferences: the preference file cannot be written");
}
}

// The entries carry the managed names of the preference calls. Since the casts hide the
// signatures, bool results and argument types must agree with the managed declarations by hand.
void AppendPlayerPrefsBindings(std::vector<InternalCallEntry>& table)
{
    const InternalCallEntry entries[] = {
        {"MirelEngine.PlayerPrefs::TrySetInt", reinterpret_cast<const void*>(&PlayerPrefs_TrySetInt)},
        {"MirelEngine.PlayerPrefs::TrySetFloat", reinterpret_cast<const void*>(&PlayerPrefs_TrySetFloat)},
        {"MirelEngine.PlayerPrefs::TrySetSetString", reinterpret_cast<const void*>(&PlayerPrefs_TrySetSetString)},
        {"MirelEngine.PlayerPrefs::GetInt", reinterpret_cast<const void*>(&PlayerPrefs_GetInt)},
        {"MirelEngine.PlayerPrefs::GetFloat", reinterpret_cast<const void*>(&PlayerPrefs_GetFloat)},
        {"MirelEngine.PlayerPrefs::GetString", reinterpret_cast<const void*>(&PlayerPrefs_GetString)},
        {"MirelEngine.PlayerPrefs::HasKey", reinterpret_cast<const void*>(&PlayerPrefs_HasKey)},
        {"MirelEngine.PlayerPrefs::DeleteKey", reinterpret_cast<const void*>(&PlayerPrefs_DeleteKey)},
        {"MirelEngine.PlayerPrefs::DeleteAll", reinterpret_cast<const void*>(&PlayerPrefs_DeleteAll)},
        {"MirelEngine.PlayerPrefs::Save", reinterpret_cast<const void*>(&PlayerPrefs_Save)},
    };
    // Adds to the end, leaving the entries of other groups in place.
    table.insert(table.end(), std::begin(entries), std::end(entries));
}
