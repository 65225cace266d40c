// One asset-bundle cache folder: the entries (downloaded bundles) it holds with their sizes and
// times, scanned from disk on a thread of its own, expired after 150 days and freed oldest first
// when a download needs room.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"

class Cache
{
public:
    enum { kExpirationDelay = 12960000 }; // 150 days in seconds
    struct Entry
    {
        std::string path;
        uint32_t size;
        int32_t time;
    };

    Cache();
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // The folder name of a bundle's entry: the SHA-1 of its normalised URL (scheme and host
    // lower-cased, query cut) and version, so that a bundle of one host is never served for another.
    static std::string GetEntryFolderName(const std::string& url, int version);
    std::string GetEntryPath(const std::string& entryFolderName, bool create);
    // Registers an entry of the cache, or deletes it when it has expired.
    void UpdateTimestamp(const std::string& entryPath, uint32_t size);
    // True when the cache then has room for the bytes; frees old unlocked entries as needed.
    bool FreeSpace(int64_t bytesNeeded);

    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes.store(bytes); }
    // Read by downloads without the mutex: atomic, so never torn.
    int64_t GetMaximumBytes() const { return m_MaximumBytes.load(); }
    int64_t GetBytesUsed() const { return m_BytesUsed.load(); }
    int32_t GetExpirationTime() const { return m_ExpirationTime.load(); }
    void SetExpirationTime(int32_t time) { m_ExpirationTime.store(time); }
    bool IsReady() const { return m_Ready.load(); }
    std::vector<Entry> GetEntries();
    std::string GetFolder() const;

    // Starts the scan of the folder.
    void Start();
    bool ReadCacheInfo();
    bool WriteCacheInfo();

private:
    static void* ScanThreadEntry(void* self);
    void ScanThread();

    std::string m_Name;
    std::atomic<int32_t> m_ExpirationTime;
    std::atomic<int64_t> m_BytesUsed;
    std::atomic<int64_t> m_MaximumBytes;
    Thread m_ScanThread;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    std::atomic<bool> m_StopScan;
    std::multimap<int32_t, Entry> m_Entries;
};

// Root of the caches ("MirelCache" in the platform's library folder), or a path below it; with
// create, the folders are made and the empty path returned when that fails.
std::string GetCachePath(const std::string& relative, bool create);
// Writes an entry's "__info" with the current time; the bytes written, 0 on failure.
size_t WriteEntryInfo(const std::string& entryPath, const std::vector<std::string>& fileNames);
// The entry's time from its "__info", 0 when it has none.
int32_t ReadEntryInfo(const std::string& entryPath);
bool RenameFile(const std::string& from, const std::string& to);
