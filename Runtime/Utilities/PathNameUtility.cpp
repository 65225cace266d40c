/*
 * Splits and joins paths purely as text, then builds on that to create folders and locate the
 * application's own. The text functions never touch the disk; only folder creation does. The data
 * and raw folders are just computed, while the persistent and cache folders are also created on
 * each request, so their callers must be ready for an empty result.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PlatformFolders.h"

std::string AppendPathName(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    // "a/" and "/b" give "a/b": the second slash is dropped.
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + '/' + b;
}

std::string AppendPathNameExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + '.' + extension;
}

std::string DeletePathNameExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    // In "v1.2/readme" the last dot belongs to the folder, so the path stays whole; "dir/a.tar.gz"
    // loses only ".gz".
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

std::string GetLastPathNameComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    return path.substr(slash + 1);
}

void NormalizePathInPlace(std::string& /*path*/)
{
}

// With only "/a" present, "/a/b/c" finds "/a/b" missing, recurses to create it, then calls itself
// again and takes the first branch to create "c".
bool CreateDirectoryRecursive(const std::string& path)
{
    const std::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && IsDirectoryCreated(parent))
    {
        // An existing folder counts as success, so repeated calls do no harm; a file of that name
        // is a failure.
        if (IsDirectoryCreated(path))
            return true;
        if (IsFileCreated(path))
            return false;
        return CreateDirectory(path);
    }
    // The parent is missing (or the path sits directly below the root, whose parent text is
    // empty): build the parent first, then try again.
    if (parent.empty())
        return false;
    if (!CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectoryRecursive(path);
}

std::string GetDataFolder()
{
    // The override is returned whole because its last component may have another name: for
    // "/srv/Assets" the bundle is "/srv", and appending would give "/srv/Data".
    const std::string overridden = GetDataPathOverride();
    if (!overridden.empty())
        return overridden;
    return AppendPathName(GetBundlePath(), "Data");
}

std::string GetRawFolder()
{
    return AppendPathName(GetDataFolder(), "Raw");
}

namespace
{
std::string EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    if (!CreateDirectoryRecursive(folder))
        return std::string();
    return folder;
}
}

std::string GetPersistentDataFolder()
{
    return EnsureFolder(GetDocumentsDirectory());
}

std::string GetTemporaryCacheFolder()
{
    return EnsureFolder(GetCachesDirectory());
}
