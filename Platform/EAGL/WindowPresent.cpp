#include "Platform/EAGL/WindowPresent.h"

#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"

#include <EGL/egl.h>

namespace
{
const unsigned kReadFramebuffer = 0x8CA8;
const unsigned kDrawFramebuffer = 0x8CA9;

typedef void (*BlitFramebufferFunction)(int, int, int, int, int, int, int, int, unsigned, unsigned);

// An OpenGL ES 3 entry point: not part of the engine's ES 2.0 table, so it is looked up here.
BlitFramebufferFunction GetBlitFramebuffer()
{
    static const BlitFramebufferFunction blit =
        reinterpret_cast<BlitFramebufferFunction>(eglGetProcAddress("glBlitFramebuffer"));
    return blit;
}
}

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
    if (!context->GetWindowSize(windowW, windowH) || windowW <= 0 || windowH <= 0)
        return false;
    GLESFunctions& gl = GLES2();
    gl.glBindFramebuffer(kReadFramebuffer, GetFrameFramebuffer(surface));
    gl.glBindFramebuffer(kDrawFramebuffer, 0);
    blit(0, 0, int(surface.targetW), int(surface.targetH), 0, 0, windowW, windowH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    MIREL_CHECK_GL_ERROR();
    const bool swapped = context->SwapBuffers();
    BindFrameFramebuffer(surface);
    return swapped;
}
