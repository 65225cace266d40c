// The view layer's orientation rules: conversions, the kept view transform, the autorotation
// answers, Info.json, the splash image's name and the per-frame orientation check.

#include "Classes/ViewOrientation.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const double kPi = 3.14159265358979323846;
// The allowed bit of orientation n is 1 << (n - 1), so 3 gives 4 and 4 gives 8.
const int kBothLandscapes = 4 | 8; // allowed bits of 3 and 4
const int kAllFour = 1 | 2 | 4 | 8;
} // namespace

TEST(ViewOrientation, ConvertKeepsTheFourOrientationsAndGivesTheirAllowedBits)
{
    // Values outside 1 to 4 become portrait together with its bit. The 5 that means auto-rotation
    // as a request is no exception, as it is not an interface orientation.
    struct Case
    {
        int in, out, bit;
    } const cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 4, 8}, {0, 1, 1}, {5, 1, 1}, {6, 1, 1}, {-3, 1, 1}};
    for (const Case& c : cases)
    {
        // No orientation has the bit -1, so a call that left the output untouched would fail the
        // comparison.
        int bit = -1;
        EXPECT_EQ(c.out, ConvertInterfaceOrientation(c.in, &bit)) << c.in;
        EXPECT_EQ(c.bit, bit) << c.in;
    }
    EXPECT_EQ(3, ConvertInterfaceOrientation(3)); // the bit is optional
}

TEST(ViewOrientation, StatusBarOrientationOutsideOneToFourIsPortrait)
{
    // The values next to both ends of the range, 0 and 5, are here along with ones further out.
    const int in[] = {-1, 0, 1, 2, 3, 4, 5, 99};
    const int out[] = {1, 1, 1, 2, 3, 4, 1, 1};
    for (size_t i = 0; i < sizeof(in) / sizeof(in[0]); ++i)
        EXPECT_EQ(out[i], NormalizeStatusBarOrientation(in[i])) << in[i];
}

TEST(ViewOrientation, ViewTransformRotatesAndSwapsTheBoundsForLandscapes)
{
    // The bounds passed in are those of the portrait screen. Orientations 3 and 4 turn 768 x 1024
    // into 1024 x 768, with angles of opposite sign, while 2 turns by π and keeps the size.
    const ViewBounds screen = {0.0f, 0.0f, 768.0f, 1024.0f};
    struct Case
    {
        int orientation;
        double angle;
        float width, height;
    } const cases[] = {{1, 0.0, 768, 1024}, {2, kPi, 768, 1024}, {3, kPi / 2, 1024, 768},
                       {4, -kPi / 2, 1024, 768}, {0, 0.0, 768, 1024}, {5, 0.0, 768, 1024}};
    for (const Case& c : cases)
    {
        const ViewTransform t = ApplyViewTransform(c.orientation, screen);
        EXPECT_NEAR(c.angle, t.angle, 1e-6) << c.orientation;
        EXPECT_EQ(c.width, t.bounds.width) << c.orientation;
        EXPECT_EQ(c.height, t.bounds.height) << c.orientation;
    }
    // x and y swap with the sizes.
    const ViewTransform offset = ApplyViewTransform(3, ViewBounds{5.0f, 7.0f, 10.0f, 20.0f});
    // The origin (5, 7) becomes (7, 5), just as the size 10 x 20 would become 20 x 10.
    EXPECT_EQ(7.0f, offset.bounds.x);
    EXPECT_EQ(5.0f, offset.bounds.y);
}

