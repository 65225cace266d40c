// The Animation component's data, lifecycle, state list and play operations. Advancing time,
// the queue and culling are in AnimationUpdate.cpp; sampling in AnimationSampling.cpp.
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <climits>

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
double CurrentGlobalTime()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? time->GetCurTime() : 0.0;
}

bool OnLayerOrAll(const AnimationState& state, int layer, int playMode)
{
    return (playMode & Animation::kStopAll) != 0 || state.GetLayer() == layer;
}
} // namespace

Animation::Animation(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BoundCurves(kMemAnimation), m_AnimationManagerNode(this), m_BoundsCullingNode(static_cast<BoundsCulledAnimation*>(this))
{
    m_UserAABB = AABB::zero;
    m_ClipBounds = AABB::zero;
}

Animation::~Animation()
{
    ClearRendererList();
    m_States.clear();
    m_Queued.clear();
    ClearBoundCurves();
    m_BoundsCullingNode.RemoveFromList();
    m_AnimationManagerNode.RemoveFromList();
}

void Animation::PostInitializeClass()
{
    AddTransferNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    AddTransferNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    AnimationClip::SetAnimationClipChangedHook(&AnimationState::OnClipChanged);
}

void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ClearRendererList();
    LeaveBoundsCullingList();
    if (m_CullingType == kCullingBasedOnClipBounds)
    {
        m_ClipBounds = CalculateClipBounds();
        JoinBoundsCullingList();
    }
    else if (m_CullingType == kCullingBasedOnUserBounds)
    {
        JoinBoundsCullingList();
    }
    else if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
    {
        RebuildRendererList();
    }
    GameObject* gameObject = GetGameObject();
    if (m_PlayAutomatically && (int(mode) & 0xD) != 0 && gameObject && gameObject->IsActive() && IsWorldPlaying())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(DeactivateOperation mode)
{
    if (mode != kDeprecatedDeactivateToggleForLevelLoad)
    {
        Stop();
        if (!m_BoundCurves.empty())
        {
            ClearBoundCurves();
            m_DirtyMask |= kRebindDirtyMask;
        }
    }
    Super::Deactivate(mode);
}

void Animation::ClearBoundCurves()
{
    for (BoundCurve& curve : m_BoundCurves)
        curve.Release();
    m_BoundCurves.clear();
    m_BoundMaterials.clear();
    m_ActiveStateCount = 0;
    m_BoundTargetsChecked = false;
}

void Animation::SetClips(const Clips& clips)
{
    m_Animations = clips;
}

bool Animation::CheckLegacyClip(AnimationClip& clip)
{
    if (clip.GetAnimationType() == 1)
        return true;
    WarningStringObject(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.", clip.GetName(), GetName()),
                        clip.GetInstanceID());
    return false;
}

void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    const double now = CurrentGlobalTime();
    for (const PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = entry.Get();
        if (!clip || !CheckLegacyClip(*clip))
            continue;
        std::unique_ptr<AnimationState> state(new AnimationState());
        state->Init(clip->GetName(), clip, now, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
        m_States.push_back(std::move(state));
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        RebuildRendererList();
    m_DirtyMask |= kRebindDirtyMask;
    AddToManager();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (const auto& state : m_States)
        if (state->GetName() == name)
            return state.get();
    return nullptr;
}

AnimationState* Animation::GetStateWithClip(AnimationClip* clip)
{
    BuildAnimationStates();
    for (const auto& state : m_States)
        if (state->GetClip() == clip)
            return state.get();
    return nullptr;
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    return index >= 0 && size_t(index) < m_States.size() ? m_States[size_t(index)].get() : nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return int(m_States.size());
}

bool Animation::ContainsState(const AnimationState& state) const
{
    for (const auto& own : m_States)
        if (own.get() == &state)
            return true;
    return false;
}

AnimationState* Animation::CloneAnimationState(AnimationState& source)
{
    BuildAnimationStates();
    if (!ContainsState(source))
        return nullptr;
    std::unique_ptr<AnimationState> clone(new AnimationState());
    clone->Init(source.GetName() + " - Queued Clone", source.GetClip(), CurrentGlobalTime(), source.GetWrapMode(), true);
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    AnimationState::ShareCurves(*clone, source);
    AnimationState* result = clone.get();
    m_States.push_back(std::move(clone));
    m_DirtyMask |= kSortDirtyMask;
    return result;
}

void Animation::LogNotFound(const std::string& name)
{
    ErrorStringObject(Format("The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip "
                             "with the name '%s' or call this function only for existing animations.",
                             name.c_str(), name.c_str()),
                      GetInstanceID());
}

void Animation::LogNotAttached(const AnimationState& state)
{
    ErrorStringObject(Format("The animation state %s could not be played because it is not attached to the animation component!\nYou "
                             "have to provide an animation state that is attached to the same animation component.",
                             state.GetName().c_str()),
                      GetInstanceID());
}

void Animation::CrossFade(AnimationState& target, float fadeLength, int playMode, bool clearQueued)
{
    bool visited = false;
    for (const auto& owned : m_States)
    {
        AnimationState& state = *owned;
        if (!OnLayerOrAll(state, target.GetLayer(), playMode))
            continue;
        if (&state == &target)
        {
            visited = true;
            state.SetEnabled(true);
            if (fadeLength <= 0.001f)
                state.SetWeightImmediate(1.0f, false);
            else
                state.FadeTo(1.0f, fadeLength, false);
            state.SetFadeOutLength(fadeLength);
        }
        else if (fadeLength <= 0.001f)
        {
            state.Stop();
            state.SetWeightRaw(0.0f);
        }
        else
        {
            state.FadeTo(0.0f, fadeLength, true);
        }
    }
    if (clearQueued)
    {
        const int layer = target.GetLayer();
        for (size_t i = 0; i < m_Queued.size();)
        {
            AnimationState* clone = m_Queued[i].state;
            if ((playMode & kStopAll) || clone->GetLayer() == layer)
            {
                clone->Stop();
                clone->AddFlags(AnimationState::kDestroyWhenStopped | AnimationState::kMarkedForDeletion);
                m_Queued.erase(m_Queued.begin() + long(i));
            }
            else
            {
                ++i;
            }
        }
    }
    if (!visited)
        LogNotAttached(target);
}

void Animation::CrossFade(const std::string& name, float fadeLength, int playMode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        LogNotFound(name);
        return;
    }
    CrossFade(*state, fadeLength, playMode, true);
}

void Animation::Play(AnimationState& state, int playMode)
{
    if (playMode == kPlayQueued)
        PlayQueued(state, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        CrossFade(state, 0.0f, playMode, true);
}

bool Animation::Play(const std::string& name, int playMode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        LogNotFound(name);
        return true;
    }
    Play(*state, playMode);
    return true;
}

void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!ContainsState(state))
    {
        LogNotAttached(state);
        return;
    }
    state.SetEnabled(true);
    state.FadeTo(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        LogNotFound(name);
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

AnimationState* Animation::PlayQueued(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    AnimationState* clone = CloneAnimationState(state);
    if (!clone)
    {
        LogNotAttached(state);
        return nullptr;
    }
    clone->AddFlags(AnimationState::kDestroyWhenStopped);
    if (queueMode == kCompleteOthers)
        m_Queued.push_back(QueuedAnimation{playMode, fadeLength, clone});
    else
        CrossFade(*clone, fadeLength, playMode, true);
    return clone;
}

AnimationState* Animation::PlayQueued(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        LogNotFound(name);
        return nullptr;
    }
    return PlayQueued(*state, fadeLength, queueMode, playMode);
}

