// Test helper: compares an RGBA32 picture with a golden PNG under Tests/Fixtures, per channel
// within a tolerance. MIREL_WRITE_GOLDEN=1 rewrites the file from the picture (call it only after
// the checks of what the picture stands for passed).
#pragma once

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string GoldenFixturePath(const std::string& relative)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    return std::string(source ? source : ".") + "/Tests/Fixtures/" + relative;
}

// The source of a built-in shader under Content/Shaders ("" when it cannot be read).
inline std::string ReadContentShaderSource(const std::string& file)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/Content/Shaders/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The golden of `relative` (the path below Tests/Fixtures, "Gfx/StateObjects16.png") as RGBA32 of
// the picture's size, written from the picture first under MIREL_WRITE_GOLDEN=1 (only when the
// test has not failed so far). Fails the test and returns false when it is missing or mis-sized.
inline bool LoadGoldenLike(const Image& picture, const std::string& relative, Image& golden)
{
    const std::string path = GoldenFixturePath(relative);
    const int width = picture.GetWidth(), height = picture.GetHeight();
    if (std::getenv("MIREL_WRITE_GOLDEN") != nullptr && !::testing::Test::HasFailure())
    {
        dynamic_array<uint8_t> png;
        EXPECT_TRUE(ConvertImageToPNGBuffer(picture, png));
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "missing golden image " << path;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image loaded;
    if (!file.good() || !LoadPNGIntoImage(loaded, bytes.data(), bytes.size()))
    {
        ADD_FAILURE() << "unreadable golden image " << path;
        return false;
    }
    if (loaded.GetWidth() != width || loaded.GetHeight() != height)
    {
        ADD_FAILURE() << path << " is " << loaded.GetWidth() << "x" << loaded.GetHeight() << ", the picture " << width
                      << "x" << height;
        return false;
    }
    golden.ReformatImage(width, height, kTexFormatRGBA32);
    golden.BlitImage(loaded, kBlitNoScale);
    return true;
}

// Every channel of the picture within `tolerance` of the golden's.
inline void ExpectMatchesGolden(const Image& picture, const std::string& relative, int tolerance)
{
    Image golden;
    if (!LoadGoldenLike(picture, relative, golden))
        return;
    const int width = picture.GetWidth(), height = picture.GetHeight();
    int worst = 0;
    for (int i = 0; i < width * height * 4; ++i)
        worst = std::max(worst, std::abs(int(picture.GetImageData()[i]) - int(golden.GetImageData()[i])));
    EXPECT_LE(worst, tolerance) << "against " << GoldenFixturePath(relative);
}
