#include "Classes/GraphicsFrameSteps.h"

#include "Classes/AppController.h"
#include "Classes/PresentedFrame.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"

namespace
{
const uint32_t kClearAll = 7; // colour, depth and stencil

bool IsGfxInsideFrame()
{
    return GetGfxDevice().IsInsideFrame();
}

void BeginGfxFrame()
{
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    // The engine start opens the first frame's timer; every later frame opens its own.
    if (!device.GetFrameStats().IsInsideFrame())
        device.BeginFrameStats();
    if (const MirelRenderingSurface* surface = GetMainRenderingSurface())
        BindFrameFramebuffer(*surface);
    device.Clear(kClearAll, kFrameClearColor, 1.0f, 0);
}

// Runs once or twice per frame (after the end-of-frame calls, and in a presenting render): the
// frame's time is taken only once.
void EndGfxFrame()
{
    GfxDevice& device = GetGfxDevice();
    device.EndFrame();
    if (device.GetFrameStats().IsInsideFrame())
        device.EndFrameStats();
}

void PresentGfxFrame()
{
    GetGfxDevice().PresentFrame();
    PresentFrameToScreenFromShell();
}

// After the present: the next frame counts from zero.
void ResetGfxFrameStats()
{
    GetGfxDevice().ResetFrameStats();
}
} // namespace

void InstallGraphicsFrameSteps()
{
    PlayerLoopSteps& steps = GetPlayerLoopSteps();
    steps.gfxIsInsideFrame = &IsGfxInsideFrame;
    steps.gfxBeginFrame = &BeginGfxFrame;
    steps.gfxEndFrame = &EndGfxFrame;
    steps.gfxPresentFrame = &PresentGfxFrame;
    steps.gfxResetFrameStats = &ResetGfxFrameStats;
}
