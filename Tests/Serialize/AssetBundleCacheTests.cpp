// The asset-bundle cache: entry names per URL and version, the scan that registers and expires
// entries, freeing space oldest first around locked entries, and the clean-up of unfinished
// downloads. Every test runs in a temporary home.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <limits>
#include <thread>

#include "Runtime/Serialize/CachingManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/TestSupport/TemporaryHome.h"

namespace
{
const int kDay = 86400;

// An entry folder with one data file of the size and an "__info" whose time is days ago (or
// the given first line).
std::string MakeEntry(const std::string& folder, const std::string& name, size_t dataSize, int daysAgo,
                      const char* firstLine = "-1")
{
    std::string path = AppendPathName(folder, name);
    EXPECT_TRUE(CreateDirectoryRecursive(path));
    std::string data(dataSize, 'x');
    EXPECT_TRUE(WriteBytesToFile(data.data(), data.size(), AppendPathName(path, "bundle")));
    std::string info = Format("%s\n%d\n1\nbundle\n", firstLine, int(std::time(nullptr)) - daysAgo * kDay);
    EXPECT_TRUE(WriteBytesToFile(info.data(), info.size(), AppendPathName(path, "__info")));
    return path;
}

uint32_t SizeOf(const std::string& entry)
{
    return uint32_t(GetFileLength(AppendPathName(entry, "bundle")) + GetFileLength(AppendPathName(entry, "__info")));
}

// Holds an exclusive advisory lock on a file for its lifetime, as a running download does.
class HeldLock
{
public:
    explicit HeldLock(const std::string& path) : m_File(::open(path.c_str(), O_RDWR | O_CREAT, 0600))
    {
        EXPECT_GE(m_File, 0);
        EXPECT_EQ(0, ::flock(m_File, LOCK_EX | LOCK_NB));
    }
    ~HeldLock() { ::close(m_File); }

private:
    int m_File;
};

void WaitUntilReady(Cache& cache)
{
    while (!cache.IsReady())
        Thread::Sleep(0.001);
}
} // namespace

TEST(AssetBundleCache, EntryNamesSeparateVersionsAndHostsButIgnoreTheQuery)
{
    const std::string base = Cache::GetEntryFolderName("http://levels.example/bundles/truck.bundle", 0);
    EXPECT_EQ(40u, base.size());
    EXPECT_EQ(std::string::npos, base.find_first_not_of("0123456789abcdef"));
    struct Case
    {
        const char* url;
        int version;
        bool sameAsBase;
    };
    const Case cases[] = {
        {"http://levels.example/bundles/truck.bundle?session=42", 0, true},
        {"HTTP://Levels.Example/bundles/truck.bundle", 0, true},
        {"http://levels.example/bundles/truck.bundle", 3, false},
        {"http://elsewhere.example/bundles/truck.bundle", 0, false}, // never another host's bytes
        {"http://levels.example/other/truck.bundle", 0, false},
        {"http://levels.example/bundles/Truck.bundle", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(c.sameAsBase, Cache::GetEntryFolderName(c.url, c.version) == base);
    }
}

TEST(AssetBundleCache, ScanRegistersEntriesAndDeletesThoseOlderThan150Days)
{
    TemporaryHome home;
    std::string folder = GetCachePath("Shared", true);
    ASSERT_FALSE(folder.empty());
    std::string fresh = MakeEntry(folder, "a-fresh", 100, 149);
    std::string expired = MakeEntry(folder, "b-expired", 200, 151);
    std::string timeless = MakeEntry(folder, "c-timeless", 300, 400, "1"); // not an entry info: no time

    Cache cache;
    cache.SetName("Shared");
    cache.SetMaximumBytes(std::numeric_limits<int64_t>::max());
    cache.Start();
    // Downloads read the counters while the scan writes them.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load())
            EXPECT_GE(cache.GetBytesUsed(), 0);
    });
    WaitUntilReady(cache);
    stop.store(true);
    reader.join();

    EXPECT_FALSE(IsDirectoryCreated(expired));
    EXPECT_TRUE(IsDirectoryCreated(fresh));
    std::vector<Cache::Entry> entries = cache.GetEntries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(timeless, entries[0].path); // time 0 sorts first and never expires
    EXPECT_EQ(0, entries[0].time);
    EXPECT_EQ(fresh, entries[1].path);
    EXPECT_EQ(int64_t(SizeOf(fresh)) + SizeOf(timeless), cache.GetBytesUsed());
}

