// Renderer: the abstract base component of everything that draws itself in the scene (mesh,
// skinned mesh, particle, line and trail renderers). It keeps material slots, lightmap and shadow
// settings, and its node in the renderer scene in step with its enabled state, its GameObject's
// activity, its transform and its layer. Culling and the render loops see its BaseRenderer part.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class LODGroup;
class Material;
class Transform;
struct VisibleNode;

class Renderer : public Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Component, 25, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    Renderer(RendererKind kind, MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    static void PostInitializeClass();
    static void CleanupClass();
    // Adds and refreshes the scene nodes of every queued renderer; once per frame before rendering.
    static void ProcessUpdateList();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SmartReset() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(DeactivateOperation mode) override;

    // BaseRenderer.
    void UpdateTransformInfo() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    int32_t GetMaterialPPtr(int slot) const override;
    int GetSubsetIndex(int slot) const override;
    void SetSceneHandle(int handle) override { m_SceneHandle = handle; }
    void SendWillRenderObject() override;

    // The kind's own bounds in local space; none by default.
    virtual void UpdateLocalAABB() {}
    // Adds the node when missing (and allowed) and refreshes it.
    virtual void UpdateRenderer();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    // Stores the kind's content flag and joins or leaves the scene accordingly.
    void UpdateSceneRegistration(bool hasContent);
    bool ShouldBeInScene() const;
    // The visibility flag: the kind has something to draw (the last UpdateSceneRegistration).
    bool HasContent() const { return m_HasContent; }
    void RemoveFromScene();
    // Joins or leaves the list whose renderers refresh their scene node at the next
    // ProcessUpdateList.
    void SetInUpdateList(bool inList);
    void BoundsChanged();
    void TransformChanged();
    // The "OnTransformChanged" message with its change mask; kinds that care about the kind of
    // change override it and call TransformChanged.
    virtual void TransformChangedMessage(int) { TransformChanged(); }
    void LayerChanged();
    int GetSceneHandle() const { return m_SceneHandle; }
    bool IsInScene() const { return m_SceneHandle != -1; }

    void SetMaterialCount(int count);
    // Stores the reference; the caller has made the slot exist.
    void SetMaterial(PPtr<Material> material, int slot);
    // The renderer's own copy of the slot's material (made on first use), as scripts see it.
    Material* GetMaterial(int slot);
    PPtr<Material> GetSharedMaterial(int slot) const;
    const std::vector<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetSubsetIndices(const std::vector<uint32_t>& indices);
    void ClearSubsetIndices();

    // The Transform drawn with: the own one, or the static-batch root for combined meshes (null:
    // identity).
    Transform* GetRenderTransform() const;
    Vector3f GetLightProbeInterpolationPosition(const VisibleNode* visible);

    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }
    // Node LOD fields from the group (0 and 0 without one).
    void UpdateLODInfo();

protected:
    void SetHasContent(bool hasContent) { UpdateSceneRegistration(hasContent); }
    // Inverse scale 1, the world matrix and transform type from the transform (identity without one).
    void UpdateWorldMatrix(Transform* transform);
    void FixSubsetIndices();
    void RemoveSceneHandle();
    void UpdateSceneNode();

    std::vector<PPtr<Material>> m_Materials;
    std::vector<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    bool m_Enabled;
    bool m_UseLightProbes;
    PPtr<Transform> m_LightProbeAnchor;

    // Not serialized.
    int m_SceneHandle;               // node in the renderer scene, -1 when not in it
    ListNode<Renderer> m_UpdateNode; // on the update list while a node refresh is pending
    LODGroup* m_LODGroup;            // the group that registered this renderer; may be null
    bool m_HasContent;               // cleared by kinds with nothing to draw
};

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kHideInEditorMask);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kHideInEditorMask);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHideInEditorMask);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditorMask);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
}
