/*
 * Opens one EGL display for the process and creates, switches and destroys OpenGL ES contexts on
 * it, each with a surface of its own. UseWindowDisplay installs the X11 display; without it the
 * first GetDisplay call opens the surfaceless one. Both creation functions choose a config, make
 * the surface, then the context, and count the result in g_LiveContexts, which bars a later change
 * of display. MakeCurrent records its object in g_Current, and EaglContextScope reads that record
 * to return to the previous context.
 */
#include "Platform/EAGL/EaglContext.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdint>
#include <mutex>

namespace
{
EGLDisplay g_Display = EGL_NO_DISPLAY;
// Set before the first attempt to open a display, so a failure is remembered too: later GetDisplay
// calls return EGL_NO_DISPLAY without trying or logging again.
bool g_DisplayTried = false;
bool g_WindowDisplay = false;
// Raised at the end of Create and CreateForWindow, lowered in the destructor, always under
// g_DisplayMutex. While it is above zero the display must not be replaced, since the contexts and
// surfaces belong to it.
int g_LiveContexts = 0;
std::mutex g_DisplayMutex;
// The object of the last successful MakeCurrent, not owned. EGL keeps a current context per
// thread, but this is one unguarded pointer for the process, so it matches EGL while a single
// thread switches contexts.
const EaglContext* g_Current = nullptr;

// Takes g_DisplayMutex, which is not recursive: a caller that already holds the mutex would
// deadlock. That is why the functions below fetch the display first and lock afterwards, just
// around the counter.
EGLDisplay GetDisplay()
{
    std::lock_guard<std::mutex> lock(g_DisplayMutex);
    if (g_DisplayTried)
        return g_Display;
    g_DisplayTried = true;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (clientExtensions == nullptr || getPlatformDisplay == nullptr)
    {
        ErrorString("EaglContext: eglGetPlatformDisplayEXT is not available");
        return g_Display;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        ErrorString(Format("EaglContext: cannot initialise the surfaceless EGL display (error 0x%04X)", eglGetError()));
        return g_Display;
    }
    // Stored after eglInitialize has succeeded, so g_Display is either EGL_NO_DISPLAY or an
    // initialised display.
    g_Display = display;
    return g_Display;
}
EGLSurface CreateWindowSurface(EGLDisplay display, EGLConfig config, unsigned long nativeWindow)
{
    // The X11 platform takes a pointer to the Window id.
    auto createPlatformWindowSurface = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    if (createPlatformWindowSurface)
        return createPlatformWindowSurface(display, config, &nativeWindow, nullptr);
    // Without the extension the window id itself is passed as the native handle, not a pointer to
    // it.
    return eglCreateWindowSurface(display, config, (EGLNativeWindowType)(uintptr_t)nativeWindow, nullptr);
}

// Both creation functions end here. The handle of the shared context comes as a separate argument
// because m_Context is private to EaglContext; it is ignored when share is null, and the new
// context then has its own object space.
EGLContext CreateContext(EGLDisplay display, EGLConfig config, EaglContext::Api api, const EaglContext* share,
                         void* shareHandle)
{
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, api == EaglContext::kApiGLES1 ? 1 : 2, EGL_NONE};
    EGLContext shareContext = share != nullptr ? static_cast<EGLContext>(shareHandle) : EGL_NO_CONTEXT;
    return eglCreateContext(display, config, shareContext, contextAttributes);
}
} // namespace

// Once an X11 display is installed, further calls return true without looking at nativeDisplay, so
// the first one stays for the life of the process. The lock is held throughout, so GetDisplay
// cannot open the surfaceless display halfway through the change.
bool EaglContext::UseWindowDisplay(void* nativeDisplay)
{
    std::lock_guard<std::mutex> lock(g_DisplayMutex);
    if (g_WindowDisplay)
        return true;
    if (g_LiveContexts > 0)
    {
        ErrorString("EaglContext::UseWindowDisplay: contexts of the surfaceless display exist already");
        return false;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr || nativeDisplay == nullptr)
    {
        ErrorString("EaglContext::UseWindowDisplay: no X11 display to use");
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        ErrorString(Format("EaglContext::UseWindowDisplay: cannot initialise the X11 EGL display (error 0x%04X)",
                           eglGetError()));
        return false;
    }
    // The old display is closed after the new one has been initialised; each earlier return
    // therefore leaves the previous display as it was. No context can be lost here, because
    // g_LiveContexts was checked above.
    if (g_Display != EGL_NO_DISPLAY)
        eglTerminate(g_Display);
    g_Display = display;
    g_DisplayTried = true;
    g_WindowDisplay = true;
    return true;
}

bool EaglContext::IsWindowDisplay()
{
    std::lock_guard<std::mutex> lock(g_DisplayMutex);
    return g_WindowDisplay;
}

// Tries up to 64 matching configs in the order EGL returns them and keeps the first that yields
// both a surface and a context. Alpha, depth and stencil sizes are not requested.
std::unique_ptr<EaglContext> EaglContext::CreateForWindow(Api api, unsigned long nativeWindow, const EaglContext* share)
{
    if (!IsWindowDisplay())
    {
        ErrorString("EaglContext::CreateForWindow: the EGL display is not the window's");
        return nullptr;
    }
    EGLDisplay display = GetDisplay();
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;
    const EGLint renderable = api == kApiGLES1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, renderable,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig configs[64];
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, configs, 64, &configCount) || configCount < 1)
    {
        ErrorString(Format("EaglContext::CreateForWindow: no window config for OpenGL ES API %d", int(api)));
        return nullptr;
    }
    // The window's visual decides which configs fit; the first that makes a surface is taken.
    for (EGLint i = 0; i < configCount; ++i)
    {
        EGLSurface surface = CreateWindowSurface(display, configs[i], nativeWindow);
        if (surface == EGL_NO_SURFACE)
            continue;
        EGLContext context = CreateContext(display, configs[i], api, share, share ? share->m_Context : nullptr);
        if (context == EGL_NO_CONTEXT)
        {
            // EGL allows one surface per native window at a time, so this one has to go before the
            // next config can be tried on the same window.
            eglDestroySurface(display, surface);
            continue;
        }
        std::unique_ptr<EaglContext> result(new EaglContext());
        result->m_Api = api;
        result->m_Context = context;
        result->m_Surface = surface;
        result->m_Window = true;
        std::lock_guard<std::mutex> lock(g_DisplayMutex);
        ++g_LiveContexts;
        return result;
    }
    ErrorString(Format("EaglContext::CreateForWindow: no config of %d makes a window surface (error 0x%04X)",
                       int(configCount), eglGetError()));
    return nullptr;
}

