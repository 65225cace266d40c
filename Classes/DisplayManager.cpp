/*
 * Keeps one connection per screen id and answers the engine's requests for a screen's size,
 * buffers or resolution by that id. Those requests look up the existing instance without creating
 * one, then build the display's view and surface if they are not there yet, so a further screen
 * has no surface until it is asked about. Connecting or disconnecting a screen changes the list
 * first and then hands the new ids to the managed side.
 */
#include "Classes/DisplayManager.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Classes/ShellSettings.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/DisplayServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingMethod.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
std::unique_ptr<DisplayManager> g_Instance;
DetachCamerasFunction g_DetachCameras = nullptr;

std::vector<ShellScreen> ProfileScreens()
{
    const DeviceProfile& profile = GetDeviceProfile();
    ShellScreen screen;
    screen.id = 1;
    screen.modeWidth = profile.screenWidth;
    screen.modeHeight = profile.screenHeight;
    screen.scale = profile.screenScale > 0.0f ? profile.screenScale : 1.0f;
    return {screen};
}
} // namespace


void DisplayManager::Initialize(const std::vector<ShellScreen>& screens)
{
    if (g_Instance)
    {
        ErrorString("[DisplayManager Initialize] called after creating handler");
        return;
    }
    g_Instance.reset(new DisplayManager(screens.empty() ? ProfileScreens() : screens));
}

// Falls back to the device profile's single screen, so Initialize has to come first if the real
// screen list is to be used.
DisplayManager& DisplayManager::Instance()
{
    if (!g_Instance)
        g_Instance.reset(new DisplayManager(ProfileScreens()));
    return *g_Instance;
}

DisplayManager* DisplayManager::InstanceIfExists()
{
    return g_Instance.get();
}

void DisplayManager::Release()
{
    g_Instance.reset();
}

DisplayManager::DisplayManager(const std::vector<ShellScreen>& screens)
{
    m_Connections.reserve(std::max<size_t>(screens.size(), 1));
    for (size_t i = 0; i < screens.size(); ++i)
    {
        // A repeated id keeps its first connection. The first screen can't be skipped here, as the
        // list is still empty, so the connection given the main surface record is the one at the
        // front.
        if (GetDisplay(screens[i].id))
            continue;
        m_Connections.emplace_back(new DisplayConnection(screens[i], i == 0 ? &GetMainRenderingSurfaceRecord() : nullptr));
    }
    // The raw pointer survives later growth of the vector, which moves the unique_ptrs and not the
    // connections they own.
    m_Main = m_Connections.empty() ? nullptr : m_Connections.front().get();
}

DisplayConnection* DisplayManager::GetDisplay(uintptr_t screen) const
{
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
        if (connection->GetScreen().id == screen)
            return connection.get();
    return nullptr;
}

std::vector<uintptr_t> DisplayManager::GetScreens() const
{
    std::vector<uintptr_t> screens;
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
        screens.push_back(connection->GetScreen().id);
    return screens;
}

void DisplayManager::PresentAll()
{
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
        connection->Present();
}

void DisplayManager::PresentAllButMain()
{
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
        if (connection.get() != m_Main)
            connection->Present();
}

void DisplayManager::ScreenDidConnect(const ShellScreen& screen)
{
    if (GetDisplay(screen.id))
        return;
    m_Connections.emplace_back(new DisplayConnection(screen, nullptr));
    UpdateDisplayListInMirel();
}

void DisplayManager::ScreenDidDisconnect(uintptr_t screen)
{
    DisplayConnection* connection = GetDisplay(screen);
    if (!connection || connection == m_Main)
        return;
    MirelRenderingSurface& surface = connection->GetSurface();
    // A display whose surface was never built has nothing to finish or detach and goes straight to
    // removal.
    if (surface.systemFB != 0 && surface.context != nullptr)
    {
        if (IsGfxDeviceValid())
            GetGfxDevice().FinishRendering();
        // Has to happen before the erase below, while the connection and its surface still exist
        // to supply the buffer pointers; with no hook installed the step is skipped.
        if (g_DetachCameras)
            g_DetachCameras(surface.mirelColorBuffer, surface.mirelDepthBuffer);
    }
    // Destroys the connection, so neither connection nor surface may be used past this point.
    m_Connections.erase(std::find_if(m_Connections.begin(), m_Connections.end(),
                                     [connection](const std::unique_ptr<DisplayConnection>& c) { return c.get() == connection; }));
    UpdateDisplayListInMirel();
}

