/*
 * Lets a caller that holds plain Object references reach lightmap data: each accessor downcasts
 * its argument, and an object of the wrong type yields zero, false or no action instead of an
 * error. The free functions step the renderer scene and the update list, with an optional callback
 * kept in a file-level pointer and run before the list is processed.
 */
#include "Runtime/Camera/RenderingLevelHook.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/Camera/CameraCuller.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"

// The leading colons pick the global function; without them the method would call itself without
// end.
void RenderingLevelHook::FlushCullingState()
{
    ::FlushCullingState();
}

int RenderingLevelHook::GetLightmapCount(Object& lightmapSettings)
{
    LightmapSettings* settings = dynamic_cast<LightmapSettings*>(&lightmapSettings);
    return settings ? int(settings->GetLightmaps().size()) : 0;
}

int RenderingLevelHook::GetLightmapsMode(Object& lightmapSettings)
{
    LightmapSettings* settings = dynamic_cast<LightmapSettings*>(&lightmapSettings);
    return settings ? settings->GetLightmapsMode() : 0;
}

// On false, index keeps the value the caller had in it.
bool RenderingLevelHook::GetLightmapIndex(Object& object, int& index)
{
    Renderer* renderer = dynamic_cast<Renderer*>(&object);
    if (renderer == nullptr)
        return false;
    index = renderer->GetLightmapIndexInt();
    return true;
}

void RenderingLevelHook::SetLightmapIndex(Object& object, int index)
{
    if (Renderer* renderer = dynamic_cast<Renderer*>(&object))
        renderer->SetLightmapIndexInt(index);
}

void RenderingLevelHook::AppendLightmaps(Object& current, Object& loaded)
{
    LightmapSettings* target = dynamic_cast<LightmapSettings*>(&current);
    LightmapSettings* source = dynamic_cast<LightmapSettings*>(&loaded);
    // Appending an object to itself is skipped, so a list is not extended from itself.
    if (target && source && target != source)
        target->AppendLightmaps(source->GetLightmaps());
}

void RendererSceneApplyPendingChanges()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ApplyPendingRemovals();
}

namespace
{
RendererRefreshSyncFunction* gRefreshSync = nullptr;
}

DECLARE_ENGINE_HOOK(SetRendererRefreshSyncFunction);
void SetRendererRefreshSyncFunction(RendererRefreshSyncFunction* function) { gRefreshSync = function; }
RendererRefreshSyncFunction* GetRendererRefreshSyncFunction() { return gRefreshSync; }

void UpdateAllRenderers()
{
    if (gRefreshSync)
        gRefreshSync();
    Renderer::ProcessUpdateList();
}
