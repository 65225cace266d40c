/*
 * Exercises the file helpers, the File class, command line flags and stored preferences. Tests
 * that touch the disk work in a TemporaryHome folder, and LogCapture catches the messages they
 * expect. The current directory, the command line and the preference store belong to the whole
 * process, so a test that changes one restores or clears it before it ends. RecordingStore
 * replaces the preference store for a while to show which keys reach it.
 */
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/PreferenceFlags.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// The temporary stream is closed at the end of the statement, so the caller can read the file
// straight away. An existing file is replaced.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Counts raw folder entries, so ".", ".." and the descriptor held by opendir itself are included.
// That surplus is the same on each call, which makes the difference between two calls exact
// although the number alone is too high. Gives 0 if the folder can't be opened.
int OpenDescriptorCount()
{
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd"))
    {
        while (::readdir(folder))
            ++count;
        ::closedir(folder);
    }
    return count;
}

// Restores the process-wide current directory after a test that changes it.
struct CurrentDirectoryGuard
{
    // Taken at construction, so the guard has to be declared before the directory is changed.
    std::string saved = GetCurrentDirectory();
    ~CurrentDirectoryGuard() { SetCurrentDirectory(saved); }
};
}

TEST(FileUtilities, AbsolutePathsResolveAgainstTheCurrentDirectory)
{
    CurrentDirectoryGuard guard;
    SetCurrentDirectory("/var/app");
    EXPECT_EQ("/var/app/Data", MakeAbsolutePath("Data"));
    EXPECT_EQ("/tmp/x", MakeAbsolutePath("/tmp/x"));
    EXPECT_TRUE(IsAbsolutePath("/tmp/x"));
    EXPECT_FALSE(IsAbsolutePath("tmp/x"));
    EXPECT_FALSE(IsAbsolutePath(""));
    ClearCurrentDirectory();
    EXPECT_EQ("", GetCurrentDirectory());
    EXPECT_EQ("Data", MakeAbsolutePath("Data"));
}

TEST(FileUtilities, WholeFileReadsAndWrites)
{
    TemporaryHome home;
    CurrentDirectoryGuard guard;
    SetCurrentDirectory(home.Path());

    // The length is passed because a plain literal would end at the zero byte: 8 + 1 + 5 = 14.
    const std::string content("mainData\0bytes", 14);
    ASSERT_TRUE(WriteBytesToFile(content.data(), content.size(), "data.bin")); // relative to the current directory
    EXPECT_TRUE(IsFileCreated(home / "data.bin"));
    EXPECT_FALSE(IsDirectoryCreated(home / "data.bin"));
    EXPECT_EQ(14u, GetFileLength("data.bin"));

    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, "data.bin"));
    EXPECT_EQ(content, text);

    char buffer[8] = {};
    EXPECT_TRUE(ReadFromFile("data.bin", buffer, 0, 8));
    EXPECT_EQ(std::string("mainData"), std::string(buffer, 8));
    char tooMuch[32];
    // Asks for 15 of 14 bytes. Where File::Read would give a short count, this call fails.
    EXPECT_FALSE(ReadFromFile("data.bin", tooMuch, 0, 15)); // longer than the file

    // A missing file has length 0 just like an empty one. The reads below tell them apart: the
    // missing file fails, the empty one succeeds with no text.
    EXPECT_EQ(0u, GetFileLength("missing.bin"));
    text = "old";
    EXPECT_FALSE(ReadStringFromFile(&text, "missing.bin"));
    EXPECT_FALSE(ReadFromFile("missing.bin", buffer, 0, 1));

    WriteText(home / "empty", "");
    EXPECT_TRUE(ReadStringFromFile(&text, "empty"));
    EXPECT_EQ("", text);
}

TEST(FileUtilities, IgnoredFileNames)
{
    struct Case { const char* name; bool ignored; };
    // ".tmpx" is ignored for its leading dot, not its ending, which is why "x.tmpx" is kept. "cvs"
    // counts only as the whole name, and "tmp" only with its dot in front. Case makes no
    // difference.
    const Case cases[] = {
        {"CVS", true}, {"cvs", true}, {"a.TMP", true}, {".tmpx", true}, {"", true},
        {"backup~", true}, {".tmp", true}, {".hidden", true},
        {"x.tmpx", false}, {"tmp", false}, {"cvsx", false}, {"level0", false}, {"tmp.txt", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ignored, IsIgnoredFileName(c.name, std::strlen(c.name)));
    }
}