// Both outputs are zeroed first, so they read 0 by 0 whenever the result is false, even if just
// the second query fails.
bool EaglContext::GetWindowSize(int& width, int& height) const
{
    width = height = 0;
    if (!m_Window)
        return false;
    EGLint w = 0, h = 0;
    EGLDisplay display = GetDisplay();
    if (!eglQuerySurface(display, static_cast<EGLSurface>(m_Surface), EGL_WIDTH, &w) ||
        !eglQuerySurface(display, static_cast<EGLSurface>(m_Surface), EGL_HEIGHT, &h))
        return false;
    width = w;
    height = h;
    return true;
}

bool EaglContext::SwapBuffers() const
{
    if (!m_Window)
        return false;
    if (!eglSwapBuffers(GetDisplay(), static_cast<EGLSurface>(m_Surface)))
    {
        ErrorString(Format("EaglContext::SwapBuffers: eglSwapBuffers failed (error 0x%04X)", eglGetError()));
        return false;
    }
    return true;
}

// The first call may open the surfaceless display as a side effect, through GetDisplay.
bool EaglContext::IsDisplayAvailable()
{
    return GetDisplay() != EGL_NO_DISPLAY;
}

std::unique_ptr<EaglContext> EaglContext::Create(Api api, int pbufferWidth, int pbufferHeight, const EaglContext* share)
{
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        ErrorString("EaglContext::Create: eglBindAPI(EGL_OPENGL_ES_API) failed");
        return nullptr;
    }
    const EGLint renderable = api == kApiGLES1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1)
    {
        ErrorString(Format("EaglContext::Create: no pbuffer config for OpenGL ES API %d", static_cast<int>(api)));
        return nullptr;
    }
    // EGL may reject an empty pbuffer as unusable for drawing, so sizes of zero or less become 1:
    // a request for 0 by 480 gives a 1 by 480 surface.
    const EGLint surfaceAttributes[] = {EGL_WIDTH, pbufferWidth > 0 ? pbufferWidth : 1, EGL_HEIGHT,
                                        pbufferHeight > 0 ? pbufferHeight : 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        ErrorString(Format("EaglContext::Create: eglCreatePbufferSurface failed (error 0x%04X)", eglGetError()));
        return nullptr;
    }
    EGLContext context = CreateContext(display, config, api, share, share ? share->m_Context : nullptr);
    if (context == EGL_NO_CONTEXT)
    {
        ErrorString(Format("EaglContext::Create: eglCreateContext for API %d failed (error 0x%04X)",
                           static_cast<int>(api), eglGetError()));
        eglDestroySurface(display, surface);
        return nullptr;
    }
    std::unique_ptr<EaglContext> result(new EaglContext());
    result->m_Api = api;
    result->m_Context = context;
    result->m_Surface = surface;
    std::lock_guard<std::mutex> lock(g_DisplayMutex);
    ++g_LiveContexts;
    return result;
}

// Unbinds the context first if it is the recorded one, because EGL puts off destroying a context
// that is still current, and g_Current would be left pointing at a dead object. Other contexts
// sharing its objects are not affected.
EaglContext::~EaglContext()
{
    EGLDisplay display = GetDisplay();
    if (g_Current == this)
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        g_Current = nullptr;
    }
    if (m_Context != nullptr)
        eglDestroyContext(display, static_cast<EGLContext>(m_Context));
    if (m_Surface != nullptr)
        eglDestroySurface(display, static_cast<EGLSurface>(m_Surface));
    std::lock_guard<std::mutex> lock(g_DisplayMutex);
    --g_LiveContexts;
}

bool EaglContext::MakeCurrent() const
{
    EGLSurface surface = static_cast<EGLSurface>(m_Surface);
    if (!eglMakeCurrent(GetDisplay(), surface, surface, static_cast<EGLContext>(m_Context)))
    {
        ErrorString(Format("EaglContext::MakeCurrent: eglMakeCurrent failed (error 0x%04X)", eglGetError()));
        return false;
    }
    // Reached on success alone; after a failure g_Current still names the earlier context.
    g_Current = this;
    return true;
}

bool EaglContext::IsCurrent() const
{
    return g_Current == this;
}

const EaglContext* EaglContext::GetCurrent()
{
    return g_Current;
}

// A null context, or one that is already current, makes the scope do nothing at either end.
// m_Previous must be declared before m_Switched, whose initialiser reads it.
EaglContextScope::EaglContextScope(const EaglContext* context)
    : m_Previous(EaglContext::GetCurrent()), m_Switched(context != nullptr && context != m_Previous)
{
    if (m_Switched)
        context->MakeCurrent();
}

// If no context was current on entry there is nothing to go back to, and the given context stays
// current after the scope. The remembered context must outlive the scope.
EaglContextScope::~EaglContextScope()
{
    if (m_Switched && m_Previous != nullptr)
        m_Previous->MakeCurrent();
}
