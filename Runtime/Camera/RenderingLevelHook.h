// What level loading asks of rendering (flushing culling before the old scene goes, lightmap
// indices of renderers), installed as the process's LevelRenderingHook.
#pragma once

#include "Runtime/Serialize/LevelRenderingHook.h"

class RenderingLevelHook : public LevelRenderingHook
{
public:
    void FlushCullingState() override;
    // Of LightmapSettings objects; other objects hold no lightmaps (mode 0).
    int GetLightmapCount(Object& lightmapSettings) override;
    int GetLightmapsMode(Object& lightmapSettings) override;
    bool GetLightmapIndex(Object& object, int& index) override;
    void SetLightmapIndex(Object& renderer, int index) override;
    void AppendLightmaps(Object& current, Object& loaded) override;
};

// The two frame steps of the renderer scene: pending removals at the start of the frame, and the
// queued renderers' nodes before rendering.
void RendererSceneApplyPendingChanges();
void UpdateAllRenderers();

// Run first by UpdateAllRenderers: renderers whose data worker jobs write (the particle systems')
// must have their jobs finished before the refresh reads them. Null: nothing to wait for.
typedef void RendererRefreshSyncFunction();
void SetRendererRefreshSyncFunction(RendererRefreshSyncFunction* function);
RendererRefreshSyncFunction* GetRendererRefreshSyncFunction();
