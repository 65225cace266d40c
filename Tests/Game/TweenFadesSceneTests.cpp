// The tweening engine in `mirel`, headless, on a fixed frame time. The TweenFades scene's script
// first leaves tweens running and loads its scene again: none of them is listed afterwards. Then
// it launches a float, a light colour, a volume, a GUI text colour and a GUI texture-and-text
// colour tween and then a screen-fade tween. The logged float updates follow the ease curve at
// their logged times, the text's font material runs linearly to its end, the texture takes the
// colour before the text beside it, each tween completes once, the tween list is empty at the
// end, the captured sound rises with the volume tween, and the last shot, at half fade, shows the
// camera's clear colour half covered by black before it matches a golden per profile.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <algorithm>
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
const int kFrames = 75;
const double kFloatTime = 0.5;       // the float tween's seconds, 0 -> 10 under easeInOutQuad
const double kClear[3] = {0.8, 0.6, 0.4}; // the camera's clear colour
const double kFadeTint = 0.25;       // the fade's end alpha; the shader doubles it
const size_t kTick = 735;            // capture frames per player frame
const float kTextEnd[4] = {0.2f, 0.4f, 0.6f, 0.8f}; // the GUI colour tweens' end
const double kTextTime = 0.4;        // the GUI text's linear colour tween
const double kFrameTime = 0.02;

// easeInOutQuad from 0 to 10 in the textbook form, at the pass position p.
double ExpectedFloat(double p)
{
    p = std::min(1.0, std::max(0.0, p));
    return 10.0 * (p < 0.5 ? 2.0 * p * p : 1.0 - std::pow(-2.0 * p + 2.0, 2.0) / 2.0);
}

std::vector<std::vector<std::string>> TweenLines(const std::string& output)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, 6, "Tween ") == 0)
        {
            std::istringstream words(line.substr(6));
            std::vector<std::string> fields;
            std::string word;
            while (words >> word)
                fields.push_back(word);
            lines.push_back(fields);
        }
    return lines;
}

// Root mean square of each player frame's samples, both channels.
std::vector<double> TickLevels(const std::string& wav)
{
    std::ifstream file(wav, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<double> levels;
    if (bytes.size() <= 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return levels;
    std::vector<float> samples((bytes.size() - 44) / sizeof(float));
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * sizeof(float));
    for (size_t start = 0; start + 2 * kTick <= samples.size(); start += 2 * kTick)
    {
        double sum = 0;
        for (size_t i = start; i < start + 2 * kTick; ++i)
            sum += double(samples[i]) * samples[i];
        levels.push_back(std::sqrt(sum / double(2 * kTick)));
    }
    return levels;
}
} // namespace

