#pragma once
// The present of a surface whose context draws into a window: the frame framebuffer is copied
// (scaled to the window, linear filtering) into the window surface's back buffer, then swapped;
// and the discard, after a present, of what no later frame reads.

struct MirelRenderingSurface;

// False when the surface's context has no window surface or the copy is not available (an
// OpenGL ES 1.1 context); the caller then shows the frame another way.
bool PresentSurfaceToWindow(const MirelRenderingSurface& surface);

// Shows the surface's frame: into its window surface when its context has one, else (headless)
// finishes the frame's GL work so that the frame is complete for whoever reads it.
void PresentSurface(const MirelRenderingSurface& surface);
// Copies a frame rendered at a lower size over the whole system buffer by a framebuffer blit, for
// a surface whose context is not the engine device's (the device's own state cache would not
// match it). False when the blit is unavailable.
bool CopyFrameToSystemBuffer(const MirelRenderingSurface& surface);

// With the discard extension: all attachments of the target framebuffer and the depth and
// stencil of the system framebuffer (never its colour, the displayed image). Nothing without it.
void DiscardPresentedAttachments(const MirelRenderingSurface& surface);
