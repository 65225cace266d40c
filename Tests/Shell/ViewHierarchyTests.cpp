// The shell's views over a real screen manager: the splash until the game view, device
// orientations through the autorotation answers, the rotation notifications and the frame a
// resized view draws at once.

#include "Classes/ScreenManager.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ViewHierarchy.h"
#include "Platform/Shell/NotificationCenter.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// The finish and resized-frame callbacks are plain function pointers that carry no state, so they
// log into this shared vector. One list for all sources lets a test compare the order between
// them.
std::vector<std::string> g_Events; // finish, notifications, resized frames, screen orientations

void RecordFinish() { g_Events.push_back("finish"); }
void RecordResizedFrame() { g_Events.push_back("frame"); }

// SetUp creates the screen manager, Launch builds the views over it and Prepare takes them to the
// running game view. A test that needs the time before the run loop stops after Launch.
class ViewHierarchyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateScreenManager();
        screen = static_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
        // The native size is in pixels: the 1024 x 768 points of Launch times its scale of 2.
        screen->SetNativeSize(2048, 1536);
        screen->SetScreenOrientation(kLandscapeLeft);
        // The graphics caps outlive the test, so the old value is kept for TearDown to put back.
        m_PreviousNpot = GetGraphicsCaps().npotRT;
        GetGraphicsCaps().npotRT = kNPOTFull;
        g_Events.clear();
        for (const char* name : {kViewWillRotateNotification, kViewDidRotateNotification})
            m_Tokens.push_back(AddNotificationObserver(name, [](const std::string& n, const void* object) {
                // A notification posted with an object logs its bare name. Comparing with the bare
                // name therefore also checks that the object was not null.
                g_Events.push_back(n + (object ? "" : " without object"));
            }));
    }
    void TearDown() override
    {
        // SetUp adds a new pair of observers for each test. A pair left behind would log every
        // notification a second time.
        for (int token : m_Tokens)
            RemoveNotificationObserver(token);
        // The views go before the screen manager they were built over, the reverse of the order of
        // creation.
        ReleaseViewHierarchy();
        GetGraphicsCaps().npotRT = m_PreviousNpot;
        ReleaseScreenManager();
    }
    // An iPad on 6.x held in landscape left, requesting `requested` with `allowed` bits.
    void Launch(int requested, int allowed, bool atLeast6_0 = true, bool atLeast5_0 = true)
    {
        // Each bit is set or cleared explicitly, so a second Launch in one test inherits nothing.
        // The last test relies on this after allowing portrait in its first pass.
        for (int bit : {1, 2, 4, 8})
            screen->SetAllowedOrientation(bit, (allowed & bit) != 0);
        screen->SetRequestedOrientation(requested);
        ViewHierarchySetup setup;
        setup.dataFolder = home.Path();
        setup.screenWidthPoints = 1024;
        setup.screenHeightPoints = 768;
        setup.scale = 2.0f;
        setup.atLeast6_0 = atLeast6_0;
        setup.atLeast5_0 = atLeast5_0;
        // 4 is landscape left, the same as the screen orientation from SetUp, so a launch starts
        // with device and screen in agreement.
        setup.deviceOrientation = 4;
        ViewHierarchyCallbacks callbacks;
        callbacks.finishRendering = &RecordFinish;
        callbacks.resizedAfterRotation = &RecordResizedFrame;
        CreateViewHierarchy(setup, callbacks);
        SyncOrientationWithSplash();
    }
    // Showing the game view can log a "finish" of its own, so the log is cleared last and a test
    // sees only what it causes itself.
    void Prepare()
    {
        SetViewRunLoopPrepared();
        ShowGameView();
        CheckOrientationChange(); // takes the flag the allowed bits raised
        g_Events.clear();
    }

    TemporaryHome home;
    ScreenManagerIPhone* screen = nullptr;
    int m_PreviousNpot = 0;
    std::vector<int> m_Tokens;
};
} // namespace

TEST_F(ViewHierarchyTest, SplashNameComesFromInfoJsonAndTheDevice)
{
    // The stream is a temporary, closed at the end of this statement. The text is therefore on
    // disk before Launch builds the views over that folder.
    std::ofstream(home.Path() + "/Info.json")
        << R"({"UISupportedInterfaceOrientations":["UIInterfaceOrientationLandscapeRight","UIInterfaceOrientationLandscapeLeft"]})";
    Launch(5, 4 | 8);
    EXPECT_EQ("Default-Landscape@2x", GetSplashImageName());
    // The mask has bit n for orientation n: 1 << 3 plus 1 << 4 is 24. The allowed bits passed to
    // Launch sit one place lower, 4 | 8.
    EXPECT_EQ(24, GetShellInfo().Mask());
    EXPECT_EQ(-1, GetShellInfo().spinnerStyle);
}

