// The shipped build in `mirel`, headless under the handheld profile, against the loopback level
// service the test starts on a free port and hands over through the home's settings file, with
// Ada as the local Game Center player (another player already has the name "Ada"). Input
// scripts work the menus as a player would. A first run: PLAY, the ONLINE tab, the first list
// (its first page selects its first level) and PLAY LEVEL, which downloads the level and plays
// it. A second run in the same home: PLAY, the ONLINE tab (the downloaded level, selected), a vote
// of 4 for it, which signs Ada in on the way; then MY LEVELS, NEW and the first level kind, EDIT,
// and in the editor the INFO button and the level-information dialog, where the player describes
// the level and taps Upload. The service must end up holding the level text the game stored,
// byte for byte, and the player must have been told the upload succeeded.
#include "Platform/Shell/FilePlayerPrefsStore.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/SceneInputScript.h"
#include "Tests/Game/SceneShotChecks.h"
#include "Tests/TestSupport/LevelTestService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
using namespace SceneShot;
using namespace SceneInput;

// The shipped build (the test's small level scene in the level scene's place, as the editor
// tests run it) and a home whose settings point the game at the service.
struct ShippedOnlineFolder
{
    fs::path scratch;

    explicit ShippedOnlineFolder(const std::string& base)
    {
        char folder[] = "/tmp/mirel-onlinemenu-XXXXXX";
        if (!mkdtemp(folder))
            return;
        scratch = folder;
        const fs::path data = scratch / "Data";
        fs::create_directories(data);
        for (const fs::directory_entry& entry : fs::directory_iterator(MIREL_BUILT_DATA))
            if (entry.path().filename() != "level1" && entry.path().filename() != "mirel default resources")
                fs::create_symlink(entry.path(), data / entry.path().filename());
        fs::create_symlink(fs::path(MIREL_TEST_DATA) / "EditorLevel" / "level1", data / "level1");
        fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources", data / "mirel default resources");
        fs::create_directories(scratch / "home");
        std::ofstream(scratch / "home" / "services.json")
            << "{\"web\": {\"connectTimeout\": 2, \"noProgressTimeout\": 5}, \"credentials\": {\"LevelService\": {\"Base\": \"" << base
            << "\"}}}";
    }
    ~ShippedOnlineFolder()
    {
        std::error_code ignored;
        if (!scratch.empty())
            fs::remove_all(scratch, ignored);
    }

    MirelRun Run(const std::string& script, int frames) const
    {
        const std::string input = (scratch / "menus.input").string();
        std::ofstream(input) << script;
        return RunMirelHeadless((scratch / "Data").string(), frames, scratch.string(),
                                "MIREL_FRAME_TIME=0.05 SDL_AUDIODRIVER=dummy MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES
                                "/Services/online-levels.json' MIREL_INPUT='" + input + "'");
    }
};

// Tap a field of a dialog, clear what the keyboard opened with, type, Return: seven frames.
std::string Type(int frame, ScreenPoint field, const std::string& text)
{
    return Touch(frame, field) + KeyboardEntry(frame, text);
}

std::string NamesTable() { return std::string(MIREL_SOURCE_DIR_FOR_TESTS) + "/Content/names.json"; }

LevelTestService::Level ServedLevel(int number)
{
    LevelTestService::Level level;
    level.id = "L" + std::to_string(number);
    level.owner = "G:9";
    level.author = "Bo";
    level.name = "Level " + std::to_string(number);
    level.description = "about " + std::to_string(number);
    level.levelText = "<Level Name=\"Level " + std::to_string(number) + "\"/>";
    return level;
}

