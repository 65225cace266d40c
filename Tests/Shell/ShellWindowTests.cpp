#include "Platform/Shell/ShellWindow.h"

#include "Tests/TestSupport/LogCapture.h"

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
