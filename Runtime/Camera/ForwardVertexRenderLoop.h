// The vertex-lit loop: draws one render queue of one camera with per-vertex fixed-function lights
// (up to eight per object), lightmap passes for lightmapped objects, no shadows and no additional
// light passes. Every camera on OpenGL ES 1.1 draws through it.
#pragma once

#include "Runtime/Camera/RenderLoop.h"

struct ForwardVertexRenderLoop;

ForwardVertexRenderLoop* CreateForwardVertexRenderLoop(RenderLoop& renderLoop);
void DeleteForwardVertexRenderLoop(ForwardVertexRenderLoop* loop);
void ForwardVertexRenderLoopPrepare(ForwardVertexRenderLoop& loop, RenderLoop& renderLoop, RenderObjectQueue& queue,
                                    bool opaque, bool linearColorSpace);
