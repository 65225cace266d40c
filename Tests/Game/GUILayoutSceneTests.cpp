// Automatic GUI layout in `mirel`, headless. The GUILayout scene's probe lays out a menu in the
// built-in skin inside an area at (20, 20, 300, 260): a box-styled column (padding 4, margin 4)
// with a title label 24 high, a word-wrapped text label, a row of a 100-wide button and a button
// that fills the rest, a button across, and below it a style-less column with content, around an
// empty label 40 high. Each control's logged rect must be the one worked out here by hand from
// the skin's margins and paddings (labels and buttons have margin 4 on every side), the stretch
// of the filling button and half-to-even rounding of the stacked positions; the wrapped label's
// height is the skin's height of its text at the column's inner width, which the probe logs. The
// box is drawn at the column's rect, the style-less column draws nothing, and the menu matches a
// golden per profile.
#include "Tests/Game/GoldenShot.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int kAreaX = 20, kAreaY = 20, kAreaWidth = 300;
const int kCropWidth = 340, kCropHeight = 300;

const uint8_t* PixelAt(const Image& image, int x, int guiY)
{
    const int row = image.GetHeight() - 1 - guiY;
    return image.GetImageData() + (size_t(row) * size_t(image.GetWidth()) + size_t(x)) * 4;
}

int ChannelDistance(const uint8_t* a, const uint8_t* b)
{
    int most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int(a[c]) - int(b[c])));
    return most;
}

struct LoggedRect
{
    double x, y, width, height;
};

std::map<std::string, LoggedRect> LoggedRects(const std::string& output)
{
    std::map<std::string, LoggedRect> rects;
    std::istringstream stream(output);
    std::string line;
    const std::string tag = "GUILayoutRect ";
    while (std::getline(stream, line))
        if (line.compare(0, tag.size(), tag) == 0)
        {
            std::istringstream words(line.substr(tag.size()));
            std::string name;
            LoggedRect r{};
            if (words >> name >> r.x >> r.y >> r.width >> r.height)
                rects[name] = r;
        }
    return rects;
}

// The nearest whole number, halves to even (the rounding mode in force by default).
double RoundHalfEven(double value) { return std::nearbyint(value); }
} // namespace

TEST(GUILayoutScene, EveryControlGetsTheRectWorkedOutFromTheSkinsMetrics)
{
    Image picture, shot;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("GUILayout", 6, 128, 96, picture, output, &shot)) << output;

    double wrapped = 0, lineHeight = 0;
    {
        const size_t at = output.find("GUILayoutWrap ");
        ASSERT_NE(std::string::npos, at) << output;
        std::istringstream words(output.substr(at + std::strlen("GUILayoutWrap ")));
        ASSERT_TRUE(bool(words >> wrapped >> lineHeight)) << output;
    }
    // The text is long enough to wrap at the column's inner width of 292.
    ASSERT_GE(wrapped, 2 * lineHeight) << output;

    // The column: the box's padding 4 is raised to nothing (the children's margins are 4 too),
    // neighbouring margins of 4 collapse to 4, so the heights stack as 4 + 24 + 4 + wrapped + 4
    // + 30 + 4 + 30 + 4. The column spans the area (its own margin 4 and the style-less
    // column's 4 are the area's common margins, handed to the free area); its children sit
    // inside the padding, 300 - 8 wide.
    const double columnHeight = 104 + wrapped;
    const double inner = kAreaWidth - 8;
    const std::map<std::string, LoggedRect> expected = {
        {"column", {0, 0, double(kAreaWidth), RoundHalfEven(columnHeight)}},
        {"title", {4, 4, inner, 24}},
        {"text", {4, 32, inner, RoundHalfEven(wrapped)}},
        // The row: the first button keeps its fixed 100, the second gets the rest after the
        // collapsed margin of 4 between them.
        {"play", {4, RoundHalfEven(36 + wrapped), 100, 30}},
        {"options", {4 + 100 + 4, RoundHalfEven(36 + wrapped), inner - 104, 30}},
        {"quit", {4, RoundHalfEven(70 + wrapped), inner, 30}},
        // Below the column, from its unrounded height, after the margin of 4.
        {"empty", {0, RoundHalfEven(columnHeight + 4), double(kAreaWidth), 40}},
    };
    const std::map<std::string, LoggedRect> logged = LoggedRects(output);
    for (const auto& [name, rect] : expected)
    {
        const auto found = logged.find(name);
        ASSERT_NE(logged.end(), found) << name << " not logged\n" << output;
        EXPECT_EQ(rect.x, found->second.x) << name;
        EXPECT_EQ(rect.y, found->second.y) << name;
        EXPECT_EQ(rect.width, found->second.width) << name;
        EXPECT_EQ(rect.height, found->second.height) << name;
    }

    // The box is drawn at the column's rect: its edge differs from the clear colour outside it.
    const uint8_t* clear = PixelAt(shot, 5, 5);
    const int columnBottom = kAreaY + int(RoundHalfEven(columnHeight));
    EXPECT_GT(ChannelDistance(PixelAt(shot, kAreaX + 2, kAreaY + 40), clear), 20) << "the box's left edge";
    EXPECT_GT(ChannelDistance(PixelAt(shot, kAreaX + kAreaWidth - 3, columnBottom - 3), clear), 20) << "its bottom right";
    EXPECT_LE(ChannelDistance(PixelAt(shot, kAreaX + kAreaWidth + 3, kAreaY + 40), clear), 2) << "nothing right of it";
    // The style-less column with content draws nothing: its rows are the clear colour.
    const int emptyTop = kAreaY + int(RoundHalfEven(columnHeight + 4));
    int ink = 0;
    for (int y = emptyTop; y < emptyTop + 40; ++y)
        for (int x = kAreaX; x < kAreaX + kAreaWidth; ++x)
            ink += ChannelDistance(PixelAt(shot, x, y), clear) > 2;
    EXPECT_EQ(0, ink) << "the style-less column drew something";

    Image menu;
    menu.ReformatImage(kCropWidth, kCropHeight, kTexFormatRGBA32);
    for (int y = 0; y < kCropHeight; ++y)
        std::memcpy(menu.GetImageData() + size_t(kCropHeight - 1 - y) * kCropWidth * 4, PixelAt(shot, 0, y), kCropWidth * 4);
    // The layout works in fixed pixels from the screen's corner whatever the profile's screen
    // size: one golden serves every profile.
    ExpectNearGolden(menu, "GUILayout/GUILayoutScene.png", 0.01);
}

// The GUILayoutReload scene loads itself 100 times, each load with a new GUILayout script of a
// new instance ID: the layout caches of the scripts that went are dropped, so as many caches are
// kept after the last load as after the first level's repaint.
TEST(GUILayoutScene, LevelLoadsKeepTheLayoutCachesBounded)
{
    Image picture;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("GUILayoutReload", 340, 32, 24, picture, output)) << output;
    int first = -1, last = -1, loads = -1;
    {
        const size_t at = output.find("GUILayoutReload first ");
        ASSERT_NE(std::string::npos, at) << output;
        std::istringstream(output.substr(at + std::strlen("GUILayoutReload first "))) >> first;
    }
    {
        const size_t at = output.find("GUILayoutReload last ");
        ASSERT_NE(std::string::npos, at) << output;
        std::istringstream(output.substr(at + std::strlen("GUILayoutReload last "))) >> last >> loads;
    }
    EXPECT_EQ(100, loads);
    EXPECT_GE(first, 1);
    EXPECT_LE(last, first) << output;
}
