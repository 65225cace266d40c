// Taps on 3D buttons in `mirel`, headless: the TapButtons scene (an orthographic camera of size 5
// at z = -10, buttons A, B (fires on press) and C (on the ignore-raycast layer) side by side, a
// wall that is a collider without a button, two views and a controller that logs what reaches it)
// under an input script of touches on the iPad profile and of mouse clicks on the desktop one.
// Only the taps that must fire reach the controller, each on its frame, and the last frame, taken
// while A is held, shows A in its pressed material.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// The screen of each profile, which the input script's pixels and the shot are in.
struct ScreenSize
{
    int width, height;
};

ScreenSize ProfileScreen()
{
    return TestProfileName() == "desktop" ? ScreenSize{1280, 720} : ScreenSize{2048, 1536};
}

// A world point of the z = 0 plane in screen pixels (origin bottom left): the camera shows 10
// units of height centred on the origin.
struct ScreenPoint
{
    int x, y;
};

ScreenPoint ToScreen(double worldX, double worldY)
{
    const ScreenSize screen = ProfileScreen();
    const double pixelsPerUnit = screen.height / 10.0;
    return {int(screen.width / 2.0 + worldX * pixelsPerUnit + 0.5), int(screen.height / 2.0 + worldY * pixelsPerUnit + 0.5)};
}

const ScreenPoint kA() { return ToScreen(-4, 0); }
const ScreenPoint kB() { return ToScreen(0, 0); }
const ScreenPoint kC() { return ToScreen(4, 0); }
const ScreenPoint kWall() { return ToScreen(0, 3.5); }
const ScreenPoint kEmpty() { return ToScreen(0, -3.5); }

// One step of the script: the first touch (the iPad) or the left mouse button (the desktop).
enum class Step
{
    kDown,
    kMove,
    kUp
};

std::string Line(int frame, Step step, ScreenPoint at)
{
    std::ostringstream line;
    line << frame << ' ';
    const std::string where = std::to_string(at.x) + " " + std::to_string(at.y);
    if (TestProfileName() == "desktop")
        line << (step == Step::kDown ? "pointer down 0 " : step == Step::kUp ? "pointer up 0 " : "pointer move ") << where;
    else
        line << "touch 1 " << (step == Step::kDown ? "began " : step == Step::kUp ? "ended " : "moved ") << where;
    return line.str() + "\n";
}

std::string TapScript()
{
    std::string script = "# The TapButtons run, written by the test for the profile's screen.\n";
    // Down on A, slide off over empty space and back, lift over A: A fires once, on frame 6.
    script += Line(3, Step::kDown, kA()) + Line(4, Step::kMove, kEmpty()) + Line(5, Step::kMove, kA()) +
              Line(6, Step::kUp, kA());
    // Down on A, lifted over B: nothing.
    script += Line(8, Step::kDown, kA()) + Line(9, Step::kMove, kB()) + Line(10, Step::kUp, kB());
    // B fires on its touch-down, frame 12.
    script += Line(12, Step::kDown, kB()) + Line(13, Step::kUp, kB());
    // C is on the ignore-raycast layer, and the wall carries no button: nothing.
    script += Line(15, Step::kDown, kC()) + Line(16, Step::kUp, kC());
    script += Line(17, Step::kDown, kWall()) + Line(18, Step::kMove, kA()) + Line(19, Step::kUp, kA());
    // Down on A and lifted over empty space; then down over empty space and lifted over A: the
    // first lift ended the press, so the second does not fire A.
    script += Line(20, Step::kDown, kA()) + Line(21, Step::kUp, kEmpty()) + Line(22, Step::kDown, kEmpty()) +
              Line(23, Step::kUp, kA());
    // A is held to the end of the run.
    script += Line(25, Step::kDown, kA());
    return script;
}

std::vector<std::string> TaggedLines(const std::string& output, const std::string& tag)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, tag.size() + 1, tag + " ") == 0)
            lines.push_back(line.substr(tag.size() + 1));
    return lines;
}

const uint8_t* PixelAt(const Image& image, ScreenPoint at)
{
    return image.GetImageData() + (size_t(at.y) * size_t(image.GetWidth()) + size_t(at.x)) * 4;
}

// The colour of a material of the scene's description, in 8-bit channels.
struct Rgb
{
    double r, g, b;
};

void ExpectPixel(const Image& shot, ScreenPoint at, Rgb expected, const char* what)
{
    const uint8_t* pixel = PixelAt(shot, at);
    const double channels[3] = {expected.r, expected.g, expected.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(channels[c] * 255.0, double(pixel[c]), 2.0) << what << " channel " << c << " at " << at.x << ", " << at.y;
}
} // namespace

TEST(TapButtonsScene, OnlyTheTapsThatFireReachTheControllerOnTheirFramesAndTheHeldButtonShowsPressed)
{
    char folder[] = "/tmp/mirel-tapbuttons-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string script = std::string(folder) + "/taps.input";
    std::ofstream(script) << TapScript();
    const int frames = 28;
    Image picture, shot;
    std::string output;
    const ScreenSize screen = ProfileScreen();
    const bool ran = RunAndTakeLastShot("TapButtons", frames, 64, 64 * screen.height / screen.width, picture, output, &shot,
                                        "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + script + "'");
    std::remove(script.c_str());
    rmdir(folder);
    ASSERT_TRUE(ran) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    EXPECT_EQ((std::vector<std::string>{"6 A", "12 B"}), TaggedLines(output, "TapButtons fired")) << output;
    // The first view at Init: x and y from its anchor at (0, 0, 40), z kept from the camera. The
    // controller reads it through its own tapInput reference, and the tap input names it back: the
    // scene's two behaviours that refer to each other both came back set.
    EXPECT_EQ(std::vector<std::string>{"Front camera 0 0 -10"}, TaggedLines(output, "TapButtons view")) << output;
    EXPECT_EQ(std::string::npos, output.find("TapButtons tap input names another controller")) << output;

    // What the unlit materials of the description give, before the golden.
    ASSERT_EQ(screen.width, shot.GetWidth());
    ASSERT_EQ(screen.height, shot.GetHeight());
    ExpectPixel(shot, kA(), {0.9, 0.2, 0.2}, "A, held: its pressed material");
    ExpectPixel(shot, kB(), {0.2, 0.6, 0.2}, "B, up");
    ExpectPixel(shot, kC(), {0.5, 0.5, 0.5}, "C, up");
    ExpectPixel(shot, kWall(), {0.6, 0.4, 0.2}, "the wall");
    ExpectPixel(shot, kEmpty(), {0.1, 0.1, 0.12}, "the background");
    ExpectNearGolden(picture, "TapButtons/TapButtonsScene-" + TestProfileName() + ".png", 0.01);
}