void DisplayManager::UpdateDisplayListInMirel()
{
    MonoManager* mono = GetMonoManagerPtr();
    // Having no script runtime or no such method is not an error: the ids are just not sent, and
    // the next connect or disconnect sends the full list again.
    if (!mono)
        return;
    ScriptingMethod* method = mono->GetScriptingMethodRegistry().GetMethodByNames("MirelEngine", "Display", "RecreateDisplays");
    if (!method || !method->method)
        return;
    MonoDomain* domain = mono_domain_get();
    if (!domain || !mono_thread_current())
    {
        ErrorString("Thread is not attached to scripting runtime");
        return;
    }
    const std::vector<uintptr_t> screens = GetScreens();
    MonoArray* array = mono_array_new(domain, mono_get_intptr_class(), screens.size());
    // Each id travels as an IntPtr value, so element i is the id itself and not a pointer to it.
    for (size_t i = 0; i < screens.size(); ++i)
        mono_array_set(array, void*, i, reinterpret_cast<void*>(screens[i]));
    // An array is a reference type, so the invoke takes the object itself; the null target means a
    // static method.
    void* arguments[] = {array};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method->method, nullptr, arguments, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}

DECLARE_ENGINE_HOOK(SetDetachCamerasHook);
void SetDetachCamerasHook(DetachCamerasFunction hook)
{
    g_DetachCameras = hook;
}

DetachCamerasFunction GetDetachCamerasHook()
{
    return g_DetachCameras;
}

// The view comes first, as the surface takes its system size from it. Once the view exists and
// systemFB is non-zero, further calls change nothing.
void EnsureDisplaySurface(DisplayConnection& connection)
{
    if (!connection.HasView())
        connection.CreateView(true);
    if (connection.GetSurface().systemFB == 0)
        connection.RecreateSurface(UseColor32Bit(), UseDepth24Bit());
}

bool IsDisplayAvailable(uintptr_t screen)
{
    const DisplayManager* manager = DisplayManager::InstanceIfExists();
    return manager && manager->IsDisplayAvailable(screen);
}

bool GetDisplaySystemSize(uintptr_t screen, int* width, int* height)
{
    const DisplayManager* manager = DisplayManager::InstanceIfExists();
    DisplayConnection* connection = manager ? manager->GetDisplay(screen) : nullptr;
    // Cleared before the lookup result is tested, so an unknown screen leaves 0 by 0 and not the
    // caller's old values.
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!connection)
        return false;
    EnsureDisplaySurface(*connection);
    if (width)
        *width = int(connection->GetSurface().systemW);
    if (height)
        *height = int(connection->GetSurface().systemH);
    return true;
}

bool GetDisplayRenderingBuffers(uintptr_t screen, RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    const DisplayManager* manager = DisplayManager::InstanceIfExists();
    DisplayConnection* connection = manager ? manager->GetDisplay(screen) : nullptr;
    if (color)
        *color = nullptr;
    if (depth)
        *depth = nullptr;
    if (!connection)
        return false;
    EnsureDisplaySurface(*connection);
    if (color)
        *color = connection->GetSurface().mirelColorBuffer;
    if (depth)
        *depth = connection->GetSurface().mirelDepthBuffer;
    return true;
}

void SetDisplayRenderingResolution(uintptr_t screen, int width, int height)
{
    const DisplayManager* manager = DisplayManager::InstanceIfExists();
    DisplayConnection* connection = manager ? manager->GetDisplay(screen) : nullptr;
    if (!connection)
        return;
    EnsureDisplaySurface(*connection);
    // The main request is unsigned, so a negative is raised to 0 first: -1 would otherwise wrap to
    // 4294967295. Other displays take the negative as it is, in floats.
    if (connection->IsMain())
        RequestMainResolution(unsigned(std::max(width, 0)), unsigned(std::max(height, 0)));
    else
        connection->RequestRenderingResolution(float(width), float(height));
}

bool GetDisplayRenderingBufferHandles(uintptr_t screen, void** color, void** depth)
{
    // Typed locals are needed because a void** can't be passed as a RenderSurfaceBase**. Both
    // arguments must be non-null here, while GetDisplayRenderingBuffers accepts null for either.
    RenderSurfaceBase* colorSurface = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    const bool found = GetDisplayRenderingBuffers(screen, &colorSurface, &depthSurface);
    *color = colorSurface;
    *depth = depthSurface;
    return found;
}

MirelRenderingSurface* GetMainDisplaySurface()
{
    const DisplayManager* manager = DisplayManager::InstanceIfExists();
    return manager && manager->GetMainDisplay() ? &manager->GetMainDisplay()->GetSurface() : nullptr;
}
