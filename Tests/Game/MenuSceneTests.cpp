// The shipped build in `mirel`, headless on a fixed frame time: the launch screen leaves for the
// menu scene by itself, and an input script's taps on the menu's 3D buttons open the level list
// and start a level behind the loading show, which ends in the level scene's load.
#include "Platform/Shell/DeviceProfile.h"
#include "Tests/Game/GameSound.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/GoldenShot.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <sstream>
#include <stdlib.h>
#include <string>

namespace
{
const char kMenuAwake[] = "PauseMenu: the menu is awake";
const char kPlayAsked[] = "MenuSystem.PlaySelectedLevel: no level is selected for 'Play'";
// Each scene load unloads the files the scene before it used; how many depends on the scenes.
const char kSceneLoaded[] = " Unused Serialized files (Serialized files now loaded";

class MenuScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/mirel-menu-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        ASSERT_TRUE(DeviceProfile::ForName(TestProfileName().c_str(), m_Profile));
    }
    void TearDown() override
    {
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    // The screen pixel (origin bottom left) of a world point at the menu camera's depth plane of
    // its buttons: the camera looks along +z from 20 units in front, 60 degrees of vertical view.
    std::string Pixel(float viewX, float viewY, float x, float y) const
    {
        const float halfHeight = 0.5f * float(m_Profile.screenHeight);
        const float unitsPerHalf = 20.0f * std::tan(30.0f * float(M_PI) / 180.0f);
        const float px = 0.5f * float(m_Profile.screenWidth) + (x - viewX) / unitsPerHalf * halfHeight;
        const float py = halfHeight + (y - viewY) / unitsPerHalf * halfHeight;
        std::ostringstream text;
        text << int(std::lround(px)) << " " << int(std::lround(py));
        return text.str();
    }

    MirelRun Run(int frames, const std::string& input)
    {
        std::string environment = "MIREL_FRAME_TIME=0.05 SDL_AUDIODRIVER=dummy";
        if (!input.empty())
        {
            const std::string path = m_Folder + "/input.txt";
            std::ofstream(path) << input;
            environment += " MIREL_INPUT='" + path + "'";
        }
        return RunMirelHeadless(MIREL_BUILT_DATA, frames, m_Folder, environment);
    }

    std::string m_Folder;
    DeviceProfile m_Profile;
};

