#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"

AnimationManager::~AnimationManager()
{
    m_Animations.clear();
    m_FixedAnimations.clear();
}

void AnimationManager::Update()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    if (!time)
        return;
    const double now = time->GetCurTime();
    AnimationList& list = time->IsUsingFixedTimeStep() ? m_FixedAnimations : m_Animations;

    // Every node moves to the walk's own head first; each is put back before its update, so an
    // Animation that leaves during the pass is simply unlinked from the walk, and one that joins
    // lands behind it and waits for the next pass.
    AnimationList walk;
    while (!list.empty())
        walk.push_back(*list.begin());
    while (!walk.empty())
    {
        ListNode<Animation>& node = *walk.begin();
        list.push_back(node);
        node.GetData()->UpdateAnimation(now);
    }
}

AnimationManager* GetAnimationManagerPtr()
{
    Object* manager = GetAnimationManagerIfExists();
    return manager && manager->IsDerivedFrom(AnimationManager::GetClassIDStatic()) ? static_cast<AnimationManager*>(manager) : nullptr;
}

void AnimationManagerUpdateStep()
{
    if (AnimationManager* manager = GetAnimationManagerPtr())
        manager->Update();
}
