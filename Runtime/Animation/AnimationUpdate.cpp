// How an Animation moves forward in time: layer synchronisation, state updates, the queue, the
// final sample of states that stop, update-list membership and visibility culling.
#include <cmath>
#include "Runtime/Utilities/HookDeclarations.h"
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/Matrix4x4.h"

namespace
{
// Serves two purposes: the remaining time of a state that does not end by itself, and the starting
// corners of an empty box in CalculateClipBounds.
const float kInfinity = std::numeric_limits<float>::infinity();
const int kRendererClassID = 25;

// Null until SetRendererVisibleFunction installs one; until then CheckRendererVisibility finds no
// renderer visible.
RendererVisibleFunction* s_RendererVisible = nullptr;

double CurrentGlobalTime()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? time->GetCurTime() : 0.0;
}
} // namespace

DECLARE_ENGINE_HOOK(SetRendererVisibleFunction);
void SetRendererVisibleFunction(RendererVisibleFunction* function)
{
    s_RendererVisible = function;
}

RendererVisibleFunction* GetRendererVisibleFunction()
{
    return s_RendererVisible;
}

// Runs in a fixed order: synced layers are aligned, states advance, the queue is served, and then
// the pose is sampled at most once. Sampling comes last so that it sees the times and weights the
// earlier steps left.
void Animation::UpdateAnimation(double globalTime)
{
    for (int layer : std::vector<int>(m_SyncedLayers))
        SyncLayer(layer);

    bool needsSample = false;
    std::vector<AnimationState*> justStopped;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState& state = *m_States[i];
        // The tests run left to right: a disabled state is not advanced, and one marked for
        // deletion during its own update is not remembered, because DeleteState below would leave
        // its pointer dangling.
        if (state.GetEnabled() && state.UpdateAnimationState(globalTime, *this) && !state.IsMarkedForDeletion())
            justStopped.push_back(&state);
        // An event callback may have changed the list under us.
        if (i >= m_States.size() || m_States[i].get() != &state)
            continue;
        // Tested after the state has advanced, so the enabled flag and weight are the ones its
        // update left behind.
        if (state.GetClip() && state.GetEnabled() && state.GetWeight() > 0.0001f)
            needsSample = true;
        // Collected before the deletion below, so that the bits of a state about to go still reach
        // the Animation.
        m_DirtyMask |= state.TakeOwnerDirtyBits();
        if (state.IsMarkedForDeletion())
        {
            // The index stays where it is after a deletion, and the loop looks at the same
            // position again.
            DeleteState(i);
            m_DirtyMask |= kSortDirtyMask;
            m_ActiveStateCount = 0;
        }
        else
        {
            ++i;
        }
    }

    // Comes after the states have moved, so remaining times are those of this update, and before
    // sampling, so a state started from the queue is part of this pose.
    UpdateQueuedAnimations(needsSample);

    if (!justStopped.empty())
    {
        // Every stopped state is prepared before the one shared sample and restored only after it.
        // That sample also covers the states still running, hence the else below.
        for (AnimationState* state : justStopped)
            state->PrepareFinalSample();
        SampleInternal();
        for (AnimationState* state : justStopped)
            state->RestoreAfterFinalSample();
    }
    else if (needsSample)
    {
        SampleInternal();
    }
}

void Animation::CalculateRemainingTimes(int layer, float& allLayers, float& oneLayer)
{
    allLayers = 0.0f;
    oneLayer = 0.0f;
    for (const auto& owned : m_States)
    {
        const AnimationState& state = *owned;
        if (!state.GetEnabled())
            continue;
        if (state.GetWrapMode() == kWrapModeDefault || state.GetWrapMode() == kWrapModeOnce)
        {
            const float remaining = float(double(state.GetRangeStop()) - state.GetTime());
            // A state already past its stop has a negative remainder; the maximum with the
            // starting 0 keeps the result from going below zero.
            allLayers = std::max(allLayers, remaining);
            if (state.GetLayer() == layer)
                oneLayer = std::max(oneLayer, remaining);
        }
        else
        {
            // Under the other wrap modes a state has no end to wait for, so an entry with a finite
            // fade length stays queued while it is enabled.
            allLayers = kInfinity;
            if (state.GetLayer() == layer)
                oneLayer = kInfinity;
        }
    }
}

