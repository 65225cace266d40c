#pragma once
// Slash-separated path manipulation, recursive folder creation and the application's
// well-known folders. '/' is the only separator; nothing here logs.

#include <string>

// Joins with exactly one '/' at the seam; an empty side gives the other side.
std::string AppendPathName(const std::string& a, const std::string& b);
// path + "." + extension, or the path unchanged for an empty extension.
std::string AppendPathNameExtension(const std::string& path, const std::string& extension);
// Cuts at the last '.', unless it lies in a folder name (before the last '/') or there is none.
std::string DeletePathNameExtension(const std::string& path);
// Everything before the last '/'; empty when there is none.
std::string DeleteLastPathNameComponent(const std::string& path);
// Everything after the last '/'; the whole path when there is none.
std::string GetLastPathNameComponent(const std::string& path);
// Hook for converting a path to the system's form before opening; Linux paths need nothing.
void NormalizePathInPlace(std::string& path);

// Creates the folder and every missing parent. Creation only succeeds below some existing
// folder: the recursion stops with false before reaching an empty parent.
bool CreateDirectoryRecursive(const std::string& path);

// The bundle's "Data" folder (where mainData and the levels are read).
std::string GetDataFolder();
// "Data/Raw" below the bundle (the streaming assets).
std::string GetRawFolder();
// The documents / caches folder, created when missing; empty when it is unknown or cannot be made.
std::string GetPersistentDataFolder();
std::string GetTemporaryCacheFolder();
