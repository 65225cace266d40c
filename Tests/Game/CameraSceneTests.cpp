// A data-built scene (camera, directional and point light, box, ramp and wheel) runs headless in
// `mirel`; its last shot, scaled down by the blitter, matches a golden picture per device profile
// within 2/255, with at most 0.5 % of the pixels further off.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/GoldenImage.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
const int kWidth = 64, kHeight = 48;

// Runs the scene with the built-in resources beside it and returns the last shot, scaled down.
bool RunAndTakeLastShot(const char* scene, int frames, Image& small, std::string& output)
{
    char scratch[] = "/tmp/mirel-camera-scene-XXXXXX";
    if (!mkdtemp(scratch))
        return false;
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(MIREL_TEST_DATA) / scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_BUILT_DATA) / "mirel default resources", data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const MirelRun run = RunMirelHeadless(data.string(), frames, scratch);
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
    small.ReformatImage(kWidth, kHeight, kTexFormatRGBA32);
    small.BlitImage(shot, kBlitScaleBilinear);
    return true;
}

// Pixels whose channels all lie within 2/255 of the golden's; at most 0.5 % may lie further off.
void ExpectNearGolden(const Image& picture, const std::string& relative)
{
    const std::string path = GoldenFixturePath(relative);
    if (std::getenv("MIREL_WRITE_GOLDEN") != nullptr && !::testing::Test::HasFailure())
    {
        dynamic_array<uint8_t> png;
        ASSERT_TRUE(ConvertImageToPNGBuffer(picture, png));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "missing golden image " << path;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image loaded;
    ASSERT_TRUE(LoadPNGIntoImage(loaded, bytes.data(), bytes.size()));
    ASSERT_EQ(kWidth, loaded.GetWidth());
    ASSERT_EQ(kHeight, loaded.GetHeight());
    Image golden(kWidth, kHeight, kTexFormatRGBA32);
    golden.BlitImage(loaded, kBlitNoScale);
    int off = 0;
    for (int i = 0; i < kWidth * kHeight; ++i)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(picture.GetImageData()[i * 4 + c]) - int(golden.GetImageData()[i * 4 + c])) > 2)
            {
                ++off;
                break;
            }
    EXPECT_LE(off, kWidth * kHeight / 200) << off << " pixels differ from " << path;
}
} // namespace

TEST(CameraScene, TheLitBoxRampAndWheelMatchTheGolden)
{
    Image picture;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("CameraLit", 4, picture, output)) << output;
    // The camera's background fills the corner, not the shell's frame colour (64, 128, 191).
    const uint8_t* corner = picture.GetImageData();
    EXPECT_NEAR(26, corner[0], 2);
    EXPECT_NEAR(31, corner[2], 2);
    // The point light is blue: the ramp's flank facing it is bluer than it is red.
    int bluish = 0;
    for (int i = 0; i < kWidth * kHeight; ++i)
        bluish += picture.GetImageData()[i * 4 + 2] > picture.GetImageData()[i * 4] + 40;
    EXPECT_GT(bluish, 10);
    ExpectNearGolden(picture, "Camera/CameraLit-" + TestProfileName() + ".png");
}

// The same scene drawn by the vertex-lit loop, and with the level's exp2 fog on.
TEST(CameraScene, TheVertexLitAndFoggedVariantsMatchTheirGoldens)
{
    const struct
    {
        const char* scene;
        const char* why;
    } variants[] = {
        {"CameraLitVertexLit", "the camera's rendering path is vertex-lit"},
        {"CameraLitFog", "RenderSettings fog on: exp2, density 0.08, colour (0.6, 0.6, 0.65)"},
    };
    for (const auto& variant : variants)
    {
        SCOPED_TRACE(variant.why);
        Image picture;
        std::string output;
        ASSERT_TRUE(RunAndTakeLastShot(variant.scene, 4, picture, output)) << output;
        // Lit geometry covers part of the frame: pixels away from the background colour.
        const uint8_t* data = picture.GetImageData();
        int lit = 0;
        for (int i = 0; i < kWidth * kHeight; ++i)
            lit += std::abs(int(data[i * 4]) - int(data[0])) + std::abs(int(data[i * 4 + 2]) - int(data[2])) > 30;
        EXPECT_GT(lit, kWidth * kHeight / 20);
        ExpectNearGolden(picture, std::string("Camera/") + variant.scene + "-" + TestProfileName() + ".png");
    }
}
