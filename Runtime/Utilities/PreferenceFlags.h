#pragma once
// Yes/no flags and plain texts kept in the player preferences.

#include <string>

std::string GetPrefString(const std::string& key);
void SetPrefString(const std::string& key, const std::string& value);
// True for the stored text "yes", false for "no" (exact, case-sensitive), else the default.
bool GetPrefBool(const std::string& key, bool defaultValue);
void SetPrefBool(const std::string& key, bool value);
