// The particle-systems scene run by the real `mirel`, headless: a module-based particle system and
// its renderer, a procedural material with two textures over a package recipe, a 3D texture and a
// legacy emitter with a world particle collider, all read from one data-built scene. The system
// emits one particle a second along +x at 2 units a second: its particles stand in a row, as many
// as the simulated time allows, 2 units apart, the oldest where its age puts it. The procedural
// ramp fills the top-left quarter of the screen with the colours the package's gradient gives
// each texel; beside it the package's image node shows the pixels of the texture given to its image
// input. Scripts find the system through GameObject.particleSystem.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int kFrames = 200;
const float kFrameTime = 0.0166667f;
const char* const kFixedFrameTime = "MIREL_FRAME_TIME=0.0166667";

// Tests/Fixtures/Scenes/ParticleSystems/mainData.json: an orthographic camera of size 5 at the
// origin looking along +z; the emitter at (-6, -2.5) with its z axis turned to +x; one particle a
// second (rate 1), start speed 2, size 0.6, living 100 seconds; no shape, no gravity.
const float kOrthographicSize = 5.0f;
const float kEmitterX = -6.0f, kRowY = -2.5f;
const float kRate = 1.0f, kSpeed = 2.0f;
// The procedural package (ramp.procedural): "$outputsize" 2 (4 x 4 texels); the ramp output runs
// from (1, 0.5, 0) at the left edge to (0, 0.5, 1) at the right, sampled at texel centres.
const int kTexels = 4;
// picture.recipe, the image input's texture: 4 x 1 texels from (0, 255, 0) to (255, 0, 255).
const int kPictureFrom[3] = {0, 255, 0}, kPictureTo[3] = {255, 0, 255};

struct Screen
{
    int width, height;
    // World (x, y) on the camera's z = 0 plane to pixels, y counted from the bottom row.
    float PixelX(float x) const { return (x / (kOrthographicSize * float(width) / float(height)) + 1.0f) * 0.5f * float(width); }
    float PixelY(float y) const { return (y / kOrthographicSize + 1.0f) * 0.5f * float(height); }
    float WorldX(float px) const { return (px / (0.5f * float(width)) - 1.0f) * kOrthographicSize * float(width) / float(height); }
};

const uint8_t* At(const Image& image, int x, int y)
{
    return image.GetImageData() + (size_t(y) * size_t(image.GetWidth()) + size_t(x)) * 4;
}

// Centres (in pixels) of the runs of lit pixels along row y, from x = 0 to x = end − 1.
std::vector<float> LitRunCentres(const Image& image, int y, int end)
{
    std::vector<float> centres;
    int start = -1;
    for (int x = 0; x <= end; ++x)
    {
        const bool lit = x < end && At(image, x, y)[0] > 60;
        if (lit && start < 0)
            start = x;
        else if (!lit && start >= 0)
        {
            centres.push_back(0.5f * float(start + x - 1));
            start = -1;
        }
    }
    return centres;
}

uint8_t Byte(float v)
{
    return uint8_t(int(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f));
}

struct SceneRun
{
    bool ran = false;
    Image shot;
    std::string output;
};

const SceneRun& RunOnce()
{
    // One run of the game serves every test of the scene.
    static const std::unique_ptr<SceneRun> run = [] {
        std::unique_ptr<SceneRun> result(new SceneRun);
        Image small;
        result->ran = RunAndTakeLastShot("ParticleSystems", kFrames, 64, 48, small, result->output, &result->shot, kFixedFrameTime);
        return result;
    }();
    return *run;
}
} // namespace

TEST(ParticleSystemsScene, LoadsEveryClassOfTheSceneAndScriptsFindTheSystem)
{
    const SceneRun& run = RunOnce();
    ASSERT_TRUE(run.ran) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    // Every log entry ends in its file and line: only the probe's two were written.
    size_t entries = 0;
    for (size_t at = run.output.find("(Filename:"); at != std::string::npos; at = run.output.find("(Filename:", at + 1))
        ++entries;
    EXPECT_EQ(2u, entries) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ParticleSystemProbe own Emitter same")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ParticleSystemProbe bystander null")) << run.output;
}

