/*
 * Keeps a group's detail levels tied to both the LOD group manager and the scene nodes of the
 * renderers those levels list. Registration first settles the record index, then claims each
 * listed renderer and writes that index and its level bits into the renderer's node;
 * unregistration releases the renderers first and the record second. Replacing the levels or the
 * enabled flag of a registered group goes through a full unregister and register, whereas a
 * Transform change only updates the existing record.
 */
#include "Runtime/Camera/LODGroup.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

namespace
{
void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    if (LODGroup* group = dynamic_cast<LODGroup*>(receiver))
        group->TransformChanged(data.GetInt());
}

SceneNode* NodeOf(Renderer& renderer)
{
    // Null means there is no node to write: no renderer scene, or a scene handle of -1.
    // RegisterRenderers still claims such a renderer and only skips the node.
    RendererScene* scene = GetRendererScenePtr();
    if (scene == nullptr || renderer.GetSceneHandle() == -1)
        return nullptr;
    return &scene->GetNode(renderer.GetSceneHandle());
}
} // namespace

LODGroup::LODGroup(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_LocalReferencePoint(0.0f, 0.0f, 0.0f), m_Size(1.0f), m_ManagerIndex(-1), m_Enabled(true),
      m_ScreenRelativeTransitionHeight(0.0f)
{
}

LODGroup::~LODGroup()
{
    // Without this the manager's record and the claimed renderers would keep pointers to a
    // destroyed group.
    UnregisterFromManager();
}

void LODGroup::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &HandleTransformChanged, kIntMessageParameter);
    CreateLODGroupManager();
}

void LODGroup::CleanupClass()
{
    DestroyLODGroupManager();
}

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_Enabled = true;
}

void LODGroup::SmartReset()
{
    // Three levels a size-one object would usually want.
    m_LODs.assign(3, LOD());
    m_LODs[0].screenRelativeHeight = 0.6f;
    m_LODs[1].screenRelativeHeight = 0.3f;
    m_LODs[2].screenRelativeHeight = 0.1f;
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Starts from the unregistered state, since loading may have replaced the levels, size or
    // enabled flag from which the current record and nodes were built.
    UnregisterFromManager();
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->IsActive())
        RegisterWithManager();
}

void LODGroup::Deactivate(DeactivateOperation)
{
    UnregisterFromManager();
}

void LODGroup::SetEnabled(bool enabled)
{
    // The flag must change first, because RegisterWithManager reads it to choose between a real
    // record and index 0. An unregistered group just stores it for its next registration.
    m_Enabled = enabled;
    if (m_ManagerIndex != -1)
    {
        UnregisterFromManager();
        RegisterWithManager();
    }
}

void LODGroup::SetLODs(const std::vector<LOD>& lods)
{
    m_LODs = lods;
    CheckConsistency();
    if (m_ManagerIndex != -1)
    {
        // Works although m_LODs is already replaced: the old renderers are released through
        // m_RegisteredRenderers, not through the level lists.
        UnregisterFromManager();
        RegisterWithManager();
    }
}

