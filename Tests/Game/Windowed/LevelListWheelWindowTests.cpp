// The level list in a real window on an X server (under xvfb-run): the mouse wheel turned over
// the LevelListRun scene's list reaches the scripts as GUI wheel events, and on the desktop each
// turn moves the 3D list's logged offset by the event's delta times the list's wheel factor (0.25,
// the scene director's), in the direction that scrolls the content. On the iPad the 3D list is
// not registered and the wheel leaves it where it is.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr double kWheelFactor = 0.25;

int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

bool PollFor(const std::function<bool()>& condition)
{
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        if (condition())
            return true;
        usleep(50 * 1000);
    }
    return condition();
}

// The first mapped top-level window big enough to be the game's, or 0.
Window GameWindowOf(Display* display)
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

// (update, value) pairs of the "LevelListRun <kind> <update> <value>" lines, in order.
std::vector<std::pair<int, double>> Logged(const std::string& output, const std::string& kind)
{
    std::vector<std::pair<int, double>> entries;
    for (const std::vector<std::string>& words : LinesTagged(output, "LevelListRun"))
        if (words.size() == 4 && words[1] == kind)
            entries.emplace_back(std::atoi(words[2].c_str()), std::atof(words[3].c_str()));
    return entries;
}
} // namespace

TEST(LevelListWheelWindow, EachWheelTurnOverTheListMovesItsOffsetByTheDeltaTimesTheWheelFactor)
{
    XSetErrorHandler(&IgnoreXErrors);
    const char* displayName = std::getenv("DISPLAY");
    Display* display = displayName && *displayName ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));

    char scratch[] = "/tmp/mirel-list-wheel-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string home = std::string(scratch) + "/home", data = std::string(scratch) + "/Data",
                      outputPath = std::string(scratch) + "/stdout.txt";
    const std::string scene = std::string(MIREL_TEST_DATA) + "/LevelListRun";
    ASSERT_EQ(0, std::system(("mkdir -p '" + data + "' '" + home + "' && ln -s '" + scene + "'/* '" + data +
                              "'/ && ln -s '" + MIREL_TEST_DATA + "/Managed' '" + data + "/Managed'")
                                 .c_str()));
    const pid_t child = fork();
    if (child == 0)
    {
        setenv("MIREL_DATA_PATH", data.c_str(), 1);
        setenv("MIREL_HOME", home.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("MIREL_FRAMES");
        if (!freopen(outputPath.c_str(), "w", stdout))
            _exit(126);
        execl(MIREL_EXECUTABLE, MIREL_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    const auto output = [&] {
        std::ifstream file(outputPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const bool desktop = TestProfileName() == "desktop";
    Window window = 0;
    const bool opened = PollFor([&] { return (window = GameWindowOf(display)) != 0; });
    // The list is shown and takes input from the director's third update on.
    const bool ready = opened && PollFor([&] { return output().find(" selected Tutorial01 at ") != std::string::npos; });
    std::vector<std::pair<int, double>> wheels;
    if (ready)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        // Over the list's first rows, in the middle of the window.
        XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 3);
        XSync(display, False);
        usleep(300 * 1000);
        // One notch down, which scrolls the content up into the list, then, once it has settled,
        // one notch back.
        for (unsigned button : {5u, 4u})
        {
            const size_t before = Logged(output(), "wheel").size();
            XTestFakeButtonEvent(display, button, True, CurrentTime);
            XTestFakeButtonEvent(display, button, False, CurrentTime);
            XSync(display, False);
            EXPECT_TRUE(PollFor([&] { return Logged(output(), "wheel").size() > before; })) << "button " << button << "\n" << output();
            usleep(600 * 1000);
        }
    }
    XCloseDisplay(display);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string text = output();
    std::system(("rm -rf '" + std::string(scratch) + "'").c_str());
    ASSERT_TRUE(opened) << "the game opened no window\n" << text;
    ASSERT_TRUE(ready) << text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_EQ(std::string::npos, text.find("Exception")) << text;

    wheels = Logged(text, "wheel");
    ASSERT_EQ(2u, wheels.size()) << "one GUI wheel event a notch\n" << text;
    EXPECT_NE(0.0, wheels[0].second) << text;
    EXPECT_LT(wheels[0].second * wheels[1].second, 0.0) << "the two notches turn opposite ways\n" << text;

    const std::vector<std::pair<int, double>> offsets = Logged(text, "offset");
    if (!desktop)
    {
        EXPECT_TRUE(offsets.empty()) << "the unregistered 3D list moved\n" << text;
        return;
    }
    // The first logged offset is the list at rest; each turn's change is the first offset logged
    // in or after its update, against the one before it.
    ASSERT_FALSE(offsets.empty()) << text;
    for (const std::pair<int, double>& wheel : wheels)
    {
        size_t i = 1;
        while (i < offsets.size() && offsets[i].first < wheel.first)
            ++i;
        ASSERT_LT(i, offsets.size()) << "no offset change after the wheel in update " << wheel.first << "\n" << text;
        EXPECT_NEAR(-wheel.second * kWheelFactor, offsets[i].second - offsets[i - 1].second, 1e-3)
            << "the wheel of update " << wheel.first << "\n" << text;
    }
}
