/*
 * Keeps a component's node in the renderer scene in step with its state by way of a shared update
 * list. Enabling, activation and new content queue the renderer; ProcessUpdateList then calls
 * UpdateRenderer, which adds the node or refreshes its box, layer and LOD fields. Leaving the
 * scene happens at once. Transform and bounds changes mark things dirty, and the scene fetches the
 * new box before it culls. m_SceneHandle ties the two sides together: the scene rewrites it
 * through SetSceneHandle when it moves a node, so a copy held elsewhere can go stale.
 */
#include "Runtime/Camera/Renderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Shaders/Assets/Material.h"

#include <cmath>

namespace
{
// Renderers whose scene node must be added or refreshed before the next culling.
List<ListNode<Renderer>>& UpdateList()
{
    // Built on first use, so it does not depend on the initialization order of other static
    // objects.
    static List<ListNode<Renderer>> list;
    return list;
}

// The GameObject's components handle OnWillRenderObject (GetSupportedMessages bit).
const uint32_t kSupportsWillRenderObject = 1u << 4;

// The handlers are registered on the base class and so inherited by every class the registry
// derives from it, also kinds still written as stand-ins: only real renderers act.
void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    if (Renderer* renderer = dynamic_cast<Renderer*>(receiver))
        renderer->TransformChangedMessage(data.GetInt());
}

void HandleLayersChanged(Object* receiver, int, MessageData&)
{
    if (Renderer* renderer = dynamic_cast<Renderer*>(receiver))
        renderer->LayerChanged();
}

bool IsFiniteBox(const AABB& box)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(box.m_Center[i]) || !std::isfinite(box.m_Extent[i]))
            return false;
    return true;
}
} // namespace

Renderer::Renderer(RendererKind kind, MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), BaseRenderer(kind), m_Enabled(true), m_UseLightProbes(false), m_SceneHandle(-1),
      m_UpdateNode(this), m_LODGroup(nullptr), m_HasContent(true)
{
}

// The LOD group and the update list both refer to this object by address, so each link has to be
// cut before the memory goes.
Renderer::~Renderer()
{
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveRenderer(*this);
    // Deactivation removed the node before; a renderer destroyed without it must not stay behind.
    RemoveSceneHandle();
    m_UpdateNode.RemoveFromList();
}

void Renderer::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &HandleTransformChanged, kIntMessageParameter);
    RegisterMessageCallback(GetClassIDStatic(), kOnLayersChanged, &HandleLayersChanged, 0);
}

void Renderer::CleanupClass()
{
    UpdateList().clear();
}

void Renderer::ProcessUpdateList()
{
    // Take the list as it stands: a renderer whose bounds follow something else every frame puts
    // itself back while it is refreshed, for the next frame.
    List<ListNode<Renderer>>& list = UpdateList();
    List<ListNode<Renderer>> pending;
    while (!list.empty())
    {
        ListNode<Renderer>& node = *list.begin();
        node.RemoveFromList();
        pending.push_back(node);
    }
    while (!pending.empty())
    {
        ListNode<Renderer>& node = *pending.begin();
        // Unlinked before the call, so that UpdateRenderer can queue the same node on the shared
        // list. Taking the front each time, with no iterator held, also copes with a refresh that
        // unlinks other pending renderers.
        node.RemoveFromList();
        node.GetData()->UpdateRenderer();
    }
}

// Asking twice is harmless: a node already on a list keeps its place there.
void Renderer::SetInUpdateList(bool inList)
{
    if (!inList)
        m_UpdateNode.RemoveFromList();
    else if (!m_UpdateNode.IsInList())
        UpdateList().push_back(m_UpdateNode);
}

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((static_cast<int>(mode) & 1) == 0)
        UpdateSceneRegistration(m_HasContent);
    GameObject* gameObject = GetGameObject();
    // Queued even when the node already exists, so that it picks up the loaded layer and bounds. A
    // disabled renderer may be queued too; UpdateRenderer checks ShouldBeInScene before it adds
    // anything.
    if (gameObject != nullptr && gameObject->IsActive())
        UpdateList().push_back(m_UpdateNode);
    else
        m_UpdateNode.RemoveFromList();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded data may hold subset and material arrays of different lengths.
    FixSubsetIndices();
}

void Renderer::SmartReset()
{
    SetMaterialCount(1);
}

void Renderer::SupportedMessagesDidChange(int mask)
{
    // Without a node there is nothing to update: UpdateSceneNode works out the same flag when one
    // is made.
    if (m_SceneHandle != -1)
        GetRendererScene().GetNode(m_SceneHandle).needsWillRenderCallback =
            (static_cast<uint32_t>(mask) & kSupportsWillRenderObject) != 0;
}

void Renderer::Deactivate(DeactivateOperation)
{
    RemoveFromScene();
}

