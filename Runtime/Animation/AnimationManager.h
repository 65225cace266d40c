// AnimationManager: the global manager (slot 8) that drives every active Animation component. It
// keeps one list for Animations updated once per frame and one for those that animate physics,
// updated in every fixed step; the player loop calls Update in both phases.
#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;

class AnimationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AnimationManager, GlobalGameManager, 71, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef List<ListNode<Animation>> AnimationList;

    AnimationManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~AnimationManager() override;

    // One pass over the list of the current phase: the physics list inside a fixed step, the
    // normal list otherwise. Safe against Animations leaving or joining during the pass.
    void Update();

    void AddAnimation(ListNode<Animation>& node) { m_Animations.push_back(node); }
    void AddFixedAnimation(ListNode<Animation>& node) { m_FixedAnimations.push_back(node); }
    AnimationList& GetAnimations() { return m_Animations; }
    AnimationList& GetFixedAnimations() { return m_FixedAnimations; }

private:
    AnimationList m_Animations;      // nodes belong to the Animations
    AnimationList m_FixedAnimations;
};

// The manager in slot 8, or null.
AnimationManager* GetAnimationManagerPtr();
// The player loop's step: AnimationManager::Update when the manager exists.
void AnimationManagerUpdateStep();

template<class TransferFunction>
void AnimationManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