TEST(FileUtilities, FolderContentsSkipIgnoredNames)
{
    TemporaryHome home;
    WriteText(home / "b.txt", "b");
    WriteText(home / "a.txt", "a");
    WriteText(home / ".DS", "x");
    WriteText(home / "old.tmp", "x");
    ASSERT_TRUE(CreateDirectory(home / "sub"));

    std::set<std::string> contents;
    ASSERT_TRUE(GetFolderContentsAtPath(home.Path(), contents));
    EXPECT_EQ((std::set<std::string>{home / "a.txt", home / "b.txt", home / "sub"}), contents);
    EXPECT_FALSE(GetFolderContentsAtPath(home / "missing", contents));
}

TEST(FileUtilities, CreateDirectoryAnswersForExistingEntries)
{
    TemporaryHome home;
    EXPECT_TRUE(CreateDirectory(home / "folder"));
    EXPECT_TRUE(IsDirectoryCreated(home / "folder"));
    EXPECT_TRUE(CreateDirectory(home / "folder")); // already there
    WriteText(home / "file", "x");
    // Success means that a folder is there afterwards, so a file of the same name is a failure.
    // Missing parents are not created.
    EXPECT_FALSE(CreateDirectory(home / "file"));
    EXPECT_FALSE(CreateDirectory(home / "missing/child"));
}

TEST(FileUtilities, DeleteRemovesTreesWithoutFollowingLinks)
{
    TemporaryHome home;
    ASSERT_TRUE(CreateDirectory(home / "keep"));
    WriteText(home / "keep/precious", "keep me");
    ASSERT_TRUE(CreateDirectory(home / "tree"));
    ASSERT_TRUE(CreateDirectory(home / "tree/a"));
    ASSERT_TRUE(CreateDirectory(home / "tree/a/b"));
    WriteText(home / "tree/a/b/deep", "1");
    WriteText(home / "tree/top", "2");
    // The link sits inside the tree and points to a folder outside it, so a delete that followed
    // it would empty "keep".
    ASSERT_EQ(0, ::symlink((home / "keep").c_str(), (home / "tree/a/link").c_str()));

    EXPECT_TRUE(DeleteFileOrDirectory(home / "tree"));
    EXPECT_FALSE(IsDirectoryCreated(home / "tree"));
    // The link was removed, not the folder it pointed at.
    EXPECT_TRUE(IsFileCreated(home / "keep/precious"));

    EXPECT_FALSE(DeleteFileOrDirectory(home / "tree")); // nothing left to delete
    EXPECT_NE(0, DeleteRecursively(home / "tree"));
    EXPECT_TRUE(DeleteFileOrDirectory(home / "keep/precious"));
    EXPECT_FALSE(IsFileCreated(home / "keep/precious"));
}

TEST(FileUtilities, IsPathLockedSeesAnExclusiveLock)
{
    TemporaryHome home;
    ASSERT_TRUE(CreateDirectory(home / "cache"));
    WriteText(home / "cache/__lock", "");
    WriteText(home / "cache/data", "d");
    EXPECT_FALSE(IsPathLocked(home / "cache"));
    EXPECT_FALSE(IsPathLocked(home / "missing"));

    // flock ties the lock to this one opening of the file, so a second opening conflicts with it
    // even in the same process. That lets one test be both holder and observer.
    const int holder = ::open((home / "cache/__lock").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, ::flock(holder, LOCK_EX | LOCK_NB));
    EXPECT_TRUE(IsPathLocked(home / "cache/__lock"));
    // A folder counts as locked while its "__lock" file is locked. The file merely being there
    // isn't enough, as the first check above shows.
    EXPECT_TRUE(IsPathLocked(home / "cache"));
    EXPECT_FALSE(IsPathLocked(home / "cache/data"));
    ::flock(holder, LOCK_UN);
    ::close(holder);
    EXPECT_FALSE(IsPathLocked(home / "cache"));
}

