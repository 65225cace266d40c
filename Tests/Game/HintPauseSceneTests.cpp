// The hint card in `mirel`, headless: the HintPause scene drops a box on the truck's layer into a
// hint trigger; the game pauses under the card from that frame, a tap (Space on the desktop)
// 0.3 s later does nothing, one after the 0.8 s guard resumes it. While the card shows it stands
// at the screen's centre at the size its profile gives, over the sky; two runs log the same text.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const double kFrameTime = 0.02;
const int kEarlyTap = 60, kLateTap = 120;
const float kFieldOfView = 40.0f, kCardDistance = 10.0f;
const int kSky[3] = {204, 153, 102};

struct Change
{
    int frame;
    float scale;
    int shown;
};

std::vector<Change> Changes(const std::string& output, std::string& text)
{
    std::vector<Change> changes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("HintPause frame ", 0) != 0)
            continue;
        Change change{};
        if (std::sscanf(line.c_str(), "HintPause frame %d scale %f shown %d", &change.frame, &change.scale, &change.shown) == 3)
        {
            changes.push_back(change);
            text += line + "\n";
        }
    }
    return changes;
}

std::string Environment()
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    return std::string("MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_INPUT='") + (source ? source : ".") +
           "/Tests/Fixtures/HintPause/Dismiss.input'";
}

bool IsSky(const uint8_t* p)
{
    return std::abs(p[0] - kSky[0]) <= 2 && std::abs(p[1] - kSky[1]) <= 2 && std::abs(p[2] - kSky[2]) <= 2;
}
} // namespace

TEST(HintPauseScene, TheCardHoldsTheGameFromItsFrameUntilATapAfterTheGuardTime)
{
    Image picture;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("HintPause", 160, 64, 48, picture, output, nullptr, Environment())) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_EQ(std::string::npos, output.find("has no main camera")) << output;
    std::string text;
    const std::vector<Change> changes = Changes(output, text);
    // Running, paused under the card, running again with the card dismissed.
    ASSERT_EQ(3u, changes.size()) << text;
    EXPECT_EQ(1.0f, changes[0].scale);
    EXPECT_EQ(0, changes[0].shown);
    const Change& paused = changes[1];
    const Change& resumed = changes[2];
    EXPECT_EQ(0.0f, paused.scale) << text;
    EXPECT_EQ(1, paused.shown) << text;
    // The early tap falls inside the guard time, the late one after it.
    EXPECT_LT((kEarlyTap - paused.frame) * kFrameTime, 0.8) << text;
    EXPECT_GT((kEarlyTap - paused.frame) * kFrameTime, 0.0) << text;
    EXPECT_GT((kLateTap - paused.frame) * kFrameTime, 0.8) << text;
    EXPECT_EQ(1.0f, resumed.scale) << text;
    EXPECT_EQ(0, resumed.shown) << text;
    EXPECT_GE(resumed.frame, kLateTap) << text;
    EXPECT_LE(resumed.frame, kLateTap + 2) << text;

    std::string again;
    ASSERT_TRUE(RunAndTakeLastShot("HintPause", 160, 64, 48, picture, output, nullptr, Environment())) << output;
    Changes(output, again);
    EXPECT_EQ(text, again);
}

TEST(HintPauseScene, WhileShownTheCardStandsAtTheCentreAtItsProfilesSize)
{
    Image picture, shot;
    std::string output;
    // Frame 100: paused under the card, grown for 0.5 s of real time long before.
    ASSERT_TRUE(RunAndTakeLastShot("HintPause", 100, 64, 48, picture, output, &shot, Environment())) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    const bool desktop = TestProfileName() == "desktop";
    // A 16:9 screen grows the card to 2.75, the iPad's 4:3 to 2.
    const float size = desktop ? 2.75f : 2.0f;
    char built[64];
    std::snprintf(built, sizeof(built), "HintPause built, size factor %.3f", size);
    ASSERT_NE(std::string::npos, output.find(built)) << output;

    // The cube's near face is size / 2 nearer than its centre, which the tween put 0.2 further
    // and 0.2 to the right; its half height on screen, in halves of the screen's height:
    const float nearFace = kCardDistance + 0.2f - size / 2.0f;
    const float halfHeight = (size / 2.0f) / (nearFace * std::tan(kFieldOfView * 3.14159265f / 360.0f));
    const int width = shot.GetWidth(), height = shot.GetHeight();
    const float rightShift = 0.2f / (nearFace * std::tan(kFieldOfView * 3.14159265f / 360.0f)) * float(height) / 2.0f;
    auto at = [&](float up, float across) {
        const int column = int(std::lround(float(width) / 2.0f + rightShift + across * float(height) / 2.0f));
        const int row = int(std::lround(float(height) / 2.0f + up * float(height) / 2.0f));
        return shot.GetImageData() + (size_t(row) * size_t(width) + size_t(column)) * 4;
    };
    EXPECT_FALSE(IsSky(at(0.0f, 0.0f))) << "the card covers the centre";
    EXPECT_FALSE(IsSky(at(halfHeight * 0.9f, 0.0f))) << "up to its top edge";
    EXPECT_FALSE(IsSky(at(0.0f, -halfHeight * 0.9f))) << "and its left edge";
    EXPECT_TRUE(IsSky(at(halfHeight * 1.15f, 0.0f))) << "sky just above it";
    EXPECT_TRUE(IsSky(at(halfHeight * 1.15f, -halfHeight * 1.15f))) << "and beside its corner";

    ExpectMatchesGolden(picture, "HintPause/card-" + TestProfileName() + ".png", 2);
}
