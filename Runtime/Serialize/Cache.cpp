/*
 * Keeps an index of the bundle folders in one cache, ordered by time, and deletes the oldest to
 * make room. Start resets the index and launches a scan thread, which sizes each entry folder and
 * passes it to UpdateTimestamp; that call either registers the entry or deletes it as expired.
 * FreeSpace then walks the same index. The mutex guards the index, while the byte counts, the
 * expiration time and the flags are atomics that can be read without it. Both levels keep their
 * times in small "__info" text files, with different layouts for a cache and an entry.
 */
#include "Runtime/Serialize/Cache.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <limits>
#include <set>

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformFolders.h"
#include "Runtime/Utilities/SHA1.h"
#include "Runtime/Utilities/Word.h"

namespace
{
int32_t Now()
{
    // The cache stores 32-bit times, which end in 2038.
    return int32_t(std::time(nullptr));
}

// Adds up the file sizes below a path. A path that cannot be examined, such as a file deleted
// during the walk, counts as 0 and does not stop the sum.
uint32_t FolderSizeRecursive(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return 0;
    if (!S_ISDIR(status.st_mode))
        return uint32_t(status.st_size);
    uint32_t total = 0;
    std::set<std::string> contents;
    GetFolderContentsAtPath(path, contents);
    for (const std::string& item : contents)
        total += FolderSizeRecursive(item);
    return total;
}

std::string NormalisedURL(const std::string& url)
{
    std::string text = url.substr(0, url.find('?'));
    size_t scheme = text.find("://");
    // The search for the slash starts behind "://": with "HTTP" the separator is at 4 and the
    // search begins at 7. Text without a scheme gets a host end of 0, so nothing is lower-cased.
    // The path keeps its case because servers may tell such paths apart.
    size_t hostEnd = scheme == std::string::npos ? 0 : text.find('/', scheme + 3);
    if (hostEnd == std::string::npos)
        hostEnd = text.size();
    for (size_t i = 0; i < hostEnd; ++i)
        text[i] = char(std::tolower(static_cast<unsigned char>(text[i])));
    return text;
}
} // namespace

