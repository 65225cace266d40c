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

// `relative` is the path below Tests/Fixtures ("Gfx/StateObjects16.png").
inline void ExpectMatchesGolden(const Image& picture, const std::string& relative, int tolerance)
{
    const std::string path = GoldenFixturePath(relative);
    const int width = picture.GetWidth(), height = picture.GetHeight();
    if (std::getenv("MIREL_WRITE_GOLDEN") != nullptr && !::testing::Test::HasFailure())
    {
        dynamic_array<uint8_t> png;
        ASSERT_TRUE(ConvertImageToPNGBuffer(picture, png));
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "missing golden image " << path;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image golden;
    ASSERT_TRUE(LoadPNGIntoImage(golden, bytes.data(), bytes.size()));
    ASSERT_EQ(golden.GetWidth(), width);
    ASSERT_EQ(golden.GetHeight(), height);
    Image goldenRGBA(width, height, kTexFormatRGBA32);
    goldenRGBA.BlitImage(golden, kBlitNoScale);
    int worst = 0;
    for (int i = 0; i < width * height * 4; ++i)
        worst = std::max(worst, std::abs(int(picture.GetImageData()[i]) - int(goldenRGBA.GetImageData()[i])));
    EXPECT_LE(worst, tolerance) << "against " << path;
}
