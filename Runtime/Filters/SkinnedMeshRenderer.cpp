// The skinned renderer as a component: its mesh and bones, the active list, visibility, blend-shape
// weights and the bounds that follow the bones. The skinning itself is SkinnedMeshSkinning.cpp.
#include "Runtime/Filters/SkinnedMeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// Every message handler below goes through this cast, so a receiver of another class, or a null
// one, gives null and the message is dropped.
SkinnedMeshRenderer* AsSkinned(Object* receiver)
{
    return dynamic_cast<SkinnedMeshRenderer*>(receiver);
}

void HandleBecameVisible(Object* receiver, int, MessageData&)
{
    if (SkinnedMeshRenderer* renderer = AsSkinned(receiver))
        renderer->HandleBecameVisible();
}

void HandleBecameInvisible(Object* receiver, int, MessageData&)
{
    if (SkinnedMeshRenderer* renderer = AsSkinned(receiver))
        renderer->HandleBecameInvisible();
}

void HandleMeshDelete(Object* receiver, int, MessageData&)
{
    if (SkinnedMeshRenderer* renderer = AsSkinned(receiver))
        renderer->OnMeshDeleted();
}

void HandleMeshModified(Object* receiver, int, MessageData&)
{
    if (SkinnedMeshRenderer* renderer = AsSkinned(receiver))
        renderer->OnMeshModified();
}

void HandleBlendShapeCount(Object* receiver, int, MessageData&)
{
    if (SkinnedMeshRenderer* renderer = AsSkinned(receiver))
        renderer->ResizeBlendShapeWeights();
}

// Degenerate box at the origin. It is the starting value of m_AABB and what the bounds fall back
// to when there is no root Transform or no usable bone box.
const AABB kZeroBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
} // namespace

List<ListNode<SkinnedMeshRenderer>>& SkinnedMeshRenderer::ActiveList()
{
    // Function-local static, so the list is built on first use and does not depend on the order in
    // which other static objects are initialised.
    static List<ListNode<SkinnedMeshRenderer>> list;
    return list;
}

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_Bones(kMemDynamicArray), m_AABB(kZeroBox), m_Quality(0),
      m_UpdateWhenOffscreen(false), m_DirtyAABB(true), m_CachedMesh(nullptr), m_BlendShapeWeights(label),
      m_VBO(nullptr), m_MemoryOutput(kMemDynamicArray), m_BufferChannels(0), m_Visible(false),
      m_MeshDataChanged(false), m_SkinRequested(false), m_Cloth(nullptr), m_MeshNode(this), m_ActiveNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The buffer belongs to this renderer and goes back to the device here. Both list nodes are
    // embedded in the object, so they must be unlinked before its memory goes, or the active list
    // and the mesh's user list would keep links into it.
    DeleteVertexBuffer();
    m_ActiveNode.RemoveFromList();
    m_MeshNode.Clear();
}

void SkinnedMeshRenderer::PostInitializeClass()
{
    // Data saved with the field name m_LodMesh is read into m_Mesh.
    AddTransferNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    const int classID = GetClassIDStatic();
    // The leading :: selects the free function above. Inside this member, the plain name would
    // find the class's own HandleBecameVisible, which has a different signature.
    RegisterMessageCallback(classID, kOnBecameVisible, &::HandleBecameVisible, 0);
    RegisterMessageCallback(classID, kOnBecameInvisible, &::HandleBecameInvisible, 0);
    RegisterMessageCallback(classID, kOnDidModifyMeshDelete, &HandleMeshDelete, 0);
    RegisterMessageCallback(classID, kOnDidModifyMesh, &HandleMeshModified, 0);
    RegisterMessageCallback(classID, kOnDidModifyMeshBlendShapeCount, &HandleBlendShapeCount, 0);
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = kZeroBox;
}

// The order matters: the mesh must be resolved first, because the bounds and the weight count are
// both taken from m_CachedMesh. The final resize is not redundant, since UpdateCachedMesh returns
// early when the mesh pointer is unchanged, even if its number of blend shapes differs.
void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
    UpdateActiveListMembership(IsGameObjectActive());
    TransformChanged();
    ResizeBlendShapeWeights();
}

void SkinnedMeshRenderer::Deactivate(DeactivateOperation mode)
{
    Super::Deactivate(mode);
    // Unlinks without touching m_Visible. If the object becomes active again while still marked
    // visible, the next UpdateActiveListMembership call links it back.
    m_ActiveNode.RemoveFromList();
}

