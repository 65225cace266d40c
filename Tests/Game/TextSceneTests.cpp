// A data-built scene runs headless in `mirel`: a camera looks at a white label in the built-in
// dynamic font and a yellow score in a static digits font. Its last shot, scaled down by the
// blitter, matches a golden picture per device profile within 2/255, with at most 1 % of the
// pixels (the glyph edges) further off.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

namespace
{
const int kWidth = 128, kHeight = 96;

// Pixels of a row band [top, bottom) that are lit (some channel well above the background).
struct Band
{
    int white = 0;  // all three channels bright: the label's white glyphs
    int yellow = 0; // red and green bright, blue low: the score's yellow glyphs
};

Band CountTextPixels(const Image& picture, int top, int bottom)
{
    Band band;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = picture.GetImageData() + (y * kWidth + x) * 4;
            band.white += p[0] > 180 && p[1] > 180 && p[2] > 180;
            band.yellow += p[0] > 180 && p[1] > 140 && p[2] < 100;
        }
    return band;
}
} // namespace

TEST(TextScene, TheDynamicLabelAndStaticDigitsMatchTheGolden)
{
    Image picture;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("Text", 4, kWidth, kHeight, picture, output)) << output;
    // The camera's background fills the corner.
    const uint8_t* corner = picture.GetImageData();
    EXPECT_NEAR(26, corner[0], 2);
    EXPECT_NEAR(31, corner[2], 2);
    // Images keep the bottom row first: the label stands above the middle, the score below.
    const Band score = CountTextPixels(picture, 0, kHeight / 2);
    const Band label = CountTextPixels(picture, kHeight / 2, kHeight);
    // The label's glyphs were rasterised and drawn white; the digits sheet drew yellow, apart.
    EXPECT_GT(label.white, 40);
    EXPECT_LT(label.yellow, 5);
    EXPECT_GT(score.yellow, 40);
    EXPECT_LT(score.white, 5);
    ExpectNearGolden(picture, "Text/TextScene-" + TestProfileName() + ".png", 0.01);
}
