// The game in a real window on an X server (these tests run under xvfb-run): the presented frame
// reaches the window itself, closing the window ends the game with status 0, the copy buffer is
// the display's clipboard, a bounded windowed run writes no screenshots, and losing the window's
// focus pauses the game and saves the preferences until the focus comes back, the arrow keys
// tilt the device that the scripts read, and keys typed on the window reach an open keyboard.
#include "Platform/Shell/ShellWindow.h"
#include "Platform/Shell/SystemInfo.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// After gtest: the X headers define names that gtest uses.
#include "Tests/Game/Windowed/WindowedGame.h"

using namespace windowed;

TEST(WindowedRun, PresentedFrameIsShownInTheWindowAndClosingQuitsWithStatus0)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");

    WindowedGame game(MIREL_BUILT_DATA);
    ASSERT_TRUE(game.Started());
    Window window = 0;
    EXPECT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << "the game opened no window";
    if (window != 0)
    {
        // Frames are presented continuously; give the first ones time to reach the window.
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
        int red = 0, green = 0, blue = 0;
        const bool matched = WaitFor([&] {
            XImage* image =
                XGetImage(display, window, 2, 2, 1, 1, AllPlanes, ZPixmap);
            if (!image)
                return false;
            const unsigned long pixel = XGetPixel(image, 0, 0);
            red = int((pixel & image->red_mask) >> 16);
            green = int((pixel & image->green_mask) >> 8);
            blue = int(pixel & image->blue_mask);
            XDestroyImage(image);
            // The boot camera's background (0.12, 0.14, 0.2) in a corner, not the shell's frame colour.
            return std::abs(red - 31) <= 2 && std::abs(green - 36) <= 2 && std::abs(blue - 51) <= 2;
        });
        EXPECT_TRUE(matched) << "window corner shows " << red << "," << green << "," << blue;
    }
    XCloseDisplay(display);

    // A termination request closes the window the way the window manager's close does.
    EXPECT_EQ(0, game.Terminate());
    const std::string text = game.Output();
    EXPECT_NE(std::string::npos, text.find("-> frames go to the window's GL surface\n")) << text.substr(0, 2000);
}

TEST(WindowedRun, CopyBufferIsTheDisplaysClipboardWhileAWindowIsOpen)
{
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display (run under xvfb-run)");
    ShellWindow window;
    ASSERT_TRUE(window.Create("clipboard", 64, 64));
    if (window.IsOffscreen())
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("the X display did not open");
    SetSystemCopyBuffer("copied in the game");
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ("copied in the game", text);
    SDL_free(text);
    SDL_SetClipboardText("from another program");
    EXPECT_EQ("from another program", GetSystemCopyBuffer());
    window.Destroy();
    // Without the display the process keeps its own buffer again.
    SetSystemCopyBuffer("inside");
    EXPECT_EQ("inside", GetSystemCopyBuffer());
}

TEST(WindowedRun, ABoundedWindowedRunPresentsIntoItsWindowWritesNoScreenshotsAndExitsWith0)
{
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display (run under xvfb-run)");
    char folder[] = "/tmp/mirel-run-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string shots = std::string(folder) + "/shots";
    const MirelRun result = RunCapturingOutput(
        "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER MIREL_PROFILE=" + TestProfileName() + " MIREL_HOME='" + folder +
        "/home' MIREL_SHOTS='" + shots + "' MIREL_DATA_PATH='" MIREL_BUILT_DATA "' MIREL_FRAMES=6 timeout 120 '" +
        MIREL_EXECUTABLE "' 2>&1");
    EXPECT_EQ(0, result.status) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("-> applicationWillTerminate()\n-> presented 8 frames\n"))
        << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("screenshots in")) << result.output;
    EXPECT_NE(0, access(shots.c_str(), F_OK)) << "a windowed run wrote screenshots";
    std::system((std::string("rm -rf '") + folder + "'").c_str());
}

