/*
 * Drives Animators through separate evaluate and apply passes and tracks which Transforms several
 * of them write. The step functions at the end forward to the single manager, which picks a list
 * and a delta time and hands the batch to Animator::UpdateAnimators. Each Animator stores its own
 * list position, which Add and Remove must keep in step with the lists. The writer counts are
 * separate from list membership and change only through their own add and remove calls.
 */
#include "Runtime/Animation/AnimatorManager.h"

#include <memory>

#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Utilities/JobScheduler.h"

namespace
{
std::unique_ptr<AnimatorManager> s_AnimatorManager;

// Without a TimeManager the result is 0, which makes both passes return early.
float FrameDeltaTime()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? time->GetDeltaTime() : 0.0f;
}

float FixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? time->GetFixedDeltaTime() : 0.0f;
}
} // namespace

void AnimatorManager::FixedUpdateEvaluate() { EvaluatePass(true, FixedDeltaTime()); }
void AnimatorManager::FixedUpdateApply() { ApplyPass(true, FixedDeltaTime()); }
void AnimatorManager::UpdateEvaluate() { EvaluatePass(false, FrameDeltaTime()); }
void AnimatorManager::UpdateApply() { ApplyPass(false, FrameDeltaTime()); }

void AnimatorManager::EvaluatePass(bool physicsList, float deltaTime)
{
    dynamic_array<Animator*>& list = physicsList ? m_Physics : m_Normal;
    if (list.empty() || deltaTime == 0.0f)
        return;
    // A copy: scripts called from the pass may join or leave the list.
    dynamic_array<Animator*> animators(list);
    // The last two arguments select the phase: true, false evaluates, and false, true applies.
    Animator::UpdateAnimators(animators.data(), animators.size(), deltaTime, true, false);
}

void AnimatorManager::ApplyPass(bool physicsList, float deltaTime)
{
    dynamic_array<Animator*>& list = physicsList ? m_Physics : m_Normal;
    if (list.empty() || deltaTime == 0.0f)
        return;
    // Copied afresh from the list, so an Animator that joined after the evaluate pass is included
    // here.
    dynamic_array<Animator*> animators(list);
    Animator::UpdateAnimators(animators.data(), animators.size(), deltaTime, false, true);
}

// The size before the push is the new entry's index. The Animator must not be in the list already,
// since a second entry would overwrite the stored index of the first.
void AnimatorManager::Add(Animator& animator)
{
    if (animator.GetAnimatePhysics())
    {
        animator.SetPhysicsListIndex(int(m_Physics.size()));
        m_Physics.push_back(&animator);
    }
    else
    {
        animator.SetNormalListIndex(int(m_Normal.size()));
        m_Normal.push_back(&animator);
    }
}

// Both lists are tried, because the animate-physics setting may have changed since Add.
void AnimatorManager::Remove(Animator& animator)
{
    auto removeFrom = [&animator](dynamic_array<Animator*>& list, int index, bool physics) {
        if (index < 0 || size_t(index) >= list.size() || list[size_t(index)] != &animator)
            return;
        Animator* last = list.back();
        // Removing A from {A, B, C} gives {C, B}, with C's index set to 0. If the Animator is
        // itself the last entry, it briefly gets its old index back, which is why the indices are
        // set to -1 only at the end.
        list[size_t(index)] = last;
        if (physics)
            last->SetPhysicsListIndex(index);
        else
            last->SetNormalListIndex(index);
        list.pop_back();
    };
    removeFrom(m_Normal, animator.GetNormalListIndex(), false);
    removeFrom(m_Physics, animator.GetPhysicsListIndex(), true);
    animator.SetNormalListIndex(-1);
    animator.SetPhysicsListIndex(-1);
}

void AnimatorManager::AddWrittenTransforms(const int32_t* instanceIDs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ++m_WriterCounts[instanceIDs[i]];
    ++m_BindingGeneration;
}

void AnimatorManager::RemoveWrittenTransforms(const int32_t* instanceIDs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        auto found = m_WriterCounts.find(instanceIDs[i]);
        // Entries are erased at 0, so the map holds only Transforms with a writer; unknown IDs are
        // ignored.
        if (found != m_WriterCounts.end() && --found->second == 0)
            m_WriterCounts.erase(found);
    }
    ++m_BindingGeneration;
}

bool AnimatorManager::IsWrittenByOthers(int32_t instanceID) const
{
    auto found = m_WriterCounts.find(instanceID);
    // The asking Animator is counted too, so 1 means it is alone and 2 means another one writes
    // the Transform.
    return found != m_WriterCounts.end() && found->second > 1;
}

JobScheduler* AnimatorManager::GetScheduler() const
{
    return m_SchedulerOverride ? m_SchedulerOverride : GetJobScheduler();
}

AnimatorManager* GetAnimatorManager() { return s_AnimatorManager.get(); }
void CreateAnimatorManager()
{
    // A repeated call keeps the existing manager with its lists and counts.
    if (!s_AnimatorManager)
        s_AnimatorManager.reset(new AnimatorManager());
}
void DestroyAnimatorManager() { s_AnimatorManager.reset(); }

void AnimatorFixedUpdateEvaluateStep()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->FixedUpdateEvaluate();
}
void AnimatorFixedUpdateApplyStep()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->FixedUpdateApply();
}
void AnimatorUpdateEvaluateStep()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->UpdateEvaluate();
}
void AnimatorUpdateApplyStep()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->UpdateApply();
}