void Animation::UpdateQueuedAnimations(bool& needsSample)
{
    // Negative means not computed yet; CalculateRemainingTimes never returns a negative value, so
    // the two cannot be confused.
    float all = -1.0f, layerTime = -1.0f;
    int cachedLayer = -1;
    for (size_t i = 0; i < m_Queued.size();)
    {
        // A copy, because the entry is erased from the queue before CrossFade uses its fields.
        QueuedAnimation entry = m_Queued[i];
        const int layer = entry.state->GetLayer();
        float threshold;
        if (entry.playMode & kStopAll)
        {
            // The all-layers time does not depend on the layer, so a cached value serves entries
            // of different layers; the one-layer time below has to match cachedLayer.
            if (all < 0.0f)
            {
                CalculateRemainingTimes(layer, all, layerTime);
                cachedLayer = layer;
            }
            threshold = all;
        }
        else
        {
            if (layer != cachedLayer || layerTime < 0.0f)
            {
                CalculateRemainingTimes(layer, all, layerTime);
                cachedLayer = layer;
            }
            threshold = layerTime;
        }
        if (entry.fadeLength >= threshold)
        {
            m_Queued.erase(m_Queued.begin() + long(i));
            CrossFade(*entry.state, entry.fadeLength, entry.playMode, false);
            needsSample = true;
            // The cross-fade may change which states play, so both cached times are dropped and
            // the next entry, now at this index, is measured afresh.
            all = layerTime = -1.0f;
        }
        else
        {
            ++i;
        }
    }
}

// Gives the layer's states one shared phase and cycle time by averaging normalised speed and time
// by weight. Two states of weight 0.5 and speed 1 with stops 1.0 and 2.0 average 0.75 cycles per
// second, so their effective speeds become 0.75 and 1.5.
void Animation::SyncLayer(int layer)
{
    float totalWeight = 0.0f, speedSum = 0.0f, timeSum = 0.0f;
    for (const auto& owned : m_States)
    {
        const AnimationState& state = *owned;
        // A clip whose range stops at 0 has no length to normalise by.
        if (!state.GetEnabled() || state.GetLayer() != layer || state.GetRangeStop() == 0.0f)
            continue;
        const float weight = std::max(state.GetWeight(), 0.0f);
        const float stop = state.GetRangeStop();
        totalWeight += weight;
        speedSum += weight * state.GetSpeed() / stop;
        timeSum += weight * float(state.GetTime()) / stop;
    }
    // Guards the divisions below; written as a negated comparison so that a NaN total returns as
    // well.
    if (!(totalWeight > 0.0001f))
        return;
    for (const auto& owned : m_States)
    {
        AnimationState& state = *owned;
        // The filter must match the first loop's. Weight is not tested, so a state at weight 0 is
        // kept in step too.
        if (!state.GetEnabled() || state.GetLayer() != layer || state.GetRangeStop() == 0.0f)
            continue;
        const float stop = state.GetRangeStop();
        state.SetEffectiveSpeed(stop * speedSum / totalWeight);
        state.SetTime(double(stop * timeSum / totalWeight));
    }
}

// Samples the present state without advancing time, serving the queue or deleting anything.
void Animation::SampleAnimations()
{
    bool needsSample = false;
    for (const auto& owned : m_States)
    {
        AnimationState& state = *owned;
        if (state.GetClip() && state.GetEnabled() && state.GetWeight() > 0.0001f)
            needsSample = true;
        m_DirtyMask |= state.TakeOwnerDirtyBits();
    }
    if (needsSample)
        SampleInternal();
}

void Animation::AddToManager()
{
    // Leaving first makes a repeated call harmless and lets it move the node between the fixed and
    // the normal list, or drop it when the conditions no longer hold.
    m_AnimationManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerPtr();
    GameObject* gameObject = GetGameObject();
    if (!manager || !gameObject || !gameObject->IsActive())
        return;
    if (IsWorldPlaying())
    {
        if (!GetEnabled() || !(m_Visible || m_CullingType == kCullingAlwaysAnimate) || m_States.empty())
            return;
        if (m_AnimatePhysics)
            manager->AddFixedAnimation(m_AnimationManagerNode);
        else
            manager->AddAnimation(m_AnimationManagerNode);
    }
    else
    {
        // While the world is not playing, the enabled flag, visibility, state count and physics
        // setting are not consulted.
        manager->AddAnimation(m_AnimationManagerNode);
    }
}

void Animation::RemoveFromManager()
{
    m_AnimationManagerNode.RemoveFromList();
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    // Read before AddToManager, which takes the node out and may put it back. Only a real entry
    // into the list triggers the immediate update.
    const bool wasInList = m_AnimationManagerNode.IsInList();
    AddToManager();
    if (m_AnimationManagerNode.IsInList() && !wasInList)
        UpdateAnimation(CurrentGlobalTime());
}

void Animation::JoinBoundsCullingList()
{
    // Without a renderer scene nothing culls: the animation samples as if seen.
    RendererScene* scene = GetRendererScenePtr();
    if (!m_BoundsCullingNode.IsInList() && scene != nullptr)
        scene->AddAnimation(m_BoundsCullingNode);
}

