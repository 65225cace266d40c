// The game's presentation components in `mirel`, headless, on a fixed frame time. The Presentation
// data's first scene loads the second, where a camera at x = 10 looks along -x and travels along
// +z: the endless ground strip builds ahead of it and drops what falls behind, a sprite sheet of
// digits counts 0 to 5 and holds, a second sheet rewound to frame 0 stands beside it, a backdrop
// takes the material of the screen's shape, a label is kept only on the desktop, and a render-queue
// setter draws a farther red quad over a nearer blue one. A second red and blue pair draws with
// materials of the shared assets file, whose red one the first scene gave a later queue: it stays
// on that material across the level load, so that red covers its nearer blue too. The logged digits and segment counts are
// checked, then pixels of the last shot against colours and places computed here from the scene's
// description (the camera's projection, the digit glyphs, the strip's top edge), and only then its
// scaled copy against the golden of the profile.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int kFrames = 60;
const double kHalfFov = 30.0 * 3.14159265358979323846 / 180.0; // the camera's vertical field of view is 60 degrees
const double kGround[3] = {0.45, 0.3, 0.15};
const double kDigits[3] = {1.0, 0.8, 0.2};
const double kRed[3] = {0.9, 0.1, 0.1};
const double kBlue[3] = {0.1, 0.2, 0.9};
const double kBackdrop4x3[3] = {0.2, 0.4, 0.8};
const double kBackdrop16x9[3] = {0.2, 0.7, 0.3};
// The digits recipe's 3 x 5 glyphs, top row first, bit 2 the left column, each glyph pixel two
// texels square in an 8 x 12 cell with a one-texel margin.
const int kGlyph0[5] = {7, 5, 5, 5, 7};
const int kGlyph5[5] = {7, 4, 7, 1, 7};

struct Shot
{
    const Image& image;
    // The pixel at camera-space point (x, y) at depth d in front of the camera, y up.
    const uint8_t* At(double x, double y, double d) const
    {
        const int W = image.GetWidth(), H = image.GetHeight();
        const double t = std::tan(kHalfFov), aspect = double(W) / double(H);
        const int px = int(std::floor(W / 2.0 + x / (d * t * aspect) * W / 2.0));
        const int rowFromBottom = int(std::floor(H / 2.0 + y / (d * t) * H / 2.0));
        return Row(rowFromBottom) + size_t(px) * 4;
    }
    const uint8_t* Row(int rowFromBottom) const
    {
        // Images hold their rows bottom first.
        return image.GetImageData() + size_t(rowFromBottom) * size_t(image.GetWidth()) * 4;
    }
};

void ExpectColour(const uint8_t* pixel, const double expected[3], const std::string& what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(expected[c] * 255.0, double(pixel[c]), 2.5) << what << ", channel " << c;
}

std::vector<std::string> LinesStarting(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}
} // namespace

