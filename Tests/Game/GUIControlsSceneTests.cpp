// The script-facing controls in `mirel`, headless. The GUIControls scene's probe draws, on a panel
// at the bottom of the screen, a text field of maximum length 3, a password field and a text area
// in the built-in skin, and beside the password field its mask drawn as a label. An input script
// presses each field, types "abcdef" into the on-screen keyboard it opens and finishes with
// Return: the field keeps "abc", the password and the area's text are logged, the password field
// shows exactly the mask, never the letters, and the panel matches a golden per profile.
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
const int kPanelWidth = 480, kPanelHeight = 200;

// The shot's rows run upwards; GUI rows run down from the top.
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

TEST(GUIControlsScene, TheKeyboardTypesIntoEachFieldAndThePasswordShowsOnlyItsMask)
{
    char folder[] = "/tmp/mirel-controls-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string script = std::string(folder) + "/controls.input";
    {
        // Screen rows from the bottom: the field's centre at 155, the password's at 115, the
        // area's at 52.
        std::ofstream file(script);
        for (int round = 0; round < 3; ++round)
        {
            const int first = 3 + 6 * round;
            const int y = round == 0 ? 155 : round == 1 ? 115 : 52;
            file << first << " pointer down 0 120 " << y << "\n"
                 << first + 1 << " pointer up 0 120 " << y << "\n"
                 << first + 2 << " text abcdef\n"
                 << first + 3 << " key down 13\n"
                 << first + 4 << " key up 13\n";
        }
    }
    Image picture, shot;
    std::string output;
    const bool ran = RunAndTakeLastShot("GUIControls", 24, 128, 96, picture, output, &shot,
                                        "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + script + "'");
    std::remove(script.c_str());
    rmdir(folder);
    ASSERT_TRUE(ran) << output;
    const std::vector<std::string> values = Tagged(output, "GUIControlsValue");
    EXPECT_EQ((std::vector<std::string>{"field abc", "password abcdef", "area Notes: abcdef"}), values) << output;
    EXPECT_EQ(std::vector<std::string>{"builtin"}, Tagged(output, "GUIControlsSkin")) << output;
    // Vertical moves in the skin's text area over "aaa\naaa\naaa": up from the selection (1, 5)
    // starts at 5, down from (9, 5) at 5; up on the first line gives 0, down on the last 11.
    EXPECT_EQ(std::vector<std::string>{"1 9 0 11"}, Tagged(output, "GUIControlsMoves")) << output;
    EXPECT_EQ(output.find("abcdef\n"), output.find("GUIControlsValue password abcdef\n") + std::strlen("GUIControlsValue password "))
        << "the password is logged by the probe only";

    // The password field (20, 70, 200, 30 on the panel) shows what its mask label beside it
    // (250, 70) shows, and that is not an empty field.
    const int top = shot.GetHeight() - kPanelHeight;
    int different = 0, ink = 0;
    const uint8_t* background = PixelAt(shot, 24, top + 74);
    for (int y = top + 72; y < top + 98; ++y)
        for (int x = 22; x < 218; ++x)
        {
            const uint8_t* field = PixelAt(shot, x, y);
            different += ChannelDistance(field, PixelAt(shot, x + 230, y)) > 2;
            ink += ChannelDistance(field, background) > 40;
        }
    EXPECT_EQ(0, different) << "the password field draws its mask exactly";
    EXPECT_GT(ink, 20) << "the mask is drawn";

    Image panel;
    panel.ReformatImage(kPanelWidth, kPanelHeight, kTexFormatRGBA32);
    for (int row = 0; row < kPanelHeight; ++row)
        std::memcpy(panel.GetImageData() + size_t(row) * kPanelWidth * 4,
                    shot.GetImageData() + size_t(row) * shot.GetWidth() * 4, kPanelWidth * 4);
    // The panel is laid out in fixed pixels from the screen's corner whatever the profile's screen
    // size: one golden serves every profile.
    ExpectNearGolden(panel, "GUIControls/GUIControlsScene.png", 0.01);
}