bool Animation::PlayDefaultAnimation(int playMode)
{
    AnimationClip* clip = m_Animation.Get();
    if (!clip)
        return false;
    AnimationState* state = GetStateWithClip(clip);
    if (!state)
    {
        MIREL_LOG_ENTRY("Default clip could not be found in attached animations list.", kLogModeLog, GetInstanceID());
        return false;
    }
    Play(*state, playMode);
    return true;
}

void Animation::RemoveQueueEntriesWhere(bool (*match)(const QueuedAnimation&, const void*), const void* context)
{
    for (size_t i = 0; i < m_Queued.size();)
    {
        if (match(m_Queued[i], context))
        {
            // A clone that leaves the queue would otherwise stay in the state list for good,
            // costing every update and crowding the cached blend.
            m_Queued[i].state->AddFlags(AnimationState::kMarkedForDeletion);
            m_Queued.erase(m_Queued.begin() + long(i));
        }
        else
        {
            ++i;
        }
    }
}

void Animation::Stop()
{
    for (const auto& state : m_States)
        state->Stop();
    RemoveQueueEntriesWhere([](const QueuedAnimation&, const void*) { return true; }, nullptr);
}

void Animation::Stop(const std::string& name)
{
    for (const auto& state : m_States)
        if (state->GetMatchName() == name)
            state->Stop();
    RemoveQueueEntriesWhere(
        [](const QueuedAnimation& entry, const void* context) { return entry.state->GetParentName() == *static_cast<const std::string*>(context); },
        &name);
}

void Animation::Rewind()
{
    for (const auto& state : m_States)
        state->SetTime(0.0);
}

void Animation::Rewind(const std::string& name)
{
    if (m_States.empty())
        return;
    for (const auto& state : m_States)
        if (state->GetName() == name)
        {
            state->SetTime(0.0);
            return;
        }
}

