/*
 * Builds and tears down the framebuffers the engine draws into, for one main surface and for
 * secondary surfaces that share its objects. A surface has a system framebuffer and, when the
 * render size differs from the system size, a texture-backed target framebuffer; the depth buffer
 * goes to whichever of them receives the frame. RecreateSurface compares the requested settings
 * with the record and rebuilds the parts that changed, while GetFrameFramebuffer picks the one to
 * draw into. The main surface must come first, because its creation loads the GL table and gives
 * secondary surfaces a context to share with. Optional hooks tell the engine about new buffers and
 * bindings.
 */
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <memory>

namespace
{
MirelRenderingSurface g_MainSurface;
MainSurfaceSettings g_MainSettings;
// Callbacks into the engine. Each use tests its entry first, so an unset one is skipped.
RenderingSurfaceHooks g_Hooks;

// A name supplied by the hook is still deleted with glDeleteTextures in
// DestroyTargetAndMsaaFramebuffers, so it has to be a real texture name of the context.
uint32_t NewTargetTextureName()
{
    if (g_Hooks.newTextureName)
        return g_Hooks.newTextureName();
    GLuint name = 0;
    GLES2().glGenTextures(1, &name);
    return name;
}

void DestroySystemFramebuffer(MirelRenderingSurface& surface)
{
    GLESFunctions& gl = GLES2();
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (surface.systemColorRB != 0)
        gl.glDeleteRenderbuffers(1, &surface.systemColorRB);
    // Without a target or multisampled framebuffer the depth buffer is attached to the system
    // framebuffer and goes with it. Otherwise it serves the other framebuffer and is kept. The
    // test reads targetFB, so this has to run before DestroyTargetAndMsaaFramebuffers clears it.
    if (surface.depthRB != 0 && surface.targetFB == 0 && surface.msaaFB == 0)
    {
        gl.glDeleteRenderbuffers(1, &surface.depthRB);
        surface.depthRB = 0;
    }
    if (surface.systemFB != 0)
        gl.glDeleteFramebuffers(1, &surface.systemFB);
    surface.systemColorRB = 0;
    surface.systemFB = 0;
    MIREL_CHECK_GL_ERROR();
}

// Headless there is no layer to take storage from: the displayable colour buffer is a plain
// renderbuffer of the system size.
void CreateSystemFramebuffer(MirelRenderingSurface& surface)
{
    // Releases the old objects first, so a rebuild does not leak them. This may also delete the
    // depth buffer, which RecreateSurface allows for by rebuilding it.
    DestroySystemFramebuffer(surface);
    GLESFunctions& gl = GLES2();
    surface.colorFormat = surface.use32bitColor ? GL_RGBA8_OES : GL_RGB565;
    gl.glGenRenderbuffers(1, &surface.systemColorRB);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, surface.colorFormat, surface.systemW, surface.systemH);
    MIREL_CHECK_GL_ERROR();
    gl.glGenFramebuffers(1, &surface.systemFB);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.systemColorRB);
    MIREL_CHECK_GL_ERROR();
}

void DestroyTargetAndMsaaFramebuffers(MirelRenderingSurface& surface)
{
    GLESFunctions& gl = GLES2();
    if (surface.targetColorRT != 0)
        gl.glDeleteTextures(1, &surface.targetColorRT);
    if (surface.targetFB != 0)
        gl.glDeleteFramebuffers(1, &surface.targetFB);
    if (surface.msaaColorRB != 0)
        gl.glDeleteRenderbuffers(1, &surface.msaaColorRB);
    if (surface.msaaFB != 0)
        gl.glDeleteFramebuffers(1, &surface.msaaFB);
    surface.targetColorRT = surface.targetFB = surface.msaaColorRB = surface.msaaFB = 0;
    MIREL_CHECK_GL_ERROR();
}

void CreateTargetAndMsaaFramebuffers(MirelRenderingSurface& surface)
{
    DestroyTargetAndMsaaFramebuffers(surface);
    // With equal sizes no intermediate target is needed: targetFB stays 0 and GetFrameFramebuffer
    // falls through to the system framebuffer. A 960 by 640 system with a 480 by 320 target goes
    // on and gets a texture.
    if (surface.systemW == surface.targetW && surface.systemH == surface.targetH)
        return;
    GLESFunctions& gl = GLES2();
    surface.targetColorRT = NewTargetTextureName();
    gl.glBindTexture(GL_TEXTURE_2D, surface.targetColorRT);
    // The texture has a single level and may have sides that are not powers of two. ES 2.0 can
    // sample such a texture only with a filter that uses no mipmaps and with clamped edges; the
    // default minifying filter would leave it incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (surface.use32bitColor)
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface.targetW, surface.targetH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, surface.targetW, surface.targetH, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                        nullptr);
    MIREL_CHECK_GL_ERROR();
    gl.glGenFramebuffers(1, &surface.targetFB);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFB);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.targetColorRT, 0);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    MIREL_CHECK_GL_ERROR();
    // No multisampled framebuffer: the resolve extension is absent here (msaaSamples stays 0).
}

