#include "Platform/EAGL/EaglContext.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

namespace
{
EGLDisplay g_Display = EGL_NO_DISPLAY;
bool g_DisplayTried = false;
std::mutex g_DisplayMutex;
const EaglContext* g_Current = nullptr;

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
    g_Display = display;
    return g_Display;
}
} // namespace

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
    const EGLint surfaceAttributes[] = {EGL_WIDTH, pbufferWidth > 0 ? pbufferWidth : 1, EGL_HEIGHT,
                                        pbufferHeight > 0 ? pbufferHeight : 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        ErrorString(Format("EaglContext::Create: eglCreatePbufferSurface failed (error 0x%04X)", eglGetError()));
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, api == kApiGLES1 ? 1 : 2, EGL_NONE};
    EGLContext shareContext = share != nullptr ? static_cast<EGLContext>(share->m_Context) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, shareContext, contextAttributes);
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
    return result;
}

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
}

bool EaglContext::MakeCurrent() const
{
    EGLSurface surface = static_cast<EGLSurface>(m_Surface);
    if (!eglMakeCurrent(GetDisplay(), surface, surface, static_cast<EGLContext>(m_Context)))
    {
        ErrorString(Format("EaglContext::MakeCurrent: eglMakeCurrent failed (error 0x%04X)", eglGetError()));
        return false;
    }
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

EaglContextScope::EaglContextScope(const EaglContext* context)
    : m_Previous(EaglContext::GetCurrent()), m_Switched(context != nullptr && context != m_Previous)
{
    if (m_Switched)
        context->MakeCurrent();
}

EaglContextScope::~EaglContextScope()
{
    if (m_Switched && m_Previous != nullptr)
        m_Previous->MakeCurrent();
}
