// The leaderboard command of the shipped menu, headless on the iPad profile: from the main view
// the extras view, then its LEADERBOARD button with Level02 selected (the home's last played
// level). On an iOS device class the command shows the Game Center board named after the level's
// leaderboard with the class's suffixes, and the store bridge of the desktop class is never
// called (the service script prints every call of the local halves).
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/ShippedRunReaders.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace ShippedRun;

namespace
{
// The main view's EXTRAS, then the extras view's LEADERBOARD, on the iPad's screen (pixels from
// the bottom left) through the menu camera (60° of height, 20 units before the buttons).
const char kInput[] = "300 pointer move 1024 668\n300 pointer down 0 1024 668\n301 pointer up 0 1024 668\n"
                      "420 pointer move 558 1167\n420 pointer down 0 558 1167\n421 pointer up 0 558 1167\n";
const int kFrames = 600;
} // namespace

TEST(LeaderboardMenuRun, OnTheIPadTheCommandShowsTheLevelsGameCenterBoardAndNeverCallsTheStoreBridge)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the desktop's paged board needs a leaderboard panel in the shipped menu, which it does not hold";
    }
    // The board's name: the level's leaderboard word with the Game Center and iPad suffixes.
    const std::string level = ReadFile(ContentPath("Resources/Levels/Level02.xml"));
    const std::string word = AttributeValue(level.substr(0, level.find('>', level.find("Leaderboard=\""))),
                                            "Leaderboard");
    ASSERT_FALSE(word.empty()) << "Level02.xml names its leaderboard";
    const nlohmann::json names = nlohmann::json::parse(ReadFile(ContentPath("names.json")), nullptr, false);
    const nlohmann::json buttons = names.is_object() ? names["groups"]["MenuButtons"] : nlohmann::json();
    ASSERT_TRUE(buttons.contains("LeaderboardSuffix") && buttons.contains("IPadLeaderboardSuffix"))
        << "names.json gives the leaderboard suffixes";
    const std::string board = word + buttons["LeaderboardSuffix"].get<std::string>() +
                              buttons["IPadLeaderboardSuffix"].get<std::string>();

    char scratch[] = "/tmp/mirel-leaderboard-menu-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string folder = scratch;
    fs::create_directories(folder + "/home");
    std::ofstream(folder + "/home/prefs.xml") << ReadFile(fs::path(MIREL_SOURCE_FIXTURES) / "Drives" / "Level02.prefs.xml");
    std::ofstream(folder + "/input.txt") << kInput;
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, kFrames, folder,
                                          "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 MIREL_INPUT='" +
                                              folder + "/input.txt' MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES
                                              "/Services/leaderboard-menu.json'");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    const std::string& out = run.output;
    ASSERT_EQ(0, run.status) << out;
    EXPECT_EQ(std::string::npos, out.find("Exception")) << out;

    const size_t extras = out.find("MenuTapInput: the view 'ExtrasView' is shown");
    ASSERT_NE(std::string::npos, extras) << out;
    const std::string shown = "-> Game Center leaderboard '" + board + "' (time scope ";
    const size_t screen = out.find(shown, extras);
    ASSERT_NE(std::string::npos, screen) << shown << "\n" << out;
    EXPECT_NE(std::string::npos, out.find("-> Game Center leaderboard '" + board + "'", screen + shown.size())) << "and closed\n" << out;
    // The store bridge: no entry point called, its hook gone before it said anything.
    EXPECT_NE(std::string::npos, out.find("ServiceCall ")) << "the script prints the halves' calls\n" << out;
    EXPECT_EQ(std::string::npos, out.find("ServiceCall KilnLink_")) << out;
    EXPECT_EQ(std::string::npos, out.find("KilnLinkHook:")) << out;
}
