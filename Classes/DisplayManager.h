#pragma once
// The one owner of the display connections: one per connected screen, the main screen's first.
// Follows screens being connected and disconnected, presents the displays at the end of a frame,
// and tells the managed Display class which screens exist. Also the shell interface the
// engine's display calls reach (screens named by their id).

#include "Classes/DisplayConnection.h"

#include <memory>
#include <vector>

struct RenderSurfaceBase;

class DisplayManager
{
public:
    // Creates the single instance from the screens (the first is the main screen); a second call
    // raises "[DisplayManager Initialize] called after creating handler".
    static void Initialize(const std::vector<ShellScreen>& screens);
    // The instance; created on first use with one screen of the device profile's size.
    static DisplayManager& Instance();
    static DisplayManager* InstanceIfExists();
    // Ends the instance (shut-down and tests).
    static void Release();

    size_t GetDisplayCount() const { return m_Connections.size(); }
    DisplayConnection* GetMainDisplay() const { return m_Main; }
    DisplayConnection* GetDisplay(uintptr_t screen) const;
    bool IsDisplayAvailable(uintptr_t screen) const { return GetDisplay(screen) != nullptr; }
    // The screens that have a connection, in screen order.
    std::vector<uintptr_t> GetScreens() const;

    void PresentAll();
    // Every display but the main one (the engine's present reaches the main one).
    void PresentAllButMain();

    // A new connection, then the managed list is rebuilt. A known screen is ignored.
    void ScreenDidConnect(const ShellScreen& screen);
    // Cameras rendering into the screen's surface go back to the main display, the connection is
    // released, then the managed list is rebuilt. The main screen cannot go.
    void ScreenDidDisconnect(uintptr_t screen);
    // Calls MirelEngine.Display.RecreateDisplays with the screens, when the method exists.
    void UpdateDisplayListInMirel();

private:
    explicit DisplayManager(const std::vector<ShellScreen>& screens);

    std::vector<std::unique_ptr<DisplayConnection>> m_Connections; // screen order
    DisplayConnection* m_Main = nullptr;
};

// Sets every camera whose target buffers are these back to the main display (the rendering
// side installs it; until then nothing renders into a further display's buffers).
typedef void (*DetachCamerasFunction)(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void SetDetachCamerasHook(DetachCamerasFunction hook);
DetachCamerasFunction GetDetachCamerasHook();

// The shell interface of the engine's display calls. A screen without a connection does nothing
// (sizes and buffers stay 0 / null, and the answers are false).
bool IsDisplayAvailable(uintptr_t screen);
bool GetDisplaySystemSize(uintptr_t screen, int* width, int* height);
bool GetDisplayRenderingBuffers(uintptr_t screen, RenderSurfaceBase** color, RenderSurfaceBase** depth);
// The same as the engine's display services ask for it, as untyped handles.
bool GetDisplayRenderingBufferHandles(uintptr_t screen, void** color, void** depth);
// The main screen's request goes to the screen manager (the frame loop rebuilds the surface);
// another screen's is applied after that screen's next present.
void SetDisplayRenderingResolution(uintptr_t screen, int width, int height);
MirelRenderingSurface* GetMainDisplaySurface();
// The connection's view and surface, made on first use.
void EnsureDisplaySurface(DisplayConnection& connection);