bool SkinnedMeshRenderer::IsGameObjectActive() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

bool SkinnedMeshRenderer::NeedsBoundsEveryFrame() const
{
    // An explicit root bone or blend-shape weights can change the bounds without this renderer's
    // own Transform moving. SetBlendShapeWeight, for one, marks nothing dirty and relies on this
    // per-frame refresh.
    return m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0 || !m_BlendShapeWeights.empty();
}

void SkinnedMeshRenderer::UpdateActiveListMembership(bool gameObjectActive)
{
    // All three conditions must hold to be in the list that UpdateAllSkinnedMeshes walks. Any
    // caller that changes one of them can simply call this again, as both branches tolerate
    // repeated calls.
    if (m_Visible && m_Enabled && gameObjectActive)
    {
        // A node that is already linked stays where it is, which keeps the joining order and
        // prevents a double insertion.
        if (!m_ActiveNode.IsInList())
            ActiveList().push_back(m_ActiveNode);
    }
    else
        m_ActiveNode.RemoveFromList();
}

void SkinnedMeshRenderer::HandleBecameVisible()
{
    m_Visible = true;
    if (NeedsBoundsEveryFrame())
        m_TransformDirty = true;
    UpdateActiveListMembership(IsGameObjectActive());
    // The frame's batch may already have run without this renderer, so its vertices could hold an
    // old pose. The flag makes the next Render skin on demand, and PrepareSkin clears it.
    m_SkinRequested = true;
}

void SkinnedMeshRenderer::HandleBecameInvisible()
{
    m_Visible = false;
    UpdateActiveListMembership(IsGameObjectActive());
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    const bool active = IsGameObjectActive();
    // Bone-driven bounds move without any message reaching the renderer: refresh them every frame,
    // visible or not.
    if (m_Enabled && active && NeedsBoundsEveryFrame())
    {
        // Staying in the update list makes this method run again next frame. Without it the
        // refresh would depend on some other change putting the renderer back.
        SetInUpdateList(true);
        TransformChanged();
    }
    UpdateActiveListMembership(active);
    Renderer::UpdateRenderer();
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    // Only the reference is stored here. UpdateCachedMesh then resolves it and moves the mesh
    // subscription, so the two steps belong together.
    m_Mesh = PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0);
    UpdateCachedMesh();
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh.Get();
}

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    // No check against the mesh happens here, since bones and mesh may be set in either order.
    // PrepareSkin compares the count with the bind poses, and CalculateBoneBounds compares it with
    // the bone boxes.
    m_Bones.assign(bones.begin(), bones.end());
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    SetInUpdateList(IsGameObjectActive());
    BoundsChanged();
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& box)
{
    m_AABB = box;
    // Clearing the flag keeps UpdateTransformInfo from replacing the given box with one computed
    // from the mesh or the bones.
    m_DirtyAABB = false;
    BoundsChanged();
}

