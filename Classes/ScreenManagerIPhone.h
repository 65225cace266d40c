#pragma once
// The shell's screen manager: sizes follow the interface orientation, resolution requests become
// the engine's window rectangle (which the frame loop turns into a rebuilt main surface), the
// sleep timeout is the idle timer, and the refresh rate is always 60.

#include "Classes/ScreenManager.h"

// What RenderManager::SetWindowRect does to the screen here: until a render manager installs its
// own, the rectangle's size becomes the screen manager's width and height.
typedef void (*SetWindowRectFunction)(int x, int y, int width, int height);
void SetWindowRectHook(SetWindowRectFunction hook);
SetWindowRectFunction GetWindowRectHook();
void SetRenderWindowRect(int x, int y, int width, int height);

class ScreenManagerIPhone : public ScreenManager
{
public:
    bool SetResolution(int width, int height, bool fullscreen, int refreshRate) override;
    ScreenResolution GetCurrentResolution() const override;
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    float GetDPI() const override;
    void SetScreenOrientation(int orientation) override;

    // Native size = current size: the main surface's size, set once at device creation.
    void SetNativeSize(int width, int height);
    int GetNativeWidth() const { return m_NativeWidth; }
    int GetNativeHeight() const { return m_NativeHeight; }

private:
    int m_NativeWidth = 0;
    int m_NativeHeight = 0;
};
