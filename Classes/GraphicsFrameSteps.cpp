#include "Classes/GraphicsFrameSteps.h"

#include "Classes/AppController.h"
#include "Classes/PresentedFrame.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"

#include <vector>

namespace
{
const uint32_t kClearAll = 7; // colour, depth and stencil

// True when an enabled camera will draw this frame: its clear then owns the frame's pixels.
bool AnyCameraDraws()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (!manager)
        return false;
    std::vector<Camera*> cameras;
    manager->GetAllCameras(cameras);
    for (Camera* camera : cameras)
        if (camera->GetEnabled() && camera->GetTargetTexture() == nullptr && camera->IsValidToRender())
            return true;
    return false;
}
} // namespace

namespace GraphicsFrameSteps
{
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
    if (!AnyCameraDraws())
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
} // namespace GraphicsFrameSteps