// Losing the window's focus is the application resigning active: scripts get their pause message
// with true, the preferences they changed are on disk at once, and no frame runs until the focus
// comes back, which resumes the game (pause message with false, preferences saved again).
TEST(WindowedRun, FocusLossPausesSavesThePreferencesAndFocusGainResumes)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");

    WindowedGame game(std::string(MIREL_TEST_DATA) + "/GameNativeMessage");
    ASSERT_TRUE(game.Started());
    Window window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << game.Output();
    // The probe's Update logs "NativeMessageProbe <frame> update".
    auto updates = [&] { return CountOf(game.Output(), " update\n"); };
    ASSERT_TRUE(WaitFor([&] { return updates() >= 5; })) << game.Output();
    XSetInputFocus(display, window, RevertToNone, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(WaitFor([&] { return game.Output().find("-> applicationDidBecomeActive()\n") != std::string::npos; }))
        << game.Output();
    // Gaining the focus without having lost it pauses nothing.
    EXPECT_EQ(std::string::npos, game.Output().find("paused at frame")) << game.Output();

    XSetInputFocus(display, DefaultRootWindow(display), RevertToNone, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(WaitFor([&] { return game.Output().find("-> applicationWillResignActive()\n") != std::string::npos; }))
        << game.Output();
    ASSERT_TRUE(WaitFor([&] { return game.Output().find(" paused at frame ") != std::string::npos; })) << game.Output();
    // The script's message comes first, then the preferences are written.
    EXPECT_TRUE(WaitFor([&] { return game.Preferences().find("paused at frame") != std::string::npos; }))
        << game.Preferences();
    // Paused: the frame loop runs no frame (checked below, over the whole pause, from the log).
    const size_t updatesWhilePaused = updates();
    const int framesWhilePaused = game.Frame();

    XSetInputFocus(display, window, RevertToNone, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(WaitFor([&] { return game.Output().find(" resumed at frame ") != std::string::npos; }))
        << game.Output();
    EXPECT_TRUE(WaitFor([&] { return game.Preferences().find("resumed at frame") != std::string::npos; }))
        << game.Preferences();
    EXPECT_TRUE(WaitFor([&] { return updates() > updatesWhilePaused + 3; })) << game.Output();
    XCloseDisplay(display);

    EXPECT_EQ(0, game.Terminate());
    const std::string output = game.Output();
    // One pause and one resume, each after the shell's line and in that order.
    EXPECT_EQ(1u, CountOf(output, " paused at frame ")) << output;
    EXPECT_EQ(1u, CountOf(output, " resumed at frame ")) << output;
    EXPECT_LT(output.find("-> applicationWillResignActive()\n"), output.find(" paused at frame "));
    EXPECT_LT(output.find(" paused at frame "), output.rfind("-> applicationDidBecomeActive()\n"));
    EXPECT_LT(output.rfind("-> applicationDidBecomeActive()\n"), output.find(" resumed at frame "));
    // No update between the pause and the resume, and the frame counter still where it stood
    // while the preferences were written.
    const size_t paused = output.find(" paused at frame "), resumed = output.find(" resumed at frame ");
    if (paused != std::string::npos && resumed != std::string::npos)
    {
        EXPECT_EQ(0u, CountOf(output.substr(paused, resumed - paused), " update\n")) << output;
    }
    EXPECT_GT(updates(), updatesWhilePaused);
    EXPECT_GE(framesWhilePaused, 5);
}

// A real click on the game's window reaches the scripts: the FrameInput probe logs mouse button 0
// going down and up, at the clicked point in screen pixels (origin at the bottom left).
TEST(WindowedRun, AClickOnTheWindowReachesTheScriptsAtThePointClicked)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    // The scene's files with the test scripts' Managed folder beside them, as a Data folder.
    char scratch[] = "/tmp/mirel-click-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string data = LinkSceneData(scratch, "FrameInput");
    ASSERT_FALSE(data.empty());
    {
        WindowedGame game(data);
        ASSERT_TRUE(game.Started());
        Window window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << game.Output();
        ASSERT_TRUE(WaitFor([&] { return game.Output().find("FrameTime 3 ") != std::string::npos; })) << game.Output();
        WindowInput input(display, window);
        const int clickX = input.Width() / 4, clickY = input.Height() / 4;
        // The pointer moves onto the window, then the button goes down and up there.
        input.MovePointer(clickX, clickY);
        ASSERT_TRUE(game.WaitForFrames(2)) << game.Output();
        input.Button(1, true);
        EXPECT_TRUE(game.WaitForOutput(" mouse down 0 at ")) << game.Output();
        input.Button(1, false);
        EXPECT_TRUE(game.WaitForOutput(" mouse up 0 at ")) << game.Output();
        XCloseDisplay(display);
        EXPECT_EQ(0, game.Terminate());

        const std::string output = game.Output();
        int screenW = 0, screenH = 0;
        const size_t screen = output.find("Screen ");
        ASSERT_NE(std::string::npos, screen) << output;
        ASSERT_EQ(2, std::sscanf(output.c_str() + screen, "Screen %d %d", &screenW, &screenH)) << output;
        const size_t down = output.find(" mouse down 0 at ");
        ASSERT_NE(std::string::npos, down) << output;
        float x = -1.0f, y = -1.0f;
        ASSERT_EQ(2, std::sscanf(output.c_str() + down, " mouse down 0 at %f %f", &x, &y)) << output;
        // A quarter of the window from its top left is a quarter of the screen from the left and
        // three quarters from the bottom.
        EXPECT_NEAR(screenW / 4.0f, x, screenW / float(input.Width()) + 0.01f) << output;
        EXPECT_NEAR(screenH * 0.75f, y, screenH / float(input.Height()) + 0.01f) << output;
        EXPECT_LT(down, output.find(" mouse up 0 at ")) << output;
    }
    std::system((std::string("rm -rf '") + scratch + "'").c_str());
}

// The same kind of click on the GUI test scene: the OnGUI probes get it as a press, then a release.
TEST(WindowedRun, AClickOnTheWindowReachesTheOnGUIScriptsAsMouseDownThenMouseUp)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    char scratch[] = "/tmp/mirel-guiclick-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string data = LinkSceneData(scratch, "GUIDispatch");
    ASSERT_FALSE(data.empty());
    {
        WindowedGame game(data);
        ASSERT_TRUE(game.Started());
        Window window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << game.Output();
        // Running, with the window focused (the shell flushes its own lines).
        ASSERT_TRUE(WaitFor([&] { return game.Output().find("-> applicationDidBecomeActive()") != std::string::npos; }))
            << game.Output();
        WindowInput input(display, window);
        // The press and the release each in frames of their own.
        EXPECT_TRUE(ClickAt(game, input, input.Width() / 2, input.Height() / 2)) << game.Output();
        EXPECT_TRUE(game.WaitForOutput("GUI minus MouseUp ")) << game.Output();
        XCloseDisplay(display);
        EXPECT_EQ(0, game.Terminate());

        const std::string output = game.Output();
        const size_t down = output.find("GUI minus MouseDown ");
        ASSERT_NE(std::string::npos, down) << output;
        EXPECT_LT(down, output.find("GUI minus MouseUp ")) << output;
        // Nothing uses a press in the middle of the screen: every probe sees it, lowest depth first.
        EXPECT_LT(down, output.find("GUI zero MouseDown ")) << output;
        EXPECT_LT(output.find("GUI zero MouseDown "), output.find("GUI two MouseDown ")) << output;
    }
    std::system((std::string("rm -rf '") + scratch + "'").c_str());
}