TEST(File, SequentialAndPositionedAccess)
{
    TemporaryHome home;
    const std::string path = home / "file.bin";
    File file;
    EXPECT_EQ(0, file.GetPosition());
    ASSERT_TRUE(file.Open(path, kWritePermission));
    EXPECT_TRUE(file.Write("hello", 5));
    EXPECT_EQ(5, file.GetPosition());
    // Overwrites in place: "hello" becomes "hELlo", and the position ends at 1 + 2 = 3, not at the
    // end of the file.
    EXPECT_TRUE(file.WriteAt(1, "EL", 2));
    EXPECT_EQ(3, file.GetPosition());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("", file.GetPath());
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(path, kReadPermission));
    EXPECT_EQ(path, file.GetPath());
    char buffer[8] = {};
    EXPECT_EQ(5, file.Read(0, buffer, 8)); // short read at the end is not an error
    EXPECT_EQ(std::string("hELlo"), std::string(buffer, 5));
    EXPECT_EQ(5, file.GetPosition());
    EXPECT_EQ(2, file.Read(3, buffer, 2));
    EXPECT_EQ(std::string("lo"), std::string(buffer, 2));
    // Beyond the end: nothing read, and the position is not marked failed.
    EXPECT_EQ(0, file.Read(100, buffer, 4));
    EXPECT_EQ(100, file.GetPosition());
    // Writing to a read-only stream fails and marks the position.
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    EXPECT_EQ(-1, file.GetPosition());
    file.Close();

    ASSERT_TRUE(file.Open(path, kAppendPermission));
    EXPECT_EQ(5, file.GetPosition()); // append starts at the file's end
    EXPECT_TRUE(file.Write("!", 1));
    file.Close();
    EXPECT_EQ(6u, GetFileLength(path));

    // Opening for both reading and writing keeps the contents, so only the first byte changes:
    // "hELlo!" becomes "JELlo!".
    ASSERT_TRUE(file.Open(path, kReadWritePermission));
    EXPECT_TRUE(file.WriteAt(0, "J", 1));
    file.Close();
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(&text, path));
    EXPECT_EQ("JELlo!", text);
}

