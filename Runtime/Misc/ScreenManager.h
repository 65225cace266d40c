#pragma once
// The engine's screen state (size, orientation, allowed orientations, cursor and sleep state) that
// scripts reach through the managed Screen class and that the shell reads and drives. The base
// class answers for a platform without a screen of its own; ScreenManagerIPhone is the shell's.

#include <vector>

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// Orientation bits of the allowed-orientation mask and the orientations 1..4 (5: auto-rotation).
enum ScreenOrientationBits
{
    kAllowPortrait = 1,
    kAllowPortraitUpsideDown = 2,
    kAllowLandscapeRight = 4, // orientation 3
    kAllowLandscapeLeft = 8   // orientation 4
};
enum ScreenOrientation
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeRight = 3,
    kLandscapeLeft = 4,
    kAutoRotation = 5
};

class ScreenManager
{
public:
    ScreenManager() {}
    virtual ~ScreenManager() {}

    // Once per frame: applies the pending resolution request, then the pending fullscreen change.
    virtual void Update();
    virtual bool SetResolution(int width, int height, bool fullscreen, int refreshRate);
    virtual std::vector<ScreenResolution> GetResolutions() const { return {}; }
    virtual ScreenResolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool GetAllowCursorLock() const { return false; }
    virtual void SetAllowCursorLock(bool) {}
    virtual bool GetCursorInsideWindow() const { return true; }
    virtual void SetCursorInsideWindow(bool) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool GetIsFocused() const { return true; }
    virtual void SetIsFocused(bool) {}
    virtual bool GetLockCursor() const { return m_CursorLocked; }
    virtual void SetLockCursor(bool locked);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual int GetRequestedWidth() const { return m_RequestedWidth; }
    virtual int GetRequestedHeight() const { return m_RequestedHeight; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetFullscreen() const { return m_IsFullscreen; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetWidthAndHeight(int width, int height);

    // A pending request, applied by the next Update.
    void RequestResolution(int width, int height, bool fullscreen, int refreshRate);
    void SetFullscreen(bool fullscreen);
    // Sets or clears one bit of kAllowPortrait..kAllowLandscapeLeft and raises the shell's
    // orientation-settings-changed flag.
    void SetAllowedOrientation(int bit, bool allowed);
    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    bool IsOrientationAllowed(int bit) const { return (m_AllowedOrientations & bit) != 0; }
    // False when the player is paused by the system: the cursor may not be locked then.
    void SetCursorFocus(bool focused);
    bool GetCursorFocus() const { return m_CursorFocus; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    int GetRequestedFullscreenChange() const { return m_RequestedFullscreenChange; }

    // Whether SetAllowedOrientation ran since the last call; cleared by the call.
    bool TakeOrientationSettingsChanged();

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullscreenChange = -1; // -1 none, 0 windowed, 1 fullscreen
    int m_RequestedRefreshRate = -1;
    int m_Flags = 0;                      // not read here
    bool m_RequestedFullscreen = false;
    bool m_ShowCursor = true;             // not read here
    bool m_CursorFocus = true;
    bool m_CursorLocked = false;
    bool m_IsFullscreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AllowedOrientations = 0;
    int m_ScreenOrientation = kPortrait;
    int m_RequestedOrientation = kOrientationUnknown;

private:
    void ApplyFullscreenChange(bool fullscreen);
    bool m_OrientationSettingsChanged = false;
};

// The process's screen manager, installed by the shell (its ScreenManagerIPhone); null before.
// The engine reads the screen through this base class, so nothing below the shell needs the shell.
void SetScreenManager(ScreenManager* manager); // takes ownership; null releases the current one
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();

// The engine switch that keeps the player windowed: fullscreen requests become windowed ones.
void SetWindowedOnly(bool windowedOnly);
bool IsWindowedOnly();