// The request kinds the service saw, in order ("list", "userknown", "upload", ...).
std::vector<std::string> RequestKinds(const LevelTestService& service)
{
    std::vector<std::string> kinds;
    for (const LevelTestService::Seen& seen : service.Requests())
    {
        const std::string path = seen.target.substr(std::string(LevelTestService::kRoot).size());
        kinds.push_back(path.substr(0, path.find('/')));
    }
    return kinds;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

TEST(OnlineMenuScene, TapsThroughTheMenusVoteForADownloadedLevelAndUploadANewLevelWhoseTextTheServiceHoldsByteForByte)
{
    if (TestProfileName() != "ipad")
        GTEST_SKIP() << "the player's identity comes from Game Center, which only the handheld profile has";
    ASSERT_TRUE(fs::exists(fs::path(MIREL_BUILT_DATA) / "level2")) << "the shipped data is written by the data target";
    LevelTestService service(NamesTable());
    for (int i = 1; i <= 3; ++i)
        service.Add(ServedLevel(i));
    service.Register("G:7", "Ada");
    service.Start();
    ShippedOnlineFolder folder(service.Base());
    ASSERT_FALSE(folder.scratch.empty());

    // The level-select view sits 60 units to the right of the main view. First a run that
    // downloads the first level of the first list by playing it (the level scene loads with it).
    std::ostringstream download;
    download << Click(70, MenuPixel(0, 0, 0.5))          // PLAY
             << Click(80, MenuPixel(60, 48, 1.5))       // ONLINE: the downloaded levels, none yet
             << Click(90, MenuPixel(60, 48, -1.5))        // the first list: its first page, its first level selected
             << Click(150, MenuPixel(60, 57.2, -7.6));      // PLAY LEVEL: the level is fetched, then played
    const MirelRun fetch = folder.Run(download.str(), 300);
    ASSERT_EQ(0, fetch.status) << fetch.output;
    EXPECT_EQ(std::string::npos, fetch.output.find("Exception")) << fetch.output;
    {
        FilePlayerPrefsStore stored((folder.scratch / "home" / "prefs.xml").string());
        std::string text;
        ASSERT_TRUE(stored.GetString("LevelL3Text", text)) << "the downloaded level is kept\n" << fetch.output;
        EXPECT_EQ(ServedLevel(3).levelText, text);
    }

    const std::vector<std::string> fetched = RequestKinds(service);
    EXPECT_NE(fetched.end(), std::find(fetched.begin(), fetched.end(), "leveltext")) << fetch.output;

    // Then, in the same home, the vote for that downloaded level and the new level's upload.
    std::ostringstream script;
    script << "# The menus, written by the test for the " << TestProfileName() << " screen.\n"
           << Click(70, MenuPixel(0, 0, 0.5))          // PLAY
           << Click(80, MenuPixel(60, 48, 1.5))          // ONLINE: the downloaded level, selected
           << Click(200, MenuPixel(60, 63, -1.7))          // a vote of 4
           << Click(400, MenuPixel(60, 48, 3.5))         // MY LEVELS
           << Click(410, MenuPixel(60, 57.2, -9.6))          // NEW
           << Touch(420, InDialog(505, 220, 94, 99))      // the first level kind
           << Click(430, MenuPixel(60, 62.8, -7.6))          // EDIT
           << Touch(640, EditorInfoButton())              // INFO in the editor
           << Type(650, InDialog(400, 200, 258, 82), "Up and down")   // a description, which a new level lacks
           << Touch(670, InDialog(400, 200, 310, 172));   // Upload
    const MirelRun run = folder.Run(script.str(), 900);
    ASSERT_EQ(0, run.status) << run.output;
    for (const char* fault : {"Exception", "is not built yet", "PopupGUI: no level is selected"})
        EXPECT_EQ(std::string::npos, run.output.find(fault)) << fault << "\n" << run.output;

    // The player was told, and told once.
    EXPECT_EQ(1u, Count(run.output, ": Your level is online now!")) << run.output;

    const std::vector<LevelTestService::Level> held = service.Levels();
    ASSERT_EQ(4u, held.size()) << run.output;
    const LevelTestService::Level& uploaded = held.back();
    EXPECT_EQ("G:100", uploaded.owner);
    FilePlayerPrefsStore prefs((folder.scratch / "home" / "prefs.xml").string());
    std::string text;
    ASSERT_TRUE(prefs.GetString("Level" + uploaded.id + "Text", text)) << "stored again under the service's id";
    EXPECT_EQ(text, uploaded.levelText) << "the service holds the stored text byte for byte";
    EXPECT_NE(std::string::npos, uploaded.levelText.find("<Level ")) << uploaded.levelText;
    // What was typed in the dialog went up with it.
    EXPECT_EQ("Up and down", uploaded.description);
    EXPECT_NE(std::string::npos, uploaded.levelText.find("Description=\"Up and down\"")) << uploaded.levelText;
    EXPECT_EQ("My level (1)", uploaded.name);

    const std::vector<std::string> all = RequestKinds(service);
    const std::vector<std::string> kinds(all.begin() + std::ptrdiff_t(fetched.size()), all.end());
    for (const char* kind : {"userknown", "nametaken", "register", "rate", "upload"})
        EXPECT_NE(kinds.end(), std::find(kinds.begin(), kinds.end(), kind)) << kind << "\n" << run.output;
    // The vote signed Ada in first (registered as "Ada_", since "Ada" is taken) and went out
    // before the upload, as the taps did; the upload needed no second sign-in.
    const auto at = [&](const char* kind) { return std::find(kinds.begin(), kinds.end(), kind) - kinds.begin(); };
    EXPECT_LT(at("register"), at("rate"));
    EXPECT_LT(at("rate"), at("upload"));
    EXPECT_EQ(1, std::count(kinds.begin(), kinds.end(), "register"));
    // The vote was for the level kept from the first run: the only list asked for before it is
    // the player's own, on the way through the sign-in.
    const std::vector<LevelTestService::Seen> seen = service.Requests();
    for (size_t i = fetched.size(); i < fetched.size() + size_t(at("rate")); ++i)
    {
        if (all[i] == "list")
        {
            EXPECT_NE(std::string::npos, seen[i].target.find("user=G%3a100")) << seen[i].target;
        }
    }
    EXPECT_EQ("Ada_", uploaded.author);
    EXPECT_NE(std::string::npos, run.output.find("OnlineManager.SubmitLevelAction: vote 4 for level 'L3'")) << run.output;
    service.Stop();
}
