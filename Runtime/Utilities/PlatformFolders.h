#pragma once
// The device folders the platform layer provides, mapped to Linux folders:
// bundle = the executable's folder; Documents and Library below $XDG_DATA_HOME/mirel;
// Caches = $XDG_CACHE_HOME/mirel. MIREL_HOME, when set, roots them all in one folder
// (Documents/, Caches/), which is what every test does.

#include <string>

// The application bundle: the parent of MIREL_DATA_PATH when that is set, else the folder of
// the running executable (computed once).
std::string GetBundlePath();
// MIREL_DATA_PATH when set (tests and tools point the engine at a data folder), else empty.
std::string GetDataPathOverride();
// Empty when no home folder can be found.
std::string GetDocumentsDirectory();
std::string GetCachesDirectory();
// The device's backup exclusion has no counterpart on Linux: a no-op that answers success.
bool ExcludeFromBackup(const std::string& path);
