#include "Classes/RenderingFrameSteps.h"

#include "Runtime/Camera/RenderingLevelHook.h"
#include "Runtime/Player/PlayerLoop.h"

void InstallRenderingFrameSteps()
{
    static RenderingLevelHook hook;
    PlayerLoopSteps& steps = GetPlayerLoopSteps();
    steps.rendererSceneApplyPendingChanges = &RendererSceneApplyPendingChanges;
    steps.rendererProcessPendingUpdates = &UpdateAllRenderers;
    SetLevelRenderingHook(&hook);
}
