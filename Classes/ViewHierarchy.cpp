/*
 * Keeps what the shell shows, the splash and later the game view, in g_View, along with the view's
 * rotation and the held device orientation. CreateViewHierarchy must come first, as it resets that
 * state; ShowGameView then ends the splash and lets device turns rotate the view. Orientation
 * changes take two paths: SetDeviceOrientation asks the autorotation answers and posts
 * notifications, while CheckOrientationChange applies pending or fixed orientations through
 * ViewOrientationState and posts none. Both reach SetViewTransform of the host, which recomputes
 * the transform and flags a changed size.
 */
#include "Classes/ViewHierarchy.h"

#include "Classes/ShellSettings.h"
#include "Platform/Shell/KeyboardDelegate.h"
#include "Platform/Shell/NotificationCenter.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
struct ViewHierarchyState
{
    ViewHierarchySetup setup;
    ViewHierarchyCallbacks callbacks;
    ShellInfo info;
    ViewOrientationState orientation;
    ViewBounds screenBounds; // portrait, in points
    ViewTransform transform;
    int transformOrientation = 0; // what the kept transform is for; 0 none yet
    int splashOrientation = 1;
    std::string splashName;
    bool splashShown = false;
    bool gameViewShown = false;
    int deviceOrientation = 1;
    float lastWidth = 0.0f, lastHeight = 0.0f; // the game view's size at its last layout
    bool viewResized = false;
};
ViewHierarchyState g_View;
const int kRootViewController = 0; // the notifications' object: the one root view controller
const ShellInfo kNoInfo;

// Without a screen manager this gives 0, neither a fixed orientation nor 5: autorotation is
// refused, the supported mask falls back to portrait and the per-frame check requests nothing.
int RequestedOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetRequestedOrientation() : 0;
}

int AllowedBits()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetAllowedOrientations() : 0;
}

// The orientation a controller takes when shown: the device's when its mask has it, else the
// interface's current one when it has that, else the first it has.
int ControllerOrientation(int mask, int device, int current)
{
    // With mask 24 (orientations 3 and 4), device 1 and current 4, the device's bit 2 is missing
    // and the current one's bit 16 is present, so 4 is returned. A current of 0, not yet set, has
    // mask 0 and falls through to the loop.
    if (mask & InterfaceOrientationMask(device))
        return device;
    if (mask & InterfaceOrientationMask(current))
        return current;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (mask & InterfaceOrientationMask(orientation))
            return orientation;
    return 1;
}

// The game view's layout after its bounds changed: a new size raises the view-resized flag.
void LayoutGameView()
{
    // Bounds of 768 x 1024 turned from 1 to 3 become 1024 x 768 and raise the flag; from 3 to 4
    // the size stays and nothing is raised.
    const float width = g_View.transform.bounds.width;
    const float height = g_View.transform.bounds.height;
    if (width != g_View.lastWidth || height != g_View.lastHeight)
    {
        g_View.lastWidth = width;
        g_View.lastHeight = height;
        g_View.viewResized = true;
    }
}

class ShellOrientationHost : public ViewOrientationHost
{
public:
    void FinishRendering() override
    {
        if (g_View.callbacks.finishRendering)
            g_View.callbacks.finishRendering();
    }
    // The leading :: is needed: an unqualified name would find this method and recurse without
    // end.
    void SetScreenOrientation(int orientation) override { ::SetScreenOrientation(orientation); }
    void SetViewTransform(int orientation) override
    {
        // The keyboard's input hides while the view turns and comes back laid out for the new
        // orientation.
        KeyboardDelegate::StartReorientation();
        // Computed afresh from the portrait bounds, not from the kept ones, so repeated turns do
        // not swap the sides twice.
        g_View.transform = ApplyViewTransform(orientation, g_View.screenBounds);
        if (orientation != g_View.transformOrientation)
        {
            g_View.transformOrientation = orientation;
            std::printf("-> orientation %d\n", orientation);
            std::fflush(stdout);
        }
        if (g_View.gameViewShown)
            LayoutGameView();
        KeyboardDelegate::FinishReorientation();
    }
    // Runs inside ViewOrientationState::CheckOrientationChange and may rotate the view, so the
    // current orientation can change before that method goes on.
    void AttemptRotationToDeviceOrientation() override { SetDeviceOrientation(g_View.deviceOrientation); }
    bool TakeOrientationSettingsChanged() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen && screen->TakeOrientationSettingsChanged();
    }
};
ShellOrientationHost g_Host;

// The root view controller's rotation, when the answers let the device's orientation through.
void RotateRootViewController(int orientation)
{
    const int requested = RequestedOrientation();
    if (!ShouldAutorotate(requested))
        return;
    // Before 6.0 the per-orientation question is asked, from 6.0 on the mask. The two agree here:
    // allowed bits 12 and orientation 3 give 12 & 4 in the one and 24 & 8 in the other.
    const bool allowed = HasShouldAutorotateToInterfaceOrientation(g_View.setup.atLeast6_0)
                             ? ShouldAutorotateToInterfaceOrientation(requested, AllowedBits(), orientation)
                             : (SupportedInterfaceOrientations(requested, AllowedBits()) &
                                InterfaceOrientationMask(orientation)) != 0;
    if (!allowed || orientation == g_View.orientation.GetCurrentOrientation())
        return;
    // willRotate: the engine hears of the new orientation first; then the view turns and lays
    // out; didRotate: a view of a new size is drawn at once.
    g_View.orientation.WillRotate(orientation, g_Host);
    // At this point GetCurrentOrientation is already new while GetMainViewTransform is still old;
    // by the second notification both match.
    PostNotification(kViewWillRotateNotification, &kRootViewController);
    g_Host.SetViewTransform(orientation);
    PostNotification(kViewDidRotateNotification, &kRootViewController);
    if (g_View.viewResized)
    {
        // Cleared before the callback, so TakeViewResized does not report the same resize again.
        g_View.viewResized = false;
        if (g_View.callbacks.resizedAfterRotation)
            g_View.callbacks.resizedAfterRotation();
    }
}
} // namespace

