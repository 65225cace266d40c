// The end of a level through the shipped game, headless on the iPad profile: the committed
// Tutorial01 drive, started after the menu has waited long enough for an ad to be due, finishes
// the level; the result sequence stores the rank, lands the new medals one after another with
// their sounds (each medal's own tone in the audio capture, 1.1 s apart) and ends with its
// interstitial step, which the interstitial controller hands to the cross-promotion service as the
// level-end placement, answered (shown, then dismissed) by the service script.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/TextScanning.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The menu waits this many frames (45 s at 60 a second) before the drive's first tap: with the
// level and its result the interstitial's interval of 70 s has passed by the sequence's end.
const int kMenuWait = 2700;
const int kFrames = kMenuWait + 2600;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The committed drive with every frame number moved on by `frames`.
std::string DelayedDrive(int frames)
{
    std::istringstream lines(ReadFile(fs::path(MIREL_SOURCE_FIXTURES) / "Drives" / "Tutorial01.txt"));
    std::ostringstream out;
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int frame = 0;
        fields >> frame;
        std::string rest;
        std::getline(fields, rest);
        out << frame + frames << rest << "\n";
    }
    return out.str();
}

std::string FinishValue(const std::string& output, const std::string& what)
{
    const std::string tag = "Recording metadata: " + what + " ";
    const size_t at = output.rfind(tag);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find('\n', at);
    return output.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
}

// The left channel of the capture (interleaved stereo floats) and its rate; empty when it is none.
std::vector<float> ReadLeftChannel(const std::string& path, int& rate)
{
    const std::string bytes = ReadFile(path);
    std::vector<float> left;
    rate = 0;
    if (bytes.size() <= 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return left;
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + 24, 4);
    rate = int(value);
    const size_t frames = (bytes.size() - 44) / (2 * sizeof(float));
    left.resize(frames);
    for (size_t i = 0; i < frames; ++i)
        std::memcpy(&left[i], bytes.data() + 44 + i * 2 * sizeof(float), sizeof(float));
    return left;
}

// The amplitude of the frequency over a window (a single-bin Fourier sum: a pure tone of
// amplitude a gives a).
double ToneAmplitude(const std::vector<float>& samples, size_t begin, size_t count, double frequency, int rate)
{
    double re = 0, im = 0;
    for (size_t i = 0; i < count && begin + i < samples.size(); ++i)
    {
        const double phase = 2 * M_PI * frequency * double(i) / rate;
        re += samples[begin + i] * std::cos(phase);
        im += samples[begin + i] * std::sin(phase);
    }
    return 2 * std::sqrt(re * re + im * im) / double(count);
}

// The first time (s) from `from` at which the tone is heard at half its amplitude or more and
// still is 0.1 s and 0.15 s later (a quarter-second tone, which a sweep passing the frequency is
// not), -1 when never: 50 ms windows (20 Hz apart, far from the game's other tones) every 5 ms.
double ToneOnset(const std::vector<float>& samples, int rate, double frequency, double amplitude, double from)
{
    const size_t window = size_t(rate) / 20, hop = size_t(rate) / 200;
    const size_t later[] = {0, size_t(rate) / 10, size_t(rate) * 3 / 20};
    for (size_t begin = size_t(from * rate); begin + later[2] + window <= samples.size(); begin += hop)
    {
        bool held = true;
        for (size_t offset : later)
            held = held && ToneAmplitude(samples, begin + offset, window, frequency, rate) >= amplitude / 2;
        if (held)
            return double(begin) / rate;
    }
    return -1;
}

size_t Find(const std::string& text, const std::string& part, size_t from = 0)
{
    return text.find(part, from);
}
} // namespace

