// The shipped build in a real window: once the menu's main view shows, a click on its PLAY button
// opens the level list, which the window shows (the camera has left the main view) and the log
// names.
#include "Platform/Shell/DeviceProfile.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

// After gtest: the X headers define names that gtest uses.
#include "Tests/Game/Windowed/WindowedGame.h"

using namespace windowed;

namespace
{
// The window's colour at a point, or -1s when it cannot be read.
std::array<int, 3> ColourAt(Display* display, Window window, int x, int y)
{
    std::array<int, 3> colour = {-1, -1, -1};
    if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap))
    {
        const unsigned long pixel = XGetPixel(image, 0, 0);
        colour = {int((pixel & image->red_mask) >> 16), int((pixel & image->green_mask) >> 8),
                  int(pixel & image->blue_mask)};
        XDestroyImage(image);
    }
    return colour;
}

bool Near(const std::array<int, 3>& colour, int r, int g, int b, int tolerance)
{
    return std::abs(colour[0] - r) <= tolerance && std::abs(colour[1] - g) <= tolerance &&
           std::abs(colour[2] - b) <= tolerance;
}

} // namespace

TEST(WindowedMenu, AClickOnTheMainViewsPlayButtonOpensTheLevelListAndTheLogNamesTheView)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    DeviceProfile profile;
    ASSERT_TRUE(DeviceProfile::ForName(TestProfileName().c_str(), profile));

    const std::string mainView = "MenuTapInput: the view 'MainView' is shown\n";
    const std::string levelList = "MenuTapInput: the view 'LevelSelectView' is shown\n";
    WindowedGame game(MIREL_BUILT_DATA);
    ASSERT_TRUE(game.Started());
    Window window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << "the game opened no window";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));

    // A world point of the buttons' plane in window pixels (origin top left). The menu camera
    // looks along +z from 20 units in front with 60 degrees of vertical view, and the window
    // shows the screen stretched to its own size.
    auto windowPoint = [&](float x, float y, int& wx, int& wy) {
        const float halfHeight = 0.5f * float(profile.screenHeight);
        const float unitsPerHalf = 20.0f * std::tan(30.0f * float(M_PI) / 180.0f);
        const float px = 0.5f * float(profile.screenWidth) + x / unitsPerHalf * halfHeight;
        const float py = halfHeight + y / unitsPerHalf * halfHeight;
        wx = int(px * float(attributes.width) / float(profile.screenWidth));
        wy = int((float(profile.screenHeight) - py) * float(attributes.height) / float(profile.screenHeight));
    };
    // The music switch's "on" look (the scene's green, unlit) stands for the main view.
    int musicX = 0, musicY = 0, playX = 0, playY = 0;
    windowPoint(2.5f, 0.5f - 3 * 2.0f + 0.3f, musicX, musicY);
    windowPoint(0.0f, 0.5f, playX, playY);
    auto mainViewShown = [&] { return Near(ColourAt(display, window, musicX, musicY), 77, 204, 89, 8); };
    // Past the launch screen's timeline: the menu names its first view once its tap input starts.
    ASSERT_TRUE(game.WaitForOutput(mainView, 120.0)) << game.Output();
    std::array<int, 3> seen = {-1, -1, -1};
    ASSERT_TRUE(WaitFor([&] { return Near(seen = ColourAt(display, window, musicX, musicY), 77, 204, 89, 8); }))
        << "the main view never showed; the music switch looks " << seen[0] << "," << seen[1] << "," << seen[2];

    // The menu's first frames (its transition in) take no taps.
    ASSERT_TRUE(game.WaitForFrames(10)) << game.Output();
    WindowInput input(display, window);
    EXPECT_TRUE(ClickAt(game, input, playX, playY)) << game.Output();
    EXPECT_TRUE(game.WaitForOutput(levelList)) << game.Output();
    // The camera leaves the main view for the level list, 60 units to the right.
    EXPECT_TRUE(WaitFor([&] { return !mainViewShown(); })) << "the window still shows the main view";
    XCloseDisplay(display);
    EXPECT_EQ(0, game.Terminate());

    const std::string output = game.Output();
    const size_t awake = output.find("PauseMenu: the menu is awake");
    ASSERT_NE(std::string::npos, awake) << output;
    EXPECT_EQ(1u, CountOf(output, levelList)) << output;
    EXPECT_LT(awake, output.find(mainView)) << "the first view, at the menu's start\n" << output;
    EXPECT_LT(output.find(mainView), output.find(levelList)) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
}