void CreateViewHierarchy(const ViewHierarchySetup& setup, const ViewHierarchyCallbacks& callbacks)
{
    g_View = ViewHierarchyState();
    g_View.setup = setup;
    g_View.callbacks = callbacks;
    g_View.info = LoadShellInfo(setup.dataFolder);
    g_View.deviceOrientation = ConvertInterfaceOrientation(setup.deviceOrientation);
    // The shorter side becomes the width, so 1024 x 768 is kept as 768 x 1024; ApplyViewTransform
    // swaps the sides for landscape and relies on portrait input.
    g_View.screenBounds.width = std::min(setup.screenWidthPoints, setup.screenHeightPoints);
    g_View.screenBounds.height = std::max(setup.screenWidthPoints, setup.screenHeightPoints);
    g_View.transform = ApplyViewTransform(1, g_View.screenBounds);
    g_View.lastWidth = g_View.transform.bounds.width;
    g_View.lastHeight = g_View.transform.bounds.height;

    g_View.splashOrientation = SplashInitialOrientation(g_View.info, g_View.deviceOrientation);
    SplashScreenKind kind;
    kind.pad = setup.pad;
    kind.desktop = setup.desktop;
    kind.screenPointsHeight = g_View.screenBounds.height;
    kind.scale = setup.scale;
    g_View.splashName = SplashImageName(kind, g_View.info, g_View.splashOrientation);
    g_View.splashShown = true;
    if (callbacks.showSplash)
        callbacks.showSplash(g_View.splashName);
    if (g_View.info.spinnerStyle >= 0 && callbacks.showActivityIndicator)
        callbacks.showActivityIndicator(g_View.info.spinnerStyle);
}

// The transform, callbacks and orientation stay until the next CreateViewHierarchy; clearing both
// flags makes GetShellInfo give the defaults and stops device turns from rotating the view.
void ReleaseViewHierarchy()
{
    if (g_View.splashShown && g_View.callbacks.hideActivityIndicator)
        g_View.callbacks.hideActivityIndicator();
    g_View.splashShown = false;
    g_View.gameViewShown = false;
}

void SyncOrientationWithSplash()
{
    g_View.orientation.SyncOrientationWithController(g_View.splashOrientation, g_Host);
}

void SetViewRunLoopPrepared()
{
    g_View.orientation.SetRunLoopPrepared(true);
}

void ShowGameView()
{
    // Runs for a splash without a spinner too, so the callback must accept an end that had no
    // start.
    if (g_View.splashShown && g_View.callbacks.hideActivityIndicator)
        g_View.callbacks.hideActivityIndicator();
    g_View.splashShown = false;
    // Set before the sync, so a transform applied during it is laid out.
    g_View.gameViewShown = true;
    const int mask = SupportedInterfaceOrientations(RequestedOrientation(), AllowedBits());
    const int current = g_View.orientation.GetCurrentOrientation();
    g_View.orientation.SyncOrientationWithController(ControllerOrientation(mask, g_View.deviceOrientation, current),
                                                     g_Host);
    LayoutGameView();
    g_View.viewResized = false; // the surface is made for the view it is shown in
}

bool IsGameViewShown()
{
    return g_View.gameViewShown;
}

void CheckOrientationChange()
{
    g_View.orientation.CheckOrientationChange(RequestedOrientation(), g_View.setup.atLeast5_0, g_Host);
}

void SetDeviceOrientation(int orientation)
{
    if (orientation < 1 || orientation > 4)
    {
        ErrorString(Format("SetDeviceOrientation: %d is not a device orientation 1-4", orientation));
        return;
    }
    g_View.deviceOrientation = orientation;
    if (g_View.gameViewShown)
        RotateRootViewController(orientation);
}

void SetPendingOrientation(int orientation)
{
    // The conversion turns anything outside 1..4 into 1, so the state's 0 for "none" cannot be set
    // from here; a later call replaces one still waiting.
    g_View.orientation.SetPendingOrientation(ConvertInterfaceOrientation(orientation));
}

int GetCurrentOrientation()
{
    return g_View.orientation.GetCurrentOrientation();
}

const ViewTransform& GetMainViewTransform()
{
    return g_View.transform;
}

const std::string& GetSplashImageName()
{
    return g_View.splashName;
}

const ShellInfo& GetShellInfo()
{
    return g_View.splashShown || g_View.gameViewShown ? g_View.info : kNoInfo;
}

bool TakeViewResized()
{
    // RotateRootViewController consumes the flag itself, so one found here comes from an
    // orientation applied without it, such as a pending one.
    const bool resized = g_View.viewResized;
    g_View.viewResized = false;
    return resized;
}
