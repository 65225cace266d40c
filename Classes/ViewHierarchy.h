#pragma once
// The shell's views on its one window: the splash shown from launch until the game view, the game
// view under its root view controller, the view's kept rotation, and the device orientation that
// the autorotation answers let through (a rotation posts "kMirelViewWillRotate", is applied, and
// posts "kMirelViewDidRotate"; a view whose size changed draws one engine frame at once).

#include "Classes/ViewOrientation.h"

#include <string>

struct ViewHierarchySetup
{
    std::string dataFolder;       // where Info.json is read
    float screenWidthPoints = 0;  // the device's screen, any shape; its bounds are taken portrait
    float screenHeightPoints = 0;
    float scale = 1.0f;
    bool pad = true;
    bool desktop = false;
    bool atLeast5_0 = true;
    bool atLeast6_0 = true;
    int deviceOrientation = 4; // how the device is held at launch
};

// What the view layer asks of the shell.
struct ViewHierarchyCallbacks
{
    void (*finishRendering)() = nullptr;
    // After a rotation whose view changed size: re-create the surface and run one engine step.
    void (*resizedAfterRotation)() = nullptr;
    // Windowed runs show the splash image (by name) until the game view.
    void (*showSplash)(const std::string& name) = nullptr;
    // The spinner on the splash, of a system style (0 large white, 1 white, 2 grey), and its end.
    void (*showActivityIndicator)(int style) = nullptr;
    void (*hideActivityIndicator)() = nullptr;
};

void CreateViewHierarchy(const ViewHierarchySetup& setup, const ViewHierarchyCallbacks& callbacks);
void ReleaseViewHierarchy();
// prepareRunLoop's first step: the shell takes the splash controller's orientation.
void SyncOrientationWithSplash();
void SetViewRunLoopPrepared();
// The splash goes, the game view comes up and takes its controller's orientation.
void ShowGameView();
bool IsGameViewShown();
// Once a frame.
void CheckOrientationChange();
// The device turned (1..4): before the game view it is only remembered; afterwards the root view
// controller rotates when the answers allow it.
void SetDeviceOrientation(int orientation);
// A movie controller's rotation, applied at the next check.
void SetPendingOrientation(int orientation);

int GetCurrentOrientation();
const ViewTransform& GetMainViewTransform();
const std::string& GetSplashImageName();
const ShellInfo& GetShellInfo();
// Set when the view's bounds changed size since the flag was last taken.
bool TakeViewResized();
