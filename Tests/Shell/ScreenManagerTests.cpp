// The screen manager: resolution requests applied once per frame and turned by the orientation,
// the fullscreen switch, the idle timer as sleep timeout, orientation bits and the refusal on a
// device without non-power-of-two render textures.
#include "Classes/ScreenManagerIPhone.h"
#include "Platform/Shell/DeviceInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// RecordConsole gets no context argument, so what it records lives outside the fixture; SetUp
// empties this before each test.
std::vector<std::string> g_Console;

void RecordConsole(int, const char* format, va_list arguments)
{
    // vsnprintf ends the text within the buffer, so a message longer than 511 characters is cut
    // short and still recorded.
    char line[512];
    std::vsnprintf(line, sizeof(line), format, arguments);
    g_Console.push_back(line);
}

struct RectCall
{
    int x, y, width, height;
};
std::vector<RectCall> g_Rects;

void RecordRect(int x, int y, int width, int height)
{
    g_Rects.push_back({x, y, width, height});
}

class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateScreenManager();
        // The cast is unchecked: it relies on CreateScreenManager having just made a
        // ScreenManagerIPhone.
        screen = static_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
        screen->SetNativeSize(768, 1024);
        // The graphics caps outlive the fixture, so the old value is kept for TearDown. The sizes
        // used here, such as 768 wide, are no powers of two and need full support.
        m_PreviousNpot = GetGraphicsCaps().npotRT;
        GetGraphicsCaps().npotRT = kNPOTFull;
        g_Console.clear();
        g_Rects.clear();
        // Installed last, so only messages caused by the test body are recorded.
        SetConsoleOutputCallback(&RecordConsole);
    }
    void TearDown() override
    {
        // The callback, the rect hook, the windowed-only switch and the dimming flag are global.
        // Each is reset even if the test never touched it, or it would carry over into the next
        // test.
        SetConsoleOutputCallback(nullptr);
        SetWindowRectHook(nullptr);
        SetWindowedOnly(false);
        GetGraphicsCaps().npotRT = m_PreviousNpot;
        SetScreenMayDim(true);
        ReleaseScreenManager();
    }

    ScreenManagerIPhone* screen = nullptr;
    int m_PreviousNpot = 0;
};
} // namespace

TEST_F(ScreenManagerTest, ResolutionRequestIsAppliedByUpdateAndFollowsTheOrientation)
{
    struct Case
    {
        int orientation;
        int requestW, requestH;
        int width, height;
    };
    // Portrait orientations turn a 1024x768 request into 768x1024, and landscape ones turn
    // 768x1024 into 1024x768. The last row already lies the right way and stays as it is.
    const Case cases[] = {
        {kPortrait, 1024, 768, 768, 1024},          {kPortraitUpsideDown, 1024, 768, 768, 1024},
        {kLandscapeRight, 768, 1024, 1024, 768},    {kLandscapeLeft, 768, 1024, 1024, 768},
        {kLandscapeLeft, 1024, 768, 1024, 768},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " request " << c.requestW << "x"
                                        << c.requestH);
        // Puts the current size back to 768x1024; after a landscape case the width would still be
        // 1024 and the check before Update would fail.
        screen->SetNativeSize(768, 1024);
        // The qualified call runs the base version, which only notes the orientation. The iPhone
        // version would set the turned size at once, before Update is reached.
        screen->ScreenManager::SetScreenOrientation(c.orientation);
        screen->RequestResolution(c.requestW, c.requestH, true, -1);
        EXPECT_EQ(768, screen->GetWidth()) << "nothing happens before the frame's update";
        screen->Update();
        EXPECT_EQ(c.width, screen->GetWidth());
        EXPECT_EQ(c.height, screen->GetHeight());
        // -1 means that no request is pending: Update has used it up.
        EXPECT_EQ(-1, screen->GetRequestedWidth());
        EXPECT_EQ(-1, screen->GetRequestedHeight());
    }
}

TEST_F(ScreenManagerTest, RotatingSwapsWidthAndHeightThroughTheWindowRect)
{
    SetWindowRectHook(&RecordRect);
    screen->SetScreenOrientation(kLandscapeLeft);
    // ASSERT, because the first element is read next.
    ASSERT_EQ(1u, g_Rects.size());
    EXPECT_EQ(0, g_Rects[0].x);
    EXPECT_EQ(1024, g_Rects[0].width);
    EXPECT_EQ(768, g_Rects[0].height);
    // The same orientation again, and values above auto-rotation, change nothing.
    screen->SetScreenOrientation(kLandscapeLeft);
    screen->SetScreenOrientation(6);
    EXPECT_EQ(1u, g_Rects.size());
    EXPECT_EQ(kLandscapeLeft, screen->GetScreenOrientation());
}

