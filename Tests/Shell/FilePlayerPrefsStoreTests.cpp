/*
 * Runs the preferences store against real files in a temporary home folder. Values set on a store
 * stay in memory until Sync or Save writes them as XML, so most tests write with one store and
 * then build a second on the same path to see what reached the disk. A log capture beside them
 * tells the quiet outcomes, such as a missing file, from the refusals, which log one error. The
 * tests also pin down when a save writes nothing, and what survives a failed one.
 */
#include "Platform/Shell/FilePlayerPrefsStore.h"

#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Binary mode keeps every byte as it is, so texts can be compared exactly. A file that cannot be
// opened gives an empty string.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the file's content. It makes no folders, so the parent has to exist.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Sets or clears an environment variable for its scope.
class ScopedEnvironment
{
public:
    // A null value removes the variable, which is different from setting it to an empty string.
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* previous = std::getenv(name);
        m_HadPrevious = previous != nullptr;
        // Copied into a string at once, because the pointer from getenv may not survive the setenv
        // or unsetenv below.
        if (m_HadPrevious)
            m_Previous = previous;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Objects in one scope are undone in reverse order, so nested changes to the same variable
    // unwind correctly.
    ~ScopedEnvironment()
    {
        if (m_HadPrevious)
            setenv(m_Name.c_str(), m_Previous.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Previous;
    // Tells a variable that was set but empty from one that was not set at all; m_Previous is
    // empty in both cases.
    bool m_HadPrevious = false;
};

class FilePlayerPrefsStoreTest : public ::testing::Test
{
protected:
    // A fixture member, so the folder outlives the stores that a test body creates.
    TemporaryHome home;
    std::string PrefsPath() const { return home / "prefs.xml"; }
};
}

TEST_F(FilePlayerPrefsStoreTest, PathIsUnderMirelHomeOrTheUsersConfigFolder)
{
    EXPECT_EQ(PrefsPath(), FilePlayerPrefsStore::DefaultPath());
    // Stays in force to the end of the test, so the checks below get past the first choice and
    // reach the fallbacks.
    ScopedEnvironment noRoot("MIREL_HOME", nullptr);
    {
        // The trailing slash is deliberate: the resulting path must not contain a double one.
        ScopedEnvironment config("XDG_CONFIG_HOME", "/somewhere/config/");
        EXPECT_EQ("/somewhere/config/mirel/prefs.xml", FilePlayerPrefsStore::DefaultPath());
    }
    // With this variable unset as well, the path is built from HOME plus ".config".
    ScopedEnvironment noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment userHome("HOME", "/home/player");
    EXPECT_EQ("/home/player/.config/mirel/prefs.xml", FilePlayerPrefsStore::DefaultPath());
}

TEST_F(FilePlayerPrefsStoreTest, ValuesOfEveryKindSurviveARestart)
{
    LogCapture log;
    {
        FilePlayerPrefsStore store;
        EXPECT_FALSE(store.LoadedDamagedFile());
        store.SetInt("MirelGraphicsQuality", 2);
        store.SetFloat("volume", 0.25f);
        // The ampersand, the quotes and the line break all have to be escaped in XML and come back
        // unchanged.
        store.SetString("player", "Ann & \"Bo\"\n");
        store.SetInt("zero", 0);
        store.SetString("empty", "");
        store.Sync();
    }
    FilePlayerPrefsStore reopened;
    int quality = 0;
    float volume = 0.0f;
    std::string player;
    EXPECT_TRUE(reopened.GetInt("MirelGraphicsQuality", quality));
    EXPECT_TRUE(reopened.GetFloat("volume", volume));
    EXPECT_TRUE(reopened.GetString("player", player));
    EXPECT_EQ(2, quality);
    EXPECT_EQ(0.25f, volume);
    EXPECT_EQ("Ann & \"Bo\"\n", player);
    // quality still holds 2 from the read above, so a 0 afterwards proves that the stored zero was
    // really read.
    EXPECT_TRUE(reopened.GetInt("zero", quality));
    EXPECT_EQ(0, quality);
    EXPECT_TRUE(reopened.GetString("empty", player));
    EXPECT_EQ("", player);

    // A new key whose value is zero is a change of its own.
    reopened.SetInt("fresh", 0);
    EXPECT_TRUE(reopened.Save());
    FilePlayerPrefsStore third;
    // Asks for the key and not its value, since a lost entry and a stored zero could otherwise
    // look alike.
    EXPECT_TRUE(third.HasKey("fresh"));
    EXPECT_TRUE(log.NothingLogged());
}

TEST_F(FilePlayerPrefsStoreTest, SaveMakesTheMissingFolderAndNoTemporaryFileRemains)
{
    // Two folder levels are missing, so making only the last one would not be enough.
    const std::string path = home / "config/deeper/prefs.xml";
    FilePlayerPrefsStore store(path);
    store.SetInt("a", 1);
    EXPECT_TRUE(store.Save());
    EXPECT_NE(std::string::npos, FileText(path).find("<int key=\"a\">1</int>"));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home / "config/deeper"))
    {
        (void)entry;
        ++files;
    }
    // Every entry in the folder is counted, so a temporary file left beside the preferences would
    // make it 2.
    EXPECT_EQ(1, files);
}

