// The game's `MenuSystem` prefab opened whole in `mirel`, headless: the MenuPrefab scene (an
// orthographic camera of size 5 at z = -10 and the menu anchor at y 0.5) makes the menu from the
// resources with three levels completed and a stored result for Level02, the level played last
// ("2%1%0%4530%9%": rank 2, bonus met, count goal not, 45.3 s, 9 passengers). The prefab's panels
// are found, its texts say what the result says, and its parts show their materials' colours at
// the points where the prefab places them; then the last shot against its golden per profile.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using SceneShot::ExpectPixel;
using SceneShot::Rgb;
using SceneShot::ScreenPoint;

// The prefab's parts lie in its z = 0 plane, which hangs from the scene's anchor.
const double kAnchorY = 0.5;

// A point of the prefab in screen pixels (origin bottom left): the camera shows 10 units of height
// centred on the origin.
ScreenPoint PrefabToScreen(double prefabX, double prefabY)
{
    const SceneShot::ScreenSize screen = SceneShot::ProfileScreen();
    const double pixelsPerUnit = screen.height / 10.0;
    return {int(screen.width / 2.0 + prefabX * pixelsPerUnit + 0.5),
            int(screen.height / 2.0 + (prefabY + kAnchorY) * pixelsPerUnit + 0.5)};
}

// The colours of the prefab's materials (Content/Resources/GameResources.resources.json).
const Rgb kEarned[5] = {{0.80, 0.50, 0.20}, {0.75, 0.75, 0.80}, {0.95, 0.80, 0.10}, {0.20, 0.70, 0.90}, {0.90, 0.30, 0.60}};
const Rgb kUnearned{0.30, 0.30, 0.30};
const Rgb kNoCategory{0.5, 0.5, 0.5};
const Rgb kBarFill{0.2, 0.8, 0.3};
const Rgb kBarBack{0.15, 0.15, 0.2};
const Rgb kBarFrame{0.6, 0.6, 0.65};
// The level panel's backing behind the details, and the header's plate in its look without Game
// Center (the scene has no Game Center, and no notification swaps it).
const Rgb kPanelBacking{0.2, 0.24, 0.32};
const Rgb kHeaderPlain{0.11, 0.15, 0.23};
} // namespace

TEST(MenuPrefabScene, TheMenuFromItsPrefabOpensWithItsMedalsRecordHeaderAndProgressForTheLevelPlayedLast)
{
    Image picture, shot;
    std::string output;
    const SceneShot::ScreenSize screen = SceneShot::ProfileScreen();
    ASSERT_TRUE(RunAndTakeLastShot("MenuPrefab", 6, 64, 64 * screen.height / screen.width, picture, output, &shot,
                                   "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    const std::vector<std::string> lines = SceneShot::TaggedLines(output, "MenuPrefab");
    const std::vector<std::string> expected = {
        "menu made",
        // The menu's references to the panels on its own children survive the load and the copy.
        "panels MedalRow LevelRecordPanel LevelHeader ProgressBar",
        "selected Level02",
        "record Best time | 45.3 | Passengers | 9",
        // Level02 names no category.
        "header Free play category -1",
        // Three completed from the first pack's 0 towards the second's 6.
        "bar 3/6 levels fraction 0.5",
    };
    ASSERT_EQ(expected.size(), lines.size()) << output;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], lines[i]);

    ASSERT_EQ(screen.width, shot.GetWidth());
    ASSERT_EQ(screen.height, shot.GetHeight());
    // The medal row at 0.4 with its medals two units apart: rank 2 lights bronze and silver, the
    // bonus the fifth; gold and the count goal stay unearned.
    const bool earned[5] = {true, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        ExpectPixel(shot, PrefabToScreen(-4.0 + 2.0 * i, 0.4), earned[i] ? kEarned[i] : kUnearned, "medal " + std::to_string(i));
    // The record panel's rating block (1.2 above the panel at -2.9) is shown on the online page
    // only: the level panel's backing shows where its stars would be.
    for (double starX : {-1.5, 0.0, 1.5, 3.0, 4.5})
        ExpectPixel(shot, PrefabToScreen(starX, -1.7), kPanelBacking, "the hidden rating star at " + std::to_string(starX));
    // The bar at -4.8 runs seven units from -4: half of it, up to -0.5, is filled.
    ExpectPixel(shot, PrefabToScreen(-3.5, -4.8), kBarFill, "the filled half of the bar");
    ExpectPixel(shot, PrefabToScreen(-0.8, -4.8), kBarFill, "the bar just before its far edge");
    ExpectPixel(shot, PrefabToScreen(-0.2, -4.8), kBarBack, "the background just after the far edge");
    ExpectPixel(shot, PrefabToScreen(2.5, -4.8), kBarBack, "the unfilled half");
    ExpectPixel(shot, PrefabToScreen(3.1, -4.8), kBarFrame, "the frame beside the bar's end");
    ExpectPixel(shot, PrefabToScreen(0.0, -4.3), kBarFrame, "the frame above the bar");
    // The header at 4.3: a level without a category shows the no-category icon, on the header's
    // plate, which reaches past the counters a level without a category hides.
    ExpectPixel(shot, PrefabToScreen(-5.8, 4.3), kNoCategory, "the header's icon");
    ExpectPixel(shot, PrefabToScreen(5.8, 4.3), kHeaderPlain, "the header's plate");
    ExpectPixel(shot, PrefabToScreen(5.8, 3.6), kPanelBacking, "the backing below the header's plate");
    ExpectNearGolden(picture, "MenuPrefab/MenuPrefabScene-" + TestProfileName() + ".png", 0.01);
}
