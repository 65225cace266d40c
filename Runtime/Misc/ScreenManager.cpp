/*
 * Holds the screen state and defers size and fullscreen changes to one point in the frame.
 * RequestResolution and SetFullscreen store what is wanted; Update clears each request and passes
 * it to the virtual SetResolution, which changes nothing in this base class. One owning global
 * holds the process's manager and must be filled before GetScreenManager is used.
 */
#include "Runtime/Misc/ScreenManager.h"

#include "Runtime/Utilities/LogAssert.h"

#include <memory>

namespace
{
std::unique_ptr<ScreenManager> g_ScreenManager;
bool g_WindowedOnly = false;
}

void ScreenManager::Update()
{
    // Both sizes must be set, as -1 in either one means no request is pending.
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        // Reset first: a SetResolution that asks again keeps its own request for the next frame.
        const int width = m_RequestedWidth, height = m_RequestedHeight;
        m_RequestedWidth = m_RequestedHeight = -1;
        SetResolution(width, height, m_RequestedFullscreen, m_RequestedRefreshRate);
    }
    if (m_RequestedFullscreenChange != -1)
    {
        const bool fullscreen = m_RequestedFullscreenChange != 0;
        m_RequestedFullscreenChange = -1;
        ApplyFullscreenChange(fullscreen);
    }
}

void ScreenManager::ApplyFullscreenChange(bool fullscreen)
{
    if (g_WindowedOnly && fullscreen)
        fullscreen = false;
    // An unchanged mode makes no SetResolution call. Otherwise the current size is kept and 0 is
    // passed as the refresh rate.
    if (fullscreen != GetFullscreen())
        SetResolution(GetWidth(), GetHeight(), fullscreen, 0);
}

bool ScreenManager::SetResolution(int, int, bool, int)
{
    return false;
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    resolution.refreshRate = 0;
    return resolution;
}

void ScreenManager::SetLockCursor(bool locked)
{
    m_CursorLocked = locked;
    // Setting the visibility to its present value gives an override of SetShowCursor the chance to
    // apply the new lock state.
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetWidthAndHeight(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::SetFullscreen(bool fullscreen)
{
    m_RequestedFullscreenChange = fullscreen ? 1 : 0;
}

void ScreenManager::SetAllowedOrientation(int bit, bool allowed)
{
    // With a mask of 5, allowing bit 8 gives 13, and then disallowing bit 4 gives 9.
    if (allowed)
        m_AllowedOrientations |= bit;
    else
        m_AllowedOrientations &= ~bit;
    m_OrientationSettingsChanged = true;
}

void ScreenManager::SetCursorFocus(bool focused)
{
    m_CursorFocus = focused;
    if (!focused)
        SetAllowCursorLock(false);
}

bool ScreenManager::TakeOrientationSettingsChanged()
{
    const bool changed = m_OrientationSettingsChanged;
    m_OrientationSettingsChanged = false;
    return changed;
}

void SetScreenManager(ScreenManager* manager)
{
    // Deletes the manager installed before, so pointers and references to it end here.
    g_ScreenManager.reset(manager);
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager.get();
}

ScreenManager& GetScreenManager()
{
    MIREL_ASSERT(g_ScreenManager != nullptr);
    return *g_ScreenManager;
}

void SetWindowedOnly(bool windowedOnly)
{
    g_WindowedOnly = windowedOnly;
}

bool IsWindowedOnly()
{
    return g_WindowedOnly;
}