AABB SkinnedMeshRenderer::GetLocalAABB()
{
    // The refresh comes first because it may recompute a dirty m_AABB as well as the transform
    // info, and either can be the value returned.
    UpdateTransformInfoIfDirty();
    return m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    return index >= 0 && index < GetBlendShapeWeightCount() ? m_BlendShapeWeights[size_t(index)] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(unsigned index, float weight)
{
    // The unsigned index also catches negatives: WriteBlendShapeWeight turns -1 into 4294967295,
    // which fails this test, and the cast in the message prints it as -1 again.
    if (index >= m_BlendShapeWeights.size())
    {
        ErrorString(Format("Array index (%d) is out of bounds (size=%zu)", int(index), m_BlendShapeWeights.size()));
        return;
    }
    m_BlendShapeWeights[index] = weight;
}

void SkinnedMeshRenderer::ResizeBlendShapeWeights()
{
    const size_t count = m_CachedMesh != nullptr ? m_CachedMesh->GetBlendShapes().size() : 0;
    // Slots added by growth start at weight 0, so a new shape has no influence until a weight is
    // set. Without a cached mesh the array becomes empty.
    m_BlendShapeWeights.resize(count, 0.0f);
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    int bones = m_Quality;
    if (bones == 0)
    {
        const QualitySettings* quality = static_cast<QualitySettings*>(GetGameManagerIfExists(kQualitySettings));
        // Without quality settings, or with an empty list of levels, the fallback is 4 bones. A
        // count of 3 is rounded down to 2 below, and 8 becomes 4.
        bones = quality != nullptr && !quality->GetQualitySettings().empty() ? quality->GetCurrent().blendWeights : 4;
    }
    // Kernels exist for 1, 2 and 4 bones only: any other count would leave the vertices unwritten.
    if (bones <= 1)
        return 1;
    return bones < 4 ? 2 : 4;
}

Transform* SkinnedMeshRenderer::GetRootTransform() const
{
    if (Transform* root = m_RootBone.Get())
        return root;
    // Without a resolvable root bone the renderer's own Transform is used. The result is null when
    // that is missing too, so callers have to test it.
    return QueryComponent<Transform>();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    // An unchanged pointer means nothing to do. Changes inside the same mesh arrive through the
    // mesh messages instead.
    if (mesh == m_CachedMesh)
        return;
    m_MeshDataChanged = true;
    m_CachedMesh = mesh;
    BoundsChanged();
    m_TransformDirty = true;
    // The node must leave the old mesh's user list before it joins the new one, otherwise messages
    // from the old mesh would still reach this renderer.
    m_MeshNode.Clear();
    if (mesh != nullptr)
    {
        m_BlendShapeWeights.resize(mesh->GetBlendShapes().size(), 0.0f);
        mesh->GetUserList().AddUser(m_MeshNode);
    }
    else
        FreeBlendShapeWeights();
}

void SkinnedMeshRenderer::FreeBlendShapeWeights()
{
    // Swapping with an empty array of the same memory label hands the old storage to the
    // temporary, which releases it at the end of the scope.
    dynamic_array<float> none(m_BlendShapeWeights.get_memory_label());
    m_BlendShapeWeights.swap(none);
}

void SkinnedMeshRenderer::OnMeshDeleted()
{
    // Only the cached pointer is dropped, so nothing uses the dying mesh. The m_Mesh reference
    // stays, and a later UpdateCachedMesh can resolve it again.
    m_CachedMesh = nullptr;
    FreeBlendShapeWeights();
    TransformChanged();
}

void SkinnedMeshRenderer::DeleteVertexBuffer()
{
    if (m_VBO == nullptr)
        return;
    // Once the device is gone there is nothing to return the buffer to, so only the pointer is
    // cleared.
    if (IsGfxDeviceValid())
        GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
}

int SkinnedMeshRenderer::BlendShapeCountOf(Object& renderer)
{
    SkinnedMeshRenderer* skinned = AsSkinned(&renderer);
    return skinned != nullptr ? skinned->GetBlendShapeWeightCount() : 0;
}

void SkinnedMeshRenderer::WriteBlendShapeWeight(Object& renderer, int index, float weight)
{
    if (SkinnedMeshRenderer* skinned = AsSkinned(&renderer))
        skinned->SetBlendShapeWeight(unsigned(index), weight);
}

// Bounds.

bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* boneMatrices, MinMaxAABB& out)
{
    out = MinMaxAABB();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    const Mesh::AABBContainer& boxes = mesh->GetBoneBounds();
    // The loop indexes boneMatrices, which has one entry per bone, by box number. Differing counts
    // would read past its end or pair boxes with the wrong bones.
    if (boxes.size() != m_Bones.size() || (!mesh->GetBoneWeights().empty() && mesh->GetMaxBoneIndex() >= int(m_Bones.size())))
        return false;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        // A bone no vertex weights has no box.
        if (!boxes[i].IsValid())
            continue;
        AABB moved;
        TransformAABB(AABB(boxes[i]), boneMatrices[i], moved);
        out.Encapsulate(moved.GetMin());
        out.Encapsulate(moved.GetMax());
    }
    // When every box was skipped, out is still the empty box and the result is false, so callers
    // fall back instead of using it.
    return out.IsValid();
}

// The bones' boxes under toFrame x bone local-to-world (a missing bone counts as the identity).
bool SkinnedMeshRenderer::CalculateBoneWorldBounds(const Matrix4x4f& toFrame, MinMaxAABB& out)
{
    // One matrix per bone, which is the size CalculateBoneBounds expects. With the identity as
    // toFrame the result is in world space.
    dynamic_array<Matrix4x4f> matrices(m_Bones.size(), kMemTempAlloc);
    for (size_t i = 0; i < m_Bones.size(); ++i)
    {
        Transform* bone = m_Bones[i].Get();
        matrices[i] = bone != nullptr ? toFrame * bone->GetLocalToWorldMatrix() : toFrame;
    }
    return CalculateBoneBounds(matrices.data(), out);
}