TEST_F(ViewHierarchyTest, DeviceTurnBeforeTheRunLoopRotatesNothingAndAppliesAtShowGameView)
{
    Launch(5, 4 | 8);
    EXPECT_EQ(4, GetCurrentOrientation());
    g_Events.clear();
    SetDeviceOrientation(3);
    EXPECT_EQ(4, GetCurrentOrientation());
    EXPECT_EQ(kLandscapeLeft, screen->GetScreenOrientation());
    EXPECT_TRUE(g_Events.empty()); // no notification, no wait for the graphics device
    // The turn to 3 was only remembered. ShowGameView applies it once the run loop is prepared,
    // hence the single "finish" and no rotation notification.
    SetViewRunLoopPrepared();
    ShowGameView();
    EXPECT_EQ(3, GetCurrentOrientation());
    EXPECT_EQ(kLandscapeRight, screen->GetScreenOrientation());
    EXPECT_NEAR(3.14159265 / 2, GetMainViewTransform().angle, 1e-6);
    EXPECT_EQ(std::vector<std::string>({"finish"}), g_Events);
}

TEST_F(ViewHierarchyTest, AllowedTurnPostsBothNotificationsAndAForbiddenOneNeverReachesTheScreen)
{
    Launch(5, 4 | 8);
    Prepare();
    SetDeviceOrientation(3);
    EXPECT_EQ(std::vector<std::string>({kViewWillRotateNotification, kViewDidRotateNotification}), g_Events);
    EXPECT_EQ(kLandscapeRight, screen->GetScreenOrientation());
    EXPECT_EQ(1024.0f, GetMainViewTransform().bounds.width); // same size: no extra frame
    g_Events.clear();
    SetDeviceOrientation(1); // portrait is not allowed
    SetDeviceOrientation(2);
    EXPECT_TRUE(g_Events.empty());
    EXPECT_EQ(kLandscapeRight, screen->GetScreenOrientation());
    EXPECT_EQ(3, GetCurrentOrientation());
    {
        // The capture has its own scope so that it covers this call only. 7 is outside 1 to 4: it
        // logs one error and the orientation stays 3.
        LogCapture log;
        SetDeviceOrientation(7);
        EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "7"));
    }
    EXPECT_EQ(3, GetCurrentOrientation());
}

TEST_F(ViewHierarchyTest, ResizingRotationDrawsOneFrameAtOnceAfterTheDidRotateNotification)
{
    // Before 6.0 the per-orientation answer decides; all four allowed.
    Launch(5, 1 | 2 | 4 | 8, false);
    Prepare();
    SetDeviceOrientation(1);
    // The frame comes last, so it is drawn when the rotation is already complete.
    EXPECT_EQ(std::vector<std::string>({kViewWillRotateNotification, kViewDidRotateNotification, "frame"}), g_Events);
    EXPECT_EQ(kPortrait, screen->GetScreenOrientation());
    EXPECT_EQ(768.0f, GetMainViewTransform().bounds.width);
    EXPECT_EQ(1536, screen->GetWidth()); // the screen manager's size turned with it
    EXPECT_FALSE(TakeViewResized());    // the frame drawn at once took the flag
}

TEST_F(ViewHierarchyTest, FixedRequestedOrientationIgnoresTheDevice)
{
    Launch(4, 1 | 2 | 4 | 8);
    Prepare();
    SetDeviceOrientation(1);
    SetDeviceOrientation(3);
    EXPECT_TRUE(g_Events.empty());
    EXPECT_EQ(4, GetCurrentOrientation());
    // A script asks for landscape right: the next frame applies it.
    screen->SetRequestedOrientation(3);
    // A change of the requested orientation is picked up by this per-frame check. It waits for
    // rendering to finish but posts no rotation notifications.
    CheckOrientationChange();
    EXPECT_EQ(3, GetCurrentOrientation());
    EXPECT_EQ(std::vector<std::string>({"finish"}), g_Events);
}

TEST_F(ViewHierarchyTest, ScriptChangeOfAllowedOrientationsReEvaluatesTheDeviceOnFiveOneNotFourThree)
{
    for (bool atLeast5_0 : {true, false})
    {
        Launch(5, 4 | 8, false, atLeast5_0);
        Prepare();
        SetDeviceOrientation(1); // refused: portrait is not allowed yet
        EXPECT_EQ(4, GetCurrentOrientation());
        screen->SetAllowedOrientation(1, true);
        // The device still reports portrait from the refused turn. From 5.0 on the check asks for
        // the rotation again and reaches 1; before that the view stays at 4.
        CheckOrientationChange();
        EXPECT_EQ(atLeast5_0 ? 1 : 4, GetCurrentOrientation()) << atLeast5_0;
        // The next pass launches again, so the views of this one must go first. TearDown calls the
        // release once more, so it has to accept having nothing left.
        ReleaseViewHierarchy();
        // The pass from 5.0 on ends in portrait; the next one has to start from the landscape left
        // that SetUp gave.
        screen->SetScreenOrientation(kLandscapeLeft);
    }
}
