// The forward shader loop: draws one render queue of one camera with programmable passes, each
// object's main light and ambient in its base pass and one additional pass per further pixel
// light, sorted for state coherence and merged through the batch renderer.
#pragma once

#include "Runtime/Camera/RenderLoop.h"

struct ForwardShaderRenderLoop;

ForwardShaderRenderLoop* CreateForwardShaderRenderLoop(RenderLoop& renderLoop);
void DeleteForwardShaderRenderLoop(ForwardShaderRenderLoop* loop);
void DoForwardShaderRenderLoop(ForwardShaderRenderLoop& loop, RenderLoop& renderLoop, RenderObjectQueue& queue,
                               bool opaque, bool disableDynamicBatching, void* shadowCasterList,
                               bool linearColorSpace);
