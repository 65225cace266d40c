// Screen-space GUI elements in `mirel`, headless. The GuiElements scene (a GUILayer camera, a
// nine-slice frame from the bordered-box recipe, a 100 x 60 picture at its pixel size, an element
// on layer 2, a pixel-correct and a scaled text): its last shot first shows the frame's borders,
// the picture's size and the layer-2 element where the scene's numbers put them, then matches a
// golden picture per device profile. A scripted press and release on the frame gives its script
// OnMouseDown and OnMouseUpAsButton once each. The boot scene's GUIText title is drawn.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int kWidth = 128, kHeight = 96;

// The scene's values (Tests/Fixtures/Scenes/GuiElements/mainData.json and its recipes).
const uint8_t kBorder[3] = {240, 200, 40}, kFill[3] = {30, 60, 160};
const uint8_t kBackground[3] = {26, 26, 31}; // the camera's clear colour (0.1, 0.1, 0.12)
const int kBorderPixels = 8;

const uint8_t* PixelAt(const Image& image, int x, int y)
{
    return image.GetImageData() + (size_t(y) * size_t(image.GetWidth()) + size_t(x)) * 4;
}

bool Near(const uint8_t* p, const uint8_t rgb[3], int tolerance = 3)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(rgb[c])) > tolerance)
            return false;
    return true;
}

bool IsBackground(const uint8_t* p) { return Near(p, kBackground); }

std::vector<std::string> GuiClickMessages(const std::string& output)
{
    std::vector<std::string> messages;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, 9, "GuiClick ") == 0)
        {
            std::istringstream fields(line.substr(9));
            int frame = 0;
            std::string message;
            fields >> frame >> message;
            messages.push_back(message);
        }
    return messages;
}

size_t Count(const std::vector<std::string>& messages, const std::string& message)
{
    return size_t(std::count(messages.begin(), messages.end(), message));
}
} // namespace

TEST(GuiElementsScene, FramePictureAndLayerTwoElementLandWhereTheSceneSaysAndMatchTheGolden)
{
    Image picture, shot;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("GuiElements", 4, kWidth, kHeight, picture, output, &shot)) << output;
    const int W = shot.GetWidth(), H = shot.GetHeight();

    // The frame spans the middle half of the camera (position 0.5, scale 0.5), y from the bottom;
    // its 8-pixel borders keep their size on any screen.
    const int left = int(std::floor(0.25f * float(W) + 0.5f)), right = int(std::floor(0.75f * float(W) + 0.5f));
    const int bottom = int(std::floor(0.25f * float(H) + 0.5f)), top = int(std::floor(0.75f * float(H) + 0.5f));
    const int midX = W / 2, midY = H / 2;
    const struct
    {
        int x, y;
        const uint8_t* rgb;
    } frame[] = {
        {left - 1, midY, kBackground},
        {left, midY, kBorder},
        {left + kBorderPixels - 1, midY, kBorder},
        {left + kBorderPixels, midY, kFill},
        {right - kBorderPixels - 1, midY, kFill},
        {right - kBorderPixels, midY, kBorder},
        {right - 1, midY, kBorder},
        {right, midY, kBackground},
        {midX, bottom + kBorderPixels - 1, kBorder},
        {midX, bottom + kBorderPixels, kFill},
        {midX, top - kBorderPixels, kBorder},
        {midX, top - kBorderPixels - 1, kFill},
    };
    for (const auto& p : frame)
    {
        const uint8_t* pixel = PixelAt(shot, p.x, p.y);
        EXPECT_TRUE(Near(pixel, p.rgb)) << "(" << p.x << ", " << p.y << ") is " << int(pixel[0]) << " "
                                         << int(pixel[1]) << " " << int(pixel[2]);
    }

    // The picture: 100 x 60 pixels around (0.2, 0.8) of the screen, whatever the screen's size;
    // its gradient runs from red at the left to green at the right.
    const int pictureX = int(std::floor(0.2f * float(W) - 50 + 0.5f)), pictureY = int(std::floor(0.8f * float(H) - 30 + 0.5f));
    int inkWidth = 0, inkHeight = 0;
    for (int x = pictureX - 5; x < pictureX + 105; ++x)
        inkWidth += !IsBackground(PixelAt(shot, x, pictureY + 30));
    for (int y = pictureY - 5; y < pictureY + 65; ++y)
        inkHeight += !IsBackground(PixelAt(shot, pictureX + 50, y));
    EXPECT_EQ(100, inkWidth);
    EXPECT_EQ(60, inkHeight);
    const uint8_t* first = PixelAt(shot, pictureX, pictureY + 30);
    const uint8_t* last = PixelAt(shot, pictureX + 99, pictureY + 30);
    EXPECT_GT(int(first[0]), 200);
    EXPECT_LT(int(first[1]), 80);
    EXPECT_GT(int(last[1]), 200);
    EXPECT_LT(int(last[0]), 80);

    // The layer-2 checker (64 x 64 around (0.85, 0.2)): drawn, with white and magenta cells.
    const int checkerX = int(std::floor(0.85f * float(W) + 0.5f)), checkerY = int(std::floor(0.2f * float(H) + 0.5f));
    int magenta = 0, white = 0;
    for (int y = checkerY - 30; y < checkerY + 30; ++y)
        for (int x = checkerX - 30; x < checkerX + 30; ++x)
        {
            const uint8_t* p = PixelAt(shot, x, y);
            magenta += p[0] > 230 && p[1] < 30 && p[2] > 230;
            white += p[0] > 230 && p[1] > 230 && p[2] > 230;
        }
    EXPECT_GT(magenta, 60 * 60 / 3);
    EXPECT_GT(white, 60 * 60 / 3);

    // Both texts put light ink on the background: the pixel-correct one near the top left, the
    // scaled one across the bottom.
    int pixelInk = 0, scaledInk = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const uint8_t* p = PixelAt(shot, x, y);
            if (p[0] > 180 && p[1] > 180 && p[2] > 180)
            {
                pixelInk += y > int(0.9f * float(H)) && x < W / 4;
                scaledInk += y < bottom && x > left && x < right;
            }
        }
    EXPECT_GT(pixelInk, 40);
    EXPECT_GT(scaledInk, 400);

    ExpectNearGolden(picture, "GuiElements/GuiElementsScene-" + TestProfileName() + ".png", 0.01);
}

