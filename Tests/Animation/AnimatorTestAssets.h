// Test-only avatar and controller assets for the Animator, over constants made with the test
// constant builder, and a script stand-in that handles the Animator's messages. Registered only
// in this test executable (AnimationTestEnvironment.cpp); nothing here ships.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorAssets.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/UserList.h"

class Avatar : public NamedObject, public AnimatorAvatarAsset
{
    DECLARE_OBJECT_CLASS(Avatar, NamedObject, 90, 0)
public:
    Avatar(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}
    // Its Animators let go of the constant first.
    ~Avatar() override;

    const motivar::AvatarConstant* GetAvatarConstant() const override { return m_Constant; }
    const char* GetNodeName(uint32_t nodeID) const override;
    UserList& GetAvatarUsers() override { return m_Users; }

    // Node names by index (node i has the ID the constant gives it); an empty name stays unknown.
    // Tells the users the avatar changed.
    void Set(const motivar::AvatarConstant* constant, const std::vector<std::string>& nodeNames);

private:
    const motivar::AvatarConstant* m_Constant = nullptr; // the test's builder owns it
    std::map<uint32_t, std::string> m_Names;
    UserList m_Users;
};

class AnimatorController : public NamedObject, public AnimatorControllerAsset
{
    DECLARE_OBJECT_CLASS(AnimatorController, NamedObject, 91, 0)
public:
    AnimatorController(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this), m_ClipUsers(this) {}
    ~AnimatorController() override;
    // A changed clip becomes a changed controller for its Animators.
    static void PostInitializeClass();

    const motivar::ControllerConstant* GetControllerConstant() const override { return m_Constant; }
    int GetClipCount() const override { return int(m_Clips.size()); }
    PPtr<AnimationClip> GetClip(int index) const override { return m_Clips[size_t(index)]; }
    void RegisterAsUserOfClips() override;
    UserList& GetControllerUsers() override { return m_Users; }

    void Set(const motivar::ControllerConstant* constant, const std::vector<PPtr<AnimationClip> >& clips);
    // Counted: every binding of an Animator registers once.
    int GetClipRegistrationCount() const { return m_ClipRegistrations; }

private:
    const motivar::ControllerConstant* m_Constant = nullptr;
    std::vector<PPtr<AnimationClip> > m_Clips;
    UserList m_Users;
    UserList m_ClipUsers;
    int m_ClipRegistrations = 0;
};

// Stands in for a script on the Animator's GameObject: it says which Animator messages it
// implements and records what it receives.
class AnimatorMessageProbe : public Behaviour
{
    DECLARE_OBJECT_CLASS(AnimatorMessageProbe, Behaviour, 210, 0)
public:
    AnimatorMessageProbe(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void PostInitializeClass();
    uint32_t GetSupportedMessages() override { return (m_ImplementsMove ? 64u : 0u) | (m_ImplementsIK ? 128u : 0u); }

    // Updates the GameObject's supported messages.
    void Implement(bool move, bool ik);
    bool m_ImplementsMove = false;
    bool m_ImplementsIK = false;
    bool m_HandlesBuiltinMove = false; // sets the record handled, as a Rigidbody does
    int m_MoveCalls = 0;
    int m_BuiltinMoveCalls = 0;
    std::vector<int> m_IKLayers;
    // What a script's OnAnimatorMove / OnAnimatorIK body does besides being counted; may be empty.
    std::function<void()> m_OnMove;
    std::function<void(int layer)> m_OnIK;
    Vector3f m_LastBuiltinDelta = Vector3f(0.0f, 0.0f, 0.0f);
};

// The host hooks of the test executable's object model.
void RegisterAnimatorTestClasses();