void DestroyDepthBuffer(MirelRenderingSurface& surface)
{
    if (surface.depthRB != 0)
        GLES2().glDeleteRenderbuffers(1, &surface.depthRB);
    surface.depthRB = 0;
}

// Attaches to the framebuffer bound at the time of the call, so the caller binds the frame's
// framebuffer first. The size is the target's, which equals the system's when there is no separate
// target.
void CreateDepthBuffer(MirelRenderingSurface& surface)
{
    DestroyDepthBuffer(surface);
    GLESFunctions& gl = GLES2();
    surface.depthFormat = surface.use24bitDepth ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16;
    gl.glGenRenderbuffers(1, &surface.depthRB);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.depthRB);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, surface.targetW, surface.targetH);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRB);
    MIREL_CHECK_GL_ERROR();
}

uint32_t FrameFramebuffer(const MirelRenderingSurface& surface)
{
    return GetFrameFramebuffer(surface);
}

// Prefers the window and falls back to a pbuffer of the system size. If the X11 display was
// installed but no window context could be made, the pbuffer is created on that X11 display, since
// the choice of display is not undone.
std::unique_ptr<EaglContext> CreateMainContext(const MainSurfaceSettings& settings, EaglContext::Api api)
{
    if (settings.nativeWindow.window != 0 && EaglContext::UseWindowDisplay(settings.nativeWindow.display))
    {
        std::unique_ptr<EaglContext> context = EaglContext::CreateForWindow(api, settings.nativeWindow.window);
        if (context)
            return context;
        WarningString("CreateMainRenderingSurface: no context on the window; rendering offscreen");
    }
    return EaglContext::Create(api, settings.systemWidth, settings.systemHeight);
}

void OnSurfaceCreated(MirelRenderingSurface& surface)
{
    if (g_Hooks.createEngineBufferHandles)
        g_Hooks.createEngineBufferHandles(surface);
}

// Both pointers are cleared even when no hook is set, so the record does not keep stale handles.
// The hook is not called for a surface that has none.
void DestroyEngineBufferHandles(MirelRenderingSurface& surface)
{
    const bool hasHandles = surface.mirelColorBuffer != nullptr || surface.mirelDepthBuffer != nullptr;
    if (hasHandles && g_Hooks.destroyEngineBufferHandles)
        g_Hooks.destroyEngineBufferHandles(surface);
    surface.mirelColorBuffer = nullptr;
    surface.mirelDepthBuffer = nullptr;
}
} // namespace

DECLARE_ENGINE_HOOK(SetRenderingSurfaceHooks);
// Replaces the whole set: an entry left unset in the new one is no longer called, even if it was
// set before.
void SetRenderingSurfaceHooks(const RenderingSurfaceHooks& hooks)
{
    g_Hooks = hooks;
}

// The order of preference is multisampled, then target, then system; a name of 0 means that
// framebuffer does not exist.
uint32_t GetFrameFramebuffer(const MirelRenderingSurface& surface)
{
    return surface.msaaFB ? surface.msaaFB : surface.targetFB ? surface.targetFB : surface.systemFB;
}

// Settings 3 and 4 scale the system size by a factor that depends on the generation, 5 to 7 give
// fixed sizes whatever the system size, and others keep the system size. Fractions are cut off:
// setting 3 with generation 8 turns 2048 by 1536 (1228.8 by 921.6) into 1228 by 921.
void ComputeMainRenderSize(int setting, int generation, int systemW, int systemH, int& renderW, int& renderH)
{
    renderW = systemW;
    renderH = systemH;
    float scale = 1.0f;
    switch (setting)
    {
    case 3: scale = generation == 8 ? 0.6f : generation == 7 ? 0.5f : 0.75f; break;
    case 4: scale = generation == 8 ? 0.8f : generation == 7 ? 0.75f : 1.0f; break;
    case 5: renderW = 320; renderH = 480; return;
    case 6: renderW = 640; renderH = 960; return;
    case 7: renderW = 768; renderH = 1024; return;
    default: return;
    }
    renderW = static_cast<int>(scale * static_cast<float>(systemW));
    renderH = static_cast<int>(scale * static_cast<float>(systemH));
}

