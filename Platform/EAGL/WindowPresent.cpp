/*
 * Carries a finished frame from the surface's framebuffer objects to the window by framebuffer
 * blits, and falls back to glFinish when the window present does not succeed. A frame rendered at
 * a lower size goes first from the target to the system buffer, then from there to the window, so
 * the copy must precede the present and the discard must come last. Each path enters the surface's
 * context scope before its GL calls, and each one that changes bindings ends by binding the frame
 * framebuffer again for the next frame.
 */
#include "Platform/EAGL/WindowPresent.h"

#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"

#include <EGL/egl.h>

namespace
{
// Separate read and draw targets let one blit use two framebuffers; GL_FRAMEBUFFER would bind both
// to the same one.
const unsigned kReadFramebuffer = 0x8CA8;
const unsigned kDrawFramebuffer = 0x8CA9;
// Attachment names of a framebuffer object (the surfaces here are all framebuffer objects).
const unsigned kColorAttachment = 0x8CE0, kDepthAttachment = 0x8D00, kStencilAttachment = 0x8D20;

typedef void (*DiscardFramebufferFunction)(unsigned target, int count, const unsigned* attachments);

typedef void (*BlitFramebufferFunction)(int, int, int, int, int, int, int, int, unsigned, unsigned);

// An OpenGL ES 3 entry point: not part of the engine's ES 2.0 table, so it is looked up here.
BlitFramebufferFunction GetBlitFramebuffer()
{
    static const BlitFramebufferFunction blit =
        reinterpret_cast<BlitFramebufferFunction>(eglGetProcAddress("glBlitFramebuffer"));
    return blit;
}

DiscardFramebufferFunction GetDiscardFramebuffer()
{
    // Looked up once, so the first caller's answer, null included, serves all later surfaces; the
    // caller enters its context scope first.
    static const DiscardFramebufferFunction discard =
        HasGLESExtension("GL_EXT_discard_framebuffer")
            ? reinterpret_cast<DiscardFramebufferFunction>(eglGetProcAddress("glDiscardFramebufferEXT"))
            : nullptr;
    return discard;
}
} // namespace

bool PresentSurfaceToWindow(const MirelRenderingSurface& surface)
{
    const EaglContext* context = surface.context;
    if (!context || !context->HasWindowSurface() || context->GetApi() != EaglContext::kApiGLES2)
        return false;
    const BlitFramebufferFunction blit = GetBlitFramebuffer();
    if (!blit)
        return false;
    EaglContextScope scope(context);
    int windowW = 0, windowH = 0;
    // Leaves before any binding has changed, so no rebind is needed here.
    if (!context->GetWindowSize(windowW, windowH) || windowW <= 0 || windowH <= 0)
        return false;
    GLESFunctions& gl = GLES2();
    // The system buffer holds the presented picture: a lower render size was copied onto it
    // already (the shell's lower-resolution blit), so only a window of another size scales here.
    gl.glBindFramebuffer(kReadFramebuffer, surface.systemFB);
    // Framebuffer 0 is the back buffer of the window surface current in this context.
    gl.glBindFramebuffer(kDrawFramebuffer, 0);
    blit(0, 0, int(surface.systemW), int(surface.systemH), 0, 0, windowW, windowH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    MIREL_CHECK_GL_ERROR();
    const bool swapped = context->SwapBuffers();
    // Needed even after a failed swap: framebuffer 0 is still the draw target.
    BindFrameFramebuffer(surface);
    return swapped;
}

// A targetFB of 0 means the frame was rendered straight into the system buffer, so false then also
// means there was nothing to copy.
bool CopyFrameToSystemBuffer(const MirelRenderingSurface& surface)
{
    const BlitFramebufferFunction blit = GetBlitFramebuffer();
    if (!surface.context || surface.targetFB == 0 || !blit)
        return false;
    EaglContextScope scope(surface.context);
    GLESFunctions& gl = GLES2();
    gl.glBindFramebuffer(kReadFramebuffer, surface.targetFB);
    gl.glBindFramebuffer(kDrawFramebuffer, surface.systemFB);
    blit(0, 0, int(surface.targetW), int(surface.targetH), 0, 0, int(surface.systemW), int(surface.systemH),
         GL_COLOR_BUFFER_BIT, GL_LINEAR);
    MIREL_CHECK_GL_ERROR();
    BindFrameFramebuffer(surface);
    return true;
}

void PresentSurface(const MirelRenderingSurface& surface)
{
    if (!surface.context || PresentSurfaceToWindow(surface))
        return;
    EaglContextScope scope(surface.context);
    GLES2().glFinish();
}

void DiscardPresentedAttachments(const MirelRenderingSurface& surface)
{
    if (!surface.context || surface.context->GetApi() != EaglContext::kApiGLES2)
        return;
    EaglContextScope scope(surface.context);
    const DiscardFramebufferFunction discard = GetDiscardFramebuffer();
    if (!discard)
        return;
    GLESFunctions& gl = GLES2();
    if (surface.targetFB != 0)
    {
        // The target's colour can go too, because its picture was already copied to the system
        // buffer.
        const unsigned all[] = {kColorAttachment, kDepthAttachment, kStencilAttachment};
        gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFB);
        discard(GL_FRAMEBUFFER, 3, all);
    }
    const unsigned depthAndStencil[] = {kDepthAttachment, kStencilAttachment};
    gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB);
    discard(GL_FRAMEBUFFER, 2, depthAndStencil);
    MIREL_CHECK_GL_ERROR();
    BindFrameFramebuffer(surface);
}