bool SkinnedMeshRenderer::CalculateRootRelativeBounds(MinMaxAABB& out)
{
    Transform* root = GetRootTransform();
    if (root == nullptr)
        return false;
    // The full inverse is used, scale included, because UpdateTransformInfo later puts the stored
    // box through the full local-to-world matrix.
    return CalculateBoneWorldBounds(root->GetWorldToLocalMatrix(), out);
}

void SkinnedMeshRenderer::ExpandBoundsByBlendShapes(MinMaxAABB& box) const
{
    if (m_CachedMesh == nullptr)
        return;
    const std::vector<MeshBlendShape>& shapes = m_CachedMesh->GetBlendShapes();
    // Taking the smaller count keeps both arrays in range if the mesh's shapes changed before the
    // weights were resized.
    const size_t count = std::min(shapes.size(), m_BlendShapeWeights.size());
    for (size_t s = 0; s < count; ++s)
    {
        // Each shape moves the corners in proportion to its weight: a minimum delta of -0.2 at
        // weight 0.5 lowers m_Min by 0.1 on that axis.
        box.m_Min += shapes[s].aabbMinDelta * m_BlendShapeWeights[s];
        box.m_Max += shapes[s].aabbMaxDelta * m_BlendShapeWeights[s];
    }
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Transform* root = GetRootTransform();
    if (root == nullptr)
    {
        info.worldMatrix.SetIdentity();
        info.transformType = 0;
        info.invScale = 1.0f;
        info.localAABB = info.worldAABB = kZeroBox;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    const int scaleType = root->GetPositionAndRotationWithTransformType(position, rotation);
    Mesh* mesh = m_CachedMesh;
    // A missing mesh counts as skinned, so it takes the plain position and rotation path and
    // leaves the matrix classification to unskinned meshes.
    const bool skinned = mesh == nullptr || !mesh->GetBoneWeights().empty();
    const bool unscaled = scaleType == 0;

    if (skinned || unscaled)
    {
        // Skinned vertices already carry the bones' scale: draw in the root's position and rotation.
        info.worldMatrix.SetTR(position, rotation);
        // Only the mirroring flag survives, since the matrix built here has no scale but an odd
        // number of negative axes still matters for drawing.
        info.transformType = scaleType & Transform::kOddNegativeScaleTransform;
        info.invScale = 1.0f;
    }
    else
    {
        info.worldMatrix = root->GetLocalToWorldMatrix();
        float scale = 1.0f;
        info.transformType = ClassifyMatrixScale(info.worldMatrix, scale, 1e-5f);
        // A scale of 2 gives 0.5. A zero scale gives 1 to avoid dividing by zero.
        info.invScale = scale != 0.0f ? 1.0f / scale : 1.0f;
    }
    // Blended bone matrices scale normals: have drawing renormalise them.
    if (GetBonesPerVertex() != 1)
        info.transformType |= Transform::kNonUniformScaleTransform;

    if (skinned && m_UpdateWhenOffscreen)
    {
        MinMaxAABB world;
        // These bounds come straight from the current pose, and success returns without touching
        // m_AABB or its dirty flag. If no bone box is usable, the stored box below serves instead.
        if (CalculateBoneWorldBounds(Matrix4x4f::identity, world))
        {
            info.worldAABB = AABB(world);
            InverseTransformAABB(info.worldAABB, position, rotation, info.localAABB);
            return;
        }
    }

    if (m_DirtyAABB)
    {
        if (mesh != nullptr && mesh->GetBoneWeights().empty())
        {
            m_AABB = mesh->GetBounds();
            m_DirtyAABB = false;
        }
        else
        {
            MinMaxAABB relative;
            if (CalculateRootRelativeBounds(relative))
            {
                m_AABB = AABB(relative);
                m_DirtyAABB = false;
            }
            else
                m_AABB = kZeroBox;
        }
    }

    // The widening works on a copy. Applied to m_AABB itself, it would add the blend-shape deltas
    // again at every update.
    MinMaxAABB box(m_AABB);
    if (!m_BlendShapeWeights.empty())
        ExpandBoundsByBlendShapes(box);
    const AABB local(box);
    if (unscaled)
    {
        info.localAABB = local;
        TransformAABB(local, position, rotation, info.worldAABB);
    }
    else
    {
        const Matrix4x4f localToWorld = root->GetLocalToWorldMatrix();
        TransformAABB(local, localToWorld, info.worldAABB);
        // The product cancels the root's position and rotation but keeps its scale, so a root
        // scaled by 2 doubles the local box.
        TransformAABB(local, root->GetWorldToLocalMatrixNoScale() * localToWorld, info.localAABB);
    }
}
