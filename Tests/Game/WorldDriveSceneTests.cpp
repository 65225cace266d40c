// The world of a level in `mirel`, headless: the WorldDrive scene builds Level02 from the game's
// resources with the ground's edge boxes, the level clock, the progress bar and the camera's
// follower, and pushes a plain body along it in place of the truck (the truck's own controller
// drives elsewhere). It collects the level's boost and spends it as the player's double tap would,
// pauses midway, checks every transform for NaN each frame and logs five shots. The test reads
// the shots: the body stays in view, the clock and the progress rise, and two runs log the same.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kFrames = 400;
constexpr int kShots = 5;

struct Shot
{
    float viewportX = -1, viewportY = -1, viewportZ = -1;
    int clockHundredths = -1;
    float progress = -1, z = 0, y = 0;
    std::string line;
    std::string result; // "clock <text> progress <fraction>"
};

// "mm:ss:cc" in hundredths of a second; -1 for another text.
int ClockHundredths(const std::string& text)
{
    int minutes = 0, seconds = 0, hundredths = 0;
    char a = 0, b = 0;
    std::istringstream in(text);
    if (!(in >> minutes >> a >> seconds >> b >> hundredths) || a != ':' || b != ':')
        return -1;
    return (minutes * 60 + seconds) * 100 + hundredths;
}

std::vector<Shot> Shots(const std::string& output)
{
    std::vector<Shot> shots;
    for (int index = 0; index < kShots; ++index)
    {
        const std::string begin = "WorldDrive shot " + std::to_string(index) + " ";
        const size_t from = output.find(begin);
        if (from == std::string::npos)
            break;
        Shot shot;
        shot.line = output.substr(from, output.find('\n', from) - from);
        std::istringstream in(shot.line.substr(begin.size()));
        std::string word, clock;
        in >> word >> shot.viewportX >> shot.viewportY >> shot.viewportZ >> word >> clock >> word >> shot.progress >> word >>
            shot.z >> word >> shot.y;
        shot.clockHundredths = ClockHundredths(clock);
        std::ostringstream result;
        result << "clock " << clock << " progress " << shot.progress;
        shot.result = result.str();
        shots.push_back(shot);
    }
    return shots;
}

MirelRun RunWorldDrive()
{
    return RunTestSceneHeadless("WorldDrive", kFrames, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy", true);
}
} // namespace

TEST(WorldDriveScene, ABodyDrivenAlongLevel02StaysInViewWithTheClockAndProgressRisingAndNoNaN)
{
    ASSERT_TRUE(fs::exists(fs::path(MIREL_TEST_DATA) / "WorldDrive" / "mainData")) << "written by the data target";
    const MirelRun first = RunWorldDrive();
    ASSERT_EQ(0, first.status) << first.output;
    EXPECT_EQ(std::string::npos, first.output.find("Exception")) << first.output;
    EXPECT_EQ(std::string::npos, first.output.find("WorldDrive NaN")) << first.output;
    EXPECT_NE(std::string::npos, first.output.find("WorldDrive edges ")) << first.output;
    EXPECT_NE(std::string::npos, first.output.find("WorldDrive boost used")) << "the body collects Level02's boost\n"
                                                                             << first.output;
    const std::vector<Shot> shots = Shots(first.output);
    ASSERT_EQ(size_t(kShots), shots.size()) << first.output;
    for (size_t i = 0; i < shots.size(); ++i)
    {
        SCOPED_TRACE(shots[i].line);
        EXPECT_GT(shots[i].viewportX, 0.0f);
        EXPECT_LT(shots[i].viewportX, 1.0f);
        EXPECT_GT(shots[i].viewportY, 0.0f);
        EXPECT_LT(shots[i].viewportY, 1.0f);
        EXPECT_GT(shots[i].viewportZ, 0.0f) << "in front of the camera";
        EXPECT_GE(shots[i].clockHundredths, 0);
        if (i == 0)
            continue;
        EXPECT_GE(shots[i].clockHundredths, shots[i - 1].clockHundredths);
        EXPECT_GE(shots[i].progress, shots[i - 1].progress);
    }
    EXPECT_GT(shots.back().clockHundredths, shots.front().clockHundredths + 300) << "the clock ran";
    EXPECT_GT(shots.back().progress, shots.front().progress + 0.1f) << "the body went along the level";

    // The clock and the progress are the same every run: the frame time is fixed and nothing
    // reads the wall clock. (The body's sideways drift is left out: contact order may differ.)
    const MirelRun second = RunWorldDrive();
    ASSERT_EQ(0, second.status) << second.output;
    const std::vector<Shot> again = Shots(second.output);
    ASSERT_EQ(shots.size(), again.size());
    for (size_t i = 0; i < shots.size(); ++i)
        EXPECT_EQ(shots[i].result, again[i].result) << shots[i].line << "\n" << again[i].line;
}
