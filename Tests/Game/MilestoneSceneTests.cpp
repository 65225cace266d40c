// The game's statistics in `mirel`, headless, on a fixed frame time, under the game's settings:
// the Milestone scene reads the layer table and the fixed step, adds the tenth passenger, which
// records the first delivery milestone, and later plays two sounds in one frame through the sound
// manager. The milestone lands in the saved preferences with its pending name, and the capture
// holds both sounds from the frame they were played in: twice one tone's level. The milestone's
// banner slides in from its hidden height to its shown one, where a camera below that height sees
// its text.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
const int kFrames = 30;
const size_t kTick = 735; // capture frames per player frame at 0.02 s

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct TickLevel
{
    double rms = 0;  // root mean square of the frame's samples, both channels
    double peak = 0; // the largest magnitude among them
};

std::vector<TickLevel> TickLevels(const fs::path& wav)
{
    const std::string bytes = ReadText(wav);
    std::vector<TickLevel> levels;
    if (bytes.size() <= 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return levels;
    std::vector<float> samples((bytes.size() - 44) / sizeof(float));
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * sizeof(float));
    for (size_t start = 0; start + 2 * kTick <= samples.size(); start += 2 * kTick)
    {
        TickLevel level;
        double sum = 0;
        for (size_t i = start; i < start + 2 * kTick; ++i)
        {
            sum += double(samples[i]) * samples[i];
            level.peak = std::max(level.peak, std::fabs(double(samples[i])));
        }
        level.rms = std::sqrt(sum / double(2 * kTick));
        levels.push_back(level);
    }
    return levels;
}

// The value the preferences file keeps under `key`: the text between the entry's tags.
std::string PreferenceValue(const std::string& prefs, const std::string& key)
{
    const size_t at = prefs.find("\"" + key + "\"");
    if (at == std::string::npos)
        return "";
    const size_t open = prefs.find('>', at);
    const size_t close = prefs.find('<', open);
    return open == std::string::npos || close == std::string::npos ? "" : prefs.substr(open + 1, close - open - 1);
}
} // namespace

TEST(MilestoneScene, TheTenthPassengerIsSavedAndTwoSoundsOfOneFrameBothSound)
{
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "Milestone";
    ASSERT_TRUE(fs::exists(scene / "mainData")) << scene << " is written by the data target";
    char scratch[] = "/tmp/mirel-milestone-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                       data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const fs::path capture = fs::path(scratch) / "capture.wav";
    const MirelRun run = RunMirelHeadless(data.string(), kFrames, scratch,
                                          "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_AUDIO_CAPTURE='" + capture.string() + "'");
    const std::string prefs = ReadText(fs::path(scratch) / "home" / "prefs.xml");
    const std::vector<TickLevel> levels = TickLevels(capture);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Milestone recorded 5 showing True")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Milestone played 10 sources 2")) << run.output;

    // The game's settings (the piece every scene's mainData includes): each of the thirteen layer
    // names is in the layer table, at 8 to 20 in field order, and the fixed step is the game's base.
    EXPECT_NE(std::string::npos, run.output.find("Milestone layers 8 9 10 11 12 13 14 15 16 17 18 19 20\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Milestone fixed step 0.025\n")) << run.output;

    // The counter, the milestone it reached and its pending name, as the level controller reads them.
    EXPECT_EQ("10", PreferenceValue(prefs, "PassengersDelivered")) << prefs;
    EXPECT_EQ("1", PreferenceValue(prefs, "Delivered10")) << prefs;
    EXPECT_EQ("%Delivered10", PreferenceValue(prefs, "PendingTextA")) << prefs;
    EXPECT_EQ("%1", PreferenceValue(prefs, "PendingTextB")) << prefs;

    // Silence until the frame of the two plays. Both start in the first sounding frame, in phase:
    // its peak is two 0.5 sines' (one alone peaks at 0.5), and the frames after it hold twice one
    // tone's level (0.5 / sqrt 2).
    ASSERT_GE(levels.size(), size_t(20));
    size_t first = 0;
    while (first < levels.size() && levels[first].rms < 1e-6)
        ++first;
    ASSERT_LT(first + 3, levels.size());
    EXPECT_GE(first, size_t(5)) << "sound before the plays";
    EXPECT_NEAR(1.0, levels[first].peak, 0.05) << "one sound started a frame late";
    const double one = 0.5 / std::sqrt(2.0);
    for (size_t i = first + 1; i < first + 3; ++i)
        EXPECT_NEAR(2.0 * one, levels[i].rms, 0.05) << "frame " << i - first << " after the first sounding one";
}

namespace
{
// The scene's values (Tests/Fixtures/Scenes/Milestone/mainData.json): the camera stands at y = 6,
// 10 in front of the banner's plane, with a 45 degree field of view; the banner's text is centred
// on the banner, one line of the built-in font (16 pixels) at 0.1 world units a font pixel times
// a character size of 0.3.
const float kCameraHeight = 6.0f, kCameraDistance = 10.0f, kFieldOfView = 45.0f;
const float kLineHeight = 16 * 0.1f * 0.3f;
const int kShotFrames = 80; // the slide in ends at 0.9 s, the slide out starts at 3.9 s

// The number after `key` in the run's output, or NaN.
float LoggedNumber(const std::string& output, const std::string& key)
{
    const size_t at = output.find(key);
    return at == std::string::npos ? NAN : std::strtof(output.c_str() + at + key.size(), nullptr);
}
} // namespace

TEST(MilestoneScene, TheBannerSlidesInToItsShownHeightWhereItsTextIsSeen)
{
    Image picture, shot;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("Milestone", kShotFrames, 128, 96, picture, output, &shot,
                                   "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    // At rest between the slides, the banner stands at its shown height, 8 on both profiles.
    const float shown = LoggedNumber(output, " shown ");
    EXPECT_EQ(8.0f, shown) << output;
    EXPECT_EQ(shown, LoggedNumber(output, "Milestone banner y ")) << output;
    EXPECT_NE(std::string::npos, output.find(" showing True text ")) << output;

    // Its white ink in the full shot (rows bottom first) sits where the camera projects that height,
    // centred across; the slack is half a line, for the glyphs' ascent and descent.
    const int width = shot.GetWidth(), height = shot.GetHeight();
    const float screenPerWorld = float(height) / 2.0f / (kCameraDistance * std::tan(kFieldOfView * 3.14159265f / 360.0f));
    int inkLeft = width, inkRight = -1, inkTop = -1, inkBottom = height, inked = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = shot.GetImageData() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            if (p[0] > 200 && p[1] > 200 && p[2] > 200)
            {
                ++inked;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x + 1);
                inkTop = std::max(inkTop, y + 1);
                inkBottom = std::min(inkBottom, y);
            }
        }
    ASSERT_GT(inked, 0) << "no text in the shot";
    const float expectedRow = float(height) / 2.0f + (shown - kCameraHeight) * screenPerWorld;
    const float slack = kLineHeight / 2.0f * screenPerWorld;
    EXPECT_NEAR(float(inkTop + inkBottom) / 2.0f, expectedRow, slack);
    EXPECT_NEAR(float(inkLeft + inkRight) / 2.0f, float(width) / 2.0f, slack);
    EXPECT_LE(float(inkTop - inkBottom), kLineHeight * screenPerWorld + slack);
    std::printf("banner ink rows %d..%d, x %d..%d; its height projects to row %.0f\n", inkBottom, inkTop, inkLeft, inkRight,
                expectedRow);

    ExpectNearGolden(picture, "Milestone/MilestoneScene-" + TestProfileName() + ".png", 0.01);
}
