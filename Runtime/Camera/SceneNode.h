// What the renderer scene keeps of every renderer besides its box: the renderer, its layer, its
// place in the occlusion data and LOD groups, and the flags culling reads.
#pragma once

#include <cstdint>

class BaseRenderer;

struct SceneNode
{
    BaseRenderer* renderer = nullptr; // null for a placeholder
    int32_t layer = 0;
    int32_t occlusionIndex = -1;      // static occlusion object, -1 for none
    uint32_t lodGroup = 0;            // index in the LOD group manager, 0 = none
    uint32_t lodIndexMask = 0;        // LOD levels holding this renderer, 0 = none
    bool disableWillRenderCallback = false;
    bool needsWillRenderCallback = false;
    bool dirtyAABB = false;           // handle is in the dirty queue
    bool pendingRemoval = false;      // removal requested while the scene was locked
};
