/*
 * Opens a single SDL window together with its video driver and turns SDL events into state for the
 * caller to collect. Create starts the driver, then the window; Destroy takes both down in
 * reverse. PumpEvents empties the SDL queue, shows each event to the listener and records focus,
 * size, display and application changes, which the Take methods return and reset. ShowPixels draws
 * through SDL's software surface, while GetNativeWindow gives out the X11 handles for rendering
 * done elsewhere.
 */
#include "Platform/Shell/ShellWindow.h"

#include "Runtime/Utilities/LogAssert.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Tells only that a display is named, not that it answers; StartVideo handles one that does not.
bool DisplayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// SDL_VIDEODRIVER names one driver outright; without it and without a display, only the
// offscreen driver can work, so SDL is not left to probe X11 and Wayland first.
bool StartVideo(ShellWindow::DriverChoice driver)
{
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool named = requested && *requested;
    // An explicit offscreen choice by the caller wins even over SDL_VIDEODRIVER.
    if (driver == ShellWindow::kDriverOffscreen || (!named && !DisplayAvailable()))
        return SDL_VideoInit("offscreen") == 0;
    // With a null name SDL chooses the driver itself and honours SDL_VIDEODRIVER.
    if (SDL_VideoInit(nullptr) == 0)
        return true;
    // A driver asked for by name is not replaced by the offscreen one, so the failure reaches the
    // caller.
    if (named)
        return false;
    // A display is named but cannot be reached (a remote shell without forwarding, say).
    WarningString(std::string("ShellWindow::Create: the display did not open (") + SDL_GetError() +
                  "), using the offscreen driver");
    return SDL_VideoInit("offscreen") == 0;
}
}

bool ShellWindow::Create(const char* title, int width, int height, DriverChoice driver)
{
    if (m_Window)
    {
        ErrorString("ShellWindow::Create: a window is open already");
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        ErrorString("ShellWindow::Create: bad window size " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    if (!StartVideo(driver))
    {
        ErrorString(std::string("ShellWindow::Create: no video driver started (") + SDL_GetError() + ")");
        return false;
    }
    m_Window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                SDL_WINDOW_SHOWN);
    if (!m_Window)
    {
        ErrorString(std::string("ShellWindow::Create: cannot open the window (") + SDL_GetError() + ")");
        // Undoes StartVideo, since Destroy does nothing without a window.
        SDL_VideoQuit();
        return false;
    }
    const char* name = SDL_GetCurrentVideoDriver();
    m_VideoDriver = name ? name : "";
    // Destroy leaves this flag as it is; without the reset, a window opened after a closed one
    // would make PumpEvents return false at once.
    m_CloseRequested = false;
    return true;
}

void ShellWindow::Destroy()
{
    // Also keeps a repeated call from running SDL_VideoQuit a second time.
    if (!m_Window)
        return;
    SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
    SDL_VideoQuit();
    m_VideoDriver.clear();
}

int ShellWindow::GetWidth() const
{
    int width = 0;
    if (m_Window)
        SDL_GetWindowSize(m_Window, &width, nullptr);
    return width;
}

int ShellWindow::GetHeight() const
{
    int height = 0;
    if (m_Window)
        SDL_GetWindowSize(m_Window, nullptr, &height);
    return height;
}

// Once a close has been requested the result stays false on later calls, until Create opens a new
// window.
bool ShellWindow::PumpEvents()
{
    if (!m_Window)
        return false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        // The listener sees every event first, including those that the chain below ignores.
        if (m_Listener)
            m_Listener(event, m_ListenerUser);
        // Focus and size keep only their latest state, so focus lost and regained between two
        // takes reads as gained. Display and application changes are queued in order, with none
        // merged.
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            m_CloseRequested = true;
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            m_FocusChange = kFocusLost;
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            m_FocusChange = kFocusGained;
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            m_SizeChanged = true;
        else if (event.type == SDL_DISPLAYEVENT && (event.display.event == SDL_DISPLAYEVENT_CONNECTED ||
                                                    event.display.event == SDL_DISPLAYEVENT_DISCONNECTED))
            m_DisplayChanges.push_back({int(event.display.display), event.display.event == SDL_DISPLAYEVENT_CONNECTED});
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_MINIMIZED && !m_Minimized)
        {
            // The flag pairs the two changes: a second minimise event adds nothing, and a restore
            // counts as a return to the foreground only after a minimise, not when a maximised
            // window goes back to its normal size.
            m_Minimized = true;
            m_AppChanges.push_back(kAppDidEnterBackground);
        }
        // A minimised window comes back restored, or straight to maximised.
        else if (event.type == SDL_WINDOWEVENT && m_Minimized &&
                 (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_MAXIMIZED))
        {
            m_Minimized = false;
            m_AppChanges.push_back(kAppWillEnterForeground);
        }
        else if (event.type == SDL_APP_LOWMEMORY)
            m_AppChanges.push_back(kAppLowMemory);
    }
    return !m_CloseRequested;
}

