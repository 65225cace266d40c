// The game in a real window (run under an X server, e.g. xvfb-run): the presented frame reaches
// the window itself, closing the window ends the game with status 0, and the copy buffer is the
// display's clipboard.
// Built only where the X11 client library is (MIREL_HAVE_X11).
#if MIREL_HAVE_X11
#include "Platform/Shell/ShellWindow.h"
#include "Platform/Shell/SystemInfo.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The first mapped top-level window of a usable size, or 0.
Window FindGameWindow(Display* display)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.width >= 64 && attributes.height >= 64)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}
} // namespace

TEST(WindowedRun, PresentedFrameIsShownInTheWindowAndClosingQuitsWithStatus0)
{
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "the X display does not open";

    char home[] = "/tmp/mirel-windowed-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(home));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        setenv("MIREL_DATA_PATH", MIREL_BUILT_DATA, 1);
        setenv("MIREL_HOME", home, 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("MIREL_FRAMES");
        if (!freopen((std::string(home) + "/stdout.txt").c_str(), "w", stdout))
            _exit(126);
        execl(MIREL_EXECUTABLE, MIREL_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }

    Window window = 0;
    for (int attempt = 0; attempt < 300 && !window; ++attempt)
    {
        usleep(100 * 1000);
        window = FindGameWindow(display);
    }
    ASSERT_NE(0u, window) << "the game opened no window";
    // Frames are presented continuously; give the first ones time to reach the window.
    unsigned long pixel = 0;
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    bool matched = false;
    int red = 0, green = 0, blue = 0;
    for (int attempt = 0; attempt < 100 && !matched; ++attempt)
    {
        usleep(100 * 1000);
        XImage* image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            continue;
        pixel = XGetPixel(image, 0, 0);
        red = int((pixel & image->red_mask) >> 16);
        green = int((pixel & image->green_mask) >> 8);
        blue = int(pixel & image->blue_mask);
        XDestroyImage(image);
        // The shell's frame colour (0.25, 0.5, 0.75) until cameras draw over it.
        matched = std::abs(red - 64) <= 2 && std::abs(green - 128) <= 2 && std::abs(blue - 191) <= 2;
    }
    EXPECT_TRUE(matched) << "window centre shows " << red << "," << green << "," << blue;
    XCloseDisplay(display);

    // A termination request closes the window the way the window manager's close does.
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    std::ifstream output(std::string(home) + "/stdout.txt");
    const std::string text((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("-> frames go to the window's GL surface\n")) << text.substr(0, 2000);
    std::system((std::string("rm -rf '") + home + "'").c_str());
}

TEST(WindowedRun, CopyBufferIsTheDisplaysClipboardWhileAWindowIsOpen)
{
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    ShellWindow window;
    ASSERT_TRUE(window.Create("clipboard", 64, 64));
    if (window.IsOffscreen())
        GTEST_SKIP() << "the display did not open";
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
#endif // MIREL_HAVE_X11
