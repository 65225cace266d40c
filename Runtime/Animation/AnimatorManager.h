// AnimatorManager: the one process-wide list keeper of the Animators that take part in updates,
// the normal list (once per frame) and the animate-physics list (every fixed step), and the four
// passes the player loop calls. Created at the Animator class's set-up, destroyed at its clean-up.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "Runtime/Utilities/dynamic_array.h"

class Animator;
class JobScheduler;

class AnimatorManager
{
public:
    AnimatorManager() = default;
    AnimatorManager(const AnimatorManager&) = delete;
    AnimatorManager& operator=(const AnimatorManager&) = delete;

    // Evaluate and apply passes over the animate-physics list with the fixed delta time, and over
    // the normal list with the frame's; each does nothing for an empty list or a delta time of 0.
    void FixedUpdateEvaluate();
    void FixedUpdateApply();
    void UpdateEvaluate();
    void UpdateApply();
    void EvaluatePass(bool physicsList, float deltaTime);
    void ApplyPass(bool physicsList, float deltaTime);

    // Appends to the list chosen by the Animator's animate-physics setting.
    void Add(Animator& animator);
    // Constant time: the list's last Animator takes the freed place.
    void Remove(Animator& animator);
    dynamic_array<Animator*>& GetNormalList() { return m_Normal; }
    dynamic_array<Animator*>& GetPhysicsList() { return m_Physics; }

    // Every bound Transform an Animator writes is counted here at binding, so that Animators
    // whose writes overlap are found and written in groups of their own.
    void AddWrittenTransforms(const int32_t* instanceIDs, size_t count);
    void RemoveWrittenTransforms(const int32_t* instanceIDs, size_t count);
    bool IsWrittenByOthers(int32_t instanceID) const;
    // Changes whenever the counts change.
    uint32_t GetBindingGeneration() const { return m_BindingGeneration; }

    // The scheduler the passes run their jobs on: the process-wide one unless a test set another
    // (null restores it). Without one every job runs on the calling thread.
    JobScheduler* GetScheduler() const;
    void SetSchedulerForTests(JobScheduler* scheduler) { m_SchedulerOverride = scheduler; }

private:
    dynamic_array<Animator*> m_Normal{kMemDynamicArray};
    dynamic_array<Animator*> m_Physics{kMemDynamicArray};
    std::unordered_map<int32_t, uint32_t> m_WriterCounts; // Transform instance ID -> Animators writing it
    uint32_t m_BindingGeneration = 1;
    JobScheduler* m_SchedulerOverride = nullptr;
};

// Null before the Animator class is set up and after its clean-up.
AnimatorManager* GetAnimatorManager();
void CreateAnimatorManager();
void DestroyAnimatorManager();

// The player loop's four steps.
void AnimatorFixedUpdateEvaluateStep();
void AnimatorFixedUpdateApplyStep();
void AnimatorUpdateEvaluateStep();
void AnimatorUpdateApplyStep();
