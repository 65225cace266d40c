// Level04's moving pieces in `mirel`, headless: the LevelMotions scene builds the level from the
// game's resources and logs, every 20 frames, the vertical mover's height and the spinner's turn
// about its own x axis. The mover goes down first from where the level put it, turns once below
// its range and comes back; the spinner turns by the same angle between samples; two runs log the
// same text.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const double kFrameTime = 0.025; // one physics step a frame
const int kFrames = 401;

struct Sample
{
    float moverY;
    bool down;
    float spinnerAngle;
};

MirelRun RunMotions()
{
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "LevelMotions";
    MirelRun missing;
    if (!fs::exists(scene / "mainData"))
    {
        missing.output = scene.string() + " is written by the data target";
        return missing;
    }
    char scratch[] = "/tmp/mirel-levelmotions-XXXXXX";
    if (!mkdtemp(scratch))
        return missing;
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                       data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const MirelRun run = RunMirelHeadless(data.string(), kFrames, scratch, "MIREL_FRAME_TIME=0.025 SDL_AUDIODRIVER=dummy");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return run;
}

// The logged sample lines, in order, as one text.
std::string SampleLines(const std::string& output)
{
    std::istringstream lines(output);
    std::string line, kept;
    while (std::getline(lines, line))
        if (line.rfind("LevelMotions frame ", 0) == 0)
            kept += line + "\n";
    return kept;
}

std::vector<Sample> Parse(const std::string& text)
{
    std::vector<Sample> samples;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string word, direction;
        Sample sample{};
        int frame = 0;
        words >> word >> word >> frame >> word >> sample.moverY >> direction >> word >> sample.spinnerAngle;
        sample.down = direction == "down";
        samples.push_back(sample);
    }
    return samples;
}
} // namespace

TEST(LevelMotionsScene, TheMoverSwingsWithinItsRangeTheSpinnerTurnsEvenlyAndTwoRunsAgree)
{
    const MirelRun first = RunMotions();
    ASSERT_EQ(0, first.status) << first.output;
    EXPECT_EQ(std::string::npos, first.output.find("Exception")) << first.output;
    ASSERT_NE(std::string::npos, first.output.find("LevelMotions movers 1 spinners 1")) << first.output;
    const std::string text = SampleLines(first.output);
    const std::vector<Sample> samples = Parse(text);
    ASSERT_EQ(size_t(kFrames / 20), samples.size()) << text;

    // Level04 puts the mover at y 2; its range is 5 and it moves 0.1 a physics step.
    const float top = 2.0f, bottom = top - 5.0f;
    EXPECT_LT(samples[0].moverY, top);
    EXPECT_TRUE(samples[0].down);
    size_t turned = samples.size();
    for (size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GE(samples[i].moverY, bottom - 0.1f - 1e-3f);
        EXPECT_LE(samples[i].moverY, top + 0.1f + 1e-3f);
        if (!samples[i].down && turned == samples.size())
            turned = i;
    }
    ASSERT_LT(turned, samples.size()) << "it turns\n" << text;
    EXPECT_GT(samples.back().moverY, samples[turned].moverY) << "and climbs again\n" << text;

    // 60 degrees a second about x, turned once by the frame and once by the physics step: twice
    // 60 x 0.025 a frame, 60 degrees between samples of 20 frames.
    const double perSample = 2.0 * 60.0 * kFrameTime * 20.0;
    for (size_t i = 1; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        double step = std::fmod(double(samples[i].spinnerAngle) - double(samples[i - 1].spinnerAngle) + 720.0, 360.0);
        EXPECT_NEAR(perSample, step, 0.5) << text;
    }

    const MirelRun second = RunMotions();
    ASSERT_EQ(0, second.status) << second.output;
    EXPECT_EQ(text, SampleLines(second.output));
}