// The two spellings are mapped to one on writing, reading, testing and deleting alike, so
// "level@1" and "level_1" cannot hold separate values.
TEST_F(FilePlayerPrefsStoreTest, AtSignAndUnderscoreNameTheSameEntry)
{
    FilePlayerPrefsStore store;
    store.SetInt("level@1", 10);
    store.SetString("name_x", "text");
    int value = 0;
    std::string text;
    EXPECT_TRUE(store.GetInt("level_1", value));
    EXPECT_EQ(10, value);
    EXPECT_TRUE(store.GetString("name@x", text));
    EXPECT_EQ("text", text);
    EXPECT_TRUE(store.HasKey("level@1"));
    store.DeleteKey("level_1");
    EXPECT_FALSE(store.HasKey("level@1"));
}

// There is no conversion between kinds: the text "12" is not an integer, and neither is the float
// 12.0. A failed read returns false and leaves the caller's variable alone, while HasKey ignores
// the kind.
TEST_F(FilePlayerPrefsStoreTest, AValueOfAnotherKindReadsAsMissing)
{
    FilePlayerPrefsStore store;
    store.SetString("text", "12");
    store.SetInt("number", 12);
    store.SetFloat("fraction", 12.0f);
    int intValue = -1;
    float floatValue = -1.0f;
    std::string stringValue = "untouched";
    EXPECT_FALSE(store.GetInt("text", intValue));
    EXPECT_FALSE(store.GetInt("fraction", intValue));
    EXPECT_FALSE(store.GetString("number", stringValue));
    EXPECT_FALSE(store.GetFloat("number", floatValue));
    EXPECT_EQ(-1, intValue);
    EXPECT_EQ(-1.0f, floatValue);
    EXPECT_EQ("untouched", stringValue);
    for (const char* key : {"text", "number", "fraction"})
        EXPECT_TRUE(store.HasKey(key)) << key;
    // A new value of another kind replaces the old one.
    store.SetString("number", "now text");
    // All kinds share one set of keys, so storing a text removed the integer of that name.
    EXPECT_FALSE(store.GetInt("number", intValue));
    EXPECT_TRUE(store.GetString("number", stringValue));
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("text"));
}

TEST_F(FilePlayerPrefsStoreTest, ThePlayerPrefsFrontReachesTheFile)
{
    {
        FilePlayerPrefsStore store;
        PlayerPrefs::SetStore(&store);
        EXPECT_TRUE(PlayerPrefs::SetString("owner@name", "Ann"));
        store.SetInt("score@best", 99);
        // The front's integer read passes the key unmapped; the store maps it.
        EXPECT_EQ(99, PlayerPrefs::GetInt("score@best", 0));
        // The entry exists but holds a text, so the integer read falls back to the caller's
        // default of 5.
        EXPECT_EQ(5, PlayerPrefs::GetInt("owner_name", 5));
        PlayerPrefs::Sync();
        // The front was given the address of a local store, so it is detached before that store
        // goes out of scope.
        PlayerPrefs::SetStore(nullptr);
    }
    FilePlayerPrefsStore reopened;
    std::string owner;
    EXPECT_TRUE(reopened.GetString("owner_name", owner));
    EXPECT_EQ("Ann", owner);
}