std::string GetCachePath(const std::string& relative, bool create)
{
    // The library folder of the platform holds the caches; here that is the caches directory.
    std::string library = GetCachesDirectory();
    std::string root = library.empty() ? std::string() : AppendPathName(library, "MirelCache");
    if (relative.empty() && !create)
        return root;
    std::string path = relative.empty() ? root : AppendPathName(root, relative);
    if (create && !IsDirectoryCreated(path) && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

// The text holds -1, the current time, the number of files and one name per line. Opening is tried
// up to five times with 0.2 seconds between tries, so a file that stays unavailable costs about
// 0.8 seconds. A failed write is not retried.
size_t WriteEntryInfo(const std::string& entryPath, const std::vector<std::string>& fileNames)
{
    std::string text = Format("-1\n%d\n%d\n", int(Now()), int(fileNames.size()));
    for (const std::string& name : fileNames)
        text += name + "\n";
    std::string path = AppendPathName(entryPath, "__info");
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(0.2);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            continue;
        bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // fclose stands first in the condition so that it runs even after a short write. It also
        // flushes buffered data, so its result decides whether the bytes were written.
        written = std::fclose(file) == 0 && written;
        return written ? text.size() : 0;
    }
    return 0;
}

int32_t ReadEntryInfo(const std::string& entryPath)
{
    std::string text;
    if (!ReadStringFromFile(&text, AppendPathName(entryPath, "__info")))
        return 0;
    long first = 0, second = 0;
    // The negative first number marks an entry's file; a cache's own "__info" starts with an
    // unsigned time and is rejected. "-1", "5000", "2" on three lines gives 5000.
    if (std::sscanf(text.c_str(), "%ld\n%ld", &first, &second) != 2 || first >= 0)
        return 0;
    return int32_t(second);
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

Cache::Cache()
    : m_ExpirationTime(std::numeric_limits<int32_t>::max())
    , m_BytesUsed(0)
    , m_MaximumBytes(0)
    , m_Ready(false)
    , m_StopScan(false)
{
    m_ScanThread.SetName("MirelCacheScan");
}

Cache::~Cache()
{
    // Both flags end the scan loop at its next item. The wait must follow before the members are
    // destroyed, because the thread uses them.
    m_Ready.store(true);
    m_StopScan.store(true);
    m_ScanThread.WaitForExit(true);
}

std::string Cache::GetEntryFolderName(const std::string& url, int version)
{
    std::string key = NormalisedURL(url);
    // Version 0 adds nothing, so it shares its folder name with the plain URL; version 3 appends
    // "@3" before hashing.
    if (version != 0)
        key += Format("@%d", version);
    return SHA1ToHexString(key.data(), key.size());
}

std::string Cache::GetFolder() const
{
    return GetCachePath(m_Name, false);
}

std::string Cache::GetEntryPath(const std::string& entryFolderName, bool create)
{
    return GetCachePath(AppendPathName(m_Name, entryFolderName), create);
}

// Returns copies, oldest first, so the caller can walk them without holding the mutex.
std::vector<Cache::Entry> Cache::GetEntries()
{
    Mutex::AutoLock lock(m_Mutex);
    std::vector<Entry> entries;
    for (const std::pair<const int32_t, Entry>& entry : m_Entries)
        entries.push_back(entry.second);
    return entries;
}

void Cache::UpdateTimestamp(const std::string& entryPath, uint32_t size)
{
    int32_t time = ReadEntryInfo(entryPath);
    // With a current time of 20000000 the limit is 7040000, so an entry from 7000000 is deleted.
    // Time 0, meaning no readable info, never counts as expired; such an entry is registered and
    // sorts first, so it is the first to be freed.
    if (time > 0 && int64_t(time) < int64_t(Now()) - kExpirationDelay)
    {
        DeleteRecursively(entryPath);
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_BytesUsed.fetch_add(int64_t(size));
    m_Entries.emplace(time, Entry{entryPath, size, time});
}

bool Cache::FreeSpace(int64_t bytesNeeded)
{
    Mutex::AutoLock lock(m_Mutex);
    std::multimap<int32_t, Entry>::iterator entry = m_Entries.begin();
    // With a maximum of 100, 90 used and 30 needed, the room is 10; deleting an oldest entry of 25
    // raises it to 35 and ends the loop.
    while (GetMaximumBytes() - GetBytesUsed() < bytesNeeded && entry != m_Entries.end())
    {
        const std::string& path = entry->second.path;
        // A folder that has already vanished counts as freed, so its stale record is dropped too.
        // Locked folders and failed deletions are stepped over and keep their record and their
        // bytes.
        bool gone = !IsDirectoryCreated(path) || (!IsPathLocked(path) && DeleteRecursively(path) == 0);
        if (!gone)
        {
            ++entry;
            continue;
        }
        m_BytesUsed.fetch_sub(int64_t(entry->second.size));
        entry = m_Entries.erase(entry);
    }
    return GetMaximumBytes() - GetBytesUsed() >= bytesNeeded;
}

bool Cache::WriteCacheInfo()
{
    std::string folder = GetFolder();
    if (folder.empty())
        return false;
    unsigned long long oldest = 0;
    {
        Mutex::AutoLock lock(m_Mutex);
        // The map is sorted by time, so its first key is the oldest; an empty index writes 0.
        if (!m_Entries.empty())
            oldest = (unsigned long long)(m_Entries.begin()->first);
    }
    // The times are 32-bit; they go through the 64-bit format fields explicitly.
    std::string text = Format("%llu\n%d\n%llu\n", (unsigned long long)(uint32_t(GetExpirationTime())), 1, oldest);
    return WriteBytesToFile(text.data(), text.size(), AppendPathName(folder, "__info"));
}

bool Cache::ReadCacheInfo()
{
    std::string text;
    if (!ReadStringFromFile(&text, AppendPathName(GetFolder(), "__info")))
        return false;
    unsigned long long expiration = 0;
    // Reads back just the first of the three numbers. Text that does not parse leaves the
    // expiration time as it was, and the result is still true because the file was readable.
    if (std::sscanf(text.c_str(), "%llu", &expiration) == 1)
        SetExpirationTime(int32_t(uint32_t(expiration)));
    return true;
}

void Cache::Start()
{
    // This default goes first so that a time stored in the cache's info file can replace it.
    SetExpirationTime(int32_t(int64_t(Now()) + kExpirationDelay));
    ReadCacheInfo();
    {
        Mutex::AutoLock lock(m_Mutex);
        m_BytesUsed.store(0);
        m_Entries.clear();
    }
    // The flags are cleared before the thread runs; a value left from an earlier scan would make
    // the loop stop at its first item.
    m_Ready.store(false);
    m_StopScan.store(false);
    m_ScanThread.Run(&Cache::ScanThreadEntry, this);
}

void* Cache::ScanThreadEntry(void* self)
{
    static_cast<Cache*>(self)->ScanThread();
    return nullptr;
}

void Cache::ScanThread()
{
    std::set<std::string> contents;
    GetFolderContentsAtPath(GetFolder(), contents);
    for (const std::string& item : contents)
    {
        if (m_Ready.load() || m_StopScan.load())
            break;
        if (IsDirectoryCreated(item))
            UpdateTimestamp(item, FolderSizeRecursive(item));
    }
    // WriteCacheInfo locks m_Mutex again on this thread, so the mutex has to be recursive. Ready
    // is set last, after the index and the info file are done, and also when the scan was cut
    // short.
    Mutex::AutoLock lock(m_Mutex);
    WriteCacheInfo();
    m_Ready.store(true);
}