bool CreateSecondarySurface(MirelRenderingSurface& surface, int systemW, int systemH, bool use32bitColor,
                            bool use24bitDepth)
{
    if (g_MainSurface.context == nullptr)
    {
        ErrorString("CreateSecondarySurface: there is no main surface to share objects with");
        return false;
    }
    if (surface.context == nullptr)
    {
        // The pbuffer can be 1 by 1 because drawing goes to the framebuffer objects built by
        // RecreateSurface. Using the main surface's API and context lets the two share objects.
        std::unique_ptr<EaglContext> context =
            EaglContext::Create(g_MainSurface.context->GetApi(), 1, 1, g_MainSurface.context);
        if (!context)
            return false;
        // The surface owns the context from here on, and DestroySurface deletes it. A surface that
        // already has one keeps it and is merely resized.
        surface.context = context.release();
    }
    RecreateSurface(surface, use32bitColor, use24bitDepth, 0, systemW, systemH, 0, 0);
    return true;
}

// Returns 0 while the table is not loaded, so it can be called early. One call takes one error
// from GL; further pending ones stay for later calls.
uint32_t CheckGlError(const char* file, int line)
{
    if (GLES2().glGetError == nullptr)
        return 0;
    const GLenum error = GLES2().glGetError();
    if (error != GL_NO_ERROR)
        PrintfConsole("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
    return error;
}

// A render size of zero or less means "follow the system size". The comparisons have to precede
// the assignments below, which overwrite the old values they read. If nothing differs, no GL
// object is touched and the creation hook is not called.
void RecreateSurface(MirelRenderingSurface& surface, bool use32bitColor, bool use24bitDepth, int samples, int systemW,
                     int systemH, int renderW, int renderH)
{
    // GL calls act on the current context, so the surface's own is made current for the rebuild
    // and the caller's is restored on return.
    EaglContextScope scope(surface.context);
    const uint32_t oldSystemW = surface.systemW, oldSystemH = surface.systemH;
    const bool sizeChanged = static_cast<uint32_t>(systemW) != oldSystemW || static_cast<uint32_t>(systemH) != oldSystemH;
    const bool msaaChanged = false; // the multisample extension is absent
    const bool colorChanged = use32bitColor != surface.use32bitColor;
    const bool depthChanged = use24bitDepth != surface.use24bitDepth;
    // When the render size follows the system, the target is compared with the old system size,
    // not the new one. Going from 960 to 1024 wide with renderW 0, a target of 960 counts as
    // unchanged; the new system size alone then triggers the depth rebuild.
    const bool renderSizeChanged = (renderW > 0 && static_cast<uint32_t>(renderW) != surface.targetW) ||
                                   (renderH > 0 && static_cast<uint32_t>(renderH) != surface.targetH) ||
                                   (renderW <= 0 && surface.targetW != oldSystemW) ||
                                   (renderH <= 0 && surface.targetH != oldSystemH);
    const bool rebuildSystem = surface.systemFB == 0 || sizeChanged || colorChanged;
    bool rebuildTarget, rebuildDepth;
    if (renderSizeChanged)
        rebuildTarget = rebuildDepth = true;
    else
    {
        rebuildTarget = msaaChanged || colorChanged;
        rebuildDepth = sizeChanged || msaaChanged || depthChanged;
    }
    // CreateSystemFramebuffer is about to delete the depth buffer in this case, so it has to be
    // made again even if its format and size are unchanged.
    if (rebuildSystem && surface.targetFB == 0 && surface.msaaFB == 0)
        rebuildDepth = true;

    surface.use32bitColor = use32bitColor;
    surface.use24bitDepth = use24bitDepth;
    surface.systemW = static_cast<uint32_t>(systemW);
    surface.systemH = static_cast<uint32_t>(systemH);
    surface.targetW = static_cast<uint32_t>(renderW > 0 ? renderW : systemW);
    surface.targetH = static_cast<uint32_t>(renderH > 0 ? renderH : systemH);
    surface.msaaSamples = 0;
    (void)samples;

    if (rebuildSystem)
        CreateSystemFramebuffer(surface);
    if (rebuildTarget)
        CreateTargetAndMsaaFramebuffers(surface);
    if (rebuildDepth)
    {
        // Runs after the target step, because the frame's framebuffer may have just been created
        // or removed there, and CreateDepthBuffer attaches to what is bound.
        GLES2().glBindFramebuffer(GL_FRAMEBUFFER, FrameFramebuffer(surface));
        CreateDepthBuffer(surface);
    }
    if (rebuildSystem || rebuildTarget || rebuildDepth)
        OnSurfaceCreated(surface);
}

// Passes the new binding to the hook, which direct glBindFramebuffer calls do not do. After
// RecreateSurface, which changes the binding without that notice, this brings the listener up to
// date.
void BindFrameFramebuffer(const MirelRenderingSurface& surface)
{
    const uint32_t framebuffer = FrameFramebuffer(surface);
    GLES2().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (g_Hooks.frameFramebufferBound)
        g_Hooks.frameFramebufferBound(framebuffer);
}

void BindSystemFramebuffer(const MirelRenderingSurface& surface)
{
    GLES2().glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB);
    if (g_Hooks.frameFramebufferBound)
        g_Hooks.frameFramebufferBound(surface.systemFB);
}

