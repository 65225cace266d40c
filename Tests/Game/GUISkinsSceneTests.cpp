// Styles and skins in `mirel`, headless. The GUISkins scene's probe draws, on a panel at the
// bottom of the screen, a box, a label, a button and a toggle with the built-in game skin, and a
// button and a custom "Title" style (read from the old field name "customStyles") with the
// scene's own skin, the title cut by a group 100 pixels wide. An input script clicks the game
// button and then rests on the custom one: one click is logged, the custom button shows its hover
// texture, the title stops at the group's edge, the game button shows its normal, hover, active
// and on frames, a selection covers three lines as three rects, and the picture matches a golden
// per profile.
#include "Tests/Game/GoldenShot.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
const int kWidth = 128, kHeight = 96;

// The shot's rows run upwards; GUI rows run down from the top.
const uint8_t* PixelAt(const Image& image, int x, int guiY)
{
    const int row = image.GetHeight() - 1 - guiY;
    return image.GetImageData() + (size_t(row) * size_t(image.GetWidth()) + size_t(x)) * 4;
}

bool Near(const uint8_t* p, int r, int g, int b, int tolerance = 2)
{
    return std::abs(int(p[0]) - r) <= tolerance && std::abs(int(p[1]) - g) <= tolerance &&
           std::abs(int(p[2]) - b) <= tolerance;
}

// The title's yellow (1, 0.85, 0.2) over the grey box: red and green well above blue (the error
// style's red text, which a missing custom style would show, does not count).
bool IsTitleInk(const uint8_t* p)
{
    return p[0] > 120 && p[1] > 90 && int(p[0]) - int(p[2]) > 60;
}

std::vector<std::string> Tagged(const std::string& output, const std::string& tag)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, tag.size() + 1, tag + " ") == 0)
            lines.push_back(line.substr(tag.size() + 1));
    return lines;
}
} // namespace

TEST(GUISkinsScene, AClickOnTheGameButtonIsLoggedOnceAndThePanelMatchesTheGolden)
{
    char folder[] = "/tmp/mirel-skins-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string script = std::string(folder) + "/skins.input";
    {
        // Screen rows from the bottom: the game button spans 138-170, the custom one 58-90.
        std::ofstream file(script);
        file << "3 pointer move 80 154\n"
                "4 pointer down 0 80 154\n"
                "5 pointer up 0 80 154\n"
                "6 pointer move 80 74\n";
    }
    Image picture, shot;
    std::string output;
    const bool ran = RunAndTakeLastShot("GUISkins", 9, kWidth, kHeight, picture, output, &shot,
                                        "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + script + "'");
    std::remove(script.c_str());
    rmdir(folder);
    ASSERT_TRUE(ran) << output;
    EXPECT_EQ(std::vector<std::string>{"game"}, Tagged(output, "GUISkinsClick")) << output;
    EXPECT_TRUE(Tagged(output, "GUISkinsToggle").empty());

    const int top = shot.GetHeight() - 240;
    // Borders are drawn unscaled from the recipes' frames: the game button's normal frame
    // (140 grey), the custom button's hover frame (90, 200, 255) under the resting pointer.
    EXPECT_TRUE(Near(PixelAt(shot, 21, top + 86), 140, 140, 140));
    EXPECT_TRUE(Near(PixelAt(shot, 21, top + 166), 90, 200, 255));
    EXPECT_TRUE(Near(PixelAt(shot, 70, top + 160), 30, 90, 160)) << "the hover fill inside the frame";
    // The title: ink left of the group's right edge (x 120), none right of it.
    int inkInside = 0, inkOutside = 0;
    for (int y = top + 190; y < top + 220; ++y)
    {
        for (int x = 20; x < 120; ++x)
            inkInside += IsTitleInk(PixelAt(shot, x, y));
        for (int x = 120; x < 300; ++x)
            inkOutside += IsTitleInk(PixelAt(shot, x, y));
    }
    EXPECT_GT(inkInside, 50);
    EXPECT_EQ(0, inkOutside);

    // The second panel: the game button's four looks by their frames (the recipes' border colours),
    EXPECT_TRUE(Near(PixelAt(shot, 341, top + 55), 140, 140, 140)) << "normal";
    EXPECT_TRUE(Near(PixelAt(shot, 481, top + 55), 170, 170, 170)) << "hover";
    EXPECT_TRUE(Near(PixelAt(shot, 341, top + 95), 200, 200, 200)) << "active";
    EXPECT_TRUE(Near(PixelAt(shot, 481, top + 95), 210, 160, 60)) << "on";
    // and the selection (0.5, 0.5, 1) over three lines: the first line's tail starts right of
    // where the middle block starts, the last line's head ends left of where the block ends.
    std::vector<std::pair<int, int>> spans; // per row with selection, its first and last x
    for (int y = top + 120; y < top + 220; ++y)
    {
        int first = -1, last = -1;
        for (int x = 340; x < 460; ++x)
            if (Near(PixelAt(shot, x, y), 128, 128, 255, 3))
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first >= 0)
            spans.push_back(std::make_pair(first, last));
    }
    ASSERT_GE(spans.size(), 3u);
    const std::pair<int, int> head = spans.front(), middle = spans[spans.size() / 2], tail = spans.back();
    EXPECT_GT(head.first, middle.first + 8) << "the first line's part starts after the selection's first character";
    EXPECT_LT(tail.second, middle.second - 8) << "the last line's part ends at the selection's last character";

    // The golden is the panels' corner of the screen at full size (rows upwards, as shots are).
    Image panel;
    panel.ReformatImage(640, 240, kTexFormatRGBA32);
    for (int row = 0; row < 240; ++row)
        std::memcpy(panel.GetImageData() + size_t(row) * 640 * 4, shot.GetImageData() + size_t(row) * shot.GetWidth() * 4,
                    640 * 4);
    // The panels stand in fixed pixels from the screen's corner whatever the profile's screen
    // size: one golden serves every profile.
    ExpectNearGolden(panel, "GUISkins/GUISkinsScene.png", 0.01);
}