// A real click on button A of the TapButtons scene: the tap input finds it by its ray from the
// pointer and fires it on the release, once.
TEST(WindowedRun, AClickOnATapButtonFiresItOnce)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    char scratch[] = "/tmp/mirel-tapclick-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string data = LinkSceneData(scratch, "TapButtons", true);
    ASSERT_FALSE(data.empty());
    {
        WindowedGame game(data);
        ASSERT_TRUE(game.Started());
        Window window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << game.Output();
        ASSERT_TRUE(WaitFor([&] { return game.Output().find("-> applicationDidBecomeActive()") != std::string::npos; }))
            << game.Output();
        WindowInput input(display, window);
        // The orthographic camera shows 10 units of height about the origin; A is centred at
        // x = -4, y = 0, two units wide. The window shows the screen stretched to its own size.
        const bool desktop = std::string(std::getenv("MIREL_PROFILE") ? std::getenv("MIREL_PROFILE") : "") == "desktop";
        const double heightOverWidth = desktop ? 720.0 / 1280.0 : 1536.0 / 2048.0;
        const int clickX = int(input.Width() * (0.5 - 0.4 * heightOverWidth));
        EXPECT_TRUE(ClickAt(game, input, clickX, input.Height() / 2)) << game.Output();
        EXPECT_TRUE(game.WaitForOutput("TapButtons fired ")) << game.Output();
        // A few frames more, in which a second firing would show.
        EXPECT_TRUE(game.WaitForFrames(5)) << game.Output();
        XCloseDisplay(display);
        EXPECT_EQ(0, game.Terminate());

        const std::string output = game.Output();
        EXPECT_EQ(1u, CountOf(output, "TapButtons fired ")) << output;
        const size_t fired = output.find("TapButtons fired ");
        ASSERT_NE(std::string::npos, fired) << output;
        EXPECT_EQ(" A\n", output.substr(output.find(' ', fired + std::strlen("TapButtons fired ")), 3)) << output;
        EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    }
    std::system((std::string("rm -rf '") + scratch + "'").c_str());
}