TEST(ViewOrientation, AutorotationAnswersFollowTheRequestedOrientation)
{
    // A mask has bit n for orientation n, one place above the allowed bit. With request 5 the
    // allowed bits shift up by one: 12 gives 24, 15 gives 30 and 0 gives an empty mask, though
    // autorotation is still answered with yes. Any other request ignores the allowed bits and
    // gives one orientation: 4 gives 1 << 4 = 16, while 0 and 6 convert to portrait and give 2.
    struct Case
    {
        int requested, allowed, mask;
        bool autorotate;
    } const cases[] = {
        {5, kBothLandscapes, 24, true}, {5, kAllFour, 30, true}, {5, 1, 2, true}, {5, 0, 0, true},
        {4, kAllFour, 16, false},       {3, kAllFour, 8, false}, {1, 0, 2, false}, {2, 0, 4, false},
        {0, kAllFour, 2, false},        {6, kAllFour, 2, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.mask, SupportedInterfaceOrientations(c.requested, c.allowed)) << c.requested;
        EXPECT_EQ(c.autorotate, ShouldAutorotate(c.requested)) << c.requested;
    }
    // Per orientation: under auto-rotation the allowed bits decide, else only the requested one.
    EXPECT_TRUE(ShouldAutorotateToInterfaceOrientation(5, kBothLandscapes, 3));
    EXPECT_TRUE(ShouldAutorotateToInterfaceOrientation(5, kBothLandscapes, 4));
    EXPECT_FALSE(ShouldAutorotateToInterfaceOrientation(5, kBothLandscapes, 1));
    EXPECT_FALSE(ShouldAutorotateToInterfaceOrientation(5, kBothLandscapes, 2));
    // No orientation is allowed here, yet the fixed request is accepted, because the allowed bits
    // count only under auto-rotation.
    EXPECT_TRUE(ShouldAutorotateToInterfaceOrientation(4, 0, 4));
    EXPECT_FALSE(ShouldAutorotateToInterfaceOrientation(4, kAllFour, 3));
    EXPECT_TRUE(ShouldAutorotateToInterfaceOrientation(1, 0, 7)); // 7 converts to portrait
    // The per-orientation question is only there before 6.0.
    EXPECT_TRUE(HasShouldAutorotateToInterfaceOrientation(false));
    EXPECT_FALSE(HasShouldAutorotateToInterfaceOrientation(true));
}

TEST(ShellInfo, OrientationsAndSpinnerStyleFromInfoJson)
{
    // An absent list means all four orientations, mask 30. Entries that are no known orientation
    // add no bit but still count as listed: "Portrait, Sideways, 7" gives mask 2 with several set.
    // A spinner style that is missing, a string or a fraction reads as -1, while 0 is a real style
    // and must not be taken for missing.
    struct Case
    {
        const char* text;
        int mask;
        bool several;
        int spinner;
    } const cases[] = {
        {R"({"UISupportedInterfaceOrientations":["UIInterfaceOrientationLandscapeRight","UIInterfaceOrientationLandscapeLeft"]})",
         24, true, -1},
        {R"({"UISupportedInterfaceOrientations":["UIInterfaceOrientationPortrait","Sideways",7]})", 2, true, -1},
        {R"({"UISupportedInterfaceOrientations":["UIInterfaceOrientationLandscapeLeft"],"Mirel_LoadingActivityIndicatorStyle":2})",
         16, false, 2},
        {R"({"Mirel_LoadingActivityIndicatorStyle":-1})", 30, true, -1},
        {R"({"Mirel_LoadingActivityIndicatorStyle":"big"})", 30, true, -1},
        {R"({"Mirel_LoadingActivityIndicatorStyle":1.5})", 30, true, -1},
        {R"({"Mirel_LoadingActivityIndicatorStyle":0})", 30, true, 0},
        {R"({})", 30, true, -1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const ShellInfo info = ParseShellInfo(c.text, "Info.json");
        EXPECT_EQ(c.mask, info.Mask()) << c.text;
        EXPECT_EQ(c.several, info.severalListed) << c.text;
        EXPECT_EQ(c.spinner, info.spinnerStyle) << c.text;
        // Unknown entries and unusable spinner values are passed over silently; an error is kept
        // for a damaged file.
        EXPECT_EQ(0u, log.Count()) << c.text;
    }
}

TEST(ShellInfo, DamagedFileListsAllFourWithOneError)
{
    // In order: text that breaks off, a root that is not an object, an empty text, and a string
    // where the list of orientations belongs.
    const char* const damaged[] = {"{\"UISupportedInterfaceOrientations\": [", "[1,2]", "",
                                   R"({"UISupportedInterfaceOrientations":"UIInterfaceOrientationPortrait"})"};
    for (const char* text : damaged)
    {
        LogCapture log;
        const ShellInfo info = ParseShellInfo(text, "Data/Info.json");
        EXPECT_EQ(30, info.Mask()) << text;
        EXPECT_EQ(-1, info.spinnerStyle) << text;
        // The second argument of ParseShellInfo is the name the error has to mention. Each text
        // gives exactly one error, and the caller still gets usable defaults.
        EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "Data/Info.json")) << text;
    }
}

