// A data-built scene (camera, directional and point light, box, ramp and wheel) runs headless in
// `mirel`; its last shot, scaled down by the blitter, matches a golden picture per device profile
// within 2/255, with at most 0.5 % of the pixels further off.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const int kWidth = 64, kHeight = 48;
} // namespace

TEST(CameraScene, TheLitBoxRampAndWheelMatchTheGolden)
{
    Image picture;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("CameraLit", 4, kWidth, kHeight, picture, output)) << output;
    // The camera's background fills the corner, not the shell's frame colour (64, 128, 191).
    const uint8_t* corner = picture.GetImageData();
    EXPECT_NEAR(26, corner[0], 2);
    EXPECT_NEAR(31, corner[2], 2);
    // The point light is blue: the ramp's flank facing it is bluer than it is red.
    int bluish = 0;
    for (int i = 0; i < kWidth * kHeight; ++i)
        bluish += picture.GetImageData()[i * 4 + 2] > picture.GetImageData()[i * 4] + 40;
    EXPECT_GT(bluish, 10);
    ExpectNearGolden(picture, "Camera/CameraLit-" + TestProfileName() + ".png", 0.005);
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
        ASSERT_TRUE(RunAndTakeLastShot(variant.scene, 4, kWidth, kHeight, picture, output)) << output;
        // Lit geometry covers part of the frame: pixels away from the background colour.
        const uint8_t* data = picture.GetImageData();
        int lit = 0;
        for (int i = 0; i < kWidth * kHeight; ++i)
            lit += std::abs(int(data[i * 4]) - int(data[0])) + std::abs(int(data[i * 4 + 2]) - int(data[2])) > 30;
        EXPECT_GT(lit, kWidth * kHeight / 20);
        ExpectNearGolden(picture, std::string("Camera/") + variant.scene + "-" + TestProfileName() + ".png", 0.005);
    }
}