TEST(ParticleSystemsScene, TheSystemsParticlesStandWhereItsRateAndSpeedPutThem)
{
    const SceneRun& run = RunOnce();
    ASSERT_TRUE(run.ran) << run.output;
    const Screen screen{run.shot.GetWidth(), run.shot.GetHeight()};
    // The system simulates the frames' time, give or take the few frames around the scene's start
    // (the load's own update, first delta times); the count is the same over that range.
    const float latest = float(kFrames + 3) * kFrameTime, earliest = float(kFrames - 3) * kFrameTime;
    const int expected = int(std::floor(kRate * latest));
    ASSERT_EQ(expected, int(std::floor(kRate * earliest)));

    // Along the row, left of the legacy sparks (at x = 4).
    const int row = int(std::lround(screen.PixelY(kRowY)));
    const std::vector<float> centres = LitRunCentres(run.shot, row, int(screen.PixelX(2.0f)));
    ASSERT_EQ(size_t(expected), centres.size()) << "particles along row " << row;
    // One particle every 1 / rate seconds, each flying at the start speed: 2 units apart.
    const float spacing = kSpeed / kRate * float(screen.height) / (2.0f * kOrthographicSize);
    for (size_t i = 1; i < centres.size(); ++i)
        EXPECT_NEAR(spacing, centres[i] - centres[i - 1], 3.0f) << "between particles " << i - 1 << " and " << i;
    // The oldest was born when the emission first added up to a whole particle, at 1 / rate.
    const float oldestX = screen.WorldX(centres.back());
    EXPECT_GE(oldestX, kEmitterX + kSpeed * (earliest - 1.0f / kRate) - 0.05f);
    EXPECT_LE(oldestX, kEmitterX + kSpeed * (latest - 1.0f / kRate) + 0.05f);
}

TEST(ParticleSystemsScene, TheProceduralRampShowsTheColoursItsGradientGivesEachTexel)
{
    const SceneRun& run = RunOnce();
    ASSERT_TRUE(run.ran) << run.output;
    const int width = run.shot.GetWidth(), height = run.shot.GetHeight();
    // The GUI texture covers the top-left quarter: x 0 .. width / 2, y height / 2 .. height.
    for (int j = 0; j < kTexels; ++j)
        for (int i = 0; i < kTexels; ++i)
        {
            const float u = (float(i) + 0.5f) / float(kTexels);
            const int x = int((float(i) + 0.5f) / float(kTexels) * 0.5f * float(width));
            const int y = height / 2 + int((float(j) + 0.5f) / float(kTexels) * 0.5f * float(height));
            const uint8_t* pixel = At(run.shot, x, y);
            SCOPED_TRACE(testing::Message() << "texel " << i << ", " << j << " at " << x << ", " << y);
            EXPECT_NEAR(Byte(1.0f - u), pixel[0], 2);
            EXPECT_NEAR(Byte(0.5f), pixel[1], 2);
            EXPECT_NEAR(Byte(u), pixel[2], 2);
        }
}

TEST(ParticleSystemsScene, TheImageInputShowsThePixelsOfItsTexture)
{
    const SceneRun& run = RunOnce();
    ASSERT_TRUE(run.ran) << run.output;
    const int width = run.shot.GetWidth(), height = run.shot.GetHeight();
    // The GUI texture covers the top-right quarter; the image node takes the nearest texel of the
    // 4 x 1 picture at each of its 4 x 4 texels' centres, so column i shows picture texel i.
    for (int j = 0; j < kTexels; ++j)
        for (int i = 0; i < kTexels; ++i)
        {
            const int x = width / 2 + int((float(i) + 0.5f) / float(kTexels) * 0.5f * float(width));
            const int y = height / 2 + int((float(j) + 0.5f) / float(kTexels) * 0.5f * float(height));
            const uint8_t* pixel = At(run.shot, x, y);
            SCOPED_TRACE(testing::Message() << "texel " << i << ", " << j << " at " << x << ", " << y);
            for (int c = 0; c < 3; ++c)
            {
                const float t = float(i) / float(kTexels - 1);
                const long expected = std::lround(float(kPictureFrom[c]) + float(kPictureTo[c] - kPictureFrom[c]) * t);
                EXPECT_NEAR(expected, pixel[c], 2) << "channel " << c;
            }
        }
}
