// A data-built scene runs headless in `mirel`: a camera looks at a white label in the built-in
// dynamic font and a yellow score in a static digits font. The label's ink in the shot first spans
// what FreeType measures of the fixture font at the font's size, projected by the camera; then the
// shot, scaled down by the blitter, matches a golden picture per device profile within 2/255, with
// at most 1 % of the pixels (the glyph edges) further off.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const int kWidth = 128, kHeight = 96;

// Pixels of a row band [top, bottom) that are lit (some channel well above the background).
struct Band
{
    int white = 0;  // all three channels bright: the label's white glyphs
    int yellow = 0; // red and green bright, blue low: the score's yellow glyphs
};

// The label's scene values (Tests/Fixtures/Scenes/Text/mainData.json): "Mirel" in the built-in
// font (16 pixels a line), 0.1 world units per font pixel times a character size of 1.5, centred
// on x = 0 at z = 0, seen from z = -10 through a 45 degree field of view.
const char* const kLabel = "Mirel";
const int kLabelFontSize = 16;
const float kWorldPerFontPixel = 0.1f * 1.5f;
const float kCameraDistance = 10.0f, kFieldOfView = 45.0f;

// The label's ink, left and right edge and height in font pixels, as FreeType lays out the fixture
// font: glyphs side by side by their advances, the line centred on the origin.
struct InkExtent
{
    float left = 0, right = 0, height = 0;
};

bool MeasureLabelInk(InkExtent& ink)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    const std::string path = std::string(source ? source : ".") + "/Tests/Fixtures/Fonts/LiberationSans-Regular.ttf";
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    bool ok = FT_New_Face(library, path.c_str(), 0, &face) == 0 &&
              FT_Set_Char_Size(face, 0, kLabelFontSize * 64, 72, 72) == 0;
    float pen = 0, left = 1e9f, right = -1e9f, top = -1e9f, bottom = 1e9f;
    for (const char* c = kLabel; ok && *c; ++c)
    {
        ok = FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER) == 0;
        if (!ok)
            break;
        const FT_GlyphSlot glyph = face->glyph;
        left = std::min(left, pen + float(glyph->bitmap_left));
        right = std::max(right, pen + float(glyph->bitmap_left) + float(glyph->bitmap.width));
        top = std::max(top, float(glyph->bitmap_top));
        bottom = std::min(bottom, float(glyph->bitmap_top) - float(glyph->bitmap.rows));
        pen += float(glyph->advance.x) / 64.0f;
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    ink.left = left - pen / 2;
    ink.right = right - pen / 2;
    ink.height = top - bottom;
    return ok;
}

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
    Image picture, shot;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("Text", 4, kWidth, kHeight, picture, output, &shot)) << output;

    // The label's white ink in the full shot (its upper half) against FreeType's layout, projected:
    // one font pixel is many screen pixels, and one of the font's is let through for filtering,
    // hinting and edge coverage.
    InkExtent ink;
    ASSERT_TRUE(MeasureLabelInk(ink));
    const int shotWidth = shot.GetWidth(), shotHeight = shot.GetHeight();
    const float screenPerWorld =
        float(shotHeight) / 2.0f / (kCameraDistance * std::tan(kFieldOfView * 3.14159265f / 360.0f));
    const float screenPerFontPixel = screenPerWorld * kWorldPerFontPixel;
    int inkLeft = shotWidth, inkRight = -1, inkTop = -1, inkBottom = shotHeight;
    for (int y = shotHeight / 2; y < shotHeight; ++y)
        for (int x = 0; x < shotWidth; ++x)
        {
            const uint8_t* p = shot.GetImageData() + (size_t(y) * size_t(shotWidth) + size_t(x)) * 4;
            if (p[0] > 128 && p[1] > 128 && p[2] > 128)
            {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x + 1);
                inkTop = std::max(inkTop, y + 1);
                inkBottom = std::min(inkBottom, y);
            }
        }
    ASSERT_GE(inkRight, 0) << "no white ink in the label's half";
    const float centre = float(shotWidth) / 2.0f, slack = screenPerFontPixel;
    EXPECT_NEAR(float(inkLeft), centre + ink.left * screenPerFontPixel, slack);
    EXPECT_NEAR(float(inkRight), centre + ink.right * screenPerFontPixel, slack);
    EXPECT_NEAR(float(inkTop - inkBottom), ink.height * screenPerFontPixel, slack);
    std::printf("label ink x %d..%d, %d high; FreeType's %.0f..%.0f, %.0f high (screen pixels)\n", inkLeft, inkRight,
                inkTop - inkBottom, centre + ink.left * screenPerFontPixel, centre + ink.right * screenPerFontPixel,
                ink.height * screenPerFontPixel);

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
