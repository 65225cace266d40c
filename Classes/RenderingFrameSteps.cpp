#include "Classes/RenderingFrameSteps.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderingLevelHook.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Player/PlayerLoop.h"

namespace
{
// Renderer-culled animations ask whether any of their renderers is currently seen by a camera;
// anything that is not a renderer never is.
bool RendererIsVisibleInScene(Object& renderer)
{
    const BaseRenderer* base = dynamic_cast<const BaseRenderer*>(&renderer);
    return base != nullptr && base->IsVisibleInScene();
}

// Both devices can skin, so the frame's batch always runs.
void SkinAllVisibleMeshes()
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
}
} // namespace

void InstallRenderingFrameSteps()
{
    static RenderingLevelHook hook;
    PlayerLoopSteps& steps = GetPlayerLoopSteps();
    steps.rendererSceneApplyPendingChanges = &RendererSceneApplyPendingChanges;
    steps.rendererProcessPendingUpdates = &UpdateAllRenderers;
    SetLevelRenderingHook(&hook);
    SetRendererVisibleFunction(&RendererIsVisibleInScene);
    steps.skinnedMeshUpdateAll = &SkinAllVisibleMeshes;
    SetBlendShapeCountFunction(&SkinnedMeshRenderer::BlendShapeCountOf);
    AnimationTargetWriters writers;
    writers.setBlendShapeWeight = &SkinnedMeshRenderer::WriteBlendShapeWeight;
    SetAnimationTargetWriters(writers);
}
