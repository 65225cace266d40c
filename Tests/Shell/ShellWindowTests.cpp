#include "Platform/Shell/ShellWindow.h"

#include "Tests/TestSupport/LogCapture.h"

#include <SDL.h>

#include <vector>

#include <gtest/gtest.h>

TEST(ShellWindow, OpensAndClosesOnTheOffscreenDriverAgainAndAgain)
{
    LogCapture log;
    ShellWindow window;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(window.Create("Mirel", 320, 240, ShellWindow::kDriverOffscreen));
        EXPECT_TRUE(window.IsCreated());
        EXPECT_TRUE(window.IsOffscreen());
        EXPECT_EQ("offscreen", window.GetVideoDriverName());
        EXPECT_EQ(320, window.GetWidth());
        EXPECT_EQ(240, window.GetHeight());
        EXPECT_TRUE(window.PumpEvents());
        window.Destroy();
        EXPECT_FALSE(window.IsCreated());
        EXPECT_EQ("", window.GetVideoDriverName());
        EXPECT_EQ(0, window.GetWidth());
        EXPECT_FALSE(window.PumpEvents());
    }
    window.Destroy(); // closing twice is harmless
    EXPECT_TRUE(log.NothingLogged());
}

TEST(ShellWindow, RefusesASecondWindowAndABadSize)
{
    ShellWindow window;
    {
        LogCapture log;
        EXPECT_FALSE(window.Create("Mirel", 0, 240, ShellWindow::kDriverOffscreen));
        EXPECT_TRUE(log.ExactlyOneError("bad window size 0x240"));
        EXPECT_FALSE(window.IsCreated());
    }
    ASSERT_TRUE(window.Create("Mirel", 64, 64, ShellWindow::kDriverOffscreen));
    {
        LogCapture log;
        EXPECT_FALSE(window.Create("Second", 64, 64, ShellWindow::kDriverOffscreen));
        EXPECT_TRUE(log.ExactlyOneError("a window is open already"));
    }
    EXPECT_TRUE(window.IsCreated());
    EXPECT_EQ(64, window.GetWidth());
}

TEST(ShellWindow, AutomaticChoiceRunsHeadlessWithoutADisplay)
{
    if (getenv("DISPLAY") || getenv("WAYLAND_DISPLAY") || getenv("SDL_VIDEODRIVER"))
        GTEST_SKIP() << "a display or a named driver is present";
    ShellWindow window;
    ASSERT_TRUE(window.Create("Mirel", 128, 96));
    EXPECT_TRUE(window.IsOffscreen());
}

TEST(ShellWindow, ReportsTheLastFocusChangeOnceAndKeepsRunning)
{
    ShellWindow window;
    ASSERT_TRUE(window.Create("Mirel", 64, 64, ShellWindow::kDriverOffscreen));
    auto push = [&](SDL_WindowEventID id) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window.GetWindowID();
        event.window.event = id;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    };
    window.PumpEvents();
    window.TakeFocusChange(); // whatever the driver reported on opening
    const struct
    {
        std::vector<SDL_WindowEventID> events;
        ShellWindow::FocusChange expected;
    } cases[] = {
        {{}, ShellWindow::kFocusUnchanged},
        {{SDL_WINDOWEVENT_FOCUS_LOST}, ShellWindow::kFocusLost},
        {{SDL_WINDOWEVENT_FOCUS_GAINED}, ShellWindow::kFocusGained},
        {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}, ShellWindow::kFocusGained},
        {{SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST}, ShellWindow::kFocusLost},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.events.size());
        for (SDL_WindowEventID id : c.events)
            push(id);
        EXPECT_TRUE(window.PumpEvents());
        EXPECT_EQ(c.expected, window.TakeFocusChange());
        EXPECT_EQ(ShellWindow::kFocusUnchanged, window.TakeFocusChange());
    }
    push(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(window.PumpEvents());
}