TEST(PresentationScene, DigitsCountTheStripStaysBoundedAndTheBackdropFitsTheProfile)
{
    Image picture, full;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("Presentation", kFrames, 64, 48, picture, output, &full, "MIREL_FRAME_TIME=0.02"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_EQ(std::string::npos, output.find("EndlessGroundStrip.")) << output;
    EXPECT_EQ(std::string::npos, output.find("SheetSingleAnimation.")) << output;
    const bool desktop = TestProfileName() == "desktop";

    // The counter steps through 0 to 5, one digit after the other, and holds at 5.
    const std::vector<std::string> digits = LinesStarting(output, "Presentation digit ");
    ASSERT_EQ(6u, digits.size()) << output;
    for (size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(std::to_string(i), digits[i]);

    // Every logged count of live segments lies within one of the others while the camera
    // travels 36 units over segments 5 long: segments are made and dropped.
    const std::vector<std::string> strip = LinesStarting(output, "Presentation strip ");
    ASSERT_GE(strip.size(), 5u) << output;
    int least = 1 << 30, most = 0, firstMade = -1, lastMade = -1;
    for (const std::string& line : strip)
    {
        std::istringstream words(line);
        int live = 0, made = 0;
        words >> live >> made;
        least = std::min(least, live);
        most = std::max(most, live);
        if (firstMade < 0)
            firstMade = made;
        lastMade = made;
    }
    EXPECT_LE(most - least, 1) << output;
    EXPECT_GE(lastMade - firstMade, 5) << output;
    EXPECT_LT(most, lastMade) << "segments behind the view were dropped";

    const Shot shot{full};
    const int W = full.GetWidth(), H = full.GetHeight();
    // The backdrop pair of the profile's screen: 4:3 on the iPad, 16:9 on the desktop.
    const double* backdrop = desktop ? kBackdrop16x9 : kBackdrop4x3;
    ExpectColour(shot.Row(H - 10) + size_t(W - 10) * 4, backdrop, "the backdrop's top right");
    ExpectColour(shot.Row(H - 10) + size_t(10) * 4, backdrop, "the backdrop's top left");

    // The strip's top edge, 1 below the camera, is seen farthest at depth 12: below that row the
    // band covers the whole width, above it the backdrop shows.
    const int edgeRow = int(std::floor(H / 2.0 - (1.0 / 12.0) / std::tan(kHalfFov) * H / 2.0));
    for (int x : {2, W / 2, W - 3})
    {
        ExpectColour(shot.Row(2) + size_t(x) * 4, kGround, "the band's near face at x " + std::to_string(x));
        ExpectColour(shot.Row(edgeRow - 6) + size_t(x) * 4, kGround, "the band's top at x " + std::to_string(x));
    }
    ExpectColour(shot.Row(edgeRow + 6) + size_t(W - 3) * 4, backdrop, "above the band");

    // The farther red quad drawn over the nearer blue one where they overlap.
    ExpectColour(shot.At(1.1, 1.1, 5.0), kRed, "the overlap of the queue quads");
    ExpectColour(shot.At(1.6, 0.7, 5.0), kBlue, "blue alone");
    ExpectColour(shot.At(2.5, 1.1, 5.0), kRed, "the overlap of the shared pair, after the level load");
    ExpectColour(shot.At(3.0, 0.7, 5.0), kBlue, "shared blue alone");

    // The digit glyphs: sampled at the centres of glyph pixels, each two texels square.
    auto glyphPoint = [&](double centreX, int gx, int gy) {
        const double cx = 2.0 + 2.0 * gx, cyFromTop = 2.0 + 2.0 * gy;
        return shot.At(centreX - 0.4 + 0.8 * cx / 8.0, 1.2 + 0.6 - 1.2 * cyFromTop / 12.0, 5.0);
    };
    for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 3; ++gx)
        {
            const std::string where = " glyph pixel (" + std::to_string(gx) + ", " + std::to_string(gy) + ")";
            ExpectColour(glyphPoint(-1.4, gx, gy), (kGlyph5[gy] >> (2 - gx)) & 1 ? kDigits : backdrop, "5," + where);
            ExpectColour(glyphPoint(-0.4, gx, gy), (kGlyph0[gy] >> (2 - gx)) & 1 ? kDigits : backdrop, "0," + where);
        }

    // The desktop-only label: light text pixels where it stands, on the desktop alone.
    int light = 0;
    for (double x = -0.5; x <= 0.5; x += 0.01)
        for (double y = 0.22; y <= 0.38; y += 0.01)
        {
            const uint8_t* pixel = shot.At(x, y, 5.0);
            if (pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200)
                ++light;
        }
    if (desktop)
        EXPECT_GT(light, 20) << "the label's text";
    else
        EXPECT_EQ(0, light) << "the label is removed off the desktop";

    ExpectNearGolden(picture, "Presentation/PresentationScene-" + TestProfileName() + ".png", 0.0);
}