// A real click on the Cancel button of the PopupRun scene's player-name dialog (opened on its
// frame 22 over the busy box and a message, both closed then): the dialog closes, the tap gate
// opens again and the click does not reach the scene behind it.
TEST(WindowedRun, AClickOnThePlayerNameDialogsCancelClosesItAndOpensTheTapGate)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    char scratch[] = "/tmp/mirel-popupclick-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string data = LinkSceneData(scratch, "PopupRun", true);
    ASSERT_FALSE(data.empty());
    {
        WindowedGame game(data);
        ASSERT_TRUE(game.Started());
        Window window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << game.Output();
        ASSERT_TRUE(WaitFor([&] { return game.Output().find("-> applicationDidBecomeActive()") != std::string::npos; }))
            << game.Output();
        // The dialog opens on frame 22.
        ASSERT_TRUE(WaitFor([&] { return game.Frame() >= 25; })) << game.Output();
        WindowInput input(display, window);
        // The dialog is 300 x 120 about the screen's centre (halves by integer division); Cancel
        // is (60, 80, 80, 30) in it. The window shows the screen stretched to its own size.
        const bool desktop = std::string(std::getenv("MIREL_PROFILE") ? std::getenv("MIREL_PROFILE") : "") == "desktop";
        const int screenWidth = desktop ? 1280 : 2048, screenHeight = desktop ? 720 : 1536;
        const double guiX = screenWidth / 2 - 150.0 + 100.0, guiY = screenHeight / 2 - 60.0 + 95.0;
        const int clickX = int(guiX * input.Width() / screenWidth);
        const int clickY = int(guiY * input.Height() / screenHeight);
        EXPECT_TRUE(ClickAt(game, input, clickX, clickY)) << game.Output();
        EXPECT_TRUE(game.WaitForOutput(" modal False allowB True ")) << game.Output();
        EXPECT_TRUE(game.WaitForFrames(3)) << game.Output();
        XCloseDisplay(display);
        EXPECT_EQ(0, game.Terminate());

        const std::string output = game.Output();
        // While the dialog was open the gate was closed; after the click it is open and the layer
        // is no longer modal.
        EXPECT_NE(std::string::npos, output.find(" modal True allowB False ")) << output;
        const size_t closed = output.find(" modal False allowB True ");
        ASSERT_NE(std::string::npos, closed) << output;
        EXPECT_EQ(std::string::npos, output.find(" modal True ", closed)) << output;
        EXPECT_EQ(0u, CountOf(output, "PopupRun tap reached the scene")) << output;
        EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    }
    std::system((std::string("rm -rf '") + scratch + "'").c_str());
}

// Key presses through the X test extension, as a keyboard makes them: the held arrows tilt the
// device by half a g, which the sensor thread's samples bring to the FrameInput probe's
// Input.acceleration; letting go puts it back at rest.
TEST(WindowedRun, HeldArrowKeysTiltWhatTheScriptsReadAsAcceleration)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
    char scratch[] = "/tmp/mirel-tilt-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string data = LinkSceneData(scratch, "FrameInput");
    ASSERT_FALSE(data.empty());
    {
        WindowedGame game(data);
        ASSERT_TRUE(game.Started());
        Window window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << game.Output();
        ASSERT_TRUE(WaitFor([&] { return game.Output().find("FrameTime 5 ") != std::string::npos; })) << game.Output();
        WindowInput input(display, window);
        input.Focus();
        ASSERT_TRUE(game.WaitForOutput("-> applicationDidBecomeActive()")) << game.Output();
        ASSERT_TRUE(game.WaitForFrames(2)) << game.Output();
        auto key = [&](KeySym symbol, bool down) { input.Key(symbol, down); };
        key(XK_Right, true);
        EXPECT_TRUE(WaitFor([&] { return game.Output().find(" acceleration 0.5 0 0\n") != std::string::npos; }))
            << game.Output();
        key(XK_Up, true);
        EXPECT_TRUE(WaitFor([&] { return game.Output().find(" acceleration 0.5 0.5 0\n") != std::string::npos; }))
            << game.Output();
        key(XK_Right, false);
        key(XK_Up, false);
        EXPECT_TRUE(WaitFor([&] { return game.Output().find(" acceleration 0 0 0\n") != std::string::npos; }))
            << game.Output();
        XCloseDisplay(display);
        EXPECT_EQ(0, game.Terminate());
        const std::string output = game.Output();
        EXPECT_LT(output.find(" acceleration 0.5 0 0\n"), output.find(" acceleration 0.5 0.5 0\n")) << output;
        EXPECT_LT(output.find(" acceleration 0.5 0.5 0\n"), output.find(" acceleration 0 0 0\n")) << output;
    }
    std::system((std::string("rm -rf '") + scratch + "'").c_str());
}

