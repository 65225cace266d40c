// Helpers for the game tests that read what a headless `mirel` run printed and drew: the lines a
// scene script logged under its tag, the screen of the test's device profile, and a pixel of a
// shot against a colour the test works out itself.
#pragma once

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace SceneShot
{
// What follows "<tag> " on each line of the output that starts so, in order.
inline std::vector<std::string> TaggedLines(const std::string& output, const std::string& tag)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    const std::string prefix = tag + " ";
    while (std::getline(stream, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

struct ScreenSize
{
    int width, height;
};

// The screen the game opens under the test's profile.
inline ScreenSize ProfileScreen()
{
    return TestProfileName() == "desktop" ? ScreenSize{1280, 720} : ScreenSize{2048, 1536};
}

struct ScreenPoint
{
    int x, y;
};

// A world point of the z = 0 plane in screen pixels (origin bottom left) under an orthographic
// camera centred on the origin that shows `viewHeight` units of height.
inline ScreenPoint ToScreen(double worldX, double worldY, double viewHeight = 10.0)
{
    const ScreenSize screen = ProfileScreen();
    const double pixelsPerUnit = screen.height / viewHeight;
    return {int(screen.width / 2.0 + worldX * pixelsPerUnit + 0.5), int(screen.height / 2.0 + worldY * pixelsPerUnit + 0.5)};
}

struct Rgb
{
    double r, g, b;
};

// The pixel at the point (origin bottom left) within 2/255 of the colour on each channel.
inline void ExpectPixel(const Image& shot, ScreenPoint at, Rgb expected, const std::string& what)
{
    ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < shot.GetWidth() && at.y < shot.GetHeight())
        << what << " at " << at.x << ", " << at.y << " is off the screen";
    const uint8_t* pixel = shot.GetImageData() + (size_t(at.y) * size_t(shot.GetWidth()) + size_t(at.x)) * 4;
    const double channels[3] = {expected.r, expected.g, expected.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(channels[c] * 255.0, double(pixel[c]), 2.0) << what << " channel " << c << " at " << at.x << ", " << at.y;
}
// A shot a run wrote, as RGBA rows from the bottom (as ExpectPixel reads them); false when there
// is none.
inline bool LoadShot(const std::filesystem::path& file, Image& shot)
{
    std::ifstream input(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    Image saved;
    if (bytes.empty() || !LoadPNGIntoImage(saved, bytes.data(), bytes.size()))
        return false;
    shot.ReformatImage(saved.GetWidth(), saved.GetHeight(), kTexFormatRGBA32);
    shot.BlitImage(saved, kBlitNoScale);
    return true;
}

// Pixels of two shots of one size with a colour channel more than 2/255 apart.
inline int CountDifferentPixels(const Image& a, const Image& b)
{
    int off = 0;
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.GetImageData()[i * 4 + c]) - int(b.GetImageData()[i * 4 + c])) > 2)
            {
                ++off;
                break;
            }
    return off;
}
} // namespace SceneShot
