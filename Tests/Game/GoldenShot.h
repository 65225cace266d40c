// Test helper for the game's golden pictures: runs a data-built scene headless in `mirel`, scales
// its last shot down with the blitter, and compares it with a golden PNG per device profile.
#pragma once

#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/GoldenImage.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs TestData/<scene> with the test built-in resources beside it and returns the last of `frames`
// shots, scaled down to width × height (and, when `full` is given, as the game drew it).
// `environment`: further NAME=value words for the run, as RunMirelHeadless takes them.
inline bool RunAndTakeLastShot(const char* scene, int frames, int width, int height, Image& small, std::string& output,
                               Image* full = nullptr, const std::string& environment = "")
{
    namespace fs = std::filesystem;
    char scratch[] = "/tmp/mirel-golden-shot-XXXXXX";
    if (!mkdtemp(scratch))
        return false;
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(MIREL_TEST_DATA) / scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    // The test copy of the built-in resources: its default font is the committed fixture font.
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                       data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const MirelRun run = RunMirelHeadless(data.string(), frames, scratch, environment);
    output = run.output;
    char name[32];
    std::snprintf(name, sizeof(name), "frame%04d.png", frames - 1);
    std::ifstream file(fs::path(scratch) / "shots" / name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    Image shot;
    if (run.status != 0 || bytes.empty() || !LoadPNGIntoImage(shot, bytes.data(), bytes.size()))
        return false;
    small.ReformatImage(width, height, kTexFormatRGBA32);
    small.BlitImage(shot, kBlitScaleBilinear);
    if (full)
    {
        full->ReformatImage(shot.GetWidth(), shot.GetHeight(), kTexFormatRGBA32);
        full->BlitImage(shot, kBlitNoScale);
    }
    return true;
}

// Counts the pixels with a channel more than 2/255 from the golden's and expects at most
// `maxOffFraction` of them. MIREL_WRITE_GOLDEN=1 first rewrites the golden from the picture (only
// when the test's own checks of what the picture shows passed).
inline void ExpectNearGolden(const Image& picture, const std::string& relative, double maxOffFraction)
{
    Image golden;
    if (!LoadGoldenLike(picture, relative, golden))
        return;
    const std::string path = GoldenFixturePath(relative);
    const int width = picture.GetWidth(), height = picture.GetHeight();
    int off = 0;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(picture.GetImageData()[i * 4 + c]) - int(golden.GetImageData()[i * 4 + c])) > 2)
            {
                ++off;
                break;
            }
    EXPECT_LE(off, int(width * height * maxOffFraction)) << off << " pixels differ from " << path;
    std::printf("%d of %d pixels more than 2/255 from %s\n", off, width * height, path.c_str());
}
