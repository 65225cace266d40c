#include "Classes/RenderingFrameSteps.h"

#include "Runtime/Animation/Animation.h"
#include "Classes/DisplayManager.h"
#include "Classes/ScreenManager.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderingLevelHook.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/IMGUI/GUIManager.h"

#include <vector>

namespace RenderingFrameSteps
{
// Renderer-culled animations ask whether any of their renderers is currently seen by a camera;
// anything that is not a renderer never is.
bool RendererIsVisibleInScene(Object& renderer)
{
    const BaseRenderer* base = dynamic_cast<const BaseRenderer*>(&renderer);
    return base != nullptr && base->IsVisibleInScene();
}
// The drawable's rectangle is the render manager's window rectangle; the screen keeps its size.
void SetWindowRectOfRenderManager(int x, int y, int width, int height)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetWidthAndHeight(width, height);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(float(x), float(y), float(width), float(height)));
}

// A display that went away takes its buffers with it: cameras drawing into them go back to the
// main display.
void DetachCamerasFromBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (!manager)
        return;
    std::vector<Camera*> cameras;
    manager->GetAllCameras(cameras);
    for (Camera* camera : cameras)
        if ((color != nullptr && camera->GetTargetColorSurface() == color) ||
            (depth != nullptr && camera->GetTargetDepthSurface() == depth))
            camera->SetTargetTexture(nullptr);
}

// One tile of a super-sized screenshot: every on-screen camera renders with its projection moved
// by the tile's sub-pixel offset (column j, row i of S), then gets its own projection back.
void RenderSuperSizeTile(int row, int column, int superSize)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (!manager || superSize < 1)
        return;
    std::vector<Camera*> cameras;
    for (int id : manager->GetOnscreenCameras())
        if (Camera* camera = dynamic_pptr_cast<Camera>(ResolveInstanceID(id)))
            cameras.push_back(camera);
    std::vector<bool> explicitProjection;
    std::vector<Matrix4x4f> saved;
    for (Camera* camera : cameras)
    {
        const Rectf viewport = camera->GetScreenViewportRect(true);
        saved.push_back(camera->GetProjectionMatrix());
        explicitProjection.push_back(!camera->IsImplicitProjectionMatrix());
        if (viewport.width <= 0.0f || viewport.height <= 0.0f)
            continue;
        // Clip space spans 2 units over the viewport; a tile moves by a fraction of one pixel.
        const float dx = 2.0f * ((float(column) + 0.5f) / float(superSize) - 0.5f) / viewport.width;
        const float dy = 2.0f * ((float(row) + 0.5f) / float(superSize) - 0.5f) / viewport.height;
        Matrix4x4f shift;
        shift.SetTranslate(Vector3f(-dx, -dy, 0.0f));
        camera->SetProjectionMatrix(shift * saved.back());
    }
    manager->RenderOffscreenCameras();
    manager->RenderCameras();
    // The GUI is drawn over the cameras into the tile as into every frame.
    GUIManagerRepaint();
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        if (explicitProjection[i])
            cameras[i]->SetProjectionMatrix(saved[i]);
        else
            cameras[i]->ResetProjectionMatrix();
    }
}

// Both devices can skin, so the frame's batch always runs.
void SkinAllVisibleMeshes()
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
}
RenderingLevelHook& LevelHook()
{
    static RenderingLevelHook hook;
    return hook;
}
} // namespace RenderingFrameSteps
