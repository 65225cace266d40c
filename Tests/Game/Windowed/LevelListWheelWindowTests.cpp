// The level list in a real window on an X server (under xvfb-run): the mouse wheel turned over
// the LevelListRun scene's list reaches the scripts as GUI wheel events, and on the desktop each
// turn moves the 3D list's logged offset by the event's delta times the list's wheel factor (0.25,
// the scene director's), in the direction that scrolls the content. On the iPad the 3D list is
// not registered and the wheel leaves it where it is.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// After gtest: the X headers define names that gtest uses.
#include "Tests/Game/Windowed/WindowedGame.h"

using namespace windowed;

namespace
{
constexpr double kWheelFactor = 0.25;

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
    Display* display = OpenTestDisplay();
    if (!display)
        MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no X display opens (run under xvfb-run)");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));

    char scratch[] = "/tmp/mirel-list-wheel-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string data = LinkSceneData(scratch, "LevelListRun");
    ASSERT_FALSE(data.empty());
    const bool desktop = TestProfileName() == "desktop";
    std::string text;
    int status = -1;
    {
        WindowedGame game(data, {"SDL_AUDIODRIVER=dummy"});
        ASSERT_TRUE(game.Started());
        Window window = 0;
        const bool opened = WaitFor([&] { return (window = FindGameWindow(display)) != 0; });
        // The list is shown and takes input from the director's third update on.
        const bool ready = opened && game.WaitForOutput(" selected Tutorial01 at ");
        if (ready)
        {
            WindowInput input(display, window);
            // Over the list's first rows, in the middle of the window.
            input.MovePointer(input.Width() / 2, input.Height() / 3);
            EXPECT_TRUE(game.WaitForFrames(2));
            // One notch down, which scrolls the content up into the list, then, once it has
            // settled (no new offset in 20 frames), one notch back.
            for (unsigned button : {5u, 4u})
            {
                const size_t before = Logged(game.Output(), "wheel").size();
                input.Button(button, true);
                input.Button(button, false);
                EXPECT_TRUE(WaitFor([&] { return Logged(game.Output(), "wheel").size() > before; }))
                    << "button " << button << "\n" << game.Output();
                size_t offsets = Logged(game.Output(), "offset").size();
                EXPECT_TRUE(WaitFor([&] {
                    if (!game.WaitForFrames(20))
                        return false;
                    const size_t now = Logged(game.Output(), "offset").size();
                    const bool settled = now == offsets;
                    offsets = now;
                    return settled;
                }, 120.0, 0)) << game.Output();
            }
        }
        XCloseDisplay(display);
        status = game.Terminate();
        text = game.Output();
        ASSERT_TRUE(opened) << "the game opened no window\n" << text;
        ASSERT_TRUE(ready) << text;
    }
    std::system(("rm -rf '" + std::string(scratch) + "'").c_str());
    EXPECT_EQ(0, status) << text;
    EXPECT_EQ(std::string::npos, text.find("Exception")) << text;

    const std::vector<std::pair<int, double>> wheels = Logged(text, "wheel");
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