float LODGroup::GetWorldSpaceScale() const
{
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return 1.0f;
    const Vector3f scale = transform->GetLossyScale();
    // Absolute values keep the size of a mirrored object positive: a scale of (-3, 1, 2) gives 3.
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

LODGroupDescription LODGroup::Describe(std::vector<float>& heights) const
{
    // The returned description points into `heights`, so the caller's vector must stay alive and
    // unchanged for as long as the description is used.
    heights.clear();
    for (const LOD& lod : m_LODs)
        heights.push_back(lod.screenRelativeHeight);
    return LODGroupDescription{heights.data(), static_cast<int>(std::min<size_t>(heights.size(), kMaximumLODLevels)),
                               m_ScreenRelativeTransitionHeight};
}

void LODGroup::RegisterWithManager()
{
    if (m_Enabled && GetLODGroupManagerPtr() != nullptr)
    {
        std::vector<float> heights;
        // AddLODGroup calls back into SetManagerIndex, so m_ManagerIndex is already set when
        // RegisterRenderers copies it into the nodes below.
        GetLODGroupManager().AddLODGroup(*this, Describe(heights), GetWorldReferencePoint(),
                                         GetWorldSpaceScale() * m_Size);
    }
    else
        // Tied to the reserved record 0, whose mask is always 0: nothing of the group is drawn.
        m_ManagerIndex = 0;
    RegisterRenderers();
}

void LODGroup::RegisterRenderers()
{
    for (size_t level = 0; level < m_LODs.size() && level < kMaximumLODLevels; ++level)
    {
        // A renderer listed in several levels is claimed at the first one and collects the other
        // bits afterwards: levels 0 and 1 give mask 1 | 2 = 3.
        const uint32_t bit = 1u << level;
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* renderer = entry.renderer.Get();
            if (renderer == nullptr)
                continue;
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                if (SceneNode* node = NodeOf(*renderer))
                {
                    node->lodGroup = static_cast<uint32_t>(m_ManagerIndex);
                    node->lodIndexMask = bit;
                }
                m_RegisteredRenderers.push_back(renderer);
            }
            else if (owner != this)
            {
                // The first group to claim a renderer keeps it; this group leaves its node alone
                // and does not record it.
                WarningStringObject(Format("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                           renderer->GetName(), GetName(), owner->GetName()),
                                    renderer->GetInstanceID());
            }
            else if (SceneNode* node = NodeOf(*renderer))
                node->lodIndexMask |= bit;
        }
    }
}

void LODGroup::ClearRenderers()
{
    for (Renderer* renderer : m_RegisteredRenderers)
    {
        // The stored pointers are used without a check, so a renderer has to leave through
        // RemoveRenderer before it is destroyed.
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = NodeOf(*renderer))
        {
            node->lodGroup = 0;
            node->lodIndexMask = 0;
        }
    }
    m_RegisteredRenderers.clear();
}

void LODGroup::UnregisterFromManager()
{
    if (m_ManagerIndex == -1)
        return;
    // Must come before the record is removed: the manager may give this index to another group,
    // and nodes still carrying it would follow that group's selection. Index 0 is shared, so it is
    // not handed back.
    ClearRenderers();
    if (m_ManagerIndex != 0 && GetLODGroupManagerPtr() != nullptr)
        GetLODGroupManager().RemoveLODGroup(m_ManagerIndex);
    m_ManagerIndex = -1;
}

void LODGroup::SetManagerIndex(int index)
{
    m_ManagerIndex = index;
    // A removal reports -1, which must not reach the nodes: cast to unsigned it would be a huge
    // group index.
    if (index < 0)
        return;
    for (Renderer* renderer : m_RegisteredRenderers)
        if (SceneNode* node = NodeOf(*renderer))
            node->lodGroup = static_cast<uint32_t>(index);
}

void LODGroup::GetLODInfo(const Renderer& renderer, int& index, uint32_t& mask) const
{
    index = m_ManagerIndex;
    mask = 0;
    // Matches by instance ID and ignores ownership, so a renderer claimed by another group still
    // gets the levels that list it here.
    const int id = renderer.GetInstanceID();
    for (size_t level = 0; level < m_LODs.size() && level < kMaximumLODLevels; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == id)
                mask |= 1u << level;
}

void LODGroup::RemoveRenderer(Renderer& renderer)
{
    // The last entry fills the hole, so the order of the list is not kept. The renderer's back
    // pointer and node are left as they are.
    std::vector<Renderer*>::iterator it = std::find(m_RegisteredRenderers.begin(), m_RegisteredRenderers.end(), &renderer);
    if (it == m_RegisteredRenderers.end())
        return;
    *it = m_RegisteredRenderers.back();
    m_RegisteredRenderers.pop_back();
}

void LODGroup::TransformChanged(int changeMask)
{
    // Neither -1 nor 0 stands for a record of this group, so there is nothing to update; the next
    // registration reads the Transform afresh.
    if (m_ManagerIndex <= 0 || GetLODGroupManagerPtr() == nullptr)
        return;
    if (changeMask & Transform::kScaleChanged)
    {
        std::vector<float> heights;
        GetLODGroupManager().UpdateLODGroup(m_ManagerIndex, *this, Describe(heights), GetWorldReferencePoint(),
                                            GetWorldSpaceScale() * m_Size);
    }
    else
        GetLODGroupManager().UpdateLODGroupPosition(m_ManagerIndex, GetWorldReferencePoint());
}