float Peak(const std::vector<float>& samples, int rate, double from, double to)
{
    const size_t begin = std::min(samples.size(), size_t(from * rate) * 2);
    const size_t end = std::min(samples.size(), size_t(to * rate) * 2);
    float peak = 0;
    for (size_t i = begin; i < end; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

TEST_F(MenuScene, TheLaunchScreenLeavesForTheMenuAfterItsTimelineAndTheMenuWakesOnce)
{
    // 2.5 s of timeline at 20 frames a second: the menu is there well before frame 80.
    const MirelRun early = Run(40, "");
    ASSERT_EQ(0, early.status) << early.output;
    EXPECT_EQ(std::string::npos, early.output.find(kMenuAwake)) << "still the launch screen at 2 s\n" << early.output;

    const MirelRun run = Run(80, "");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1u, Count(run.output, kMenuAwake)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("couldn't be loaded")) << run.output;
}

TEST_F(MenuScene, TappingPlayAndThenPlayLevelRunsTheLoadingShowAndLoadsTheLevelScene)
{
    // The main view's PLAY button opens the level list (the camera moves 60 units right), where
    // the menu system shows its first level; the list's PLAY LEVEL button starts that level.
    const std::string play = Pixel(0, 0, 0, 0.5f);
    const std::string playLevel = Pixel(60, 0, 57.2f, -7.6f);
    std::ostringstream input;
    input << "70 pointer move " << play << "\n70 pointer down 0 " << play << "\n71 pointer up 0 " << play << "\n"
          << "80 pointer move " << playLevel << "\n80 pointer down 0 " << playLevel << "\n81 pointer up 0 " << playLevel << "\n";
    const MirelRun run = Run(160, input.str());
    ASSERT_EQ(0, run.status) << run.output;
    const size_t awake = run.output.find(kMenuAwake);
    ASSERT_NE(std::string::npos, awake) << run.output;
    // The launch screen's leave for the menu, then the level scene's load after the show.
    EXPECT_EQ(2u, Count(run.output, kSceneLoaded)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(kSceneLoaded, awake)) << run.output;
    std::ifstream prefsFile(m_Folder + "/home/prefs.xml");
    const std::string prefs((std::istreambuf_iterator<char>(prefsFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, prefs.find("<string key=\"LastPlayedLevel\">Tutorial01</string>")) << "the level played\n" << prefs;
    EXPECT_EQ(std::string::npos, run.output.find(kPlayAsked)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    // Without the second tap the menu stays: no second scene is loaded.
    std::ostringstream listOnly;
    listOnly << "70 pointer move " << play << "\n70 pointer down 0 " << play << "\n71 pointer up 0 " << play << "\n";
    const MirelRun stay = Run(160, listOnly.str());
    ASSERT_EQ(0, stay.status) << stay.output;
    EXPECT_EQ(1u, Count(stay.output, kSceneLoaded)) << stay.output;
}

// The launch's jingle (a 0.9 s sweep at 0.35) sounds from 0.6 s, then silence until the launch
// screen leaves at 2.5 s, then the menu's music (its clip, played at the scene's 0.6).
TEST_F(MenuScene, TheCaptureHoldsTheJingleFrom0Point6SecondsThenTheMenuMusic)
{
    const std::string capture = m_Folder + "/capture.wav";
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, 200, m_Folder,
                                          "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_AUDIO_CAPTURE='" + capture + "'");
    ASSERT_EQ(0, run.status) << run.output;
    int rate = 0;
    const std::vector<float> samples = ReadCapture(capture, rate);
    ASSERT_GT(rate, 0) << run.output;
    ASSERT_GE(samples.size(), size_t(3.9 * rate) * 2);
    size_t first = 0;
    while (first < samples.size() && std::fabs(samples[first]) < 1e-3f)
        ++first;
    const double start = double(first / 2) / rate;
    EXPECT_NEAR(0.6, start, 0.03) << "the jingle's start";
    EXPECT_NEAR(0.35f, Peak(samples, rate, 0.65, 1.45), 0.01f) << "the jingle";
    EXPECT_EQ(0.0f, Peak(samples, rate, 1.6, 2.45)) << "silence until the menu";
    // The music starts with the menu at 2.5 s (within a frame): from 2.8 to 3.9 s the capture
    // holds the clip's 0.3 to 1.4 s at the scene's volume.
    int channels = 0;
    const std::vector<float> music = DecodedRecipe(MIREL_SOURCE_DIR_FOR_TESTS "/Content/Scenes/Menu/MenuMusic.sound", channels);
    ASSERT_EQ(1, channels);
    ASSERT_GT(music.size(), size_t(1.5 * rate));
    auto clipPeak = [&](double from, double to) {
        float peak = 0.0f;
        for (size_t i = size_t(from * rate); i < size_t(to * rate) && i < music.size(); ++i)
            peak = std::max(peak, std::fabs(music[i]));
        return peak;
    };
    const float heard = Peak(samples, rate, 2.8, 3.9);
    EXPECT_GE(heard, 0.6f * clipPeak(0.3 + 0.03, 1.4 - 0.03) - 0.002f) << "the menu's music at the scene's volume";
    EXPECT_LE(heard, 0.6f * clipPeak(0.3 - 0.03, 1.4 + 0.03) + 0.002f) << "the menu's music at the scene's volume";
    EXPECT_GT(heard, 0.05f);
    EXPECT_NE(std::string::npos, run.output.find(kMenuAwake)) << run.output;
}

namespace
{
// The last shot of a run of the shipped build, as drawn, in RGBA32.
bool LastShot(const std::string& folder, int frames, Image& shot, std::string& output)
{
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, frames, folder, "MIREL_FRAME_TIME=0.05 SDL_AUDIODRIVER=dummy");
    output = run.output;
    char name[32];
    std::snprintf(name, sizeof(name), "/shots/frame%04d.png", frames - 1);
    std::ifstream file(folder + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image loaded;
    if (run.status != 0 || bytes.empty() || !LoadPNGIntoImage(loaded, bytes.data(), bytes.size()))
        return false;
    shot.ReformatImage(loaded.GetWidth(), loaded.GetHeight(), kTexFormatRGBA32);
    shot.BlitImage(loaded, kBlitNoScale);
    return true;
}

// The shot's colour at a pixel (origin bottom left, as the decoded rows are stored).
void ExpectColourAt(const Image& shot, int x, int y, int r, int g, int b, const char* what)
{
    const int row = y;
    const uint8_t* pixel = shot.GetImageData() + (row * shot.GetWidth() + x) * 4;
    EXPECT_NEAR(r, int(pixel[0]), 3) << what << " at " << x << "," << y;
    EXPECT_NEAR(g, int(pixel[1]), 3) << what << " at " << x << "," << y;
    EXPECT_NEAR(b, int(pixel[2]), 3) << what << " at " << x << "," << y;
}

// The launch title's sparks (Content/mainData.json): emitted on the shell of an ellipsoid 3.4 by
// 1.1 about (0, 1, -1), in front of the title slab, drifting up at 0.4 units a second (± 0.15) for
// at most 1.4 s, 0.32 across at most; seen by the camera at (0, 1, -10) looking along +z, 50
// degrees of vertical view. At 2 s the emission has stopped (at 1.5 s) and the last sparks fade:
// the warm pixels that are neither the background nor the slab lie around the title, at both of
// its ends and above it, and nowhere else.
void ExpectTitleSparksAroundTheTitle(const Image& shot)
{
    const int width = shot.GetWidth(), height = shot.GetHeight();
    const uint8_t* slab = shot.GetImageData() + (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4;
    const double unitsPerHalfHeight = 9.0 * std::tan(25.0 * M_PI / 180.0);
    const double drift = (0.4 + 0.15) * 1.4 + 0.32;
    const double left = -3.4 - 0.15 * 1.4 - 0.32, right = -left, low = 1.0 - 1.1 - 0.32, high = 1.0 + 1.1 + drift;
    int lit = 0, outside = 0, atLeft = 0, atRight = 0, above = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = shot.GetImageData() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            const bool warm = int(p[0]) - int(p[2]) > 40 && p[0] > 80;
            const bool slabColour = std::abs(int(p[0]) - int(slab[0])) < 12 && std::abs(int(p[1]) - int(slab[1])) < 12 &&
                                    std::abs(int(p[2]) - int(slab[2])) < 12;
            if (!warm || slabColour)
                continue;
            ++lit;
            const double wx = (x + 0.5 - width / 2.0) / (height / 2.0) * unitsPerHalfHeight;
            const double wy = 1.0 + (y + 0.5 - height / 2.0) / (height / 2.0) * unitsPerHalfHeight;
            if (wx < left || wx > right || wy < low || wy > high)
                ++outside;
            atLeft += wx < -2.8;
            atRight += wx > 2.8;
            above += wy > 2.0;
        }
    EXPECT_GT(lit, width * height / 1000) << "the title's sparks are shown";
    EXPECT_EQ(0, outside) << "every spark lies about the title";
    EXPECT_GT(atLeft, 0) << "sparks at the title's left end";
    EXPECT_GT(atRight, 0) << "sparks at the title's right end";
    EXPECT_GT(above, 0) << "sparks above the title";
}

void ExpectShotNearGolden(const Image& shot, const std::string& golden)
{
    Image small;
    small.ReformatImage(shot.GetWidth() / 8, shot.GetHeight() / 8, kTexFormatRGBA32);
    small.BlitImage(shot, kBlitScaleBilinear);
    ExpectNearGolden(small, golden, 0.01);
}
} // namespace

// The launch title at 2 s, and the menu's main view once the menu stands: first what the pictures
// must show by the scene's own numbers (the clear colour; the unlit looks of the music switch,
// switched on, and of the title block; the cover the controller turned black), then the goldens.
TEST_F(MenuScene, TheLaunchTitleAndTheMainViewMatchTheirGoldens)
{
    Image launch;
    std::string output;
    ASSERT_TRUE(LastShot(m_Folder + "/launch", 40, launch, output)) << output;
    ASSERT_EQ(m_Profile.screenWidth, launch.GetWidth());
    ExpectColourAt(launch, 4, 4, int(0.12f * 255 + 0.5f), int(0.14f * 255 + 0.5f), int(0.2f * 255 + 0.5f), "the launch camera's clear colour");
    ExpectTitleSparksAroundTheTitle(launch);

    Image menu;
    ASSERT_TRUE(LastShot(m_Folder + "/menu", 90, menu, output)) << output;
    const std::string music = Pixel(0, 0, 2.5f, 0.5f - 3 * 2.0f + 0.3f);
    const std::string title = Pixel(0, 0, 2.0f, 3.3f);
    // The cover lies one unit behind the buttons' plane: scaled by 20/21 onto it.
    const std::string cover = Pixel(0, 0, 10.0f * 20 / 21, -11.4f * 20 / 21);
    int x = 0, y = 0;
    std::istringstream(music) >> x >> y;
    ExpectColourAt(menu, x, y, 77, 204, 89, "the music switch, on");
    std::istringstream(title) >> x >> y;
    ExpectColourAt(menu, x, y, 230, 89, 38, "the loading show's title block");
    std::istringstream(cover) >> x >> y;
    ExpectColourAt(menu, x, y, 0, 0, 0, "the cover, made black at the menu's start");

    if (HasFailure())
        return;
    ExpectShotNearGolden(launch, "Menu/Launch-" + TestProfileName() + ".png");
    ExpectShotNearGolden(menu, "Menu/MainView-" + TestProfileName() + ".png");
}