// Keys pressed on the window while a game keyboard is open type into it through SDL's text input,
// and Return finishes it: the KeyboardRun probe reads the text typed.
TEST(WindowedRun, KeyPressesOnTheWindowTypeIntoTheOpenKeyboardAndReturnFinishesIt)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
    char scratch[] = "/tmp/mirel-keyboard-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string data = LinkSceneData(scratch, "KeyboardRun");
    ASSERT_FALSE(data.empty());
    {
        WindowedGame game(data);
        ASSERT_TRUE(game.Started());
        Window window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << game.Output();
        ASSERT_TRUE(WaitFor([&] { return game.Output().find("Keyboard first open active True") != std::string::npos; }))
            << game.Output();
        WindowInput input(display, window);
        input.Focus();
        ASSERT_TRUE(game.WaitForOutput("-> applicationDidBecomeActive()")) << game.Output();
        ASSERT_TRUE(game.WaitForFrames(2)) << game.Output();
        auto key = [&](KeySym symbol, bool down) { input.Key(symbol, down); };
        auto press = [&](KeySym symbol) {
            key(symbol, true);
            key(symbol, false);
        };
        key(XK_Shift_L, true);
        press(XK_l);
        key(XK_Shift_L, false);
        for (KeySym symbol : {XK_e, XK_v, XK_e, XK_l, XK_space, XK_7})
            press(symbol);
        press(XK_Return);
        EXPECT_TRUE(WaitFor([&] { return game.Output().find("Keyboard first done") != std::string::npos; }))
            << game.Output();
        XCloseDisplay(display);
        EXPECT_EQ(0, game.Terminate());
        EXPECT_NE(std::string::npos, game.Output().find("Keyboard first done True text 'Level 7' active False"))
            << game.Output();
    }
    std::system((std::string("rm -rf '") + scratch + "'").c_str());
}

// The window's first contents are the splash (the recipe's gradient near its top, within 2/255),
// and later ones the game's frames (the boot camera's background).
TEST(WindowedRun, TheSplashFillsTheWindowUntilTheGameViewShows)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    // The colour two rows below the top of the recipe's gradient (every splash recipe shares its
    // colours, so the desktop's "Default" shows the same): within 2 of its top colour on a
    // picture of 1536 rows, whatever the window's scaling.
    int splash[3] = {0, 0, 0};
    {
        const std::string recipe =
            ReadWholeFile(std::string(std::getenv("MIREL_SOURCE_DIR")) + "/Content/Splash/Default-Landscape@2x.splash");
        const size_t top = recipe.find("\"top\"");
        ASSERT_NE(std::string::npos, top) << recipe;
        ASSERT_EQ(3, std::sscanf(recipe.c_str() + recipe.find('[', top), "[%d , %d , %d", &splash[0], &splash[1],
                                 &splash[2]));
    }
    WindowedGame game(MIREL_BUILT_DATA);
    ASSERT_TRUE(game.Started());
    Window window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << "the game opened no window";
    std::vector<std::array<int, 3>> seen; // each new colour the corner showed, in order
    auto corner = [&]() {
        std::array<int, 3> colour = {-1, -1, -1};
        if (XImage* image = XGetImage(display, window, 2, 2, 1, 1, AllPlanes, ZPixmap))
        {
            const unsigned long pixel = XGetPixel(image, 0, 0);
            colour = {int((pixel & image->red_mask) >> 16), int((pixel & image->green_mask) >> 8),
                      int(pixel & image->blue_mask)};
            XDestroyImage(image);
        }
        return colour;
    };
    auto near = [](const std::array<int, 3>& a, const int* b) {
        return std::abs(a[0] - b[0]) <= 2 && std::abs(a[1] - b[1]) <= 2 && std::abs(a[2] - b[2]) <= 2;
    };
    const int gameColour[3] = {31, 36, 51}; // the boot camera's background
    for (int attempt = 0; attempt < 6000; ++attempt)
    {
        const std::array<int, 3> colour = corner();
        if (colour[0] >= 0 && (colour[0] | colour[1] | colour[2]) != 0 && (seen.empty() || seen.back() != colour))
            seen.push_back(colour);
        if (!seen.empty() && near(seen.back(), gameColour))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the splash shows for a few frames only
    }
    XCloseDisplay(display);
    EXPECT_EQ(0, game.Terminate());
    std::string shown;
    for (const std::array<int, 3>& c : seen)
        shown += " (" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
    ASSERT_GE(seen.size(), 2u) << "colours shown:" << shown;
    EXPECT_TRUE(near(seen.front(), splash)) << "colours shown:" << shown;
    EXPECT_TRUE(near(seen.back(), gameColour)) << "colours shown:" << shown;
}
