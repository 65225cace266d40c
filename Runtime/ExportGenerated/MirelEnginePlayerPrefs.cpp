// Native side of MirelEngine.PlayerPrefs over the foundation's preference store.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/PlayerPrefs.h"

namespace
{
// The store's own answer, so that a refused value reaches the script as PlayerPrefsException
// instead of being reported as stored.
bool PlayerPrefs_TrySetInt(MonoString* key, int value)
{
    return PlayerPrefs::SetInt(ScriptingStringToCppString(key), value);
}

bool PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefs::SetString(ScriptingStringToCppString(key), ScriptingStringToCppString(value));
}

int PlayerPrefs_GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringToCppString(key), defaultValue);
}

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

// A write that failed is logged by the store; the values stay in memory for the next save.
void PlayerPrefs_Save()
{
    PlayerPrefs::Save();
}
}

void AppendPlayerPrefsBindings(std::vector<InternalCallEntry>& table)
{
    const InternalCallEntry entries[] = {
        {"MirelEngine.PlayerPrefs::TrySetInt", reinterpret_cast<const void*>(&PlayerPrefs_TrySetInt)},
        {"MirelEngine.PlayerPrefs::TrySetSetString", reinterpret_cast<const void*>(&PlayerPrefs_TrySetSetString)},
        {"MirelEngine.PlayerPrefs::GetInt", reinterpret_cast<const void*>(&PlayerPrefs_GetInt)},
        {"MirelEngine.PlayerPrefs::GetString", reinterpret_cast<const void*>(&PlayerPrefs_GetString)},
        {"MirelEngine.PlayerPrefs::HasKey", reinterpret_cast<const void*>(&PlayerPrefs_HasKey)},
        {"MirelEngine.PlayerPrefs::DeleteKey", reinterpret_cast<const void*>(&PlayerPrefs_DeleteKey)},
        {"MirelEngine.PlayerPrefs::Save", reinterpret_cast<const void*>(&PlayerPrefs_Save)},
    };
    table.insert(table.end(), std::begin(entries), std::end(entries));
}
