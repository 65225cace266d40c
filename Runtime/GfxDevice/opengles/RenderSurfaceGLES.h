// Render surfaces on OpenGL ES 1.1: records naming a GL texture or renderbuffer, bound as the
// current target through the device's one GL_OES_framebuffer_object framebuffer, and the wrappers
// of the shell's own colour and depth buffers.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderColorSurfaceGLES : RenderSurfaceBase
{
    int32_t format = 0; // RenderTextureFormat
    int32_t dim = kTexDim2D;
};

struct RenderDepthSurfaceGLES : RenderSurfaceBase
{
    int32_t depthFormat = kDepthFormatNone;
};

// Null when render textures or the format are unsupported.
RenderColorSurfaceGLES* CreateRenderColorSurfaceGLES(uint32_t textureID, uint32_t renderBuffer, int width, int height,
                                                     int dimension, uint32_t flags, int format);
RenderDepthSurfaceGLES* CreateRenderDepthSurfaceGLES(uint32_t textureID, uint32_t renderBuffer, int width, int height,
                                                     int depthFormat);
// Deletes the record's texture (through the device) and renderbuffer, frees the record and nulls
// the pointer. An active surface is unbound first, with an error entry.
void DestroyRenderSurfaceGLES(RenderSurfaceHandle& surface);

// Binds the surfaces (a null colour: the back buffer); true when the binding changed. A colour
// surface without a depth surface renders without depth; an incomplete framebuffer is logged
// and the back buffer bound instead.
bool SetRenderTargetsGLES(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int face);
// Copies the rectangle of the current framebuffer into the colour surface's texture at (0, 0).
void GrabIntoRenderTextureGLES(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y,
                               int width, int height);
RenderSurfaceHandle GetActiveColorSurfaceGLES();
RenderSurfaceHandle GetActiveDepthSurfaceGLES();
// True when no colour surface is bound or the bound one is not a depth format.
bool IsActiveColorTargetNotDepthGLES();
// The bound colour surface's format, else the framebuffer's from its channel sizes.
int GetActiveRenderTargetFormatGLES();
// The framebuffer that is the back buffer: read from GL_FRAMEBUFFER_BINDING_OES the first time.
uint32_t EnsureDefaultFramebufferGLES();
// Forgets the device framebuffer (its name died with the context) and the active-target state.
void ResetRenderSurfaceStateGLES();

// Shell buffers: records wrap GL names the shell owns; the release calls free only the record.
RenderSurfaceBase* CreateColorSurfaceFromShellGLES(RenderSurfaceBase* existing, uint32_t texture,
                                                   uint32_t renderBuffer, int width, int height, bool use32bitColor);
RenderSurfaceBase* CreateDepthSurfaceFromShellGLES(RenderSurfaceBase* existing, uint32_t texture,
                                                   uint32_t renderBuffer, int width, int height, bool use24bitDepth);
void DestroyShellColorSurfaceGLES(RenderSurfaceBase* surface);
void DestroyShellDepthSurfaceGLES(RenderSurfaceBase* surface);