TEST(SplashImage, NameByDeviceOrientationAndScale)
{
    // A default ShellInfo lists all four orientations, so the other two are made by clearing
    // flags.
    ShellInfo both;                     // all four listed
    ShellInfo landscapes;
    landscapes.portrait = landscapes.upsideDown = false;
    ShellInfo portraits;
    portraits.landscapeLeft = portraits.landscapeRight = false;
    // On the iPad the device orientation picks Landscape or Portrait, but only among the listed
    // ones: landscapes held at 1 still give Default-Landscape. Phone and desktop names ignore the
    // orientation. A scale of 2 adds @2x, and the 568 point phone has its own name.
    struct Case
    {
        SplashScreenKind screen;
        const ShellInfo* info;
        int orientation;
        const char* name;
    } const cases[] = {
        {{false, false, 568.0f, 2.0f}, &both, 1, "Default-568h@2x"},     // 4-inch phone
        {{false, false, 480.0f, 2.0f}, &both, 1, "Default@2x"},          // 3.5-inch retina phone
        {{false, false, 480.0f, 1.0f}, &both, 3, "Default"},
        {{true, false, 1024.0f, 1.0f}, &both, 4, "Default-Landscape"},   // non-retina iPad, landscape
        {{true, false, 1024.0f, 1.0f}, &both, 1, "Default-Portrait"},
        {{true, false, 1024.0f, 2.0f}, &landscapes, 4, "Default-Landscape@2x"},
        {{true, false, 1024.0f, 2.0f}, &landscapes, 1, "Default-Landscape@2x"}, // no portrait listed
        {{true, false, 1024.0f, 2.0f}, &portraits, 3, "Default-Portrait@2x"},   // no landscape listed
        {{false, true, 720.0f, 1.0f}, &both, 3, "Default"},              // desktop
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, SplashImageName(c.screen, *c.info, c.orientation)) << c.name;
    // The splash starts as the device is held when that is listed, else in the first listed.
    EXPECT_EQ(4, SplashInitialOrientation(landscapes, 4));
    // The device is in portrait, which is not listed, so the first listed landscape is taken, 3
    // rather than 4.
    EXPECT_EQ(3, SplashInitialOrientation(landscapes, 1));
    EXPECT_EQ(1, SplashInitialOrientation(portraits, 4));
    EXPECT_TRUE(SplashShouldAutorotate(landscapes));
    EXPECT_EQ(24, SplashSupportedInterfaceOrientations(landscapes));
}

namespace
{
// Records what the orientation state asks of the shell, in order.
class RecordingHost : public ViewOrientationHost
{
public:
    // Calls are kept as text such as "screen 4", so one comparison checks which calls came, their
    // arguments and their order.
    std::vector<std::string> calls;
    bool settingsChanged = false;
    void FinishRendering() override { calls.push_back("finish"); }
    void SetScreenOrientation(int o) override { calls.push_back("screen " + std::to_string(o)); }
    void SetViewTransform(int o) override { calls.push_back("view " + std::to_string(o)); }
    void AttemptRotationToDeviceOrientation() override { calls.push_back("attempt"); }
    // Taking the flag also clears it, so one change is reported once. The call is not logged; a
    // test sees that it happened by the flag having dropped.
    bool TakeOrientationSettingsChanged() override
    {
        const bool changed = settingsChanged;
        settingsChanged = false;
        return changed;
    }
};
typedef std::vector<std::string> Calls;
} // namespace

TEST(ViewOrientationState, SyncAppliesANewControllerOrientationUnlessPortrait)
{
    ViewOrientationState state;
    RecordingHost host;
    EXPECT_EQ(0, state.GetCurrentOrientation());
    // The state starts at 0, so even portrait counts as new. It reaches the screen only, since a
    // view in portrait needs no turn.
    state.SyncOrientationWithController(1, host);
    EXPECT_EQ(Calls({"screen 1"}), host.calls);
    host.calls.clear();
    state.SyncOrientationWithController(9, host); // converts to 1: no change
    EXPECT_TRUE(host.calls.empty());
    state.SyncOrientationWithController(4, host);
    // Before the run loop is prepared nothing waits for the graphics device.
    EXPECT_EQ(Calls({"screen 4", "screen 4", "view 4"}), host.calls);
    EXPECT_EQ(4, state.GetCurrentOrientation());
    host.calls.clear();
    // From here on applying an orientation first waits for rendering to finish, and only then
    // changes the screen and the view.
    state.SetRunLoopPrepared(true);
    state.ApplyInterfaceOrientation(3, host);
    EXPECT_EQ(Calls({"finish", "screen 3", "view 3"}), host.calls);
}