bool Renderer::ShouldBeInScene() const
{
    if (!m_Enabled || !m_HasContent)
        return false;
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

// Joining is deferred to the update list, while leaving takes effect immediately. The comparison
// finds a mismatch between wish and state: a wanted renderer with handle -1 is queued, and an
// unwanted one with a handle is removed. One that was only queued when it became unwanted returns
// early, and UpdateRenderer later declines to add it.
void Renderer::UpdateSceneRegistration(bool hasContent)
{
    m_HasContent = hasContent;
    const bool shouldBeInScene = ShouldBeInScene();
    if (shouldBeInScene == (m_SceneHandle != -1))
        return;
    if (shouldBeInScene)
    {
        // The node itself is made by the next ProcessUpdateList.
        UpdateList().push_back(m_UpdateNode);
        return;
    }
    RemoveSceneHandle();
    m_UpdateNode.RemoveFromList();
    InvokeEvent(1);
}

void Renderer::SetEnabled(bool enabled)
{
    // Stored first, because ShouldBeInScene reads the flag during the next call.
    m_Enabled = enabled;
    UpdateSceneRegistration(m_HasContent);
}

void Renderer::RemoveFromScene()
{
    RemoveSceneHandle();
    m_UpdateNode.RemoveFromList();
}

// Safe to call repeatedly, since a handle of -1 returns at once. While the scene is locked,
// RemoveRenderer only marks the node and removes it later, but this renderer counts as outside
// from here on.
void Renderer::RemoveSceneHandle()
{
    if (m_SceneHandle == -1)
        return;
    // Read before removal, as it decides whether the invisible notification is still owed.
    const bool wasVisible = m_IsVisibleInScene;
    if (RendererScene* scene = GetRendererScenePtr())
        scene->RemoveRenderer(m_SceneHandle);
    // Cleared before the notification, so that a handler sees the renderer as out of the scene and
    // a nested call does nothing.
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::UpdateRenderer()
{
    if (!ShouldBeInScene())
    {
        RemoveSceneHandle();
        return;
    }
    RendererScene* scene = GetRendererScenePtr();
    if (scene == nullptr)
        return;
    // AddRenderer returns -1 while the scene is locked; UpdateSceneNode then returns without
    // touching a node.
    if (m_SceneHandle == -1)
        m_SceneHandle = scene->AddRenderer(*this);
    UpdateSceneNode();
}

void Renderer::UpdateSceneNode()
{
    if (m_SceneHandle == -1)
        return;
    RendererScene& scene = GetRendererScene();
    const AABB& box = GetWorldAABB();
    scene.SetBox(m_SceneHandle, box);
    SceneNode& node = scene.GetNode(m_SceneHandle);
    // The box has just been stored. If the handle still sits in the scene's dirty queue,
    // UpdateDirtyBounds sees the cleared flag and skips it.
    node.dirtyAABB = false;
    GameObject* gameObject = GetGameObject();
    node.needsWillRenderCallback =
        gameObject != nullptr && (gameObject->GetSupportedMessages() & kSupportsWillRenderObject) != 0;
    node.layer = GetLayer();
    UpdateLODInfo();
}

void Renderer::UpdateLODInfo()
{
    if (m_SceneHandle == -1)
        return;
    SceneNode& node = GetRendererScene().GetNode(m_SceneHandle);
    if (m_LODGroup != nullptr)
    {
        int index = 0;
        uint32_t mask = 0;
        m_LODGroup->GetLODInfo(*this, index, mask);
        // A negative index becomes 0 because culling uses this field to index the LOD mask array.
        // Culling skips the LOD test altogether when the node's mask is 0.
        node.lodGroup = static_cast<uint32_t>(index < 0 ? 0 : index);
        node.lodIndexMask = mask;
    }
    else
    {
        node.lodGroup = 0;
        node.lodIndexMask = 0;
    }
}

// Sets two marks: m_BoundsDirty makes UpdateTransformInfo ask the kind for its local box again,
// and SetDirty makes the next culling pass fetch the world box.
void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    if (m_SceneHandle != -1)
        GetRendererScene().SetDirty(m_SceneHandle);
}

// The world box depends on the matrix, so a moved transform always dirties the bounds as well.
void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    BoundsChanged();
}

void Renderer::LayerChanged()
{
    if (m_SceneHandle != -1)
        GetRendererScene().GetNode(m_SceneHandle).layer = GetLayer();
}

int Renderer::GetLayer() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

Transform* Renderer::GetRenderTransform() const
{
    if (m_SubsetIndices.empty())
        return QueryComponent<Transform>();
    return m_StaticBatchRoot.Get();
}

void Renderer::UpdateWorldMatrix(Transform* transform)
{
    TransformInfo& info = m_TransformInfo;
    info.invScale = 1.0f;
    if (transform != nullptr)
        info.transformType = transform->CalculateTransformMatrix(info.worldMatrix);
    else
    {
        info.worldMatrix.SetIdentity();
        info.transformType = 0;
    }
}