void DestroySurface(MirelRenderingSurface& surface)
{
    // The handles go first: the device tells their kind by the surface's context.
    DestroyEngineBufferHandles(surface);
    if (surface.context != nullptr)
    {
        {
            // The names are deleted with their own context current. The block ends before the
            // delete below, so a previous context is already restored when this one is destroyed.
            EaglContextScope scope(surface.context);
            DestroySystemFramebuffer(surface);
            DestroyTargetAndMsaaFramebuffers(surface);
            DestroyDepthBuffer(surface);
        }
        delete surface.context;
    }
    // Clears the sizes and names along with the context pointer, so a second call finds nothing to
    // delete.
    surface = MirelRenderingSurface();
}

// Just stores the values; they are read when CreateMainRenderingSurface next runs, and an existing
// surface is not altered.
void SetMainSurfaceSettings(const MainSurfaceSettings& settings)
{
    g_MainSettings = settings;
}

MirelRenderingSurface* GetMainRenderingSurface()
{
    return g_MainSurface.context != nullptr ? &g_MainSurface : nullptr;
}

// Unlike GetMainRenderingSurface, gives the record even before creation or after destruction, when
// its context is null.
MirelRenderingSurface& GetMainRenderingSurfaceRecord()
{
    return g_MainSurface;
}

bool CreateMainRenderingSurface()
{
    if (g_MainSurface.context != nullptr)
    {
        ErrorString("CreateMainRenderingSurface: the main rendering surface exists already");
        return false;
    }
    const MainSurfaceSettings settings = g_MainSettings;
    if (settings.api != EaglContext::kApiGLES2 && settings.api != EaglContext::kApiGLES1)
    {
        ErrorString(Format("CreateMainRenderingSurface: unknown graphics API %d", settings.api));
        return false;
    }
    const EaglContext::Api api = static_cast<EaglContext::Api>(settings.api);
    std::unique_ptr<EaglContext> context = CreateMainContext(settings, api);
    // The order matters: the context has to be current before the entry points are loaded. On any
    // failure the unique_ptr destroys the context and g_MainSurface keeps its null context, so
    // creation can be tried again.
    if (!context || !context->MakeCurrent() || !LoadGLESFunctions(GLES2()))
        return false;
    g_MainSurface.context = context.release();
    // Builds the surface at system size first; the second call then changes the render size. For a
    // 960 by 640 system and a 480 by 320 render size, the second call keeps the system framebuffer
    // and rebuilds target and depth. With a render size of 0 it changes nothing.
    RecreateSurface(g_MainSurface, settings.use32bitColor, settings.use24bitDepth, 0, settings.systemWidth,
                    settings.systemHeight, 0, 0);
    RecreateSurface(g_MainSurface, settings.use32bitColor, settings.use24bitDepth, 0, settings.systemWidth,
                    settings.systemHeight, settings.renderWidth, settings.renderHeight);
    g_MainSurface.allowScreenshot = true;
    BindFrameFramebuffer(g_MainSurface);
    // The viewport covers the render size, not the system size, since the frame is drawn into the
    // framebuffer bound just above.
    GLES2().glViewport(0, 0, g_MainSurface.targetW, g_MainSurface.targetH);
    MIREL_CHECK_GL_ERROR();
    return true;
}

void DestroyMainRenderingSurface()
{
    DestroySurface(g_MainSurface);
}

void PresentFrameToScreen()
{
    if (g_MainSurface.context == nullptr)
        return;
    EaglContextScope scope(g_MainSurface.context);
    // Blocks until GL has completed the commands issued so far; the frame's framebuffer is then
    // bound again for the next frame.
    GLES2().glFinish();
    BindFrameFramebuffer(g_MainSurface);
}

bool IsMsaaResolveNeeded(uint32_t framebuffer)
{
    // msaaSamples is always 0 without the multisample extension.
    return g_MainSurface.msaaSamples >= 2 && framebuffer != g_MainSurface.msaaFB && framebuffer != g_MainSurface.systemFB;
}

// Returns 0 for any arguments and copies no pixels.
int ResolveMsaaForEngine(uint32_t framebuffer, uint32_t, uint32_t, uint32_t, uint32_t)
{
    (void)IsMsaaResolveNeeded(framebuffer);
    return 0;
}
