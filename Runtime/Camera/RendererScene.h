// The flat store culling walks: one node, world box and visibility byte per renderer in the scene,
// swap-removed by handle. Refuses additions and defers removals while it is walked, because
// culling raises script callbacks that may add or remove renderers.
#pragma once

#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

class BaseRenderer;
struct CullingParameters;
struct SceneNode;

// Accepts (true) or rejects a node that passed the scene's own tests.
typedef bool (*CullCallback)(void* userData, const SceneNode& node, const AABB& worldBox);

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

class RendererScene
{
public:
    // Visibility state bits, per node.
    enum
    {
        kVisibleCurrentFrame = 1,
        kVisiblePreviousFrame = 2,
        kBecameVisibleCalled = 4
    };

    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // -1 while the scene is locked.
    int AddRenderer(BaseRenderer& renderer);
    int AddNode(BaseRenderer* renderer, int layer, const AABB& worldBox);
    // The node's renderer; deferred while locked. Logs "Invalid SceneHandle" for a bad handle.
    BaseRenderer* RemoveRenderer(int handle);
    void SetDirty(int handle);
    void UpdateDirtyBounds();
    void LockAddRemove(bool lock) { m_LockCount += lock ? 1 : -1; }
    bool IsLocked() const { return m_LockCount > 0; }

    void BeginCameraRender();
    // Applies the removals deferred during this camera's culling and rendering.
    void EndCameraRender();
    // The same, at any moment the scene is not locked (frame start and end, before a level goes), so
    // that a removal deferred by a camera without a begin/end bracket never outlives its renderer.
    void ApplyPendingRemovals();

    // OnBecameVisible for nodes that became visible in this frame (once per frame, over all cameras).
    void NotifyVisible();
    // OnBecameInvisible for nodes visible last frame and not in this one; then this frame's
    // visibility becomes the previous frame's.
    void NotifyInvisible();
    void ClearVisibilityStates();

    // The culling walk shared by cameras and shadow culling.
    void Cull(CullingParameters& parameters, CullCallback callback, void* userData);

    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    SceneNode& GetNode(int handle) { return m_Nodes[handle]; }
    const SceneNode& GetNode(int handle) const { return m_Nodes[handle]; }
    const AABB& GetBox(int handle) const { return m_Boxes[handle]; }
    void SetBox(int handle, const AABB& box) { m_Boxes[handle] = box; }
    uint8_t GetVisibilityState(int handle) const { return m_States[handle]; }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBoxes() const { return m_Boxes.data(); }
    size_t GetPendingRemovalCount() const { return m_PendingRemoval.size(); }

private:
    void CullNodes(CullingParameters& parameters, CullCallback callback, void* userData);

    dynamic_array<int> m_PendingRemoval;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Boxes;
    dynamic_array<uint8_t> m_States;
    dynamic_array<int> m_DirtyQueue;
    int m_LockCount = 0;
};

// The process's scene, created with the SceneSettings class; null before.
RendererScene& GetRendererScene();
RendererScene* GetRendererScenePtr();
void CreateRendererScene();
void DestroyRendererScene();

// The per-node tests of a pass after the box test: layer mask, live renderer, LOD selection and
// layer cull distance.
bool IsNodeVisible(const SceneNode& node, const AABB& box, const CullingParameters& parameters);
bool IsLayerDistanceCulled(int layer, const AABB& box, const CullingParameters& parameters);