TEST_F(ScreenManagerTest, RotatingUsesThePendingRequestWhenThereIsOne)
{
    screen->RequestResolution(320, 480, true, -1);
    // No Update is called: the rotation itself takes the pending 320x480 and turns it to 480x320,
    // in place of the current 768x1024.
    screen->SetScreenOrientation(kLandscapeRight);
    EXPECT_EQ(480, screen->GetWidth());
    EXPECT_EQ(320, screen->GetHeight());
}

TEST_F(ScreenManagerTest, WithoutNpotRenderTexturesOnlyTheNativeSizeIsAccepted)
{
    // 768 is no power of two either, yet 768x1024 passes below because it is the native size. The
    // refused 384x512 leaves the width at 768.
    GetGraphicsCaps().npotRT = kNPOTNone;
    EXPECT_FALSE(screen->SetResolution(384, 512, true, 60));
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("NPOT RTs are not supported: ignoring SetResolution\n", g_Console[0]);
    EXPECT_EQ(768, screen->GetWidth());
    EXPECT_TRUE(screen->SetResolution(768, 1024, true, 60));
}

TEST_F(ScreenManagerTest, FullscreenChangeAppliesOnceAndWindowedOnlyTurnsItDown)
{
    SetWindowRectHook(&RecordRect);
    screen->SetFullscreen(true);
    EXPECT_EQ(1, screen->GetRequestedFullscreenChange());
    screen->Update();
    EXPECT_EQ(-1, screen->GetRequestedFullscreenChange());
    EXPECT_EQ(1u, g_Rects.size()) << "fullscreen differs from the current state: the resolution is set again";

    // g_Rects is a running total, so a count still at 1 after the second Update means that no rect
    // was set this time.
    SetWindowedOnly(true);
    screen->SetFullscreen(true);
    screen->Update();
    EXPECT_EQ(1u, g_Rects.size()) << "a windowed-only player is windowed already";
}

TEST_F(ScreenManagerTest, SleepTimeoutIsTheIdleTimer)
{
    screen->SetSleepTimeout(-1);
    EXPECT_FALSE(GetScreenMayDim());
    EXPECT_EQ(-1, screen->GetSleepTimeout());
    // Only whether the screen may dim survives, not the number given: 0 allows dimming and reads
    // back as 15, while -1 forbids it and reads back as -1.
    screen->SetSleepTimeout(0);
    EXPECT_TRUE(GetScreenMayDim());
    EXPECT_EQ(15, screen->GetSleepTimeout());
}

TEST_F(ScreenManagerTest, CurrentResolutionReportsSixtyHertzAndTheBaseReportsNone)
{
    EXPECT_EQ(60, screen->GetCurrentResolution().refreshRate);
    EXPECT_EQ(768, screen->GetCurrentResolution().width);
    ScreenManager base;
    base.SetWidthAndHeight(10, 20);
    EXPECT_EQ(0, base.GetCurrentResolution().refreshRate);
    EXPECT_EQ(20, base.GetCurrentResolution().height);
    EXPECT_FALSE(base.SetResolution(1, 1, false, 0));
}

TEST_F(ScreenManagerTest, AllowedOrientationBitsRaiseTheSettingsChangedFlag)
{
    EXPECT_FALSE(screen->TakeOrientationSettingsChanged());
    screen->SetAllowedOrientation(kAllowLandscapeLeft, true);
    screen->SetAllowedOrientation(kAllowPortrait, true);
    // Portrait is set and cleared again, which leaves just the landscape-left bit.
    screen->SetAllowedOrientation(kAllowPortrait, false);
    EXPECT_EQ(kAllowLandscapeLeft, screen->GetAllowedOrientations());
    EXPECT_TRUE(screen->TakeOrientationSettingsChanged());
    // Taking the flag also clears it, so one change is reported once.
    EXPECT_FALSE(screen->TakeOrientationSettingsChanged());
}

TEST_F(ScreenManagerTest, WithoutARenderManagerTheWindowRectBecomesTheScreenSize)
{
    // No rect hook is installed here, so the rect goes straight into the current size; the native
    // size stays at 768 wide.
    SetRenderWindowRect(0, 0, 300, 200);
    EXPECT_EQ(300, screen->GetWidth());
    EXPECT_EQ(200, screen->GetHeight());
    EXPECT_EQ(768, screen->GetNativeWidth());
}
