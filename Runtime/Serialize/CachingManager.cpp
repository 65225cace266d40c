/*
 * Creates the process-wide manager on first use, selects the "Shared" cache without a practical
 * size limit and clears out old temporary folders. Switching caches replaces the Cache object, so
 * pointers from GetCurrentCache end with it.
 */
#include "Runtime/Serialize/CachingManager.h"

#include <limits>
#include <set>

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/PathNameUtility.h"

CachingManager& GetCachingManager()
{
    // Init runs before the pointer is published, so it must not call this function itself. The
    // object is never deleted and stays usable during process exit.
    static CachingManager* manager = [] {
        CachingManager* created = new CachingManager();
        created->Init();
        return created;
    }();
    return *manager;
}

void CachingManager::Init()
{
    m_Current.reset();
    SetCurrentCache("Shared", std::numeric_limits<int64_t>::max());
    CleanTempFolder();
}

void CachingManager::SetCurrentCache(const std::string& name, int64_t maximumBytes)
{
    // The old cache is destroyed first, which waits for its scan thread, so two caches never scan
    // at once.
    m_Current.reset();
    m_Current.reset(new Cache());
    m_Current->SetName(name);
    m_Current->SetMaximumBytes(maximumBytes);
    // An existing cache gets a renewed expiration time on disk. This has to precede Start, which
    // reads that file back.
    if (IsDirectoryCreated(m_Current->GetFolder()))
    {
        m_Current->SetExpirationTime(int32_t(int64_t(time(nullptr)) + Cache::kExpirationDelay));
        m_Current->WriteCacheInfo();
    }
    m_Current->Start();
}

std::string CachingManager::GetTempFolder()
{
    // A fresh GUID per call keeps simultaneous downloads in separate folders.
    GUID guid;
    CreateGUID(guid);
    return GetCachePath(AppendPathName("Temp", GUIDToString(guid)), true);
}

void CachingManager::CleanTempFolder()
{
    std::string temp = GetCachePath("Temp", false);
    std::set<std::string> contents;
    if (temp.empty() || !GetFolderContentsAtPath(temp, contents))
        return;
    for (const std::string& item : contents)
    {
        // A "__lock" file alone does not protect a folder; it must also be locked now, so
        // leftovers from an ended process are deleted.
        bool held = IsFileCreated(AppendPathName(item, "__lock")) && IsPathLocked(item);
        if (!held)
            DeleteRecursively(item);
    }
}
