// The Audio3D scene run headless: a C# script moves a looping 3D stream of the constant 0.5
// straight ahead, away from a listener whose GameObject carries a gain filter of 0.5. With the
// step-locked capture every tick's gain over the dry signal must be min / distance times the
// filter's gain; live on the dummy driver the scene runs five seconds without an error.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const size_t kTick = 735;
const float kDry = 0.5f;
const float kFilterGain = 0.5f;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The script places the source at z = 2 + 0.1 x frame; the listener stands at the origin, min 1.
double ExpectedGain(int frame)
{
    return kFilterGain * 1.0 / (2.0 + 0.1 * frame);
}

TEST(Audio3DScene, EachTicksGainIsMinOverDistanceTimesTheListenerFilter)
{
    char folder[] = "/tmp/mirel-audio3d-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string capture = std::string(folder) + "/capture.wav";
    setenv("MIREL_AUDIO_CAPTURE", capture.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const MirelRun run = RunTestSceneHeadless("Audio3D", 90);
    unsetenv("MIREL_AUDIO_CAPTURE");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception:")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("could not attach")) << run.output;

    const std::vector<uint8_t> bytes = ReadFile(capture);
    std::remove(capture.c_str());
    rmdir(folder);
    ASSERT_GT(bytes.size(), 44u);
    const size_t frames = (bytes.size() - 44) / 8;
    ASSERT_EQ(0u, frames % kTick);
    std::vector<float> captured(frames * 2);
    std::memcpy(captured.data(), bytes.data() + 44, captured.size() * sizeof(float));
    const size_t ticks = frames / kTick;

    // The gain is handed to the mixer once per update, so a tick plays one gain on both sides
    // (centre pan) from its first sample to its last.
    std::vector<double> gains;
    size_t first = ticks;
    for (size_t k = 0; k < ticks; ++k)
    {
        const float* tick = captured.data() + 2 * k * kTick;
        for (size_t i = 1; i < 2 * kTick; ++i)
            ASSERT_NEAR(tick[0], tick[i], 1e-6f) << "tick " << k << " sample " << i;
        gains.push_back(double(tick[0]) / kDry);
        if (first == ticks && tick[0] != 0.0f)
            first = k;
    }
    ASSERT_LT(first + 60, ticks) << "the source never played";

    // Script frame f runs in the frame of tick f - 1 + lead; the lead is found once.
    double bestError = 1e9;
    int bestLead = 0;
    for (int lead = -2; lead <= 3; ++lead)
    {
        double worst = 0.0;
        for (size_t k = first; k < ticks; ++k)
            worst = std::max(worst, std::fabs(gains[k] - ExpectedGain(int(k) + 1 - lead)));
        if (worst < bestError)
        {
            bestError = worst;
            bestLead = lead;
        }
    }
    EXPECT_LE(bestError, 1e-4) << "best lead " << bestLead;
    EXPECT_GT(gains[first], gains[ticks - 1]) << "the source recedes";
}

TEST(Audio3DScene, RunsLiveOnTheDummyDriverForFiveSecondsWithoutAnError)
{
    unsetenv("MIREL_AUDIO_CAPTURE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const MirelRun run = RunTestSceneHeadless("Audio3D", 300);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception:")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("FMOD")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("could not attach")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Audio3D frame 300")) << run.output;
}
} // namespace