void Animation::LeaveBoundsCullingList()
{
    m_BoundsCullingNode.RemoveFromList();
    m_BoundsCullingNode.visibleMark = false;
}

void Animation::SetCullingType(int type)
{
    if (type == m_CullingType)
        return;
    if (m_CullingType == kCullingBasedOnRenderers)
        ClearRendererList();
    else if (m_CullingType == kCullingBasedOnClipBounds || m_CullingType == kCullingBasedOnUserBounds)
        LeaveBoundsCullingList();
    else if (m_CullingType == kCullingAlwaysAnimate)
        RemoveFromManager();
    // Set after the old type's arrangements are undone and before the new ones are made, since
    // AddToManager reads it.
    m_CullingType = type;
    if (type == kCullingBasedOnClipBounds)
        m_ClipBounds = CalculateClipBounds();
    if (type == kCullingBasedOnClipBounds || type == kCullingBasedOnUserBounds)
        JoinBoundsCullingList();
    else if (type == kCullingAlwaysAnimate)
    {
        if (!m_AnimationManagerNode.IsInList())
            AddToManager();
    }
    else if (type == kCullingBasedOnRenderers && !m_States.empty())
        RebuildRendererList();
}

// Unites the clips' boxes. On one axis, centre 0 extent 1 and centre 3 extent 1 span -1 to 4,
// giving centre 1.5 and extent 2.5.
AABB Animation::CalculateClipBounds()
{
    Vector3f minimum(kInfinity, kInfinity, kInfinity);
    Vector3f maximum(-kInfinity, -kInfinity, -kInfinity);
    for (const PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = entry.Get();
        if (!clip)
            continue;
        const AABB& box = clip->GetBounds();
        for (int axis = 0; axis < 3; ++axis)
        {
            minimum[axis] = std::min(minimum[axis], box.m_Center[axis] - box.m_Extent[axis]);
            maximum[axis] = std::max(maximum[axis], box.m_Center[axis] + box.m_Extent[axis]);
        }
    }
    // Corners still infinite mean that no clip contributed; adding them would give a NaN centre,
    // so a zero box is returned.
    const bool noMinimum = minimum.x == kInfinity && minimum.y == kInfinity && minimum.z == kInfinity;
    const bool noMaximum = maximum.x == -kInfinity && maximum.y == -kInfinity && maximum.z == -kInfinity;
    if (noMinimum || noMaximum)
        return AABB::zero;
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

int Animation::GetCullingLayer() const
{
    const GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

AABB Animation::GetWorldCullingAABB()
{
    AABB world = AABB::zero;
    Transform* transform = QueryComponent<Transform>();
    if (!transform)
        return world;
    Matrix4x4f matrix;
    transform->CalculateTransformMatrix(matrix);
    TransformAABB(GetLocalAABB(), matrix, world);
    return world;
}

void Animation::ClearRendererList()
{
    // Each event is removed before the list is emptied, so no renderer keeps a callback holding
    // this pointer.
    for (Object* renderer : m_Renderers)
        renderer->RemoveEvent(&Animation::RendererEventCallback, this);
    m_Renderers.clear();
}

void Animation::CollectRenderers(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObject())
        if (Component* renderer = gameObject->QueryComponentDerivedFrom(kRendererClassID))
        {
            m_Renderers.push_back(renderer);
            renderer->AddEvent(&Animation::RendererEventCallback, this);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectRenderers(*child);
}

void Animation::RebuildRendererList()
{
    ClearRendererList();
    if (Transform* transform = QueryComponent<Transform>())
        CollectRenderers(*transform);
    CheckRendererVisibility();
}

// An empty list counts as not visible, which takes a playing Animation out of the update list
// unless it always animates.
void Animation::CheckRendererVisibility()
{
    bool visible = false;
    for (Object* renderer : m_Renderers)
        if (s_RendererVisible && s_RendererVisible(*renderer))
            visible = true;
    SetVisible(visible);
}

void Animation::RemoveRenderer(Object* renderer)
{
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        if (m_Renderers[i] == renderer)
        {
            renderer->RemoveEvent(&Animation::RendererEventCallback, this);
            // The last entry fills the gap, so the order of the list is not kept.
            m_Renderers[i] = m_Renderers.back();
            m_Renderers.pop_back();
            return;
        }
}

void Animation::RendererEventCallback(void* userData, Object* sender, int eventCode)
{
    Animation& animation = *static_cast<Animation*>(userData);
    switch (eventCode)
    {
    case 0: animation.SetVisible(true); break;
    case 1: animation.CheckRendererVisibility(); break;
    case 2:
        // The sender is dropped before the check, so that it is no longer asked whether it is
        // visible.
        animation.RemoveRenderer(sender);
        animation.CheckRendererVisibility();
        break;
    default: break;
    }
}
