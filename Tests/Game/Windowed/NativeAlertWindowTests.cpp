// The game's alerts in a real window on an X server (under xvfb-run): each opens as a message box
// over the display while the game waits, the box's Return key takes its default button (the first
// after the cancel button) and its Escape key the cancel button, and the game's class acts on the
// answer in a later frame. On the desktop profile no alert opens.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>

// After gtest: the X headers define names that gtest uses.
#include "Tests/Game/Windowed/WindowedGame.h"

using namespace windowed;

namespace
{
// A window's title as its WM_NAME or _NET_WM_NAME property holds it (the bytes, whatever the
// encoding: the alerts' titles are ASCII).
std::string TitleOf(Display* display, Window window)
{
    XTextProperty property;
    if (XGetWMName(display, window, &property) && property.value)
    {
        std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
        if (!title.empty())
            return title;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &value) == Success && value)
    {
        title.assign(reinterpret_cast<const char*>(value), count);
        XFree(value);
    }
    return title;
}

// The viewable top-level window titled `title`, or 0.
Window FindWindowTitled(Display* display, const std::string& title)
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
            TitleOf(display, children[i]) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// Gives the box the keyboard and presses one key on it.
void PressKeyOn(Display* display, Window box, KeySym key)
{
    XRaiseWindow(display, box);
    XSetInputFocus(display, box, RevertToParent, CurrentTime);
    XSync(display, False);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 30);
    XSync(display, False);
}

const char kRateTitle[] = "Having fun? Please rate the game on the App Store.";
const char kResetTitle[] = "Reset game data?";
const char kGameCenterTitle[] = "Game Center Disabled";
} // namespace

TEST(NativeAlertWindow, EachAlertIsAMessageBoxWhoseReturnAndEscapeKeysAnswerIt)
{
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    char scratch[] = "/tmp/mirel-alert-window-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string data = LinkSceneData(scratch, "NativeAlerts");
    ASSERT_FALSE(data.empty());
    struct RemoveScratch
    {
        std::string path;
        ~RemoveScratch() { std::system(("rm -rf '" + path + "'").c_str()); }
    } removeScratch{scratch};
    // Without a service script the alerts wait for their boxes' answers.
    WindowedGame game(data, {"MIREL_SERVICE_SCRIPT"});
    ASSERT_TRUE(game.Started());
    if (TestProfileName() == "desktop")
    {
        ASSERT_TRUE(WaitFor([&] { return game.Says("NativeAlerts alert 2 shown in update 15 open False"); }))
            << game.Output();
        EXPECT_EQ(0u, FindWindowTitled(display, kRateTitle));
        EXPECT_FALSE(game.Says("answered with button")) << game.Output();
        EXPECT_EQ(0, game.Terminate());
        XCloseDisplay(display);
        return;
    }
    const struct
    {
        const char* title;
        KeySym key;
        const char* answered; // the shell's line
        const char* closed;   // the script's line
    } alerts[] = {
        {kRateTitle, XK_Return, "-> alert \"Having fun? Please rate the game on the App Store.\" answered with button 1\n",
         "NativeAlerts alert 1 closed in update"},
        {kResetTitle, XK_Escape, "-> alert \"Reset game data?\" answered with button 0\n", "NativeAlerts alert 0 closed in update"},
        {kGameCenterTitle, XK_Return, "-> alert \"Game Center Disabled\" answered with button 1\n",
         "NativeAlerts alert 2 closed in update"},
    };
    for (const auto& alert : alerts)
    {
        SCOPED_TRACE(alert.title);
        Window box = 0;
        ASSERT_TRUE(WaitFor([&] { return (box = FindWindowTitled(display, alert.title)) != 0; })) << game.Output();
        // The box may map before it takes keys; press until the game reports the answer.
        const bool answered = WaitFor(
            [&] {
                if (game.Says(alert.answered))
                    return true;
                if (Window still = FindWindowTitled(display, alert.title))
                    PressKeyOn(display, still, alert.key);
                return false;
            },
            60.0, 200);
        ASSERT_TRUE(answered) << game.Output();
        // The box took the keyboard; with no window manager here to hand it back, the test gives
        // it to the game's window again, as a person's click would.
        if (Window gameWindow = FindWindowTitled(display, "Mirel"))
        {
            XSetInputFocus(display, gameWindow, RevertToParent, CurrentTime);
            XSync(display, False);
        }
        EXPECT_TRUE(WaitFor([&] { return game.Says(alert.closed); })) << game.Output();
    }
    const std::string output = game.Output();
    // "Rate it!" opened the iPad's store page; "Sign in" the Game Center application.
    EXPECT_NE(std::string::npos, output.find("OpenURL: 'https://store.invalid/app/mirel-truck-hd' is not opened")) << output;
    EXPECT_NE(std::string::npos, output.find("OpenURL: 'gamecenter:' is not opened")) << output;
    EXPECT_EQ(0, game.Terminate());
    XCloseDisplay(display);
}
