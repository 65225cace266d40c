// Owner of the current asset-bundle cache (the shared one) and of the temporary folders that
// downloads write into before their entry is renamed into the cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Serialize/Cache.h"

class CachingManager
{
public:
    // Selects the shared cache and cleans up unfinished downloads.
    void Init();
    void SetCurrentCache(const std::string& name, int64_t maximumBytes);
    Cache* GetCurrentCache() { return m_Current.get(); }
    // A new, created folder for one download; the empty path when it cannot be made.
    std::string GetTempFolder();
    // Deletes every temporary folder that no running download holds locked.
    void CleanTempFolder();

private:
    std::unique_ptr<Cache> m_Current;
};

CachingManager& GetCachingManager();