// Computes the world box, then, for a transform type other than 0, replaces the matrix with one
// that has no non-uniform scale and moves that scale into the local box. The dirty flags are only
// read here, not cleared.
void Renderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Transform* transform = GetRenderTransform();
    if (m_TransformDirty)
        UpdateWorldMatrix(transform);
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABB(info.localAABB, info.worldMatrix, info.worldAABB);
    if (info.transformType != 0 && transform != nullptr)
    {
        // Draw with a matrix free of non-uniform scale: the kind draws a mesh already scaled by
        // the rest, so lighting sees unskewed normals.
        Matrix4x4f scaleMatrix;
        float uniformScale = 1.0f;
        const int type = transform->CalculateTransformMatrixDisableNonUniformScale(info.worldMatrix, scaleMatrix,
                                                                                    uniformScale);
        info.transformType = type;
        // A uniform scale of 2 gives 0.5; a scale of 0 gives 1 to avoid dividing by zero.
        info.invScale = uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
        if (type & Transform::kNonUniformScaleTransform)
        {
            // The kind is asked for its box again because localAABB may still hold an earlier
            // scaled result. Otherwise an extent of 1 under scale 2 would become 2, then 4 on the
            // next pass.
            UpdateLocalAABB();
            AABB scaled;
            TransformAABB(info.localAABB, scaleMatrix, scaled);
            info.localAABB = scaled;
        }
    }
}

// NotifyVisible calls this with the scene locked, so a renderer removed by a handler keeps its
// node, marked for removal, until the lock is released. Event 0 goes out before the message; on
// becoming invisible the message comes first.
void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    InvokeEvent(0);
    MessageData data;
    SendMessageAny(kOnBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    MessageData data;
    SendMessageAny(kOnBecameInvisible, data);
    InvokeEvent(1);
}

void Renderer::SendWillRenderObject()
{
    MessageData data;
    SendMessageAny(kOnWillRenderObject, data);
}

// An out-of-range slot gives 0, the same answer as an empty reference.
int32_t Renderer::GetMaterialPPtr(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(m_Materials.size()))
        return 0;
    return m_Materials[static_cast<size_t>(slot)].GetInstanceID();
}

// Maps a material slot to the mesh subset it draws. With indices {4, 7}, slot 1 gives 7, while
// slot 2 lies outside and gives 2 unchanged.
int Renderer::GetSubsetIndex(int slot) const
{
    if (m_SubsetIndices.empty() || slot < 0 || slot >= static_cast<int>(m_SubsetIndices.size()))
        return slot;
    return static_cast<int>(m_SubsetIndices[static_cast<size_t>(slot)]);
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || count == static_cast<int>(m_Materials.size()))
        return;
    m_Materials.resize(static_cast<size_t>(count));
    // The subset indices must match the new slot count before anything draws with them.
    FixSubsetIndices();
    BoundsChanged();
}

void Renderer::SetMaterial(PPtr<Material> material, int slot)
{
    if (slot >= 0 && slot < static_cast<int>(m_Materials.size()))
        m_Materials[static_cast<size_t>(slot)] = material;
}

PPtr<Material> Renderer::GetSharedMaterial(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(m_Materials.size()))
        return PPtr<Material>();
    return m_Materials[static_cast<size_t>(slot)];
}

// When the returned material differs from the stored one, it replaces the slot's reference, so
// later calls start from the renderer's own copy. A slot past the end grows the array: slot 2 with
// one material leads to three slots. A negative slot stores nothing.
Material* Renderer::GetMaterial(int slot)
{
    Material* stored = GetSharedMaterial(slot).Get();
    Material* instance = Material::GetInstantiatedMaterial(stored, GetInstanceID(), false);
    if (instance != stored && slot >= 0)
    {
        if (static_cast<int>(m_Materials.size()) < slot + 1)
            SetMaterialCount(slot + 1);
        m_Materials[static_cast<size_t>(slot)] = PPtr<Material>(instance != nullptr ? instance->GetInstanceID() : 0);
    }
    return instance;
}

void Renderer::SetSubsetIndices(const std::vector<uint32_t>& indices)
{
    m_SubsetIndices = indices;
    FixSubsetIndices();
    // More than a bounds change: whether indices exist decides which transform GetRenderTransform
    // picks, so the matrix must be rebuilt too.
    TransformChanged();
}

// Makes the index array as long as the material array, filling new entries with their own slot
// number: {5, 6} with four materials becomes {5, 6, 2, 3}, and with one it becomes {5}. An empty
// array stays empty, which means slot and subset are the same.
void Renderer::FixSubsetIndices()
{
    const size_t count = m_Materials.size();
    if (!m_SubsetIndices.empty() && m_SubsetIndices.size() != count)
    {
        const size_t old = m_SubsetIndices.size();
        m_SubsetIndices.resize(count);
        for (size_t i = old; i < count; ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    BoundsChanged();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear();
    BoundsChanged();
}

// Prefers the anchor, then the box already held by the visible node, then the renderer's current
// box. A box with NaN or infinite values yields the origin, so the last case does not hand on a
// non-finite position.
Vector3f Renderer::GetLightProbeInterpolationPosition(const VisibleNode* visible)
{
    if (Transform* anchor = m_LightProbeAnchor.Get())
        return anchor->GetPosition();
    if (visible != nullptr)
        return visible->worldAABB.GetCenter();
    const AABB& box = GetWorldAABB();
    return IsFiniteBox(box) ? box.GetCenter() : Vector3f(0.0f, 0.0f, 0.0f);
}
