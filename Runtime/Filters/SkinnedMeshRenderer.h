// SkinnedMeshRenderer: the renderer that draws a Mesh deformed by a list of bone Transforms. Every
// visible renderer is skinned once per frame, all of them in one batch of jobs, into a device
// vertex buffer of its own; its culling bounds follow the bones or a stored box widened by the
// blend-shape weights. The job itself is SkinJob (Runtime/GfxDevice/SkinJob.h).
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/UserListNode.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class Transform;
class VBO;
struct SkinJob;

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum SkinFlags
    {
        kSkinNoVertexBuffer = 1,       // never create a vertex buffer nor upload into one
        kSkinMemoryOutput = 2,         // skin into the memory output; the job gets no vertex buffer
        kSkinRootTranslationOnly = 4   // vertices relative to the root's world position, not its rotation
    };

    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(DeactivateOperation mode) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    void HandleBecameVisible();
    void HandleBecameInvisible();

    // The mesh, bones and settings as scripts and the data see them.
    void SetMesh(Mesh* mesh);
    Mesh* GetMesh() const;
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    void SetLocalAABB(const AABB& box);
    // The bounds in the root's frame: the bone-driven ones with update-when-offscreen, else m_AABB.
    AABB GetLocalAABB();
    bool IsAABBDirty() const { return m_DirtyAABB; }

    // Blend shapes: one weight per shape of the cached mesh.
    int GetBlendShapeWeightCount() const { return static_cast<int>(m_BlendShapeWeights.size()); }
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(unsigned index, float weight);
    void ResizeBlendShapeWeights();

    // The bones per vertex this renderer skins with: m_Quality, or the quality level's when 0;
    // clamped to the counts the kernels exist for (3 and above 4 give 2 and 4).
    int GetBonesPerVertex() const;
    // Bone 0..n-1's root, the Transform the skinned vertices are expressed in.
    Transform* GetRootTransform() const;

    // Writes the current pose into another mesh; nothing happens without a mesh or when the pose
    // cannot be prepared.
    void BakeMesh(Mesh& target);

    // Fills the job (zeroed by the caller); false when the renderer cannot be skinned now.
    bool PrepareSkin(SkinJob& job, uint32_t channelRequest, int flags);
    // A batch of one, for a renderer drawn before (or without) the frame's batch.
    bool SkinImmediately(uint32_t channelRequest);
    // Skins every visible, enabled, active renderer in one batch of jobs; ordinary (player loop)
    // or the cloth pass.
    static void UpdateAllSkinnedMeshes(bool ordinaryPass);
    static void UploadClothVertices();
    // The renderers the last batch skinned, in list order.
    static const dynamic_array<SkinnedMeshRenderer*>& GetLastBatch();

    // Whether the renderer is linked into the active list.
    bool IsInActiveList() const { return m_ActiveNode.IsInList(); }
    bool IsVisible() const { return m_Visible; }
    VBO* GetVertexBuffer() const { return m_VBO; }
    uint32_t GetBufferChannels() const { return m_BufferChannels; }
    bool IsMeshDataChanged() const { return m_MeshDataChanged; }
    bool IsSkinRequested() const { return m_SkinRequested; }

    // Mesh messages.
    void UpdateCachedMesh();
    void OnMeshDeleted();
    void OnMeshModified() { m_MeshDataChanged = true; }

    // Hooks for the animation system, which reaches renderers as plain objects: the number of
    // blend-shape weights (0 for anything but a skinned renderer) and a weight write.
    static int BlendShapeCountOf(Object& renderer);
    static void WriteBlendShapeWeight(Object& renderer, int index, float weight);

private:
    // Every renderer that is visible, enabled and active, in the order they joined.
    static List<ListNode<SkinnedMeshRenderer>>& ActiveList();
    void UpdateActiveListMembership(bool gameObjectActive);
    bool IsGameObjectActive() const;
    bool NeedsBoundsEveryFrame() const;
    void QueueSkin(SkinJob& job, uint32_t fence, int flags);
    // Skin matrices base x bone x bind pose; false when no bone resolves.
    bool CalculateSkinMatrices(SkinJob& job, const Matrix4x4f& base);
    // World bounds of the bones' boxes under the given matrices (one per bone).
    bool CalculateBoneBounds(const Matrix4x4f* boneMatrices, MinMaxAABB& out);
    bool CalculateRootRelativeBounds(MinMaxAABB& out);
    bool CalculateBoneWorldBounds(const Matrix4x4f& toFrame, MinMaxAABB& out);
    void ExpandBoundsByBlendShapes(MinMaxAABB& box) const;
    void DeleteVertexBuffer();
    void FreeBlendShapeWeights();

    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform>> m_Bones;  // bone i of the mesh's influences; entries may be missing
    PPtr<Transform> m_RootBone;              // 0: the renderer's own Transform
    AABB m_AABB;                             // stored local bounds, in the root's frame
    int m_Quality;                           // bones per vertex; 0 = the quality level's
    bool m_UpdateWhenOffscreen;              // bounds from the bones every frame
    bool m_DirtyAABB;                        // m_AABB is recomputed at the next bounds update

    // Not serialized.
    Mesh* m_CachedMesh;                        // m_Mesh resolved at the last UpdateCachedMesh; not owned
    dynamic_array<float> m_BlendShapeWeights;  // one per blend shape of the cached mesh
    VBO* m_VBO;                                // owned, made through the device at the first skin
    dynamic_array<uint8_t> m_MemoryOutput;     // skinned vertices of the cloth pass
    uint32_t m_BufferChannels;                 // the mesh's channels at the last skin
    bool m_Visible;                            // between HandleBecameVisible and HandleBecameInvisible
    bool m_MeshDataChanged;                    // vertices and indices must be uploaded again
    bool m_SkinRequested;                      // skin at the next draw even after the frame's batch
    Object* m_Cloth;                           // set by the physics module; null: none (no cloth here)
    UserListNode m_MeshNode;
    ListNode<SkinnedMeshRenderer> m_ActiveNode;
};

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kDebugPropertyMask);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kHideInEditorMask);
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kHideInEditorMask);
    transfer.Align();
}