TEST_F(FilePlayerPrefsStoreTest, AMissingFileStartsEmptyWithoutAWord)
{
    LogCapture log;
    FilePlayerPrefsStore store;
    EXPECT_FALSE(store.HasKey("anything"));
    EXPECT_FALSE(store.LoadedDamagedFile());
    // Saving without changes counts as success although no file is made.
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(std::filesystem::exists(PrefsPath())) << "nothing to save writes no file";
    EXPECT_TRUE(log.NothingLogged());
}

TEST_F(FilePlayerPrefsStoreTest, ADamagedFileIsRefusedOnceAndKeptUntilNewValuesAreSaved)
{
    // The first entry is complete and the second breaks off. Refusing the whole file avoids
    // loading half of the values as if they were all.
    const std::string damaged = "<prefs version=\"1\"><int key=\"coins\">12</int><int key=\"gems\">3";
    WriteText(PrefsPath(), damaged);
    LogCapture log;
    FilePlayerPrefsStore store;
    EXPECT_TRUE(log.ExactlyOneError("prefs.xml"));
    EXPECT_TRUE(store.LoadedDamagedFile());
    EXPECT_FALSE(store.HasKey("coins")) << "nothing of a damaged file is taken";

    // A pause or quit with nothing new leaves the damaged file for inspection.
    store.Sync();
    EXPECT_EQ(damaged, FileText(PrefsPath()));

    store.SetInt("coins", 1);
    // A new value makes this save replace the damaged file and clears the flag; the old 12 coins
    // are gone and 1 is stored.
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(store.LoadedDamagedFile());
    EXPECT_EQ(1u, log.Count());
    FilePlayerPrefsStore reopened;
    int coins = 0;
    EXPECT_TRUE(reopened.GetInt("coins", coins));
    EXPECT_EQ(1, coins);
    // Still the one error from the first load: the rewritten file reads without complaint.
    EXPECT_EQ(1u, log.Count());
}

TEST_F(FilePlayerPrefsStoreTest, AnUnreadableOrOversizedFileIsRefusedLikeADamagedOne)
{
    {
        // A folder in the file's place exists but cannot be read as a file, so it must not pass
        // for a missing one.
        std::filesystem::create_directory(PrefsPath());
        LogCapture log;
        FilePlayerPrefsStore store;
        EXPECT_TRUE(log.ExactlyOneError("not a regular file"));
        EXPECT_TRUE(store.LoadedDamagedFile());
        // Frees the path, as the next block needs to create a regular file there.
        std::filesystem::remove(PrefsPath());
    }
    {
        // Sparse: takes no disk space, but is far larger than any preferences file.
        WriteText(PrefsPath(), "");
        std::filesystem::resize_file(PrefsPath(), 65ull * 1024 * 1024);
        LogCapture log;
        FilePlayerPrefsStore store;
        EXPECT_TRUE(log.ExactlyOneError("too large"));
        EXPECT_TRUE(store.LoadedDamagedFile());
    }
}

TEST_F(FilePlayerPrefsStoreTest, AFailedSaveReportsFailureAndKeepsTheValuesForTheNextSave)
{
    // The preferences folder's name is taken by a regular file, so no temporary file can be made.
    const std::string blocked = home / "not-a-folder";
    FilePlayerPrefsStore store(blocked + "/prefs.xml");
    // Written only after the store was built, so loading met a missing file and the failure comes
    // from the save alone.
    WriteText(blocked, "a regular file where the folder should be");
    store.SetInt("coins", 6);
    LogCapture log;
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.ExactlyOneError("FilePlayerPrefsStore::Save"));
    int coins = 0;
    EXPECT_TRUE(store.GetInt("coins", coins));
    EXPECT_EQ(6, coins);
    EXPECT_EQ("a regular file where the folder should be", FileText(blocked));

    // Once the way is clear the unsaved value is written by the next save.
    std::filesystem::remove(blocked);
    // No value is set again before this call: the failed save left the change pending, otherwise
    // this one would have nothing to write.
    EXPECT_TRUE(store.Save());
    FilePlayerPrefsStore reopened(blocked + "/prefs.xml");
    EXPECT_TRUE(reopened.GetInt("coins", coins));
    EXPECT_EQ(6, coins);
}
