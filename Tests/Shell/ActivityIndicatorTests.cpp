// The splash spinner's picture: which spoke leads as time passes, where the spokes fall for each
// style, how the ones behind the lead fade, and that nothing outside the spinner changes.
#include "Classes/ActivityIndicator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
const int kSide = 100;

// A kSide x kSide picture of one grey level; rows bottom first, as the splash keeps them.
std::vector<uint8_t> Plain(uint8_t level)
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, level);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

// The red of the pixel whose centre is at (x + 0.5, y + 0.5) from the top left.
int RedAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    return pixels[(size_t(kSide - 1 - y) * kSide + size_t(x)) * 4];
}

// The level a spoke `behind` places behind the lead shows over black.
int Faded(int grey, int behind)
{
    return int(std::lround(grey * (1.0 - 0.75 * behind / 11.0)));
}
} // namespace

TEST(ActivityIndicator, TheLeadingSpokeGoesRoundOnceASecond)
{
    const struct
    {
        double seconds;
        int head;
    } cases[] = {{0.0, 0}, {1.0 / 12 + 1e-6, 1}, {0.5, 6}, {11.0 / 12 + 1e-6, 11}, {1.0, 0}, {2.25, 3}, {-1.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.head, ActivityIndicatorHeadSpoke(c.seconds)) << c.seconds;
}

TEST(ActivityIndicator, SpokesFallRoundTheCentreAndFadeBehindTheLead)
{
    // The white spinner, 20 points at one pixel a point: spokes from radius 5 to 10, 2 wide. The
    // pixel centred 7.5 above the centre lies on spoke 0, the one 7.5 below on spoke 6, the one
    // 7.5 to the right on spoke 3.
    const int up[2] = {49, 42}, down[2] = {49, 57}, right[2] = {57, 49};
    std::vector<uint8_t> pixels = Plain(0);
    DrawActivityIndicator(pixels.data(), kSide, kSide, 1, 1.0f, 0.0);
    EXPECT_EQ(255, RedAt(pixels, up[0], up[1]));
    EXPECT_EQ(Faded(255, 6), RedAt(pixels, down[0], down[1]));
    EXPECT_EQ(Faded(255, 9), RedAt(pixels, right[0], right[1]));
    // The centre, the gaps between spokes and everything past the outer radius stay as they were.
    EXPECT_EQ(0, RedAt(pixels, 49, 49));
    EXPECT_EQ(0, RedAt(pixels, 49, 37));
    EXPECT_EQ(0, RedAt(pixels, 0, 0));
    EXPECT_EQ(255, pixels[3]);

    // Half a second on, spoke 6 leads.
    pixels = Plain(0);
    DrawActivityIndicator(pixels.data(), kSide, kSide, 1, 1.0f, 0.5);
    EXPECT_EQ(255, RedAt(pixels, down[0], down[1]));
    EXPECT_EQ(Faded(255, 6), RedAt(pixels, up[0], up[1]));

    // The grey style leads in grey; over a light splash the spokes blend towards their colour.
    pixels = Plain(200);
    DrawActivityIndicator(pixels.data(), kSide, kSide, 2, 1.0f, 0.0);
    EXPECT_EQ(128, RedAt(pixels, up[0], up[1]));
    EXPECT_EQ(200, RedAt(pixels, 49, 49));
}

TEST(ActivityIndicator, TheLargeStyleAndTheScreenScaleMakeItBigger)
{
    // 15 pixels above the centre: beyond the white spinner's 10, inside the large one's 18.5 and
    // inside the white one's 20 at two pixels a point.
    const struct
    {
        int style;
        float scale;
        int red;
    } cases[] = {{1, 1.0f, 0}, {0, 1.0f, 255}, {1, 2.0f, 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " scale " << c.scale);
        std::vector<uint8_t> pixels = Plain(0);
        DrawActivityIndicator(pixels.data(), kSide, kSide, c.style, c.scale, 0.0);
        EXPECT_EQ(c.red, RedAt(pixels, 49, 35));
    }
    EXPECT_FLOAT_EQ(37.0f, ActivityIndicatorLookOfStyle(0).side);
    EXPECT_EQ(128, ActivityIndicatorLookOfStyle(7).grey) << "an unknown style is the grey one";
}
