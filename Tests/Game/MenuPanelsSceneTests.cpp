// The menu's information panels in `mirel`, headless: the MenuPanels scene (an orthographic camera
// of size 5 at z = -10; the medal row at y 3, the rating stars at y 1, the record below, the
// header at the top and the completion bar at y -3.5, eight units long) shows a level whose
// stored result is "2%1%0%4530%9%", rated "3.5", of category 1, with 8 levels completed between
// packs unlocked at 4 and 12. The logged texts, the colours of the lit and unlit parts and the
// last shot against its golden per profile.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace SceneShot;

// The materials of the scene's description.
const Rgb kEarned[5] = {{0.80, 0.50, 0.20}, {0.75, 0.75, 0.80}, {0.95, 0.80, 0.10}, {0.20, 0.70, 0.90}, {0.90, 0.30, 0.60}};
const Rgb kUnearned{0.30, 0.30, 0.30};
const Rgb kStar{1.0, 0.85, 0.10};
const Rgb kRatingPanel{0.12, 0.16, 0.22};
const Rgb kBarFill{0.2, 0.8, 0.3};
const Rgb kBarBack{0.15, 0.15, 0.2};
const Rgb kCategory1{0.2, 0.6, 0.3};

} // namespace

TEST(MenuPanelsScene, ASelectedLevelsRecordRatingMedalsHeaderAndBarShowWhatItsResultAndPacksSay)
{
    Image picture, shot;
    std::string output;
    const ScreenSize screen = ProfileScreen();
    ASSERT_TRUE(RunAndTakeLastShot("MenuPanels", 4, 64, 64 * screen.height / screen.width, picture, output, &shot,
                                   "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    // 4530 hundredths and 9 passengers; the header's category 1 with its record's two values.
    const std::vector<std::string> lines = TaggedLines(output, "MenuPanels");
    ASSERT_EQ(4u, lines.size()) << output;
    EXPECT_EQ("time 45.3 count 9", lines[0]);
    EXPECT_EQ("header Goal: Silver | 6 | 40", lines[2]);
    // 8 completed, 4 at the last unlock, 12 at the next: 4 of 8.
    EXPECT_EQ("bar 4/8 levels fraction 0.5", lines[3]);
    // Each unit 0.13 behind its number's right edge, measured on x in the menu scene.
    double timeUnit = 0, countUnit = 0, timeEdge = 0, countEdge = 0;
    ASSERT_EQ(4, std::sscanf(lines[1].c_str(), "units %lf %lf after %lf %lf", &timeUnit, &countUnit, &timeEdge, &countEdge)) << lines[1];
    EXPECT_NEAR(timeEdge + 0.13, timeUnit, 0.002);
    EXPECT_NEAR(countEdge + 0.13, countUnit, 0.002);
    EXPECT_GT(timeEdge, -6.0 + 0.5) << "the time text has a width";

    ASSERT_EQ(screen.width, shot.GetWidth());
    ASSERT_EQ(screen.height, shot.GetHeight());
    // Rank 2 lights bronze and silver, the bonus lights the fifth; gold and the count goal stay unearned.
    const double medalX[5] = {-4, -2, 0, 2, 4};
    const bool earned[5] = {true, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        ExpectPixel(shot, ToScreen(medalX[i], 3), earned[i] ? kEarned[i] : kUnearned, "medal " + std::to_string(i));
    // "3.5" rounds to even: four stars on the rating block, the fifth shows the block behind it.
    for (int i = 0; i < 5; ++i)
        ExpectPixel(shot, ToScreen(medalX[i], 1), i < 4 ? kStar : kRatingPanel, "star " + std::to_string(i));
    // The bar fills half its length from its left end at -4.
    ExpectPixel(shot, ToScreen(-3, -3.5), kBarFill, "the filled half of the bar");
    ExpectPixel(shot, ToScreen(-0.3, -3.5), kBarFill, "the bar just before its far edge");
    ExpectPixel(shot, ToScreen(0.3, -3.5), kBarBack, "the background just after the far edge");
    ExpectPixel(shot, ToScreen(3, -3.5), kBarBack, "the unfilled half");
    ExpectPixel(shot, ToScreen(-5.8, 4.4), kCategory1, "the header's icon in category 1's material");
    ExpectNearGolden(picture, "MenuPanels/MenuPanelsScene-" + TestProfileName() + ".png", 0.01);
}