TEST(AssetBundleCache, FreeSpaceRemovesOldestUnlockedEntriesFirst)
{
    TemporaryHome home;
    std::string folder = GetCachePath("Shared", true);
    std::string oldest = MakeEntry(folder, "a", 1000, 30);
    std::string locked = MakeEntry(folder, "b", 1000, 20);
    std::string newer = MakeEntry(folder, "c", 1000, 10);
    std::string newest = MakeEntry(folder, "d", 1000, 1);
    Cache cache;
    cache.SetName("Shared");
    cache.SetMaximumBytes(4500);
    cache.Start();
    WaitUntilReady(cache);
    int64_t used = cache.GetBytesUsed();
    ASSERT_GT(used, 4000);
    const int64_t entrySize = SizeOf(newest); // every entry has the same size

    HeldLock hold(AppendPathName(locked, "bundle"));
    // Room for 2000 more: the two oldest unlocked entries go; the locked one stays.
    EXPECT_TRUE(cache.FreeSpace(2000));
    EXPECT_FALSE(IsDirectoryCreated(oldest));
    EXPECT_TRUE(IsDirectoryCreated(locked));
    EXPECT_FALSE(IsDirectoryCreated(newer));
    EXPECT_TRUE(IsDirectoryCreated(newest));
    EXPECT_EQ(used - 2 * entrySize, cache.GetBytesUsed());

    // Only the locked entry and the newest are left: asking for everything frees the newest and
    // then fails, keeping the locked one.
    EXPECT_FALSE(cache.FreeSpace(4500));
    EXPECT_TRUE(IsDirectoryCreated(locked));
    EXPECT_FALSE(IsDirectoryCreated(newest));
    ASSERT_EQ(1u, cache.GetEntries().size());
    EXPECT_EQ(locked, cache.GetEntries()[0].path);
}

TEST(AssetBundleCache, InitialisationCleansUnheldDownloadsAndRefreshesTheExpiration)
{
    TemporaryHome home;
    std::string abandoned = GetCachePath("Temp/abandoned", true);
    std::string running = GetCachePath("Temp/running", true);
    ASSERT_TRUE(WriteBytesToFile("x", 1, AppendPathName(abandoned, "data")));
    HeldLock hold(AppendPathName(running, "__lock"));
    std::string shared = GetCachePath("Shared", true);
    ASSERT_TRUE(WriteBytesToFile("5\n1\n0\n", 6, AppendPathName(shared, "__info")));

    CachingManager manager;
    manager.Init();
    EXPECT_FALSE(IsDirectoryCreated(abandoned));
    EXPECT_TRUE(IsDirectoryCreated(running));
    Cache* cache = manager.GetCurrentCache();
    ASSERT_NE(nullptr, cache);
    WaitUntilReady(*cache);
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), cache->GetMaximumBytes());
    std::string info;
    ASSERT_TRUE(ReadStringFromFile(&info, AppendPathName(shared, "__info")));
    long long expiration = 0;
    int version = 0;
    ASSERT_EQ(2, std::sscanf(info.c_str(), "%lld\n%d", &expiration, &version));
    EXPECT_EQ(1, version);
    EXPECT_NEAR(double(std::time(nullptr) + Cache::kExpirationDelay), double(expiration), 60.0);

    std::string temp = manager.GetTempFolder();
    EXPECT_TRUE(IsDirectoryCreated(temp));
    EXPECT_EQ(GetCachePath("Temp", false), DeleteLastPathNameComponent(temp));
}
