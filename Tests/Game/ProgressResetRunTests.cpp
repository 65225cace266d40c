// The progress reset through the shipped menu, headless on the iPad profile. The start home has
// the second pack open (a completion count past its threshold, read from the shipped pack list)
// with results for two levels and its first level last played. The input opens the level list
// (the second pack's rows show their levels), goes back, opens the extras, presses the reset
// button, whose system alert the service script confirms, and opens the list again: the second
// pack is locked again, the results and the count are gone.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/ShippedRunReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ShippedRun;

namespace
{
// Five shots, at frames 0, 300, 600, 900 and 1200 of 1201: the layout report is written for them.
const int kFrames = 1201;
const int kListBefore = 300, kListAfter = 900;

// The menu's buttons on the iPad's screen (pixels from the bottom left), through the menu camera
// (60° of height, 20 units before the buttons) at the view the button is on.
const char kInput[] = "# the main view's PLAY; the level list's BACK\n"
                      "200 pointer move 1024 801\n200 pointer down 0 1024 801\n201 pointer up 0 1024 801\n"
                      "400 pointer move 226 1367\n400 pointer down 0 226 1367\n401 pointer up 0 226 1367\n"
                      "# EXTRAS; RESET PROGRESS, whose alert the script confirms; the extras' BACK\n"
                      "500 pointer move 1024 668\n500 pointer down 0 1024 668\n501 pointer up 0 1024 668\n"
                      "620 pointer move 1490 1234\n620 pointer down 0 1490 1234\n621 pointer up 0 1490 1234\n"
                      "720 pointer move 558 169\n720 pointer down 0 558 169\n721 pointer up 0 558 169\n"
                      "# PLAY again: the level list after the reset\n"
                      "800 pointer move 1024 801\n800 pointer down 0 1024 801\n801 pointer up 0 1024 801\n";

int Count(const std::vector<std::string>& texts, const std::string& text)
{
    return int(std::count(texts.begin(), texts.end(), text));
}

const LayoutFrame* ShotAt(const std::vector<LayoutFrame>& frames, int tick)
{
    for (const LayoutFrame& frame : frames)
        if (frame.tick == tick)
            return &frame;
    return nullptr;
}
} // namespace

TEST(ProgressResetRun, AConfirmedResetLocksTheOpenedPackAgainAndErasesTheResults)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the reset's confirmation is the handhelds' system alert; the input is the iPad's screen";
    }
    const std::vector<Pack> packs = ShippedPacks();
    const Pack* pack = FindPack(packs, "Pack2");
    ASSERT_NE(nullptr, pack) << "the shipped pack list has no Pack2";
    ASSERT_GE(pack->threshold, 1) << "Pack2 is open from the start";
    ASSERT_FALSE(pack->levels.empty());

    char scratch[] = "/tmp/mirel-progress-reset-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string folder = scratch;
    fs::create_directories(folder + "/home");
    std::ofstream(folder + "/home/prefs.xml")
        << FilledTemplate(fs::path(MIREL_SOURCE_FIXTURES) / "ResultSequence" / "PackOpen.prefs.xml",
                          {{"LEVELS_UNLOCKED", std::to_string(pack->threshold + 1)}, {"LAST_PLAYED", pack->levels.front()}});
    std::ofstream(folder + "/input.txt") << kInput;
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, kFrames, folder,
                                          "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 MIREL_INPUT='" +
                                              folder + "/input.txt' MIREL_LAYOUT_REPORT='" + folder +
                                              "/layout.txt' MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES
                                              "/Services/progress-reset.json'");
    const std::string prefs = ReadFile(folder + "/home/prefs.xml");
    const std::vector<LayoutFrame> layout = ReadLayoutReport(folder + "/layout.txt");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    const std::string& out = run.output;
    ASSERT_EQ(0, run.status) << out;
    EXPECT_EQ(std::string::npos, out.find("Exception")) << out;

    // The first-run state: no completions counted, every built-in level's result empty.
    EXPECT_EQ(0, PrefInt(prefs, "LevelsUnlocked", -1)) << prefs;
    for (size_t at = prefs.find("<string key=\"Result_"); at != std::string::npos;
         at = prefs.find("<string key=\"Result_", at + 1))
    {
        const size_t value = prefs.find("\">", at);
        EXPECT_TRUE(value != std::string::npos && prefs.compare(value + 2, 1, "<") == 0)
            << "a stored result is left: " << prefs.substr(at, 60);
    }
    for (const Pack& each : packs)
        for (const std::string& level : each.levels)
            EXPECT_NE(std::string::npos, prefs.find("<string key=\"Result_" + level + "\"></string>")) << level << "\n" << prefs;

    // Before the reset the pack's rows show their levels; after it, no level of the pack shows
    // but as a locked row.
    const LayoutFrame* before = ShotAt(layout, kListBefore);
    const LayoutFrame* after = ShotAt(layout, kListAfter);
    ASSERT_NE(nullptr, before) << "no layout report of frame " << kListBefore << "\n" << out;
    ASSERT_NE(nullptr, after) << "no layout report of frame " << kListAfter << "\n" << out;
    int shownBefore = 0, shownAfter = 0;
    for (const std::string& level : pack->levels)
    {
        shownBefore += Count(before->texts, level) > 0;
        shownAfter += Count(after->texts, level) > 0;
    }
    EXPECT_GE(shownBefore, 2) << "the open pack's rows before the reset";
    // The reset selects the special level; a selected row shows its name whatever its pack.
    const bool specialInPack = std::find(pack->levels.begin(), pack->levels.end(), "SpecialLevel") != pack->levels.end();
    EXPECT_LE(shownAfter, specialInPack ? 1 : 0) << "the pack's levels after the reset";
    EXPECT_GE(Count(after->texts, "Locked"), Count(before->texts, "Locked") + shownBefore - (specialInPack ? 1 : 0))
        << "the pack's rows are locked again";
}