bool Animation::IsPlaying()
{
    for (const auto& state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name)
{
    for (const auto& state : m_States)
    {
        if (!state->GetEnabled())
            continue;
        if (state->GetName() == name || ((state->GetFlags() & AnimationState::kIsClone) && state->GetParentName() == name))
            return true;
    }
    return false;
}

void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    for (const auto& state : m_States)
        state->SetWrapMode(mode);
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    if (m_AnimationManagerNode.IsInList())
        AddToManager();
}

void Animation::DeleteState(size_t index)
{
    AnimationState* state = m_States[index].get();
    for (size_t i = 0; i < m_Queued.size();)
    {
        if (m_Queued[i].state == state)
            m_Queued.erase(m_Queued.begin() + long(i));
        else
            ++i;
    }
    m_States.erase(m_States.begin() + long(index));
    m_ActiveStateCount = 0;
}

void Animation::DeleteStatesWhere(bool (*match)(const AnimationState&, const void*), const void* context)
{
    for (size_t i = m_States.size(); i-- > 0;)
        if (match(*m_States[i], context))
            DeleteState(i);
}

void Animation::AddClip(AnimationClip& clip)
{
    AddClip(clip, clip.GetName(), INT_MIN, INT_MAX, false);
}

void Animation::AddClip(AnimationClip& source, const std::string& name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (!CheckLegacyClip(source))
        return;
    const bool wholeClip = firstFrame == INT_MIN && lastFrame == INT_MAX && !addLoopFrame;
    AnimationClip* clip = &source;
    if (!(wholeClip && name == source.GetName()))
    {
        if (!wholeClip && !(source.GetSampleRate() > 0.0f))
        {
            // Frames are turned into times by the sample rate: a rate of 0 has no frames.
            ErrorStringObject(Format("Animation::AddClip: the clip '%s' has sample rate %g, so frames %d to %d cannot be cut from it.",
                                     source.GetName(), double(source.GetSampleRate()), firstFrame, lastFrame),
                              GetInstanceID());
            return;
        }
        clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        if (!clip)
            return;
        CopySerializedObject(source, *clip);
        clip->SetName(name.c_str());
        if (!wholeClip)
        {
            clip->ClearCurves();
            const float rate = source.GetSampleRate();
            CopyAnimationClipRange(source, *clip, float(firstFrame) / rate, float(lastFrame) / rate, addLoopFrame);
        }
    }

    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry.Get();
        if (existing && name == existing->GetName())
        {
            entry = PPtr<AnimationClip>(clip);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));

    if (!m_States.empty())
    {
        m_DirtyMask |= kRebindDirtyMask;
        for (size_t i = 0; i < m_States.size(); ++i)
            if (m_States[i]->GetName() == name)
            {
                DeleteState(i);
                break;
            }
        std::unique_ptr<AnimationState> state(new AnimationState());
        state->Init(name, clip, CurrentGlobalTime(), clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
        m_States.push_back(std::move(state));
    }
    if (m_CullingType == kCullingBasedOnClipBounds)
        m_ClipBounds = CalculateClipBounds();
}

void Animation::RemoveClip(AnimationClip& clip)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
        if (m_Animations[i].GetInstanceID() == clip.GetInstanceID())
        {
            m_Animations.erase(m_Animations.begin() + long(i));
            removed = true;
        }
    if (!removed)
        return;
    DeleteStatesWhere([](const AnimationState& state, const void* context) { return state.GetClip() == context; }, &clip);
    if (m_CullingType == kCullingBasedOnClipBounds)
        m_ClipBounds = CalculateClipBounds();
    m_DirtyMask |= kRebindDirtyMask;
}

void Animation::RemoveClip(const std::string& name)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* clip = m_Animations[i].Get();
        if (clip && name == clip->GetName())
        {
            m_Animations.erase(m_Animations.begin() + long(i));
            removed = true;
        }
    }
    if (!removed)
        return;
    DeleteStatesWhere([](const AnimationState& state, const void* context) { return state.GetName() == *static_cast<const std::string*>(context); },
                      &name);
    if (m_CullingType == kCullingBasedOnClipBounds)
        m_ClipBounds = CalculateClipBounds();
    m_DirtyMask |= kRebindDirtyMask;
}

void Animation::AddSyncedLayer(int layer)
{
    auto position = std::lower_bound(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer);
    if (position == m_SyncedLayers.end() || *position != layer)
        m_SyncedLayers.insert(position, layer);
}

AABB Animation::GetLocalAABB() const
{
    if (m_CullingType == kCullingBasedOnUserBounds)
        return m_UserAABB;
    if (m_CullingType == kCullingBasedOnClipBounds)
        return m_ClipBounds;
    return AABB::zero;
}
