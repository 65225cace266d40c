// The leaderboard page in `mirel`, headless: the LeaderboardRun scene (an orthographic camera of
// size 5 at z = -10 clearing to (0.1, 0.2, 0.3)) holds the panel with its header at y 4.2, ten
// rows of a name (x from -4) and a time (x from 2) every 0.7 units down from y 3.2, the next
// button at (5.5, -4.2) and the previous one at (-5.5, -4.2). Its director passes eleven pairs
// (22 strings) to ShowScores: ten rows show and the next button with them.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace SceneShot;

// Minutes, seconds and hundredths, two digits each, of a time in hundredths of a second.
std::string Formatted(double hundredths)
{
    const long whole = long(std::floor(hundredths));
    char text[32];
    std::snprintf(text, sizeof(text), "%02ld:%02ld:%02ld", whole / 6000, (whole % 6000) / 100, whole % 100);
    return text;
}

bool IsBackground(const uint8_t* pixel)
{
    return std::abs(int(pixel[0]) - 26) <= 2 && std::abs(int(pixel[1]) - 51) <= 2 && std::abs(int(pixel[2]) - 77) <= 2;
}

// Pixels other than the background in a world rectangle of the shot.
int DrawnIn(const Image& shot, double left, double bottom, double right, double top)
{
    const ScreenPoint low = ToScreen(left, bottom), high = ToScreen(right, top);
    int drawn = 0;
    for (int y = low.y; y < high.y; ++y)
        for (int x = low.x; x < high.x; ++x)
            if (!IsBackground(shot.GetImageData() + (size_t(y) * size_t(shot.GetWidth()) + size_t(x)) * 4))
                ++drawn;
    return drawn;
}

void ExpectPixel(const Image& shot, ScreenPoint at, double r, double g, double b, const std::string& what)
{
    const uint8_t* pixel = shot.GetImageData() + (size_t(at.y) * size_t(shot.GetWidth()) + size_t(at.x)) * 4;
    EXPECT_NEAR(r * 255.0, double(pixel[0]), 2.0) << what;
    EXPECT_NEAR(g * 255.0, double(pixel[1]), 2.0) << what;
    EXPECT_NEAR(b * 255.0, double(pixel[2]), 2.0) << what;
}
} // namespace

TEST(LeaderboardRunScene, TwentyTwoStringsShowTenRowsAndTheNextButton)
{
    Image picture, shot;
    std::string output;
    const ScreenSize screen = ProfileScreen();
    ASSERT_TRUE(RunAndTakeLastShot("LeaderboardRun", 4, 64, 64 * screen.height / screen.width, picture, output, &shot,
                                   "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    // The director's times, as the service sends them; the eleventh pair is for the next page.
    const double times[] = {6500, 12345, 99, 6000, 59999, 100, 7250.5, 18000, 0, 123456};
    const std::vector<std::string> lines = TaggedLines(output, "Leaderboard");
    ASSERT_EQ(12u, lines.size()) << output;
    for (int row = 0; row < 10; ++row)
    {
        char expected[64];
        std::snprintf(expected, sizeof(expected), "row %d Player%02d %s", row, row + 1, Formatted(times[row]).c_str());
        EXPECT_EQ(expected, lines[size_t(row)]);
    }
    EXPECT_EQ("header 0 - 22", lines[10]);
    EXPECT_EQ("buttons next True previous False", lines[11]);

    ASSERT_EQ(screen.width, shot.GetWidth());
    ASSERT_EQ(screen.height, shot.GetHeight());
    // Every row shows a name and a time; below the tenth nothing is written.
    for (int row = 0; row < 10; ++row)
    {
        const double y = 3.2 - 0.7 * row;
        EXPECT_GT(DrawnIn(shot, -4, y - 0.25, -1.5, y + 0.25), 0) << "the name of row " << row;
        EXPECT_GT(DrawnIn(shot, 2, y - 0.25, 4, y + 0.25), 0) << "the time of row " << row;
    }
    EXPECT_EQ(0, DrawnIn(shot, -4, 3.2 - 7.0 - 0.25, 4, 3.2 - 7.0 + 0.2)) << "an eleventh row";
    EXPECT_GT(DrawnIn(shot, -4, 4.0, -2, 4.4), 0) << "the header";
    ExpectPixel(shot, ToScreen(5.5, -4.2), 0.2, 0.8, 0.3, "the next button");
    ExpectPixel(shot, ToScreen(-5.5, -4.2), 0.1, 0.2, 0.3, "no previous button on the first page");
    ExpectNearGolden(picture, "LeaderboardRun/LeaderboardRunScene-" + TestProfileName() + ".png", 0.01);
}
