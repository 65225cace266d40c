// Render surfaces on OpenGL ES 2.0: device-owned records naming a GL texture or renderbuffer,
// bound as the current target through framebuffer objects cached by size, and the wrappers of
// the shell's own colour and depth buffers.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderColorSurfaceGLES20 : RenderSurfaceBase
{
    int32_t format = 0;    // RenderTextureFormat
    int32_t dim = kTexDim2D;
};

struct RenderDepthSurfaceGLES20 : RenderSurfaceBase
{
    int32_t depthFormat = kDepthFormatNone;
};

enum RenderTextureFormatGLES20
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatRGHalf = 13,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16
};

inline bool IsDepthRenderTextureFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

// Null (logged) when render textures or the format are unsupported.
RenderColorSurfaceGLES20* CreateRenderColorSurfaceGLES20(uint32_t textureID, uint32_t renderBuffer, int width,
                                                         int height, int dimension, uint32_t flags, int format);
RenderDepthSurfaceGLES20* CreateRenderDepthSurfaceGLES20(uint32_t textureID, uint32_t renderBuffer, int width,
                                                         int height, uint32_t flags, int depthFormat);
// Deletes the record's texture (through the device) and renderbuffer, frees the record and nulls
// the pointer. An active surface is unbound first, with an error entry.
void DestroyRenderSurfaceGLES20(RenderSurfaceHandle& surface);

// Binds the surfaces (colour count 0 or a null first colour: the back buffer); true when the
// binding changed. An incomplete framebuffer is logged and the back buffer bound instead.
bool SetRenderTargetsGLES20(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int face);
// Copies the rectangle of the current framebuffer into the colour surface's texture at (0, 0).
void GrabIntoRenderTextureGLES20(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y,
                                 int width, int height);
RenderSurfaceHandle GetActiveColorSurfaceGLES20(int index);
RenderSurfaceHandle GetActiveDepthSurfaceGLES20();
// True when no colour surface is bound or the bound one is not a depth format.
bool IsActiveColorTargetNotDepth();
// The bound colour surface's format, else the back buffer's from its channel sizes.
int GetActiveRenderTargetFormat();

// The framebuffer the back buffer is (the shell records its frame framebuffer here).
void SetDefaultFramebufferGLES20(uint32_t framebuffer);
uint32_t GetDefaultFramebufferGLES20();
// Forgets the cached framebuffers (after context loss: their names died with it) and the active
// target state.
void ResetRenderSurfaceStateGLES20();

// Shell buffers: records wrap GL names the shell owns; the release calls free only the record.
RenderSurfaceBase* CreateColorSurfaceFromShellGLES20(RenderSurfaceBase* existing, uint32_t texture,
                                                     uint32_t renderBuffer, int width, int height, bool use32bitColor);
RenderSurfaceBase* CreateDepthSurfaceFromShellGLES20(RenderSurfaceBase* existing, uint32_t texture,
                                                     uint32_t renderBuffer, int width, int height, bool use24bitDepth);
void DestroyShellColorSurfaceGLES20(RenderSurfaceBase* surface);
void DestroyShellDepthSurfaceGLES20(RenderSurfaceBase* surface);
