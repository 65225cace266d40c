// The menu tutorial in `mirel`, headless: the MenuTutorial scene (an orthographic camera of size 5
// at z = -10 clearing to (0.1, 0.2, 0.3)) holds a play button (x 1 to 3, y 0.5 to 1.5) and a
// backdrop, the overlay at z = -1 spanning 18 by 10 units, and a tutorial of two steps: the first
// frames the play button with the pointer above it and shows card one, the second shows card two.
// A shot while the first step waits for its tap against its golden per profile; then a run that
// taps through both steps, read from the logged states and the saved preferences.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
using namespace SceneShot;

// The scene's colours, and the overlay's full opacity over what lies behind it.
const double kOverlayAlpha = 0.721;
const Rgb kBackground{0.1, 0.2, 0.3};
const Rgb kTarget{1.0, 0.85, 0.1};
const Rgb kBackdrop{0.3, 0.5, 0.7};
const Rgb kCard{0.2, 0.6, 1.0};

Rgb Darkened(Rgb behind)
{
    const double keep = 1.0 - kOverlayAlpha;
    return {behind.r * keep, behind.g * keep, behind.b * keep};
}

const uint8_t* PixelAt(const Image& shot, ScreenPoint at)
{
    return shot.GetImageData() + (size_t(at.y) * size_t(shot.GetWidth()) + size_t(at.x)) * 4;
}


// A press and a release of the first touch (the iPad) or the left button (the desktop) in the
// middle of the screen, on two frames.
std::string Tap(int frame)
{
    const ScreenSize screen = ProfileScreen();
    const std::string where = std::to_string(screen.width / 2) + " " + std::to_string(screen.height / 4);
    const bool desktop = TestProfileName() == "desktop";
    return std::to_string(frame) + (desktop ? " pointer down 0 " : " touch 1 began ") + where + "\n" + std::to_string(frame + 1) +
           (desktop ? " pointer up 0 " : " touch 1 ended ") + where + "\n";
}

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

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

TEST(MenuTutorialScene, TheFirstStepFramesItsTargetWithThePointerAboveItWhileItWaitsForATap)
{
    Image picture, shot;
    std::string output;
    const ScreenSize screen = ProfileScreen();
    ASSERT_TRUE(RunAndTakeLastShot("MenuTutorial", 31, 64, 64 * screen.height / screen.width, picture, output, &shot,
                                   "MIREL_FRAME_TIME=0.05 SDL_AUDIODRIVER=dummy"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_EQ(std::string::npos, output.find("Error")) << output;

    // The window's corners are the play button's bounds.
    const std::vector<std::string> lines = TaggedLines(output, "MenuTutorial");
    bool framed = false;
    for (const std::string& line : lines)
        if (line.compare(0, 7, "window ") == 0)
        {
            double left = 0, bottom = 0, right = 0, top = 0;
            ASSERT_EQ(4, std::sscanf(line.c_str(), "window %lf %lf %lf %lf", &left, &bottom, &right, &top)) << line;
            EXPECT_NEAR(1.0, left, 1e-3);
            EXPECT_NEAR(0.5, bottom, 1e-3);
            EXPECT_NEAR(3.0, right, 1e-3);
            EXPECT_NEAR(1.5, top, 1e-3);
            framed = true;
        }
    EXPECT_TRUE(framed) << output;
    std::string last;
    for (const std::string& line : lines)
        if (line.find(" step ") != std::string::npos)
            last = line;
    EXPECT_NE(std::string::npos, last.find("step 0 busy True allowA False pointer True")) << "not waiting in the first step: " << last;

    ASSERT_EQ(screen.width, shot.GetWidth());
    ASSERT_EQ(screen.height, shot.GetHeight());
    // Through the window the button shows as it is; around it the overlay darkens what is behind.
    ExpectPixel(shot, ToScreen(2, 1), kTarget, "the play button in the window");
    ExpectPixel(shot, ToScreen(1.1, 0.6), kTarget, "the window's bottom left corner");
    ExpectPixel(shot, ToScreen(2.9, 1.4), kTarget, "the window's top right corner");
    ExpectPixel(shot, ToScreen(2, 1.6), Darkened(kBackground), "just above the window");
    ExpectPixel(shot, ToScreen(3.1, 1), Darkened(kBackground), "just right of the window");
    ExpectPixel(shot, ToScreen(-4, 2.5), Darkened(kBackdrop), "the backdrop under the overlay");
    ExpectPixel(shot, ToScreen(5, -4), Darkened(kBackground), "the background under the overlay");
    // Card one is faded in over the overlay.
    ExpectPixel(shot, ToScreen(-3, -2), kCard, "card one");
    // The white pointer bobs above the button, between y 1.9 and 2.7, 0.4 units tall.
    int white = 0;
    for (double y = 1.7; y <= 2.9; y += 0.02)
    {
        const uint8_t* pixel = PixelAt(shot, ToScreen(2, y));
        if (pixel[0] > 250 && pixel[1] > 250 && pixel[2] > 250)
            ++white;
    }
    const double pixelsPerUnit = screen.height / 10.0;
    EXPECT_NEAR(0.4 / 0.02, white, 2.0) << "the pointer above the button (" << pixelsPerUnit << " pixels a unit)";
    ExpectNearGolden(picture, "MenuTutorial/MenuTutorialScene-" + TestProfileName() + ".png", 0.0);
}

TEST(MenuTutorialScene, TapsGoThroughEveryStepWhileTheMenuStaysBlockedAndTheEndIsStored)
{
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "MenuTutorial";
    ASSERT_TRUE(fs::exists(scene / "mainData")) << scene << " is written by the data target";
    char scratch[] = "/tmp/mirel-menututorial-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                       data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const fs::path script = fs::path(scratch) / "taps.input";
    // The first step waits from about frame 20; each tap ends a step's wait or starts the next.
    std::ofstream(script) << "# Taps through the MenuTutorial scene's two steps.\n" << Tap(35) << Tap(40) << Tap(55) << Tap(60);
    const MirelRun run = RunMirelHeadless(data.string(), 95, scratch,
                                          "MIREL_FRAME_TIME=0.05 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + script.string() + "'");
    const std::string prefs = ReadText(fs::path(scratch) / "home" / "prefs.xml");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    // The states in order, each logged once however often the pointer changes: each step busy,
    // then waiting for the tap that starts the next; the menu's taps stay off until the last
    // step's fade-out opens them.
    std::vector<std::string> states;
    std::string done;
    for (const std::string& line : TaggedLines(run.output, "MenuTutorial"))
    {
        const size_t state = line.find(" step ");
        const size_t end = line.find(" done ");
        if (end != std::string::npos)
            done = line.substr(end + 1);
        else if (state != std::string::npos)
        {
            const size_t pointer = line.find(" pointer ");
            const std::string entry = line.substr(state + 1, pointer - state - 1);
            if (states.empty() || states.back() != entry)
                states.push_back(entry);
        }
    }
    const std::vector<std::string> expected = {
        "step 0 busy False allowA False", "step 0 busy True allowA False", "step 1 busy False allowA False",
        "step 1 busy True allowA False",  "step 2 busy False allowA False", "step 2 busy True allowA False",
        "step 2 busy True allowA True"};
    EXPECT_EQ(expected, states) << run.output;
    EXPECT_EQ("done TutorialDone 1 allowA True", done) << run.output;
    EXPECT_EQ("1", PreferenceValue(prefs, "TutorialDone")) << prefs;
}