TEST(ViewOrientationState, FixedRequestIsAppliedOnceWhateverTheDevice)
{
    // Requested landscape left with the device in portrait: the view turns by -π/2 once.
    ViewOrientationState state;
    RecordingHost host;
    state.SyncOrientationWithController(1, host);
    state.SetRunLoopPrepared(true);
    host.calls.clear();
    state.CheckOrientationChange(4, true, host);
    EXPECT_EQ(Calls({"finish", "screen 4", "view 4"}), host.calls);
    host.calls.clear();
    // The first check made 4 the current orientation, so the same request now finds nothing to do.
    // Without that, every frame would wait for the graphics device.
    state.CheckOrientationChange(4, true, host);
    EXPECT_TRUE(host.calls.empty());
    const ViewTransform t = ApplyViewTransform(4, ViewBounds{0, 0, 768, 1024});
    EXPECT_NEAR(-kPi / 2, t.angle, 1e-6);
    EXPECT_EQ(1024.0f, t.bounds.width);
    EXPECT_EQ(16, SupportedInterfaceOrientations(4, kAllFour)); // UIKit hears of landscape left only
}

TEST(ViewOrientationState, ChangedAllowedOrientationsAreReEvaluatedFromFiveZeroOn)
{
    // The third case has a fixed request: the settings flag is not even taken, so it stays raised
    // for a later check under auto-rotation. Before 5.0 the flag is taken but no rotation is
    // attempted.
    struct Case
    {
        int requested;
        bool atLeast5_0;
        bool attempts;
        bool flagCleared;
    } const cases[] = {{5, true, true, true}, {5, false, false, true}, {4, true, false, false}};
    for (const Case& c : cases)
    {
        ViewOrientationState state;
        RecordingHost host;
        // The start already matches the fixed request of 4; otherwise the check would apply that
        // request and add calls that have nothing to do with the flag.
        state.SyncOrientationWithController(c.requested == 4 ? 4 : 3, host);
        host.calls.clear();
        host.settingsChanged = true;
        state.CheckOrientationChange(c.requested, c.atLeast5_0, host);
        // The test for an empty list must come first, as calls[0] does not exist when nothing was
        // called.
        EXPECT_EQ(c.attempts, !host.calls.empty() && host.calls[0] == "attempt") << c.requested << c.atLeast5_0;
        EXPECT_EQ(c.flagCleared, !host.settingsChanged) << c.requested << c.atLeast5_0;
        // Nothing further without a new change.
        host.calls.clear();
        state.CheckOrientationChange(c.requested, c.atLeast5_0, host);
        EXPECT_TRUE(host.calls.empty());
    }
}

TEST(ViewOrientationState, PendingOrientationThenTheRequestedOneTheFrameAfter)
{
    ViewOrientationState state;
    RecordingHost host;
    state.SyncOrientationWithController(4, host);
    state.SetRunLoopPrepared(true);
    host.calls.clear();
    // A pending orientation goes before the requested one. The first check applies 1 and stops
    // there; the second finds the request of 4 different from the current 1 and goes back.
    state.SetPendingOrientation(1); // a movie rotated the interface to portrait
    state.CheckOrientationChange(4, true, host);
    EXPECT_EQ(Calls({"finish", "screen 1", "view 1"}), host.calls);
    // 0 means that nothing is pending.
    EXPECT_EQ(0, state.GetPendingOrientation());
    host.calls.clear();
    state.CheckOrientationChange(4, true, host);
    EXPECT_EQ(Calls({"finish", "screen 4", "view 4"}), host.calls);
    // A pending orientation equal to the current one is only cleared.
    host.calls.clear();
    state.SetPendingOrientation(4);
    // Under request 5 no fixed orientation could cause calls, so the empty log concerns the
    // pending value alone.
    state.CheckOrientationChange(5, false, host);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(0, state.GetPendingOrientation());
}
