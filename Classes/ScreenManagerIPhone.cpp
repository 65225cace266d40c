/*
 * Turns resolution and orientation requests into a window rectangle and passes it to whichever
 * hook is installed. An orientation change goes through the same path as a resolution request, so
 * the sides are swapped in one place. Without a hook, the rectangle's size goes straight to the
 * screen manager.
 */
#include "Classes/ScreenManagerIPhone.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Platform/Shell/DeviceInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
SetWindowRectFunction g_SetWindowRect = nullptr;
const int kIdleTimerTimeout = 15;
}

DECLARE_ENGINE_HOOK(SetWindowRectHook);
void SetWindowRectHook(SetWindowRectFunction hook)
{
    g_SetWindowRect = hook;
}

SetWindowRectFunction GetWindowRectHook()
{
    return g_SetWindowRect;
}

// An installed hook takes over completely, so it has to pass the new size on to the screen manager
// itself. The fallback ignores x and y.
void SetRenderWindowRect(int x, int y, int width, int height)
{
    if (g_SetWindowRect)
    {
        g_SetWindowRect(x, y, width, height);
        return;
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetWidthAndHeight(width, height);
}

bool ScreenManagerIPhone::SetResolution(int width, int height, bool, int)
{
    if ((width != m_NativeWidth || height != m_NativeHeight) && GetGraphicsCaps().npotRT == kNPOTNone)
    {
        PrintfConsole("NPOT RTs are not supported: ignoring SetResolution\n");
        return false;
    }
    // The orientation, not the argument order, decides which side is the width: 960x640 and
    // 640x960 both become 640x960 in portrait and 960x640 in landscape.
    const int lo = std::min(width, height);
    const int hi = std::max(width, height);
    const bool landscape = m_ScreenOrientation == kLandscapeRight || m_ScreenOrientation == kLandscapeLeft;
    SetRenderWindowRect(0, 0, landscape ? hi : lo, landscape ? lo : hi);
    return true;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    resolution.refreshRate = 60;
    return resolution;
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    return GetScreenMayDim() ? kIdleTimerTimeout : -1;
}

// Only -1 (never sleep) is told apart. A timeout of 30 merely allows dimming, and GetSleepTimeout
// has just 15 or -1 to report.
void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    SetScreenMayDim(timeout != -1);
}

float ScreenManagerIPhone::GetDPI() const
{
    return ComputeScreenDpi();
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    if (orientation == m_ScreenOrientation || orientation > kAutoRotation)
        return;
    // Must be set before SetResolution, which reads it to order the sides. A request of -1 means
    // none is pending, so the current size is used.
    m_ScreenOrientation = orientation;
    SetResolution(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(),
                  m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(), true, 60);
}

// Writes the sizes directly, without calling the window rectangle hook.
void ScreenManagerIPhone::SetNativeSize(int width, int height)
{
    m_NativeWidth = width;
    m_NativeHeight = height;
    m_Width = width;
    m_Height = height;
}
