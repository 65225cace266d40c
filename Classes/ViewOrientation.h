#pragma once
// The game view's interface orientation, which the shell applies itself by keeping a rotation of
// the main view (the window never turns: the transform maps touches and sizes, presents stay
// upright), the autorotation answers given on behalf of the engine's screen settings, the two
// rotation notifications, the splash image's name and the application's Info.json keys.
//
// Orientations: 1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape left; the
// screen manager adds 5 for auto-rotation. Allowed-orientation bits 1, 2, 4, 8 and orientation
// masks 2, 4, 8, 16 belong to 1..4 in that order.

#include <string>

extern const char* const kViewWillRotateNotification; // "kMirelViewWillRotate"
extern const char* const kViewDidRotateNotification;  // "kMirelViewDidRotate"

// 2, 3 and 4 stay, anything else is 1; `bit` (when given) gets the result's allowed bit.
int ConvertInterfaceOrientation(int orientation, int* bit = nullptr);
// The value when it is 1..4, else 1.
int NormalizeStatusBarOrientation(int value);
// 1..4 → 2, 4, 8, 16; anything else 0.
int InterfaceOrientationMask(int orientation);

struct ViewBounds
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};
struct ViewTransform
{
    float angle = 0.0f; // radians
    ViewBounds bounds;
};
// Rotation by π for 2, π/2 for 3, -π/2 for 4, none otherwise; the screen's bounds, with x and y
// and width and height swapped for 3 and 4.
ViewTransform ApplyViewTransform(int orientation, const ViewBounds& screenBounds);

// The autorotation answers for a requested orientation r (5 auto-rotation); `allowedBits` is the
// screen manager's set of allowed-orientation bits.
int SupportedInterfaceOrientations(int requested, int allowedBits);
bool ShouldAutorotate(int requested);
bool ShouldAutorotateToInterfaceOrientation(int requested, int allowedBits, int orientation);
// The per-orientation question exists only on systems before 6.0.
bool HasShouldAutorotateToInterfaceOrientation(bool atLeast6_0);

// Info.json: "UISupportedInterfaceOrientations" and "Mirel_LoadingActivityIndicatorStyle".
struct ShellInfo
{
    bool portrait = true, upsideDown = true, landscapeRight = true, landscapeLeft = true;
    bool severalListed = true; // more than one entry listed
    int spinnerStyle = -1;     // below 0: no spinner
    bool AnyLandscape() const { return landscapeRight || landscapeLeft; }
    bool AnyPortrait() const { return portrait || upsideDown; }
    int Mask() const;
    bool Lists(int orientation) const;
};
// Unknown orientation names are ignored; an absent key lists all four; a damaged file logs one
// error naming `fileName` and gives all four and no spinner; a style that is not an integer shows
// none.
ShellInfo ParseShellInfo(const std::string& text, const std::string& fileName);
// Reads <dataFolder>/Info.json; a missing file is the defaults without an error.
ShellInfo LoadShellInfo(const std::string& dataFolder);

// What the splash controller answers: several listed orientations rotate; the listed masks.
bool SplashShouldAutorotate(const ShellInfo& info);
int SplashSupportedInterfaceOrientations(const ShellInfo& info);
// The orientation the splash starts in for a device held in `deviceOrientation`: it when listed,
// else the first listed of 1, 2, 3, 4.
int SplashInitialOrientation(const ShellInfo& info, int deviceOrientation);

// The splash image's name, "Default%s%s": on an iPad "-Portrait" when a portrait family is listed
// and (o is not landscape or no landscape is listed), else "-Landscape"; on other devices empty,
// "-568h" on a screen 568 points high; "@2x" for a scale above 1.
struct SplashScreenKind
{
    bool pad = false;
    bool desktop = false; // the desktop profile shows the plain "Default"
    float screenPointsHeight = 0.0f;
    float scale = 1.0f;
};
std::string SplashImageName(const SplashScreenKind& screen, const ShellInfo& info, int orientation);

// What applying an orientation does to the world outside the orientation state.
class ViewOrientationHost
{
public:
    virtual ~ViewOrientationHost() {}
    virtual void FinishRendering() = 0;
    virtual void SetScreenOrientation(int orientation) = 0;
    virtual void SetViewTransform(int orientation) = 0; // transform and status bar
    virtual void AttemptRotationToDeviceOrientation() = 0;
    // Whether the screen manager's allowed orientations changed since the last call; clears it.
    virtual bool TakeOrientationSettingsChanged() = 0;
};

// The shell's orientation state: current (0 until first set), pending (a movie's, 0 when none),
// and whether the run loop is prepared.
class ViewOrientationState
{
public:
    int GetCurrentOrientation() const { return m_Current; }
    void SetPendingOrientation(int orientation) { m_Pending = orientation; }
    int GetPendingOrientation() const { return m_Pending; }
    void SetRunLoopPrepared(bool prepared) { m_RunLoopPrepared = prepared; }
    bool IsRunLoopPrepared() const { return m_RunLoopPrepared; }

    // A controller's orientation: a new one is told to the screen manager and, unless portrait,
    // applied to the view.
    void SyncOrientationWithController(int controllerOrientation, ViewOrientationHost& host);
    // Rendering finished (once the run loop is prepared), screen orientation, view transform.
    void ApplyInterfaceOrientation(int orientation, ViewOrientationHost& host);
    // Once a frame: re-evaluation under auto-rotation (5.0 and later), the pending orientation,
    // else a fixed requested one.
    void CheckOrientationChange(int requested, bool atLeast5_0, ViewOrientationHost& host);
    // A rotation the answers allowed: the target becomes current and the screen manager's.
    void WillRotate(int target, ViewOrientationHost& host);

private:
    int m_Current = 0;
    int m_Pending = 0;
    bool m_RunLoopPrepared = false;
};
