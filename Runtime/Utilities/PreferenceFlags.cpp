/*
 * Keeps on/off settings as the strings "yes" and "no" on top of PlayerPrefs string values.
 */
#include "Runtime/Utilities/PreferenceFlags.h"

#include "Runtime/Utilities/PlayerPrefs.h"

std::string GetPrefString(const std::string& key)
{
    return PlayerPrefs::GetString(key, std::string());
}

void SetPrefString(const std::string& key, const std::string& value)
{
    PlayerPrefs::SetString(key, value);
}

bool GetPrefBool(const std::string& key, bool defaultValue)
{
    const std::string stored = GetPrefString(key);
    if (stored == "yes")
        return true;
    // The match is exact: a missing key, "Yes" or "1" all give the default, as does a key holding
    // an integer, which reads as empty text.
    if (stored == "no")
        return false;
    return defaultValue;
}

void SetPrefBool(const std::string& key, bool value)
{
    SetPrefString(key, value ? "yes" : "no");
}
