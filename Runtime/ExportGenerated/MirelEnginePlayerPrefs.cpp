// Native side of MirelEngine.PlayerPrefs over the foundation's preference store.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/PlayerPrefs.h"

namespace
{
// The store's own answer, so that a refused write reaches the script as PlayerPrefsException
// instead of being reported as stored.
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

void PlayerPrefs_Save()
{
    PlayerPrefs::Sync();
}
}

void AppendPlayerPrefsBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.PlayerPrefs::TrySetSetString", reinterpret_cast<const void*>(&PlayerPrefs_TrySetSetString)});
    table.push_back({"MirelEngine.PlayerPrefs::GetInt", reinterpret_cast<const void*>(&PlayerPrefs_GetInt)});
    table.push_back({"MirelEngine.PlayerPrefs::GetString", reinterpret_cast<const void*>(&PlayerPrefs_GetString)});
    table.push_back({"MirelEngine.PlayerPrefs::Save", reinterpret_cast<const void*>(&PlayerPrefs_Save)});
}