TEST(TweenFadesScene, CallbacksFollowTheCurvesTheListEmptiesTheSoundRisesAndTheHalfFadeMatchesTheGolden)
{
    char folder[] = "/tmp/mirel-tween-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string capture = std::string(folder) + "/capture.wav";
    Image picture, shot;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("TweenFades", kFrames, 64, 48, picture, output, &shot,
                                   "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_AUDIO_CAPTURE='" + capture + "'"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_EQ(std::string::npos, output.find("missed its end")) << output;

    // The float updates against the curve at the time since the pass began.
    const std::vector<std::vector<std::string>> lines = TweenLines(output);
    double start = -1;
    std::vector<std::pair<double, double>> updates; // value, time
    std::vector<std::string> completes;
    std::vector<int> completeListed;
    std::vector<std::pair<double, int>> alphas; // alpha, listed
    std::vector<int> switching, switched;       // listed before and after the level load
    std::vector<std::vector<float>> texts;      // the GUI text's material colour, each frame
    std::vector<float> textFrom, textEnd, badgeTextFrom, badgeEnd; // badgeEnd: texture, then text
    auto colour = [](const std::vector<std::string>& f, size_t at) {
        std::vector<float> c;
        for (size_t i = at; i < at + 4 && i < f.size(); ++i)
            c.push_back(std::stof(f[i]));
        return c;
    };
    for (const std::vector<std::string>& f : lines)
    {
        if (f.size() == 2 && f[0] == "start")
        {
            EXPECT_LT(start, 0) << "the float tween started twice";
            start = std::stod(f[1]);
        }
        else if (f.size() == 3 && f[0] == "update")
            updates.push_back({std::stod(f[1]), std::stod(f[2])});
        else if (f.size() == 4 && f[0] == "complete")
        {
            completes.push_back(f[1]);
            completeListed.push_back(std::stoi(f[3]));
        }
        else if (f.size() == 4 && f[0] == "alpha")
            alphas.push_back({std::stod(f[1]), std::stoi(f[3])});
        else if (f.size() == 3 && f[0] == "switching")
            switching.push_back(std::stoi(f[2]));
        else if (f.size() == 3 && f[0] == "switched")
            switched.push_back(std::stoi(f[2]));
        else if (f.size() == 7 && f[0] == "text")
            texts.push_back(colour(f, 1));
        else if (f.size() == 5 && f[0] == "textfrom")
            textFrom = colour(f, 1);
        else if (f.size() == 5 && f[0] == "textend")
            textEnd = colour(f, 1);
        else if (f.size() == 10 && f[0] == "badgefrom")
            badgeTextFrom = colour(f, 6);
        else if (f.size() == 10 && f[0] == "badgeend")
        {
            badgeEnd = colour(f, 1);
            const std::vector<float> text = colour(f, 6);
            badgeEnd.insert(badgeEnd.end(), text.begin(), text.end());
        }
    }

    // A real level load takes every table out of the list: running, delayed, looping, and on an
    // object the scene made.
    ASSERT_EQ(1u, switching.size()) << output;
    EXPECT_EQ(4, switching[0]) << "the leaving tweens were listed before the load";
    ASSERT_EQ(1u, switched.size()) << "the scene was loaded again\n" << output;
    EXPECT_EQ(0, switched[0]) << "a level load left tables in the list";

    // The GUI text's own copy of the built-in font's material runs linearly to the end colour:
    // a step of a twentieth of the way per frame, then the end itself.
    ASSERT_EQ(4u, textFrom.size()) << output;
    ASSERT_EQ(4u, textEnd.size()) << output;
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(kTextEnd[c], textEnd[c]) << "channel " << c << " of the text's material";
    ASSERT_GE(texts.size(), size_t(kTextTime / kFrameTime) - 2) << output;
    const double step = kFrameTime / kTextTime;
    int moving = 0;
    for (size_t i = 1; i < texts.size(); ++i)
        for (int c = 0; c < 4; ++c)
        {
            const double from = textFrom[c], span = double(kTextEnd[c]) - from;
            const double before = texts[i - 1][c], now = texts[i][c];
            // Between the start and the end, never past either.
            EXPECT_LE(std::min(from, double(kTextEnd[c])) - 1e-6, now);
            EXPECT_GE(std::max(from, double(kTextEnd[c])) + 1e-6, now);
            if (std::fabs(now - before) > 1e-7)
            {
                ++moving;
                EXPECT_NEAR(step * span, now - before, 1e-5) << "channel " << c << ", frame " << i;
            }
        }
    EXPECT_GE(moving, int(kTextTime / kFrameTime) - 3) << "the text's colour moved frame by frame";

    // With a GUI texture and a GUI text on one object, the texture takes the colour; the text's
    // material keeps its own.
    ASSERT_EQ(4u, badgeTextFrom.size()) << output;
    ASSERT_EQ(8u, badgeEnd.size()) << output;
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(kTextEnd[c], badgeEnd[c]) << "channel " << c << " of the GUI texture";
        EXPECT_EQ(badgeTextFrom[c], badgeEnd[c + 4]) << "channel " << c << " of the GUI text beside it";
    }
    EXPECT_NE(kTextEnd[0], badgeTextFrom[0]) << "the text beside the texture starts off the end colour";
    ASSERT_GE(start, 0) << output;
    ASSERT_GE(updates.size(), size_t(kFloatTime / 0.02)) << output;
    // The pass runs from its first update, which applies the start value. Launched from an
    // update, the tween's own start comes late in that frame, so its onStart may lead the first
    // update by one frame, never more.
    const double passBegins = updates.front().second;
    EXPECT_EQ(0.0, updates.front().first) << "the first update applies the start";
    EXPECT_LE(start, passBegins + 1e-9);
    EXPECT_GE(start, passBegins - kFrameTime - 1e-6);
    for (const auto& update : updates)
        EXPECT_NEAR(ExpectedFloat((update.second - passBegins) / kFloatTime), update.first, 1e-5) << "at " << update.second;
    EXPECT_EQ(10.0, updates.back().first) << "the last update is the end itself";

    for (const char* which : {"float", "colour", "audio", "text", "badge", "fade"})
        EXPECT_EQ(1, std::count(completes.begin(), completes.end(), std::string(which))) << which << "\n" << output;
    ASSERT_FALSE(completeListed.empty());
    EXPECT_EQ(0, completeListed.back()) << "the fade's table left the list before its completion";
    ASSERT_FALSE(alphas.empty()) << output;
    EXPECT_EQ(kFadeTint, alphas.back().first) << "the fade ends on its amount";
    EXPECT_EQ(0, alphas.back().second) << "no tween is listed at the end";

    // The tone's level follows the volume, 0 to 1 over 25 frames: from the first sounding frame
    // it rises, and a quarter of the way up it is about a quarter of the full level.
    const std::vector<double> levels = TickLevels(capture);
    ASSERT_GE(levels.size(), size_t(40));
    size_t first = 0;
    while (first < levels.size() && levels[first] < 1e-6)
        ++first;
    ASSERT_LT(first + 35, levels.size());
    const double full = levels[first + 30];
    EXPECT_NEAR(0.5 / std::sqrt(2.0), full, 0.05) << "a 0.5 sine at volume 1";
    for (size_t i = first + 1; i < first + 24; ++i)
        EXPECT_GE(levels[i] + 1e-4, levels[i - 1]) << "frame " << i;
    EXPECT_LT(levels[first], 0.15 * full);
    EXPECT_NEAR(0.5 * full, levels[first + 12], 0.12 * full);

    // The last shot: the shader doubles the tint, so the fade covers half, with black.
    const double cover = std::min(1.0, 2.0 * std::round(kFadeTint * 255.0) / 255.0);
    const int W = shot.GetWidth(), H = shot.GetHeight();
    const int points[][2] = {{W / 2, H / 2}, {1, 1}, {W - 2, H - 2}, {W / 4, 3 * H / 4}};
    for (const auto& p : points)
    {
        const uint8_t* pixel = shot.GetImageData() + (size_t(p[1]) * size_t(W) + size_t(p[0])) * 4;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(kClear[c] * (1.0 - cover) * 255.0, double(pixel[c]), 2.0)
                << "channel " << c << " at (" << p[0] << ", " << p[1] << ")";
    }
    // The half fade covers the whole screen evenly, so the shrunk picture is the same on every
    // profile: one golden serves them all.
    ExpectNearGolden(picture, "TweenFades/TweenFadesScene.png", 0.0);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
