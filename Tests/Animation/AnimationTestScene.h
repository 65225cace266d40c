// Test helpers for the Animation component: a small hierarchy (Root / Child) with an Animation on
// the root, clips built from curves in code, and an AnimationManager in its slot.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/TestSupport/ScopedSlot.h"

namespace animtest
{
struct ClipDeleter
{
    void operator()(AnimationClip* clip) const { DestroySingleObject(clip); }
};
typedef std::unique_ptr<AnimationClip, ClipDeleter> ClipPtr;

inline AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

// Linear from (t0, v0) to (t1, v1).
inline AnimationCurve Line(float t0, float v0, float t1, float v1)
{
    const float slope = (v1 - v0) / (t1 - t0);
    return Curve({Keyframe(t0, v0, slope, slope), Keyframe(t1, v1, slope, slope)});
}

// A clip moving path's local position x linearly from 0 to `to` over [0, length].
inline ClipPtr PositionClip(const char* name, float length, float to = 1.0f, const std::string& path = "", int wrapMode = 0)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    const AnimationCurve x = Line(0.0f, 0.0f, length, to);
    clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.x", &x);
    const AnimationCurve zero = Line(0.0f, 0.0f, length, 0.0f);
    clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.y", &zero);
    clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.z", &zero);
    clip->SetWrapMode(wrapMode);
    return ClipPtr(clip);
}

// A GameObject with a Transform under parent; active unless asked otherwise.
inline Transform* MakeObject(const char* name, Transform* parent, bool activate = true)
{
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform = static_cast<Transform*>(AddComponent(*gameObject, 4));
    if (parent)
        transform->SetParent(parent);
    if (activate)
        gameObject->Activate();
    return transform;
}

class AnimationScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = static_cast<AnimationManager*>(Object::Produce(AnimationManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_PreviousManager = GetGameManagerIfExists(kAnimationManager);
        SetGameManager(kAnimationManager, m_Manager);
        m_Root = MakeObject("Root", nullptr);
        m_Child = MakeObject("Child", m_Root);
        m_Animation = static_cast<Animation*>(AddComponent(*m_Root->GetGameObject(), Animation::GetClassIDStatic()));
        m_Animation->SetPlayAutomatically(false);
    }
    void TearDown() override
    {
        DestroyObjectHighLevel(m_Root->GetGameObject(), true);
        m_Clips.clear();
        SetGameManager(kAnimationManager, m_PreviousManager);
        DestroySingleObject(m_Manager);
    }

    // Adds clips to the Animation's list (states are built on first use).
    AnimationClip* Add(ClipPtr clip)
    {
        AnimationClip* raw = clip.get();
        Animation::Clips clips = m_Animation->GetClips();
        clips.push_back(PPtr<AnimationClip>(raw));
        m_Animation->SetClips(clips);
        m_Clips.push_back(std::move(clip));
        return raw;
    }

    AnimationManager* m_Manager = nullptr;
    Object* m_PreviousManager = nullptr;
    Transform* m_Root = nullptr;
    Transform* m_Child = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<ClipPtr> m_Clips;
    // Tests put in dispatchers of their own; the one the scene found comes back when it ends.
    ScopedSlot m_Dispatcher{&AnimationState::GetEventDispatcher, &AnimationState::SetEventDispatcher,
                            AnimationState::GetEventDispatcher()};
};
} // namespace animtest
