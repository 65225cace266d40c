/*
 * Drives ShellWindow from opening to closing on SDL's offscreen driver, which needs no display.
 * The event tests push SDL events into the queue; PumpEvents reads them and keeps the outcome
 * until TakeFocusChange or TakeAppChanges fetches and clears it. What opening the window left
 * behind is therefore drained before the events under test are pushed. Where a LogCapture sits in
 * a block of its own, it covers just the calls in that block. The pixel test reads its result back
 * from the window's SDL surface.
 */
#include "Platform/Shell/ShellWindow.h"

#include "Tests/TestSupport/LogCapture.h"

#include <SDL.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

TEST(ShellWindow, OpensAndClosesOnTheOffscreenDriverAgainAndAgain)
{
    LogCapture log;
    ShellWindow window;
    // The second round shows that Destroy leaves the same object fit for another Create.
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
        // Without a window PumpEvents answers false, the same as after a close event, so a loop
        // running on its result ends either way.
        EXPECT_FALSE(window.PumpEvents());
    }
    window.Destroy(); // closing twice is harmless
    EXPECT_TRUE(log.NothingLogged());
}

TEST(ShellWindow, RefusesASecondWindowAndABadSize)
{
    ShellWindow window;
    {
        // Each refusal has its own capture, because ExactlyOneError would fail if both errors
        // landed in one log.
        LogCapture log;
        EXPECT_FALSE(window.Create("Mirel", 0, 240, ShellWindow::kDriverOffscreen));
        EXPECT_TRUE(log.ExactlyOneError("bad window size 0x240"));
        EXPECT_FALSE(window.IsCreated());
    }
    // The refused size has left the object unopened, so a proper Create still succeeds.
    ASSERT_TRUE(window.Create("Mirel", 64, 64, ShellWindow::kDriverOffscreen));
    {
        LogCapture log;
        EXPECT_FALSE(window.Create("Second", 64, 64, ShellWindow::kDriverOffscreen));
        EXPECT_TRUE(log.ExactlyOneError("a window is open already"));
    }
    // The second Create fails without touching the window that is already open.
    EXPECT_TRUE(window.IsCreated());
    EXPECT_EQ(64, window.GetWidth());
}

TEST(ShellWindow, AutomaticChoiceRunsHeadlessWithoutADisplay)
{
    // Any of these variables can lead to another driver, so the headless outcome can only be
    // expected when none is set.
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
    // The event carries this window's own ID, as a real one would. SDL_PushEvent returns 1 when
    // the event was queued, 0 when a filter dropped it. A failed ASSERT leaves the lambda only,
    // not the test.
    auto push = [&](SDL_WindowEventID id) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window.GetWindowID();
        event.window.event = id;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    };
    window.PumpEvents();
    window.TakeFocusChange(); // whatever the driver reported on opening
    // When several changes arrive before one pump, the last wins: lost then gained reports gained,
    // and the reverse reports lost.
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
        // The first take has cleared the report, which also keeps the rows independent of each
        // other.
        EXPECT_EQ(ShellWindow::kFocusUnchanged, window.TakeFocusChange());
    }
    // Focus events let PumpEvents return true; a close request makes it return false.
    push(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(window.PumpEvents());
}

// Minimising is going to the background, restoring (or maximising) from there coming back; a
// restore without a minimise before it, and a second minimise, say nothing. Low memory is said
// each time.
TEST(ShellWindow, ReportsMinimiseRestoreAndLowMemoryInOrderOnce)
{
    ShellWindow window;
    ASSERT_TRUE(window.Create("Mirel", 64, 64, ShellWindow::kDriverOffscreen));
    window.PumpEvents();
    window.TakeAppChanges();
    auto pushWindow = [&](SDL_WindowEventID id) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window.GetWindowID();
        event.window.event = id;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    };
    // Low memory concerns the whole application, so the event names no window.
    auto pushLowMemory = [] {
        SDL_Event event = {};
        event.type = SDL_APP_LOWMEMORY;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    };
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    pushLowMemory();
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    pushWindow(SDL_WINDOWEVENT_MAXIMIZED);
    EXPECT_TRUE(window.PumpEvents());
    // Eight events give five changes. The first restore has no minimise before it and is dropped,
    // as are the second minimise and the second restore in a row. What remains is background, low
    // memory, foreground, then background again and foreground through maximising.
    const std::vector<ShellWindow::AppChange> expected = {
        ShellWindow::kAppDidEnterBackground, ShellWindow::kAppLowMemory, ShellWindow::kAppWillEnterForeground,
        ShellWindow::kAppDidEnterBackground, ShellWindow::kAppWillEnterForeground};
    EXPECT_EQ(expected, window.TakeAppChanges());
    EXPECT_TRUE(window.TakeAppChanges().empty());
    // Minimising and restoring are kept apart from focus, so none of these events shows up as a
    // focus change.
    EXPECT_EQ(ShellWindow::kFocusUnchanged, window.TakeFocusChange());
}

