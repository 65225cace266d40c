// The rendering surfaces on EGL: the surface record (framebuffers the frame renders into), its
// builds and rebuilds, the main surface with its context, and the headless present. The "system"
// colour buffer is a renderbuffer of our own; with a window, the present copies it into the
// window's EGL surface. The graphics device wraps the buffers in handles of its own through the
// hooks below; this layer never looks inside them.
// Supports: one main surface, 32/16-bit colour, 24/16-bit depth, a lower render size; no MSAA
// (the multisample resolve extension is absent), so resolves never run.
#pragma once

#include "Platform/Shell/ShellNativeWindow.h"

#include <cstdint>

class EaglContext;
struct RenderSurfaceBase; // the graphics device's surface handle: opaque here

struct MirelRenderingSurface
{
    void* layer = nullptr;              // no layer headless: the system buffer is a renderbuffer
    EaglContext* context = nullptr;     // owned by the surface
    RenderSurfaceBase* mirelColorBuffer = nullptr; // the device's wrapper of the frame's colour buffer
    RenderSurfaceBase* mirelDepthBuffer = nullptr; // the device's wrapper of the depth renderbuffer
    uint32_t systemFB = 0;
    uint32_t systemColorRB = 0;
    uint32_t targetFB = 0;              // 0 when the render size equals the system size
    uint32_t targetColorRT = 0;
    uint32_t msaaFB = 0;                // stays 0: no multisample extension
    uint32_t msaaColorRB = 0;
    uint32_t depthRB = 0;
    uint32_t systemW = 0, systemH = 0;
    uint32_t targetW = 0, targetH = 0;
    uint32_t colorFormat = 0;           // GL_RGBA8_OES or GL_RGB565
    uint32_t depthFormat = 0;           // GL_DEPTH_COMPONENT24_OES or GL_DEPTH_COMPONENT16
    int32_t msaaSamples = 0;
    bool use32bitColor = false;
    bool use24bitDepth = false;
    bool allowScreenshot = false;
};

// Settings of the main surface (the player settings' part that the shell reads).
struct MainSurfaceSettings
{
    int api = 2;               // 2 OpenGL ES 2.0, 1 OpenGL ES 1.1
    int systemWidth = 64;      // the "screen" size headless
    int systemHeight = 64;
    int renderWidth = 0;       // 0 or less: the system size
    int renderHeight = 0;
    bool use32bitColor = true;
    bool use24bitDepth = true;
    // The shell's X11 window when a display exists; none: pbuffer contexts.
    ShellNativeWindow nativeWindow;
};

// What the graphics device adds to the surfaces. Each entry may be null (the surface then has no
// engine handles, GL's own texture names and no recorded default framebuffer).
struct RenderingSurfaceHooks
{
    // After a rebuild that changed any buffer: (re)make mirelColorBuffer and mirelDepthBuffer.
    void (*createEngineBufferHandles)(MirelRenderingSurface& surface) = nullptr;
    // Before the record is zeroed, when it holds a handle: free both.
    void (*destroyEngineBufferHandles)(MirelRenderingSurface& surface) = nullptr;
    // A texture name for the target texture, from the same counter the engine's textures use
    // (the engine takes names without generating them, so a generated one could collide later).
    uint32_t (*newTextureName)() = nullptr;
    // The framebuffer a frame now renders into, to be treated as the back buffer.
    void (*frameFramebufferBound)(uint32_t framebuffer) = nullptr;
};
void SetRenderingSurfaceHooks(const RenderingSurfaceHooks& hooks);

// The main surface's render size for a target-resolution setting on a device generation: 3 scales
// the system size by 0.6 (generation 8), 0.5 (7) or 0.75, 4 by 0.8 (8), 0.75 (7) or 1; 5, 6, 7 are
// 320x480, 640x960, 768x1024; anything else keeps the system size. A scaled side is truncated.
void ComputeMainRenderSize(int setting, int generation, int systemW, int systemH, int& renderW, int& renderH);
// The framebuffer a frame renders into: the multisampled one, else the target, else the system.
uint32_t GetFrameFramebuffer(const MirelRenderingSurface& surface);

// Prints "OpenGLES error 0x%04X in %s:%i\n" when glGetError reports an error; returns the error.
uint32_t CheckGlError(const char* file, int line);
#define MIREL_CHECK_GL_ERROR() CheckGlError(__FILE__, __LINE__)

// Rebuilds what changed of a surface (system framebuffer, target, depth) and its engine handles.
void RecreateSurface(MirelRenderingSurface& surface, bool use32bitColor, bool use24bitDepth, int samples,
                     int systemW, int systemH, int renderW, int renderH);
// A surface of a further display: a pbuffer context sharing the main context's objects, then the
// surface built at the system size. False (logged) without a main surface or context.
bool CreateSecondarySurface(MirelRenderingSurface& surface, int systemW, int systemH, bool use32bitColor,
                            bool use24bitDepth);
// Releases a surface's GL objects and engine handles and its context; the record ends zeroed.
void DestroySurface(MirelRenderingSurface& surface);
// Binds the framebuffer the frame renders into.
void BindFrameFramebuffer(const MirelRenderingSurface& surface);
// Binds the system framebuffer (the presented picture) and records it as the back buffer, for the
// copy of a lower-resolution frame onto it.
void BindSystemFramebuffer(const MirelRenderingSurface& surface);

// The main surface's settings for the next CreateMainRenderingSurface (tests choose sizes and API).
void SetMainSurfaceSettings(const MainSurfaceSettings& settings);
// The main surface once it has a context; null before.
MirelRenderingSurface* GetMainRenderingSurface();
// The main surface's record itself, also before it has a context (the main display owns it).
MirelRenderingSurface& GetMainRenderingSurfaceRecord();

// Creates the main surface's context for the settings' API, loads the GL entry points and builds
// the surface at the system size, then at the render size; leaves its frame framebuffer bound and
// the viewport over it. False (logged) when the surface exists already, the API is unknown or no
// context can be made; the record then stays empty.
bool CreateMainRenderingSurface();
// Releases the main surface and its context.
void DestroyMainRenderingSurface();
// Finishes the frame's GL work and binds the frame framebuffer again (headless present).
void PresentFrameToScreen();

bool IsMsaaResolveNeeded(uint32_t framebuffer);
int ResolveMsaaForEngine(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorBuffer, uint32_t depthTexture,
                         uint32_t depthBuffer);