TEST(ResultSequenceRun, TheFinishedLevelsMedalsLandWithTheirSoundsAndTheSequenceEndsWithItsInterstitial)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the drive is written for the iPad's touch zones, and desktops show no interstitials";
    }
    char scratch[] = "/tmp/mirel-result-sequence-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string folder = scratch;
    fs::create_directories(folder + "/home");
    // A fourth launch, so that the cross-promotion service sends content; its pad credentials.
    std::ofstream(folder + "/home/prefs.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs version=\"1\">\n"
                                                 "  <int key=\"CrossPromoLaunchCount\">3</int>\n</prefs>\n";
    std::ofstream(folder + "/home/services.json")
        << "{\"credentials\": {\"PromoNest\": {\"PadToken\": \"pn-seq-pad-token\", \"PadSecret\": \"pn-seq-pad-secret\"}}}";
    std::ofstream(folder + "/input.txt") << DelayedDrive(kMenuWait);
    const std::string capture = folder + "/capture.wav";
    const MirelRun run = RunMirelHeadless(
        MIREL_BUILT_DATA, kFrames, folder,
        "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 MIREL_REACHABILITY=2 MIREL_INPUT='" + folder +
            "/input.txt' MIREL_AUDIO_CAPTURE='" + capture + "' MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES
            "/Services/result-sequence.json'");
    const std::string prefs = ReadFile(folder + "/home/prefs.xml");
    int rate = 0;
    const std::vector<float> samples = ReadLeftChannel(capture, rate);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    const std::string& out = run.output;
    ASSERT_EQ(0, run.status) << out;
    EXPECT_EQ(std::string::npos, out.find("Exception")) << out;

    // The finish, and the rank its passengers and time earn by Tutorial01's goals (bronze 4 in
    // 120 s, silver 8 in 90 s, gold 12 in 60 s), stored as the level's result.
    ASSERT_EQ("Tutorial01", FinishValue(out, "level")) << out;
    const int passengers = std::atoi(FinishValue(out, "passengers").c_str());
    const double seconds = std::atof(FinishValue(out, "time").c_str());
    const int rank = int(passengers >= 4 && seconds <= 120) + int(passengers >= 8 && seconds <= 90) +
                     int(passengers >= 12 && seconds <= 60);
    ASSERT_GE(rank, 1) << out;
    const std::string stored =
        ScanBetween(prefs, "<string key=\"Result_Tutorial01\">", [](unsigned char c) { return std::isdigit(c) != 0; }, "%");
    ASSERT_FALSE(stored.empty()) << prefs;
    EXPECT_EQ(std::to_string(rank), stored) << prefs;

    // Each new medal's sound (bronze's 600 Hz tone, silver's 750 Hz, at 0.4), 1.1 s of game time
    // after the one before, after the finish.
    ASSERT_GT(rate, 0) << out;
    const double bronze = ToneOnset(samples, rate, 600, 0.4, kMenuWait / 60.0);
    EXPECT_GT(bronze, kMenuWait / 60.0) << "bronze's sound after the menu's wait";
    if (rank >= 2)
    {
        const double silver = ToneOnset(samples, rate, 750, 0.4, kMenuWait / 60.0);
        EXPECT_NEAR(1.1, silver - bronze, 0.02) << "bronze at " << bronze << " s, silver at " << silver << " s";
    }

    // After the medals: the ad test passes (another level than before, 70 s since the start), the
    // controller shows the level-end placement, which the service displays and dismisses; then the
    // result panel.
    const size_t complete = Find(out, "LevelController: 'Tutorial01' complete");
    ASSERT_NE(std::string::npos, complete) << out;
    const size_t due = Find(out, "Menu prompt due: yes", complete);
    ASSERT_NE(std::string::npos, due) << out;
    const size_t shown = Find(out, "InterstitialController: after the level, provider 1", due);
    ASSERT_NE(std::string::npos, shown) << out;
    const size_t displayed = Find(out, "PromoNest: event \"diddisplay\"", shown);
    const size_t dismissed = Find(out, "PromoNest: event \"dismiss\"", shown);
    EXPECT_NE(std::string::npos, displayed) << out;
    EXPECT_NE(std::string::npos, dismissed) << out;
    EXPECT_LT(displayed, dismissed) << out;
    EXPECT_NE(std::string::npos, Find(out, "LevelController: the result of 'Tutorial01' is shown", shown)) << out;
    EXPECT_EQ(std::string::npos, out.find("pn-seq-pad")) << "no credential in the output";
}