// A frame read back from GL (rows bottom to top) shows upright, scaled over the window.
TEST(ShellWindow, ShowsReadBackPixelsUprightAndRefusesBadOnes)
{
    ShellWindow window;
    // Twice the image's size each way, so each source pixel covers a 2x2 block of the window.
    ASSERT_TRUE(window.Create("Mirel", 4, 4, ShellWindow::kDriverOffscreen));
    // Two rows: the bottom one red, the top one blue.
    const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    {
        LogCapture log;
        EXPECT_FALSE(window.ShowPixels(nullptr, 2, 2, 8));
        // Two pixels of four bytes need 8 bytes a row; 4 is too few.
        EXPECT_FALSE(window.ShowPixels(pixels, 2, 2, 4)) << "a row shorter than its pixels";
        EXPECT_FALSE(window.ShowPixels(pixels, 0, 2, 8));
    }
    ASSERT_TRUE(window.ShowPixels(pixels, 2, 2, 8));
    SDL_Surface* shown = SDL_GetWindowSurface(SDL_GetWindowFromID(window.GetWindowID()));
    ASSERT_NE(shown, nullptr);
    // Surface memory may only be read directly between lock and unlock.
    ASSERT_EQ(0, SDL_LockSurface(shown));
    auto channelsAt = [shown](int x, int y) {
        uint32_t value = 0;
        // The surface has a pixel format of its own, so the pixel is copied by that format's byte
        // size and decoded by SDL_GetRGB, not read as RGBA.
        std::memcpy(&value, static_cast<uint8_t*>(shown->pixels) + y * shown->pitch + x * shown->format->BytesPerPixel,
                    shown->format->BytesPerPixel);
        uint8_t r = 0, g = 0, b = 0;
        SDL_GetRGB(value, shown->format, &r, &g, &b);
        return std::vector<int>{r, g, b};
    };
    // The blue row comes second in memory but belongs on top; the red first row reaches the bottom
    // corner at (3, 3).
    EXPECT_EQ(channelsAt(0, 0), (std::vector<int>{0, 0, 255})) << "the top row of the window is the image's top";
    EXPECT_EQ(channelsAt(3, 3), (std::vector<int>{255, 0, 0}));
    SDL_UnlockSurface(shown);
}

TEST(ShellWindow, OffscreenHasAHostScreenButNoNativeWindow)
{
    ShellWindow window;
    ASSERT_TRUE(window.Create("Mirel", 64, 64, ShellWindow::kDriverOffscreen));
    EXPECT_NE(window.GetWindowID(), 0u);
    ASSERT_GE(ShellWindow::GetHostScreenCount(), 1);
    int width = -1, height = -1;
    // A mode may be unavailable, so the width is checked only when one was returned.
    if (ShellWindow::GetHostScreenMode(0, width, height))
    {
        EXPECT_GE(width, 0);
    }
    // The count is one past the last valid index.
    EXPECT_FALSE(ShellWindow::GetHostScreenMode(ShellWindow::GetHostScreenCount(), width, height));
    ShellNativeWindow native;
    // Preset to a non-zero value to prove that the refusal clears the structure and does not just
    // leave it alone.
    native.window = 7;
    EXPECT_FALSE(window.GetNativeWindow(native));
    EXPECT_EQ(native.window, 0ul);
    EXPECT_EQ(native.display, nullptr);
    window.Destroy();
    EXPECT_EQ(window.GetWindowID(), 0u);
}