TEST(GuiElementsScene, APressAndReleaseOnTheFrameGiveItsScriptOneDownAndOneUpAsButton)
{
    // (600, 500) lies on the frame on both profiles' screens (2048 x 1536 and 1280 x 720);
    // (100, 100) lies outside it.
    const struct
    {
        const char* name;
        const char* script;
        size_t down, upAsButton, up;
    } cases[] = {
        {"click", "2 pointer move 600 500\n3 pointer down 0 600 500\n5 pointer up 0 600 500\n", 1, 1, 1},
        {"released outside", "2 pointer move 600 500\n3 pointer down 0 600 500\n4 pointer move 100 100\n"
                             "5 pointer up 0 100 100\n", 1, 0, 1},
        {"pressed outside", "2 pointer move 100 100\n3 pointer down 0 100 100\n4 pointer move 600 500\n"
                            "5 pointer up 0 600 500\n", 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        char folder[] = "/tmp/mirel-gui-input-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        const std::string script = std::string(folder) + "/click.input";
        std::ofstream(script) << c.script;
        const MirelRun run = RunTestSceneHeadless("GuiElements", 7, "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + script + "'");
        std::filesystem::remove_all(folder);
        ASSERT_EQ(0, run.status) << run.output;
        const std::vector<std::string> messages = GuiClickMessages(run.output);
        EXPECT_EQ(c.down, Count(messages, "OnMouseDown")) << run.output;
        EXPECT_EQ(c.upAsButton, Count(messages, "OnMouseUpAsButton")) << run.output;
        EXPECT_EQ(c.up, Count(messages, "OnMouseUp")) << run.output;
        // Up-as-button comes before up, both after down.
        const auto at = [&](const char* m) { return std::find(messages.begin(), messages.end(), m) - messages.begin(); };
        if (c.upAsButton)
        {
            EXPECT_LT(at("OnMouseDown"), at("OnMouseUpAsButton"));
            EXPECT_LT(at("OnMouseUpAsButton"), at("OnMouseUp"));
        }
        EXPECT_GE(Count(messages, "OnMouseEnter"), 1u);
    }
}

TEST(GuiElementsScene, TheMouseMessagesFollowThePointerFrameByFrame)
{
    char folder[] = "/tmp/mirel-gui-frames-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string script = std::string(folder) + "/frames.input";
    std::ofstream(script) << "2 pointer move 600 500\n3 pointer down 0 600 500\n4 pointer move 620 510\n"
                             "5 pointer up 0 620 510\n6 pointer move 100 100\n";
    const MirelRun run = RunTestSceneHeadless("GuiElements", 8, "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + script + "'");
    std::filesystem::remove_all(folder);
    ASSERT_EQ(0, run.status) << run.output;
    // "<frame> <message>", the probe counting its Updates: the messages of player frame N reach it
    // before its Update of that frame, so under N - 1.
    std::vector<std::string> lines;
    std::istringstream stream(run.output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, 9, "GuiClick ") == 0)
            lines.push_back(line.substr(9));
    const std::vector<std::string> expected = {
        "1 OnMouseEnter", "1 OnMouseOver",                // the pointer arrives
        "2 OnMouseDown",                                  // pressed on the frame
        "3 OnMouseDrag",                                  // held while moving on it
        "4 OnMouseUpAsButton", "4 OnMouseUp",             // released on it
        "5 OnMouseExit",                                  // and gone
    };
    EXPECT_EQ(expected, lines) << run.output;
}

TEST(BootScene, TheTitleTextIsDrawnNearTheTop)
{
    namespace fs = std::filesystem;
    char scratch[] = "/tmp/mirel-boot-title-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const int frames = 3;
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, frames, scratch);
    char name[32];
    std::snprintf(name, sizeof(name), "frame%04d.png", frames - 1);
    std::ifstream file(fs::path(scratch) / "shots" / name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    Image shot;
    ASSERT_TRUE(!bytes.empty() && LoadPNGIntoImage(shot, bytes.data(), bytes.size())) << run.output;
    // "Mirel" centred on (0.5, 0.9) of the screen in the built-in font: its glyph pixels are light
    // on the camera's dark background, in a band around that point and nowhere else near the top
    // but for the stream progress line ("Loading: 1"), which the GUI lays out at the top left.
    const int W = shot.GetWidth(), H = shot.GetHeight();
    const int centreX = W / 2, centreY = int(0.9f * float(H));
    int inside = 0, progressLine = 0, outside = 0;
    for (int y = int(0.8f * float(H)); y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const uint8_t* p = PixelAt(shot, x, y);
            if (p[0] > 128 && p[1] > 128 && p[2] > 128)
            {
                const bool near = std::abs(x - centreX) < 60 && std::abs(y - centreY) < 16;
                const bool topLeft = x < 200 && y >= H - 40;
                inside += near;
                progressLine += topLeft;
                outside += !near && !topLeft;
            }
        }
    EXPECT_GT(inside, 40) << "the title's glyph pixels";
    EXPECT_GT(progressLine, 20) << "the stream progress line's glyph pixels";
    EXPECT_EQ(0, outside);
    std::printf("title glyph pixels: %d\n", inside);
}
