// The level-select menu in `mirel`, headless: the MenuRun scene holds a level list that logs what
// the menu scrolls to and a director, which makes the menu from the game's prefab (title,
// description and note texts, medal row, record panel, header and progress bar); the built-in pack list and the catalogue come from the game's
// resources, with four levels completed so that the
// second pack is open. Its view before the play (saved by Application.CaptureScreenshot under the
// home's Documents) shows page A's first level; an input script then presses Down four times,
// across the boundary of the first pack, and the director plays the selection: the level scene
// of the build loads with it as the current level and the menu parked beside the play area.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using namespace SceneShot;

// The camera's clear colour (0.1, 0.2, 0.3), or the level panel's bare backing (0.2, 0.24, 0.32).
bool IsBackground(const uint8_t* pixel)
{
    const auto near = [&](int r, int g, int b) {
        return std::abs(int(pixel[0]) - r) <= 2 && std::abs(int(pixel[1]) - g) <= 2 && std::abs(int(pixel[2]) - b) <= 2;
    };
    return near(26, 51, 77) || near(51, 61, 82);
}

// Pixels in the band of rows between two world heights that are neither (the camera shows 10
// units of height centred on y 0; row 0 of the image is the bottom).
int DrawnInBand(const Image& shot, double fromY, double toY)
{
    const double pixelsPerUnit = shot.GetHeight() / 10.0;
    const int low = int(shot.GetHeight() / 2.0 + fromY * pixelsPerUnit), high = int(shot.GetHeight() / 2.0 + toY * pixelsPerUnit);
    int drawn = 0;
    for (int y = low; y < high; ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (!IsBackground(shot.GetImageData() + (size_t(y) * size_t(shot.GetWidth()) + size_t(x)) * 4))
                ++drawn;
    return drawn;
}
} // namespace

TEST(MenuRunScene, DownSixTimesCrossesIntoTheSecondPackAndPlayLoadsTheLevelSceneWithTheSelection)
{
    namespace fs = std::filesystem;
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "MenuRun";
    ASSERT_TRUE(fs::exists(scene / "mainData")) << scene << " is written by the data target";
    char scratch[] = "/tmp/mirel-menu-run-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources", data / "mirel default resources");
    if (!fs::exists(data / "Managed"))
        fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const std::string input = std::string(scratch) + "/down.input";
    {
        std::ofstream file(input);
        file << "# Down six times, one frame held each\n"
                "6 key down 274\n7 key up 274\n8 key down 274\n9 key up 274\n"
                "10 key down 274\n11 key up 274\n12 key down 274\n13 key up 274\n"
                "14 key down 274\n15 key up 274\n16 key down 274\n17 key up 274\n";
    }
    const MirelRun run = RunMirelHeadless(data.string(), 28, scratch,
                                          "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input + "'");
    std::ifstream file(fs::path(scratch) / "home" / "Documents" / "MenuRun.png", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    EXPECT_NE(std::string::npos, run.output.find("MenuRun menu from the prefab True\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("no pack for the downloadable levels")) << run.output;
    // The first pack's six levels, then the second pack's first; the page opens on the first.
    const std::vector<std::string> selected = TaggedLines(run.output, "MenuRun selected");
    const std::vector<std::string> expected = {
        "Tutorial01 texts Tutorial01 | Learn to drive | note shown False",
        "Level02 texts Level02 |  | note shown False",
        "Level03 texts Level03 |  | note shown False",
        "Level04 texts Level04 |  | note shown False",
        "Level05 texts Level05 |  | note shown False",
        "Level06 texts Level06 | Under the cave roof | note shown False",
        "Level07 texts Level07 | Down in the hollow | note shown False",
    };
    ASSERT_EQ(expected.size(), selected.size()) << run.output;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], selected[i]) << run.output;
    const std::vector<std::string> scrolls = TaggedLines(run.output, "MenuRun scroll");
    ASSERT_GE(scrolls.size(), 7u) << run.output;
    EXPECT_EQ("1 0", scrolls.back()) << "the first level of the second pack";
    EXPECT_NE(std::string::npos, run.output.find("MenuRun play Level07\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("MenuRun level Level07 in Play menu at 105.0 0.0 0.0 last played Level07\n"))
        << run.output;

    Image saved, shot;
    ASSERT_FALSE(bytes.empty()) << "no MenuRun.png under the home's Documents\n" << run.output;
    ASSERT_TRUE(LoadPNGIntoImage(saved, bytes.data(), bytes.size()));
    shot.ReformatImage(saved.GetWidth(), saved.GetHeight(), kTexFormatRGBA32);
    shot.BlitImage(saved, kBlitNoScale);
    // The anchor is half a unit up and each text is centred on its line: the title's line at 3.7
    // and the description's at 2.7 are drawn, on the level panel's backing, the hidden note's
    // lines at -0.5 and -1.5 and the space between the two texts are not.
    EXPECT_GT(DrawnInBand(shot, 3.5, 3.9), 50) << "the title";
    EXPECT_GT(DrawnInBand(shot, 2.6, 2.8), 50) << "the description";
    EXPECT_EQ(0, DrawnInBand(shot, -2.0, 0.0)) << "the note group stays hidden for a level without a note";
    EXPECT_EQ(0, DrawnInBand(shot, 3.02, 3.22)) << "nothing between the two texts";
    // The prefab's panels, half a unit up with the anchor: the first level is a pack level like
    // the others (the menu's reserved tutorial entry is not a built-in level), so it shows its
    // medal row (at 0.9) and its category header on its plate (4.8); its record panel's caption
    // (-2.4) is drawn; with no pack left locked the progress bar (-4.3) stays hidden.
    EXPECT_GT(DrawnInBand(shot, 0.4, 1.4), 50) << "the first level's medal row";
    EXPECT_GT(DrawnInBand(shot, 4.6, 5.0), 50) << "the first level's category header";
    EXPECT_GT(DrawnInBand(shot, -2.5, -2.3), 50) << "the record panel's caption";
    EXPECT_EQ(0, DrawnInBand(shot, -4.9, -3.8)) << "no progress bar without a locked pack";
    Image picture;
    picture.ReformatImage(64, 64 * shot.GetHeight() / shot.GetWidth(), kTexFormatRGBA32);
    picture.BlitImage(shot, kBlitScaleBilinear);
    ExpectNearGolden(picture, "MenuRun/MenuRunScene-" + TestProfileName() + ".png", 0.01);
}
