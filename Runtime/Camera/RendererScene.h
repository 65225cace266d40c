// The flat store culling walks: one node, world box and visibility byte per renderer in the scene,
// swap-removed by handle. Refuses additions and defers removals while it is walked, because
// culling raises script callbacks that may add or remove renderers.
#pragma once

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

class BaseRenderer;
struct CullingParameters;

// Accepts (true) or rejects a node that passed the scene's own tests.
typedef bool (*CullCallback)(void* userData, const SceneNode& node, const AABB& worldBox);

// What the scene sees of an animation that culls by a world box of its own (clip or user bounds)
// instead of through its renderers. The animation owns its node and unlinks it itself when it stops
// culling by bounds.
class BoundsCulledAnimation
{
public:
    virtual AABB GetWorldCullingAABB() = 0;
    virtual int GetCullingLayer() const = 0;
    // Seen by some camera this frame (true), or by none (false, once per frame).
    virtual void SetVisibleFromRenderer(bool visible) = 0;

protected:
    ~BoundsCulledAnimation() = default;
};

struct AnimationCullingNode : public ListElement
{
    explicit AnimationCullingNode(BoundsCulledAnimation* owner) : animation(owner) {}
    BoundsCulledAnimation* animation; // not owned
    bool visibleMark = false;         // some camera saw the box in this frame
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

    // Links the animation's node at the end of the list culled by bounds, its mark cleared.
    void AddAnimation(AnimationCullingNode& node);
    size_t GetAnimationCount() const;

    // Renderers drawn in this frame only, culled by every camera; the player loop destroys them
    // after the frame's cameras.
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(0); }

    // The culling walk shared by cameras and shadow culling; `extra` is a camera's own one-frame
    // list, or null.
    void Cull(CullingParameters& parameters, CullCallback callback, void* userData,
              const IntermediateRenderers* extra = nullptr);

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
    void CullAnimations(const CullingParameters& parameters);

    IntermediateRenderers m_IntermediateRenderers;
    List<AnimationCullingNode> m_Animations;

    dynamic_array<int> m_PendingRemoval;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Boxes;
    dynamic_array<uint8_t> m_States;
    dynamic_array<int> m_DirtyQueue;
    dynamic_array<int> m_CullIndices; // the frustum pass's survivors, above the stack's capacity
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
// Every one-frame renderer of the list whose box and own node pass the pass's tests goes to the
// callback. One-frame renderers have no visibility state.
void CullIntermediateRenderers(CullCallback callback, void* userData, const IntermediateRenderers& renderers,
                               const CullingParameters& parameters);
