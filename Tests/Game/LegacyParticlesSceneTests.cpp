// The legacy particles scene run by the real `mirel`, headless: a one-shot burst that destroys
// itself, a mesh emitter on a driving object fed by its MeshFilter and a systematic emitter, each
// drawn by a particle renderer with the built-in Default-Particle material, and three still single
// particles drawn as a billboard, a quad stretched along its velocity and a quad lying flat. The
// still particles are found where the camera projects them (computed here from the scene's values),
// bright at their texture's centre and with the background beside them; the stretched one twice as
// long as the billboard; then the shot matches a golden per device profile within 2/255 and is the
// same in two runs of a fixed frame time.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <algorithm>
#include <string>

namespace
{
const int kFrames = 90;
const char* const kFixedFrameTime = "MIREL_FRAME_TIME=0.0166667";
const int kWidth = 64, kHeight = 48;

// Tests/Fixtures/Scenes/LegacyParticles/mainData.json: the camera at (0, 8, -8) turned 45 degrees
// down about x, a 60 degree field of view; the background (0.1, 0.1, 0.12).
const float kEye[3] = {0.0f, 8.0f, -8.0f};
const float kFieldOfView = 60.0f;
const float kHalfRoot2 = 0.70710678f;
// Camera axes in the world: right x, up and forward tilted by the 45 degrees.
const float kRight[3] = {1.0f, 0.0f, 0.0f};
const float kUp[3] = {0.0f, kHalfRoot2, kHalfRoot2};
const float kForward[3] = {0.0f, -kHalfRoot2, kHalfRoot2};
// Still particles of size 1: the billboard at (-3, 0, -3); the stretched one at (-0.5, 0, -3) moving
// along +x with length scale 2, so it reaches (1.5, 0, -3) and its texture's centre is at x = 0.5;
// the lying quad at (3, 0, -3).
const float kBillboardCentre[3] = {-3.0f, 0.0f, -3.0f};
const float kStretchedCentre[3] = {0.5f, 0.0f, -3.0f};
const float kLyingCentre[3] = {3.0f, 0.0f, -3.0f};

struct Pixel
{
    int x, y; // y counts from the bottom row, as images store it
};

Pixel Project(const float p[3], int width, int height)
{
    const float d[3] = {p[0] - kEye[0], p[1] - kEye[1], p[2] - kEye[2]};
    auto dot = [&d](const float a[3]) { return d[0] * a[0] + d[1] * a[1] + d[2] * a[2]; };
    const float depth = dot(kForward);
    const float scale = 1.0f / std::tan(kFieldOfView * 3.14159265f / 360.0f);
    const float aspect = float(width) / float(height);
    const float nx = dot(kRight) / depth * scale / aspect, ny = dot(kUp) / depth * scale;
    return Pixel{int(std::lround((nx + 1.0f) * 0.5f * float(width))), int(std::lround((ny + 1.0f) * 0.5f * float(height)))};
}

const uint8_t* At(const Image& image, int x, int y)
{
    return image.GetImageData() + (size_t(y) * size_t(image.GetWidth()) + size_t(x)) * 4;
}

// The run of lit pixels (red well above the background's 26) through x along row y.
int LitRunWidth(const Image& image, int x, int y)
{
    int left = x, right = x;
    while (left > 0 && At(image, left - 1, y)[0] > 60)
        --left;
    while (right + 1 < image.GetWidth() && At(image, right + 1, y)[0] > 60)
        ++right;
    return right - left + 1;
}
} // namespace

TEST(LegacyParticlesScene, RunsItsEmittersAndAnimatorsWithoutAnError)
{
    const MirelRun run = RunTestSceneHeadless("LegacyParticles", 120);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    // Every engine log entry ends in its file and line: none was written.
    EXPECT_EQ(std::string::npos, run.output.find("(Filename:")) << run.output;
}

TEST(LegacyParticlesScene, StillParticlesOfThreeOrientationsStandWhereTheCameraProjectsThem)
{
    Image picture, shot;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("LegacyParticles", kFrames, kWidth, kHeight, picture, output, &shot, kFixedFrameTime))
        << output;
    EXPECT_EQ(std::string::npos, output.find("(Filename:")) << output;
    const int width = shot.GetWidth(), height = shot.GetHeight();

    // The texture's centre is opaque white, times the white particle and twice the grey tint.
    for (const float* centre : {kBillboardCentre, kStretchedCentre, kLyingCentre})
    {
        const Pixel p = Project(centre, width, height);
        SCOPED_TRACE(testing::Message() << "centre at " << p.x << ", " << p.y);
        ASSERT_TRUE(p.x > 0 && p.x < width && p.y > 0 && p.y < height);
        const uint8_t* c = At(shot, p.x, p.y);
        EXPECT_GE(c[0], 225);
        EXPECT_GE(c[1], 225);
        EXPECT_GE(c[2], 225);
    }
    // Beside the billboard, past its half size, only the background.
    const float beside[3] = {kBillboardCentre[0] - 0.9f, kBillboardCentre[1], kBillboardCentre[2]};
    const Pixel b = Project(beside, width, height);
    const uint8_t* background = At(shot, b.x, b.y);
    EXPECT_NEAR(26, background[0], 2);
    EXPECT_NEAR(26, background[1], 2);
    EXPECT_NEAR(31, background[2], 2);
    // The stretched quad is its length scale (2) times longer than it is wide; the billboard is square.
    const Pixel billboard = Project(kBillboardCentre, width, height);
    const Pixel stretched = Project(kStretchedCentre, width, height);
    const float ratio = float(LitRunWidth(shot, stretched.x, stretched.y)) / float(LitRunWidth(shot, billboard.x, billboard.y));
    EXPECT_NEAR(2.0f, ratio, 0.25f);

    // The same frames give the same picture.
    Image again, againShot;
    ASSERT_TRUE(RunAndTakeLastShot("LegacyParticles", kFrames, kWidth, kHeight, again, output, &againShot, kFixedFrameTime))
        << output;
    ASSERT_EQ(width, againShot.GetWidth());
    ASSERT_EQ(height, againShot.GetHeight());
    EXPECT_EQ(0, std::memcmp(shot.GetImageData(), againShot.GetImageData(), size_t(width) * size_t(height) * 4))
        << "two runs of fixed frame time differ";

    ExpectNearGolden(picture, "Particles/LegacyParticles-" + TestProfileName() + ".png", 0.0);
}

