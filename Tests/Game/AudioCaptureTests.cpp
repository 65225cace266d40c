// The AudioCapture scene run headless with the step-locked capture: a 2D WAV that plays on awake,
// a streaming clip a script makes at its first frame, an Ogg one-shot at frame 10 and the listener
// pause over frames 20-30. The capture must be the mix of the decoded clips, sample by sample,
// and the same bytes on every run.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tests/Game/GameSound.h"

namespace fs = std::filesystem;

namespace
{
const size_t kTick = 735;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One voice of the model: its start tick, gain and samples; it advances only in unpaused ticks.
struct Voice
{
    size_t startTick;
    float gain;
    int channels;
    const std::vector<float>* samples;  // null: the script's sawtooth
    size_t frames;
};

float SawSample(size_t n)
{
    return 0.25f * (float(n % 100) / 100.0f);
}

std::vector<float> ExpectedMix(const std::vector<Voice>& voices, size_t ticks, size_t pauseStart, size_t pauseEnd)
{
    std::vector<float> mix(ticks * kTick * 2, 0.0f);
    for (const Voice& voice : voices)
    {
        size_t played = 0;
        for (size_t t = voice.startTick; t < ticks; ++t)
        {
            if (t >= pauseStart && t < pauseEnd)
                continue;
            for (size_t k = 0; k < kTick && played < voice.frames; ++k, ++played)
            {
                float left, right;
                if (!voice.samples)
                    left = right = SawSample(played);
                else if (voice.channels == 1)
                    left = right = (*voice.samples)[played];
                else
                {
                    left = (*voice.samples)[2 * played];
                    right = (*voice.samples)[2 * played + 1];
                }
                mix[2 * (t * kTick + k)] += left * voice.gain;
                mix[2 * (t * kTick + k) + 1] += right * voice.gain;
            }
        }
    }
    return mix;
}

class AudioCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/mirel-audio-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Scratch = folder;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Scratch, ignored);
    }

    // Runs the scene for the ticks with the capture going to the file; the run's output.
    std::string RunCapture(const std::string& capture, int ticks)
    {
        const fs::path scene = fs::path(MIREL_TEST_DATA) / "AudioCapture";
        const fs::path data = fs::path(m_Scratch) / "Data";
        if (!fs::exists(data))
        {
            fs::create_directories(data);
            for (const fs::directory_entry& entry : fs::directory_iterator(scene))
                fs::create_symlink(entry.path(), data / entry.path().filename());
            if (!fs::exists(data / "Managed"))
                fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
        }
        setenv("MIREL_AUDIO_CAPTURE", capture.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const MirelRun run = RunMirelHeadless(data.string(), ticks, m_Scratch);
        unsetenv("MIREL_AUDIO_CAPTURE");
        EXPECT_EQ(0, run.status) << run.output;
        return run.output;
    }

    std::string m_Scratch;
};

TEST_F(AudioCaptureTest, TheCaptureIsTheMixOfTheDecodedClipsAndTheSameOnEveryRun)
{
    ASSERT_TRUE(fs::exists(fs::path(MIREL_TEST_DATA) / "AudioCapture" / "mainData")) << "written by the data target";
    const std::string first = m_Scratch + "/first.wav", second = m_Scratch + "/second.wav";
    const std::string output = RunCapture(first, 45);
    EXPECT_EQ(std::string::npos, output.find("Exception:")) << output;
    EXPECT_NE(std::string::npos, output.find("AudioCapture oneshot 10")) << output;
    EXPECT_NE(std::string::npos, output.find("AudioCapture resume 30")) << output;
    RunCapture(second, 45);

    const std::vector<uint8_t> bytes = ReadFile(first);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes, ReadFile(second)) << "two runs differ";
    ASSERT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
    const size_t frames = (bytes.size() - 44) / 8;
    ASSERT_EQ(0u, frames % kTick);
    const size_t ticks = frames / kTick;
    ASSERT_GE(ticks, 40u);
    std::vector<float> captured(frames * 2);
    std::memcpy(captured.data(), bytes.data() + 44, captured.size() * sizeof(float));

    const std::string fixtures = std::string(std::getenv("MIREL_SOURCE_DIR")) + "/Tests/Fixtures/Scenes/AudioCapture/";
    int toneChannels = 0, chirpChannels = 0;
    const std::vector<float> tone = DecodedRecipe(fixtures + "tone.sound", toneChannels);
    const std::vector<float> chirp = DecodedRecipe(fixtures + "chirp.sound", chirpChannels);
    ASSERT_EQ(1, toneChannels);
    ASSERT_EQ(2, chirpChannels);

    // Script frame f runs in the frame of tick f - 1 + lead; the lead is the same for every
    // event of the run, so it is found once, and then every sample must match.
    double bestError = 1e9;
    int bestLead = 0;
    for (int lead = -1; lead <= 2; ++lead)
    {
        auto tickOf = [&](int frame) { return size_t(std::max(0, frame - 1 + lead)); };
        std::vector<Voice> voices = {
            {0, 0.5f, 1, &tone, tone.size()},
            {tickOf(1), 1.0f, 1, nullptr, 44100},
            {tickOf(10), 0.5f, 2, &chirp, chirp.size() / 2},
        };
        std::vector<float> expected = ExpectedMix(voices, ticks, tickOf(20), tickOf(30));
        double worst = 0.0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, double(std::fabs(expected[i] - captured[i])));
        if (worst < bestError)
        {
            bestError = worst;
            bestLead = lead;
        }
    }
    EXPECT_LE(bestError, 1e-6) << "best lead " << bestLead;
    // The pause is silence: every voice is paused, one-shots included.
    const size_t quiet = size_t(std::max(0, 20 - 1 + bestLead)) * kTick;
    for (size_t i = 2 * quiet; i < 2 * (quiet + 10 * kTick); ++i)
        ASSERT_EQ(0.0f, captured[i]) << "frame " << i / 2;
}
} // namespace
