// The end of a level through the shipped game, headless on the iPad profile: the committed
// Tutorial01 drive, started after the menu has waited long enough for an ad to be due, finishes
// the level; the result sequence stores the rank, lands the new medals one after another with
// their sounds (each medal's own tone in the audio capture, 1.1 s apart) and ends with its
// interstitial step, which the interstitial controller hands to the cross-promotion service as the
// level-end placement, answered (shown, then dismissed) by the service script.
#include "Platform/Services/StatwiseHalf.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/ShippedRunReaders.h"
#include "Tests/Game/TextScanning.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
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
// Over five thousand frames of the full iPad screen can outlast ten minutes on a busy machine.
const int kTimeout = 1400;

// The shipped game, with a longer bound on the run.
MirelRun RunShippedGame(int frames, const std::string& scratchFolder, const std::string& environment, int timeoutSeconds)
{
    return RunMirelHeadless(MIREL_BUILT_DATA, frames, scratchFolder, environment, timeoutSeconds);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The committed drive of Tutorial01 through the menu with every frame number moved on by `frames`.
std::string DelayedDrive(int frames)
{
    std::istringstream lines(ReadFile(fs::path(MIREL_SOURCE_FIXTURES) / "Drives" / "Tutorial01.menu.txt"));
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
    const MirelRun run = RunShippedGame(
        kFrames, folder,
        "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 MIREL_REACHABILITY=2 MIREL_INPUT='" + folder +
            "/input.txt' MIREL_AUDIO_CAPTURE='" + capture + "' MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES
            "/Services/result-sequence.json'",
        kTimeout);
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

// The same end from a home that already holds Tutorial01's bronze and counts one completion short
// of the second pack's threshold (the threshold and the pack's rows read from the shipped pack
// list): only the medals the finish adds fly in, the first of them with the first reward clip's
// tone, and none of the seeded one; the count reaches the threshold. The analytics service begins
// one session with the iPad's key and records the level start by name. The drive starts as soon
// as the menu takes taps: no ad is due at this end, and the menu's start asks for its start-up
// promotion's second placement, the ad test failing that early. (The level scene has no level
// list, so the opened pack is not revealed row by row here.)
TEST(ResultSequenceRun, ASeededBronzeLandsOnlyTheNewMedalsAndTheCountReachesTheNextPacksThreshold)
{
    namespace run = ShippedRun;
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the drive is written for the iPad's touch zones";
    }
    const char level[] = "Tutorial01";
    const std::vector<run::Pack> packs = run::ShippedPacks();
    const run::Pack* target = run::FindPack(packs, "Pack2");
    ASSERT_NE(nullptr, target) << "the shipped pack list has no Pack2";
    ASSERT_GE(target->threshold, 1) << "Pack2 is open from the start";
    ASSERT_FALSE(target->levels.empty());
    const int seededCount = target->threshold - 1;
    // The template's seeded result.
    const run::Result seeded{1, 0, 0, 11000, 4};
    const char padKey[] = "stw-seq-pad-5d21", otherKey[] = "stw-seq-other-90ae";

    char scratch[] = "/tmp/mirel-result-seeded-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string folder = scratch;
    fs::create_directories(folder + "/home");
    std::ofstream(folder + "/home/prefs.xml")
        << run::FilledTemplate(fs::path(MIREL_SOURCE_FIXTURES) / "ResultSequence" / "BronzeOneShort.prefs.xml",
                               {{"LEVELS_UNLOCKED", std::to_string(seededCount)}});
    std::ofstream(folder + "/home/services.json")
        << "{\"credentials\": {\"PromoNest\": {\"PadToken\": \"pn-seq-pad-token\", \"PadSecret\": \"pn-seq-pad-secret\"}, "
        << "\"Statwise\": {\"KeyIPad\": \"" << padKey << "\", \"KeyOther\": \"" << otherKey << "\"}}}";
    std::ofstream(folder + "/input.txt") << DelayedDrive(0);
    const std::string capture = folder + "/capture.wav";
    // The finish at about frame 1500, the result shown by frame 2600.
    const int frames = 2600;
    const MirelRun result = RunShippedGame(
        frames, folder,
        "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 MIREL_REACHABILITY=2 MIREL_INPUT='" + folder +
            "/input.txt' MIREL_AUDIO_CAPTURE='" + capture + "' MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES
            "/Services/result-sequence.json'",
        kTimeout);
    const std::string prefs = ReadFile(folder + "/home/prefs.xml");
    int rate = 0;
    const std::vector<float> samples = ReadLeftChannel(capture, rate);
    std::vector<nlohmann::json> record;
    {
        std::ifstream file(folder + "/home/Caches/" + StatwiseHalf::kRecordName);
        for (std::string line; std::getline(file, line);)
            record.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    const std::string& out = result.output;
    ASSERT_EQ(0, result.status) << out;
    EXPECT_EQ(std::string::npos, out.find("Exception")) << out;
    for (const char* secret : {padKey, otherKey})
        EXPECT_EQ(std::string::npos, out.find(secret)) << "no credential in the output";

    // What the finish earns by the shipped level's goals, and the better of that and the seed.
    ASSERT_EQ(level, FinishValue(out, "level")) << out;
    EXPECT_NE(std::string::npos, out.find(std::string("LevelController: the result of '") + level + "' is shown")) << out;
    const int passengers = std::atoi(FinishValue(out, "passengers").c_str());
    const double seconds = std::atof(FinishValue(out, "time").c_str());
    const run::Result earned = run::Earned(run::LevelGoals(level), passengers, seconds);
    ASSERT_GT(earned.rank, seeded.rank) << "the drive betters the seeded bronze: " << passengers << " in " << seconds << " s\n" << out;
    run::Result stored;
    ASSERT_TRUE(run::StoredResult(prefs, level, stored)) << prefs;
    EXPECT_EQ(earned.rank, stored.rank) << prefs;
    EXPECT_EQ(earned.bonus, stored.bonus) << prefs;
    EXPECT_EQ(earned.countGoal, stored.countGoal) << prefs;
    EXPECT_NEAR(seconds * 100, stored.time, 1.0) << prefs;
    EXPECT_EQ(passengers, stored.count) << prefs;
    // Each medal newly earned counts once towards the packs.
    const int improvement = (earned.rank - seeded.rank) + (earned.bonus - seeded.bonus) + (earned.countGoal - seeded.countGoal);
    EXPECT_EQ(seededCount + improvement, run::PrefInt(prefs, "LevelsUnlocked", -1)) << prefs;

    // The new medals of the row (bronze, silver, gold, count goal, bonus goal), the k-th with the
    // k-th reward clip's tone, 1.1 s after the one before; no tone for a further medal.
    const bool held[] = {earned.rank >= 1 && seeded.rank < 1, earned.rank >= 2 && seeded.rank < 2, earned.rank >= 3 && seeded.rank < 3,
                         earned.countGoal > seeded.countGoal, earned.bonus > seeded.bonus};
    const size_t landed = size_t(std::count(std::begin(held), std::end(held), true));
    ASSERT_FALSE(held[0]) << "the seeded bronze is not earned again";
    ASSERT_GT(rate, 0) << out;
    const std::vector<double> later = {0.1, 0.15};
    std::vector<double> onsets;
    for (size_t k = 0; k <= landed && k < 5; ++k)
    {
        const double frequency = run::ToneFrequency("Resources/Sounds/Reward" + std::to_string(k) + ".sound");
        ASSERT_GT(frequency, 0) << "reward clip " << k;
        const double from = onsets.empty() ? seconds : onsets.back() + 0.5;
        const double onset = run::ToneOnset(samples, rate, frequency, 0.4, from, 0.05, later, 0.005);
        if (k == landed)
        {
            EXPECT_LT(onset, 0) << "a reward tone for a medal the finish did not add, at " << onset << " s";
            break;
        }
        ASSERT_GT(onset, 0) << "reward tone " << k << " (" << frequency << " Hz)";
        if (!onsets.empty())
        {
            EXPECT_NEAR(1.1, onset - onsets.back(), 0.02) << "medal " << k << " at " << onset << " s";
        }
        onsets.push_back(onset);
    }
    ASSERT_FALSE(onsets.empty());

    // The count reached the pack's threshold.
    EXPECT_GE(seededCount + improvement, target->threshold);

    // The menu's start-up promotion: the ad test fails, so the second of its two placements is
    // asked of the cross-promotion service, before the level.
    const nlohmann::json names = nlohmann::json::parse(run::ReadFile(run::ContentPath("names.json")), nullptr, false);
    ASSERT_TRUE(names.is_object() && names["groups"]["Promotions"].contains("PlacementD"));
    const std::string quiet = names["groups"]["Promotions"]["PlacementD"].get<std::string>();
    const size_t test = out.find("Menu prompt due: no");
    ASSERT_NE(std::string::npos, test) << out;
    const size_t asked = out.find("for \"" + quiet + "\"", test);
    EXPECT_NE(std::string::npos, asked) << out;
    EXPECT_LT(asked, out.find("Analytics: LevelStart")) << out;
    const std::string first = names["groups"]["Promotions"]["PlacementC"].get<std::string>();
    EXPECT_EQ(std::string::npos, out.find("for \"" + first + "\"")) << out;

    // What the analytics service would have sent: one session, begun with the iPad's key, and the
    // level start by the level's name.
    int sessions = 0, starts = 0;
    for (const nlohmann::json& line : record)
    {
        ASSERT_TRUE(line.is_object());
        if (line.value("type", "") == "session")
        {
            ++sessions;
            EXPECT_EQ(StatwiseHalf::KeyDigest(padKey), line.value("keyDigest", ""));
        }
        else if (line.value("type", "") == "event" && line.value("name", "") == "LevelStart")
        {
            ++starts;
            EXPECT_EQ((nlohmann::json{{"LevelName", level}}), line["parameters"]);
        }
    }
    EXPECT_EQ(1, sessions);
    EXPECT_EQ(1, starts);
}