ShellWindow::FocusChange ShellWindow::TakeFocusChange()
{
    // Reading resets the state, so each change is reported once; the other Take methods work the
    // same way.
    const FocusChange change = m_FocusChange;
    m_FocusChange = kFocusUnchanged;
    return change;
}

std::vector<ShellWindow::AppChange> ShellWindow::TakeAppChanges()
{
    std::vector<AppChange> changes;
    changes.swap(m_AppChanges);
    return changes;
}

bool ShellWindow::TakeSizeChange()
{
    const bool changed = m_SizeChanged;
    m_SizeChanged = false;
    return changed;
}

uint32_t ShellWindow::GetWindowID() const
{
    return m_Window ? SDL_GetWindowID(m_Window) : 0;
}

bool ShellWindow::GetNativeWindow(ShellNativeWindow& native) const
{
    // Cleared first, so that a failure leaves null and 0 rather than old handles.
    native = ShellNativeWindow();
    if (!m_Window)
        return false;
    SDL_SysWMinfo info;
    // SDL requires the caller to fill in the version before the query and refuses the call
    // otherwise.
    SDL_VERSION(&info.version);
    // Under Wayland or the offscreen driver the subsystem is not X11, and the x11 member read
    // below would not be the valid one.
    if (!SDL_GetWindowWMInfo(m_Window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    native.display = info.info.x11.display;
    native.window = static_cast<unsigned long>(info.info.x11.window);
    return true;
}

bool ShellWindow::ShowPixels(const uint8_t* rgba, int width, int height, int rowBytes)
{
    // Rows may be longer than width * 4 to allow for padding, but not shorter, as each copy below
    // reads width * 4 bytes.
    if (!m_Window || !rgba || width <= 0 || height <= 0 || rowBytes < width * 4)
        return false;
    // A plain software framebuffer: an accelerated one would make a GL context of SDL's own
    // current on this thread, behind the back of the engine's EGL context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // This surface belongs to the window and is not freed here, unlike the temporary one below.
    SDL_Surface* target = SDL_GetWindowSurface(m_Window);
    if (!target)
        return false;
    // On a little-endian machine this format lies in memory as R, G, B, A, so whole rows can be
    // copied. With a height of 3, row 0 takes source row 2 and row 2 takes source row 0.
    SDL_Surface* flipped = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!flipped)
        return false;
    // GL rows run bottom to top, the window's top to bottom.
    for (int row = 0; row < height; ++row)
        std::memcpy(static_cast<uint8_t*>(flipped->pixels) + row * flipped->pitch,
                    rgba + size_t(height - 1 - row) * size_t(rowBytes), size_t(width) * 4);
    // The image is stretched over the whole window surface without keeping its proportions, and it
    // appears only with the update call, which is skipped when the blit fails.
    const bool shown = SDL_BlitScaled(flipped, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(m_Window) == 0;
    SDL_FreeSurface(flipped);
    return shown;
}

int ShellWindow::GetHostScreenCount()
{
    const int count = SDL_GetNumVideoDisplays();
    // SDL reports an error as a negative number, which becomes 0 screens here.
    return count > 0 ? count : 0;
}

bool ShellWindow::GetHostScreenMode(int index, int& width, int& height)
{
    SDL_DisplayMode mode;
    // On failure, as with an index out of range, width and height are left untouched.
    if (SDL_GetCurrentDisplayMode(index, &mode) != 0)
        return false;
    width = mode.w;
    height = mode.h;
    return true;
}

std::vector<ShellWindow::DisplayChange> ShellWindow::TakeDisplayChanges()
{
    std::vector<DisplayChange> changes;
    changes.swap(m_DisplayChanges);
    return changes;
}