TEST(File, MisuseAndFailuresAreLoggedOnce)
{
    TemporaryHome home;
    File file;
    char buffer[4];
    {
        // Each block has its own LogCapture, so messages are counted per call. An unopened file
        // reads 0 bytes, the same answer as at the end of a file, so the log is what tells the two
        // apart.
        LogCapture log;
        EXPECT_EQ(0, file.Read(0, buffer, 4));
        EXPECT_TRUE(log.ExactlyOneError("Reading failed because the file was not opened"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_TRUE(log.ExactlyOneError("Writing failed because the file was not opened"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(file.WriteAt(0, "x", 1));
        EXPECT_TRUE(log.ExactlyOneError("Writing failed because the file was not opened"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(file.Open(home / "missing/file", kReadPermission));
        EXPECT_TRUE(log.ExactlyOneError("Failed to open file at path: " + (home / "missing/file")));
    }
    {
        LogCapture log;
        EXPECT_FALSE(file.Open(home / "missing/file", kReadPermission, File::kSilentFlag));
        EXPECT_TRUE(log.NothingLogged());
    }
}

TEST(File, DestructorClosesAnOpenHandle)
{
    TemporaryHome home;
    WriteText(home / "f", "x");
    // The baseline is taken before any File exists. The loop never calls Close, so a destructor
    // that kept its handle would show as before + 2 in the second round.
    const int before = OpenDescriptorCount();
    for (int i = 0; i < 8; ++i)
    {
        File file;
        ASSERT_TRUE(file.Open(home / "f", kReadPermission));
        EXPECT_EQ(before + 1, OpenDescriptorCount());
    }
    EXPECT_EQ(before, OpenDescriptorCount());
}

TEST(CommandLine, FlagsMatchSingleDashWithoutCase)
{
    const char* arguments[] = {"/usr/bin/mirel", "-BatchMode", "--automated", "automated", "-logFile"};
    SetupCommandLine(5, arguments);
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(HasCommandLineArgument("logfile"));
    // Exactly one dash has to precede the name, and the name must match in full, so "log" doesn't
    // find "-logFile" either.
    EXPECT_FALSE(HasCommandLineArgument("automated")); // only "--automated" and a bare word
    EXPECT_FALSE(HasCommandLineArgument("log"));
    EXPECT_FALSE(IsInteractiveSession());

    const char* automated[] = {"-automated"}; // the program path counts too
    SetupCommandLine(1, automated);
    EXPECT_FALSE(IsInteractiveSession());

    const char* plain[] = {"/usr/bin/mirel", "--batchmode", "batchmode"};
    SetupCommandLine(3, plain);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(IsInteractiveSession());
    // Leaves no arguments behind, since the command line outlives this test while the arrays above
    // don't.
    SetupCommandLine(0, nullptr);
}

TEST(PreferenceFlags, YesAndNoAreExact)
{
    PlayerPrefs::ClearInMemoryStore();
    EXPECT_TRUE(GetPrefBool("Flag", true));
    EXPECT_FALSE(GetPrefBool("Flag", false));
    SetPrefBool("Flag", true);
    EXPECT_EQ("yes", GetPrefString("Flag"));
    EXPECT_TRUE(GetPrefBool("Flag", false));
    SetPrefBool("Flag", false);
    EXPECT_EQ("no", GetPrefString("Flag"));
    EXPECT_FALSE(GetPrefBool("Flag", true));
    // "YES" is neither "yes" nor "no", so the stored text is passed over and each call returns its
    // own default.
    SetPrefString("Flag", "YES");
    EXPECT_TRUE(GetPrefBool("Flag", true));
    EXPECT_FALSE(GetPrefBool("Flag", false));
    PlayerPrefs::ClearInMemoryStore();
}

namespace
{
// Answers each lookup with a fixed value whatever the key, and notes the last key it was given, so
// a test can see what PlayerPrefs made of the original key. SetInt is empty, so writing an integer
// leaves no trace here.
class RecordingStore : public PlayerPrefsStore
{
public:
    bool GetInt(const std::string& key, int& value) override
    {
        lastKey = key;
        value = 7;
        return true;
    }
    bool GetString(const std::string& key, std::string& value) override
    {
        lastKey = key;
        value = "stored";
        return true;
    }
    void SetInt(const std::string&, int) override {}
    void SetString(const std::string& key, const std::string& value) override { lastKey = key; lastValue = value; }
    void Sync() override { ++syncs; }
    std::string lastKey, lastValue;
    int syncs = 0;
};
}

TEST(PlayerPrefs, KeysAreRewrittenAndValuesTyped)
{
    PlayerPrefs::ClearInMemoryStore();
    EXPECT_EQ("fallback", PlayerPrefs::GetString("a@b", "fallback"));
    EXPECT_TRUE(PlayerPrefs::SetString("a@b", "value"));
    // The "@" is rewritten to "_" on writing and on reading, so "a@b" and "a_b" name one entry.
    EXPECT_EQ("value", PlayerPrefs::GetString("a_b"));
    EXPECT_EQ("value", PlayerPrefs::GetString("a@b"));
    // A string is not answered as an integer.
    EXPECT_EQ(5, PlayerPrefs::GetInt("a_b", 5));
    EXPECT_EQ(3, PlayerPrefs::GetInt("MirelGraphicsQuality", 3));

    RecordingStore store;
    // PlayerPrefs is handed a pointer to this local object, so SetStore(nullptr) has to come
    // before the test returns.
    PlayerPrefs::SetStore(&store);
    SetPrefBool("x@y", true);
    EXPECT_EQ("x_y", store.lastKey);
    EXPECT_EQ("yes", store.lastValue);
    EXPECT_EQ("stored", GetPrefString("k"));
    EXPECT_EQ(7, PlayerPrefs::GetInt("k", 0));
    // Integers are looked up under the rewritten key too.
    PlayerPrefs::GetInt("level@3", 0);
    EXPECT_EQ("level_3", store.lastKey);
    PlayerPrefs::Sync();
    EXPECT_EQ(1, store.syncs);
    PlayerPrefs::SetStore(nullptr);
    // The value written before the switch is back: the in-memory store was set aside, not emptied.
    EXPECT_EQ("value", PlayerPrefs::GetString("a@b"));
    PlayerPrefs::ClearInMemoryStore();
}
