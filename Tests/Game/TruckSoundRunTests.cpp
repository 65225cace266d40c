// The shipped play scene's truck as a player hears it: Tutorial01 driven headless on the iPad
// profile (the README's drive: a finger on the right half over frames 10-130 and 210-340, at 60
// frames a second), the game's mix captured. The engine's loop (the recipe's 90 Hz wave) starts
// with the throttle, fades in, sounds at 90 Hz times the truck's lowest pitch (0.6) while the truck
// is slow and rises as the throttle speeds it up; the truck's landing off the course's bump, at
// about 8.1 s, plays an impact: a burst of broadband sound that nothing else in the level makes.
#include "Tests/Game/GameSound.h"
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const double kEngineHz = 90.0;  // Content/Scenes/Play/TruckEngine.sound
const double kLowestPitch = 0.6; // the truck's minPitch in the play scene

// The left channel of the capture from `from` to `to` seconds.
std::vector<double> Span(const std::vector<float>& stereo, int rate, double from, double to)
{
    std::vector<double> out;
    for (size_t i = size_t(from * rate); i < size_t(to * rate) && 2 * i < stereo.size(); ++i)
        out.push_back(stereo[2 * i]);
    return out;
}

// The amplitude of the component at `hz` (Goertzel over the span).
double Amplitude(const std::vector<double>& span, int rate, double hz)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (double x : span)
    {
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(span.size());
}

// The strongest frequency between the engine's lowest and highest fundamental (0.6 to 1.8 times
// its 90 Hz; the music's lowest note lies above), in 1 Hz steps.
double EngineFundamental(const std::vector<double>& span, int rate, double* amplitude = nullptr)
{
    double best = 0.0, bestHz = 0.0;
    for (double hz = kEngineHz * kLowestPitch - 4.0; hz <= kEngineHz * 1.8 + 4.0; hz += 1.0)
    {
        const double a = Amplitude(span, rate, hz);
        if (a > best)
        {
            best = a;
            bestHz = hz;
        }
    }
    if (amplitude)
        *amplitude = best;
    return bestHz;
}

// The loudness of what changes fastest (the RMS of the second difference) in 50 ms windows:
// noise bursts stand out of the engine's and the music's low tones.
std::vector<double> BroadbandWindows(const std::vector<float>& stereo, int rate)
{
    const size_t window = size_t(0.05 * rate);
    std::vector<double> out;
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = 2; 2 * i < stereo.size(); ++i)
    {
        const double d = double(stereo[2 * i]) - 2.0 * stereo[2 * (i - 1)] + stereo[2 * (i - 2)];
        sum += d * d;
        if (++count == window)
        {
            out.push_back(std::sqrt(sum / double(window)));
            sum = 0.0;
            count = 0;
        }
    }
    return out;
}
} // namespace

TEST(TruckSoundRun, TheEngineFollowsTheThrottleAndTheLandingPlaysAnImpact)
{
    if (TestProfileName() != "ipad")
        GTEST_SKIP() << "the drive zones exist on a touch device only";
    char folder[] = "/tmp/mirel-truck-sound-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string scratch(folder);
    {
        std::ofstream input(scratch + "/drive.input");
        input << "10 touch 1 began 1536 768\n130 touch 1 ended 1536 768\n210 touch 2 began 1536 768\n340 touch 2 ended 1536 768\n";
    }
    const std::string capture = scratch + "/capture.wav";
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, 560, scratch,
                                          "MIREL_START_LEVEL=2 MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_INPUT='" +
                                              scratch + "/drive.input' MIREL_AUDIO_CAPTURE='" + capture + "'");
    int rate = 0;
    const std::vector<float> samples = ReadCapture(capture, rate);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    ASSERT_GT(rate, 0) << run.output;
    ASSERT_GE(samples.size(), size_t(9.0 * rate) * 2);
    EXPECT_EQ(std::string::npos, run.output.find("runs silently")) << run.output;

    // Silent until the throttle at frame 10 (0.17 s).
    double before = 0.0;
    EngineFundamental(Span(samples, rate, 0.0, 0.15), rate, &before);
    EXPECT_LT(before, 0.003) << "the engine sounds before the throttle";

    // Slow at first: the lowest pitch, loud once faded in.
    double slowAmplitude = 0.0;
    const double slow = EngineFundamental(Span(samples, rate, 0.4, 0.8), rate, &slowAmplitude);
    EXPECT_NEAR(kEngineHz * kLowestPitch, slow, 2.0);
    EXPECT_GT(slowAmplitude, 0.01);
    // The first push speeds the truck up and the pitch with it; the second push more so.
    const double firstPush = EngineFundamental(Span(samples, rate, 1.8, 2.2), rate);
    const double coasting = EngineFundamental(Span(samples, rate, 3.3, 3.5), rate);
    const double secondPush = EngineFundamental(Span(samples, rate, 5.4, 5.8), rate);
    EXPECT_GT(firstPush, slow + 4.0);
    EXPECT_GT(secondPush, coasting + 10.0);
    double late = 0.0;
    EngineFundamental(Span(samples, rate, 5.4, 5.8), rate, &late);
    EXPECT_GT(late, 0.01) << "the engine keeps sounding";

    // The landing at about 8.1 s: the loudest broadband burst after the start's settling, well
    // above the level of the drive on flat ground.
    const std::vector<double> broadband = BroadbandWindows(samples, rate);
    ASSERT_GT(broadband.size(), size_t(180));
    std::vector<double> flat(broadband.begin() + 20, broadband.begin() + 140);
    std::sort(flat.begin(), flat.end());
    const double typical = flat[flat.size() / 2];
    size_t loudest = 20;
    for (size_t i = 20; i < broadband.size(); ++i)
        if (broadband[i] > broadband[loudest])
            loudest = i;
    EXPECT_NEAR(8.1, double(loudest) * 0.05, 0.3) << "the impact's time";
    EXPECT_GT(broadband[loudest], 4.0 * typical) << "the impact stands out of the drive";
}
