/*
 * Turns environment variables and the executable's location into folder paths. Each lookup tries
 * its specific variable first and then falls back, with empty text meaning that nothing was found.
 * Nothing is created here, and the environment is read again on each call; only the executable's
 * folder is remembered.
 */
#include "Runtime/Utilities/PlatformFolders.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace
{
std::string Environment(const char* name)
{
    // getenv answers null for an unset variable, which a string cannot be built from; unset and
    // empty therefore look the same to callers.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSlashes(std::string path)
{
    // "/srv/Data//" becomes "/srv/Data", so that cutting the last component gives "/srv"; a lone
    // "/" is kept as the root.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ExecutableFolder()
{
    static std::string folder;
    static std::once_flag once;
    std::call_once(once, [] {
        char buffer[4096];
        // readlink writes no terminating zero, so the string is built from the returned length. On
        // failure the folder stays empty for the rest of the process.
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (length > 0)
            folder = DeleteLastPathNameComponent(std::string(buffer, static_cast<size_t>(length)));
    });
    return folder;
}

// $<xdgVariable>/mirel, or ~/<fallback>/mirel when the variable is unset.
std::string XdgFolder(const char* xdgVariable, const char* fallback)
{
    std::string base = Environment(xdgVariable);
    if (base.empty())
    {
        const std::string home = Environment("HOME");
        if (home.empty())
            return std::string();
        base = AppendPathName(home, fallback);
    }
    return AppendPathName(WithoutTrailingSlashes(base), "mirel");
}
}

std::string GetDataPathOverride()
{
    return WithoutTrailingSlashes(Environment("MIREL_DATA_PATH"));
}

std::string GetBundlePath()
{
    const std::string dataPath = GetDataPathOverride();
    if (!dataPath.empty())
        return DeleteLastPathNameComponent(dataPath);
    return ExecutableFolder();
}

std::string GetDocumentsDirectory()
{
    const std::string root = WithoutTrailingSlashes(Environment("MIREL_HOME"));
    if (!root.empty())
        return AppendPathName(root, "Documents");
    const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share");
    // The empty case is passed on, since joining it with "Documents" would give a relative path.
    return data.empty() ? std::string() : AppendPathName(data, "Documents");
}

std::string GetCachesDirectory()
{
    const std::string root = WithoutTrailingSlashes(Environment("MIREL_HOME"));
    if (!root.empty())
        return AppendPathName(root, "Caches");
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

bool ExcludeFromBackup(const std::string& /*path*/)
{
    return true;
}
