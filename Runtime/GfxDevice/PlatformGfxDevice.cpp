/*
 * Brings up and tears down three things in a fixed order: the hooks through which the surface code
 * calls back into the renderer, the main rendering surface, and the device matching the API of
 * that surface's context. Creation goes hooks, cached render-surface state, surface, device;
 * teardown starts with the device and clears the hooks last. The buffer helpers test the surface's
 * API on every call, which keeps the ES 1.1 and ES 2.0 record functions from being mixed on one
 * surface.
 */
#include "Runtime/GfxDevice/PlatformGfxDevice.h"

#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

namespace
{
// A surface without a context counts as not ES 1.1, so callers then take the ES 2.0 branch.
bool IsGLES1Surface(const MirelRenderingSurface& surface)
{
    return surface.context != nullptr && surface.context->GetApi() == EaglContext::kApiGLES1;
}

// The frame's colour buffer is the multisampled renderbuffer, else the lower-resolution target
// texture, else the system renderbuffer; the handles are reused across rebuilds.
void CreateEngineBufferHandles(MirelRenderingSurface& surface)
{
    // At most one of these names is set and the other stays 0. With both msaaFB and targetFB
    // non-zero, the multisampled renderbuffer wins and the texture name remains 0.
    uint32_t colorTexture = 0, colorBuffer = 0;
    if (surface.msaaFB)
        colorBuffer = surface.msaaColorRB;
    else if (surface.targetFB)
        colorTexture = surface.targetColorRT;
    else
        colorBuffer = surface.systemColorRB;
    const int width = int(surface.targetW), height = int(surface.targetH);
    if (IsGLES1Surface(surface))
    {
        surface.mirelColorBuffer = CreateColorSurfaceFromShellGLES(surface.mirelColorBuffer, colorTexture, colorBuffer,
                                                                   width, height, surface.use32bitColor);
        // Depth is always handed over as a renderbuffer, with texture 0, whichever colour source
        // was chosen above; it shares the colour buffer's width and height.
        surface.mirelDepthBuffer = CreateDepthSurfaceFromShellGLES(surface.mirelDepthBuffer, 0, surface.depthRB, width,
                                                                   height, surface.use24bitDepth);
        return;
    }
    surface.mirelColorBuffer = CreateColorSurfaceFromShellGLES20(surface.mirelColorBuffer, colorTexture, colorBuffer,
                                                                 width, height, surface.use32bitColor);
    surface.mirelDepthBuffer = CreateDepthSurfaceFromShellGLES20(surface.mirelDepthBuffer, 0, surface.depthRB, width,
                                                                 height, surface.use24bitDepth);
}

// Has to take the same branch as the creation did, so the surface's context must still be set
// here: with a null context, ES 1.1 handles would go to the ES 2.0 functions.
void DestroyEngineBufferHandles(MirelRenderingSurface& surface)
{
    if (IsGLES1Surface(surface))
    {
        DestroyShellColorSurfaceGLES(surface.mirelColorBuffer);
        DestroyShellDepthSurfaceGLES(surface.mirelDepthBuffer);
        return;
    }
    DestroyShellColorSurfaceGLES20(surface.mirelColorBuffer);
    DestroyShellDepthSurfaceGLES20(surface.mirelDepthBuffer);
}

uint32_t NewTextureName()
{
    return static_cast<uint32_t>(GfxDevice::CreateTextureID());
}

// Runs before the surface exists, when the API is still unknown; that is why the two buffer hooks
// decide by the surface they are given.
void InstallSurfaceHooks()
{
    RenderingSurfaceHooks hooks;
    hooks.createEngineBufferHandles = &CreateEngineBufferHandles;
    hooks.destroyEngineBufferHandles = &DestroyEngineBufferHandles;
    hooks.newTextureName = &NewTextureName;
    hooks.frameFramebufferBound = &SetDefaultFramebufferGLES20;
    SetRenderingSurfaceHooks(hooks);
}
} // namespace

GfxDevice* CreatePlatformGfxDevice()
{
    if (GetMainRenderingSurface() != nullptr)
    {
        ErrorString("CreatePlatformGfxDevice: the main rendering surface exists already");
        return nullptr;
    }
    InstallSurfaceHooks();
    // Framebuffer names cached for an earlier context died with it.
    ResetRenderSurfaceStateGLES20();
    // Both APIs' state is reset because the choice between them is only made once the surface is
    // built.
    ResetRenderSurfaceStateGLES();
    if (!CreateMainRenderingSurface())
        return nullptr;
    GfxDevice* device = nullptr;
    if (IsGLES1Surface(*GetMainRenderingSurface()))
        device = CreateGfxDeviceGLES();
    else
        device = CreateGfxDeviceGLES20();
    // Undone in the order DestroyPlatformGfxDevice uses: the surface goes first, while its hooks
    // are still installed.
    if (device == nullptr)
    {
        DestroyMainRenderingSurface();
        SetRenderingSurfaceHooks(RenderingSurfaceHooks());
    }
    return device;
}

void DestroyPlatformGfxDevice(GfxDevice* device)
{
    // A null device skips only this step; the cached state, the surface and the hooks are still
    // taken down.
    if (device != nullptr)
        MIREL_DELETE(device, kMemGfxDevice);
    ResetRenderSurfaceStateGLES20();
    ResetRenderSurfaceStateGLES();
    DestroyMainRenderingSurface();
    // The surface hooks point into this device's library: they go with the surface they served.
    SetRenderingSurfaceHooks(RenderingSurfaceHooks());
}