namespace
{
// Content/mainData.json: the camera at (0, 1, -10) looking along +z through a 50 degree field of
// view; the title emitter at (0, 1, -1), in front of the title slab, on a shell of (3.4, 1.1, 0.1)
// about it, rising at 0.4 with up to 0.15 more in each axis (0.05 in depth) for at most 1.4 s,
// particles at most 0.32 wide, in warm colours (red well above blue) by its animator.
const float kBootEye[3] = {0.0f, 1.0f, -10.0f};
const float kBootFieldOfView = 50.0f;
const float kEmitterMin[3] = {-3.4f - 0.15f * 1.4f - 0.32f, 1.0f - 1.1f - 0.32f, -1.0f - 0.1f - 0.05f * 1.4f - 0.32f};
const float kEmitterMax[3] = {3.4f + 0.15f * 1.4f + 0.32f, 1.0f + 1.1f + (0.4f + 0.15f) * 1.4f + 0.32f,
                              -1.0f + 0.1f + 0.05f * 1.4f + 0.32f};

Pixel ProjectFromBootCamera(const float p[3], int width, int height)
{
    const float depth = p[2] - kBootEye[2];
    const float scale = 1.0f / std::tan(kBootFieldOfView * 3.14159265f / 360.0f);
    const float aspect = float(width) / float(height);
    const float nx = (p[0] - kBootEye[0]) / depth * scale / aspect, ny = (p[1] - kBootEye[1]) / depth * scale;
    return Pixel{int(std::lround((nx + 1.0f) * 0.5f * float(width))), int(std::lround((ny + 1.0f) * 0.5f * float(height)))};
}

// Red well above blue and bright: the title sparks' colours, unless the pixel is the title slab's
// own colour (read at the screen's centre, which the slab covers).
bool IsSparkColour(const uint8_t* p, const uint8_t* slab)
{
    const bool warm = int(p[0]) - int(p[2]) > 40 && p[0] > 80;
    const bool slabColour = std::abs(int(p[0]) - int(slab[0])) < 12 && std::abs(int(p[1]) - int(slab[1])) < 12 &&
                            std::abs(int(p[2]) - int(slab[2])) < 12;
    return warm && !slabColour;
}
} // namespace

TEST(BootScene, TheTitleEmitterShowsItsParticlesInsideItsScreenBox)
{
    namespace fs = std::filesystem;
    char scratch[] = "/tmp/mirel-boot-particles-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const int frames = 120;
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, frames, scratch, kFixedFrameTime);
    char name[32];
    std::snprintf(name, sizeof(name), "frame%04d.png", frames - 1);
    std::ifstream file(fs::path(scratch) / "shots" / name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    Image loaded;
    ASSERT_TRUE(!bytes.empty() && LoadPNGIntoImage(loaded, bytes.data(), bytes.size()));
    // In RGBA byte order, whatever order the decoder keeps.
    const int width = loaded.GetWidth(), height = loaded.GetHeight();
    Image shot;
    shot.ReformatImage(width, height, kTexFormatRGBA32);
    shot.BlitImage(loaded, kBlitNoScale);

    // The screen box of every corner of the region the particles can reach.
    int left = width, right = -1, bottom = height, top = -1;
    for (int k = 0; k < 8; ++k)
    {
        const float corner[3] = {(k & 1) ? kEmitterMax[0] : kEmitterMin[0], (k & 2) ? kEmitterMax[1] : kEmitterMin[1],
                                 (k & 4) ? kEmitterMax[2] : kEmitterMin[2]};
        const Pixel p = ProjectFromBootCamera(corner, width, height);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    ASSERT_GE(left, 0);
    ASSERT_LT(right, width);
    ASSERT_GE(bottom, 0);
    ASSERT_LT(top, height);
    int inside = 0, outside = 0;
    const uint8_t* slab = At(shot, width / 2, height / 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (IsSparkColour(At(shot, x, y), slab))
                (x >= left && x <= right && y >= bottom && y <= top ? inside : outside) += 1;
    std::printf("title particles: %d spark pixels inside the box (%d..%d, %d..%d), %d outside\n", inside, left, right,
                bottom, top, outside);
    // Some hundred sparks of 0.18 to 0.32 units at 9 units cover thousands of pixels of the full shot.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(0, outside);
}
