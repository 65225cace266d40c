#pragma once
// The game's window: an SDL2 window when a display exists, a window of SDL's "offscreen" video
// driver otherwise (headless runs and tests). Creates no GL context; the EAGL layer makes the
// rendering surfaces. Supports: create/destroy, size, driver query, event pumping with close,
// showing a frame's pixels, the host's screens.

#include "Platform/Shell/ShellNativeWindow.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

class ShellWindow
{
public:
    enum DriverChoice
    {
        kDriverAutomatic, // SDL_VIDEODRIVER if set; else the display's driver, or offscreen without one
        kDriverOffscreen
    };

    ShellWindow() {}
    ~ShellWindow() { Destroy(); }
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    // Starts SDL's video and opens the window (pixels); false, with one logged error, when no
    // driver starts or a window is open already.
    bool Create(const char* title, int width, int height, DriverChoice driver = kDriverAutomatic);
    // Closes the window and stops SDL's video; nothing when none is open.
    void Destroy();

    bool IsCreated() const { return m_Window != nullptr; }
    bool IsOffscreen() const { return m_VideoDriver == "offscreen"; }
    // The running video driver's name; empty when no window is open.
    const std::string& GetVideoDriverName() const { return m_VideoDriver; }
    int GetWidth() const;
    int GetHeight() const;
    // The id the window's events carry; 0 when none is open.
    uint32_t GetWindowID() const;
    // The native handles of an X11 window, for the EAGL layer's window surface; false (both
    // cleared) otherwise.
    bool GetNativeWindow(ShellNativeWindow& native) const;
    // Shows RGBA pixels (rows bottom to top, as GL reads them) scaled over the whole window,
    // through SDL's software buffer of the window; false when there is none.
    bool ShowPixels(const uint8_t* rgba, int width, int height, int rowBytes);

    // The host's screens (SDL display indices 0 .. count - 1) and the current mode of one; false
    // (sizes untouched) when SDL has no mode for it.
    static int GetHostScreenCount();
    static bool GetHostScreenMode(int index, int& width, int& height);

    // Handles pending window events; false once the user or the system asked to close. Every
    // event is also handed to the listener when one is set (the input layer takes its own).
    bool PumpEvents();
    typedef void (*EventListener)(const SDL_Event& event, void* user);
    void SetEventListener(EventListener listener, void* user)
    {
        m_Listener = listener;
        m_ListenerUser = user;
    }

    enum FocusChange
    {
        kFocusUnchanged,
        kFocusLost,
        kFocusGained
    };
    // The last focus change PumpEvents saw since the previous call; cleared by the call.
    FocusChange TakeFocusChange();
    // Whether PumpEvents saw the window's size change since the previous call; cleared by the call.
    bool TakeSizeChange();

    // Host screens PumpEvents saw being connected or disconnected (by SDL display index), in
    // order, since the previous call; cleared by the call.
    struct DisplayChange
    {
        int displayIndex;
        bool connected;
    };
    std::vector<DisplayChange> TakeDisplayChanges();

    // The application's state changes PumpEvents saw, in order, since the previous call; cleared
    // by the call: the window minimised (the application goes to the background) or restored
    // from that (it comes back to the foreground), and the system running low on memory.
    enum AppChange
    {
        kAppDidEnterBackground,
        kAppWillEnterForeground,
        kAppLowMemory
    };
    std::vector<AppChange> TakeAppChanges();

private:
    SDL_Window* m_Window = nullptr;
    std::string m_VideoDriver;
    bool m_CloseRequested = false;
    FocusChange m_FocusChange = kFocusUnchanged;
    bool m_SizeChanged = false;
    std::vector<DisplayChange> m_DisplayChanges;
    std::vector<AppChange> m_AppChanges;
    bool m_Minimized = false;
    EventListener m_Listener = nullptr; // may be null
    void* m_ListenerUser = nullptr;
};
