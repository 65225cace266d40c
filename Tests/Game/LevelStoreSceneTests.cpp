// The player's levels across two runs of `mirel`, headless, on one home: the first run creates
// three levels from a template through the online manager, renames the second and deletes the
// first; the second run lists the two that are left, with their fields, from the saved
// preferences. The preferences file is then read back on its own: the index, the fields, and no
// key of the deleted level.
#include "Platform/Shell/FilePlayerPrefsStore.h"
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
std::string Stored(FilePlayerPrefsStore& prefs, const std::string& key)
{
    std::string value;
    return prefs.GetString(key, value) ? value : "<absent>";
}

void ExpectLinesInOrder(const std::string& output, std::initializer_list<const char*> lines)
{
    size_t at = 0;
    for (const char* line : lines)
    {
        const size_t found = output.find(line, at);
        EXPECT_NE(std::string::npos, found) << "missing or out of order: " << line << output;
        if (found != std::string::npos)
            at = found;
    }
}
} // namespace

TEST(LevelStoreScene, LevelsMadeRenamedAndDeletedInOneRunAreListedInTheNext)
{
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "LevelStore";
    ASSERT_TRUE(fs::exists(scene / "mainData")) << scene << " is written by the data target";
    char scratch[] = "/tmp/mirel-levelstore-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                       data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");

    const std::string environment = "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy";
    const MirelRun first = RunMirelHeadless(data.string(), 30, scratch, environment);
    const MirelRun second = RunMirelHeadless(data.string(), 30, scratch, environment);
    const fs::path prefsPath = fs::path(scratch) / "home" / "prefs.xml";
    const bool saved = fs::exists(prefsPath);
    FilePlayerPrefsStore prefs(prefsPath.string());
    const std::string index = Stored(prefs, "LevelIds");
    const std::string secondName = Stored(prefs, "LevelLocal2Name");
    const std::string thirdName = Stored(prefs, "LevelLocal3Name");
    const std::string thirdOwnership = Stored(prefs, "LevelLocal3Ownership");
    const std::string thirdGoals = Stored(prefs, "LevelLocal3GoalCount");
    const std::string thirdGold = Stored(prefs, "LevelLocal3Goal3First");
    const std::string thirdText = Stored(prefs, "LevelLocal3Text");
    int counter = 0;
    const bool hasCounter = prefs.GetInt("LevelCounter", counter);
    bool deletedKeyLeft = false;
    for (const char* suffix : {"Source", "Author", "Name", "Description", "TextC", "Text", "Ownership", "Rating", "GoalCount",
                               "Goal1First", "Goal1Second", "Goal5First", "Goal5Second"})
        deletedKeyLeft |= prefs.HasKey(std::string("LevelLocal1") + suffix);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    ASSERT_EQ(0, first.status) << first.output;
    EXPECT_EQ(std::string::npos, first.output.find("Exception")) << first.output;
    ExpectLinesInOrder(first.output, {
                                         "LevelStore created Local1 My level (1)\n",
                                         "LevelStore created Local2 My level (2)\n",
                                         "LevelStore created Local3 My level (3)\n",
                                         "LevelStore renamed Local2 Second, renamed\n",
                                         "LevelStore deleted Local1 current Local2\n",
                                     });
    ASSERT_EQ(0, second.status) << second.output;
    EXPECT_EQ(std::string::npos, second.output.find("Exception")) << second.output;
    EXPECT_EQ(std::string::npos, second.output.find("LevelStore created")) << second.output;
    // The goals and the layout come from the template's text; the rename was saved by itself, so
    // the text still holds the name the level was made with.
    ExpectLinesInOrder(second.output,
                       {
                           "LevelStore listed 2\n",
                           "LevelStore level Local2 | Second, renamed | Me | ? | Local | - | gold 10/60 | tiles 2 | text names My level (2)\n",
                           "LevelStore level Local3 | My level (3) | Me | ? | Local | - | gold 10/60 | tiles 2 | text names My level (3)\n",
                       });

    ASSERT_TRUE(saved) << "no preferences file was written";
    EXPECT_FALSE(prefs.LoadedDamagedFile());
    EXPECT_EQ("Local2;|Local3", index);
    EXPECT_TRUE(hasCounter);
    EXPECT_EQ(3, counter);
    EXPECT_EQ("Second, renamed", secondName);
    EXPECT_EQ("My level (3)", thirdName);
    EXPECT_EQ("Local", thirdOwnership);
    EXPECT_EQ("5", thirdGoals);
    EXPECT_EQ("10", thirdGold);
    EXPECT_NE(std::string::npos, thirdText.find("Name=\"My level (3)\"")) << thirdText;
    EXPECT_NE(std::string::npos, thirdText.find("<Tile Type=\"T0_Ramp\"")) << thirdText;
    EXPECT_FALSE(deletedKeyLeft) << "a key of the deleted level is still stored";
}
