/*
 * Carries change notices between the test assets and their users, and records the Animator
 * messages a probe receives. An avatar or controller tells its own user list when it is set or
 * destroyed, and a controller also turns a clip's change message into a controller change. The
 * handlers are attached in the PostInitializeClass functions, which RegisterAnimatorTestClasses
 * hands to the class registration.
 */
#include "AnimatorTestAssets.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/UserListMessage.h"
#include "Runtime/Physics/Rigidbody.h"

Avatar::~Avatar()
{
    // Sent from the destructor body, while m_Users and the other members still exist; they are
    // destroyed right after it.
    UserListSendMessage(m_Users, kOnDidModifyAvatar);
}

const char* Avatar::GetNodeName(uint32_t nodeID) const
{
    auto found = m_Names.find(nodeID);
    // The pointer belongs to the string in m_Names, so it lasts only until the next Set or the
    // avatar's end.
    return found == m_Names.end() ? nullptr : found->second.c_str();
}

void Avatar::Set(const motivar::AvatarConstant* constant, const std::vector<std::string>& nodeNames)
{
    m_Constant = constant;
    m_Names.clear();
    // Stops at the shorter of the two lists: with three nodes and two names, node 2 gets no entry
    // and GetNodeName returns null for its ID. A null constant leaves the map empty.
    if (constant && constant->m_AvatarSkeleton)
        for (uint32_t i = 0; i < constant->m_AvatarSkeleton->m_Count && i < nodeNames.size(); ++i)
            if (!nodeNames[i].empty())
                m_Names[constant->m_AvatarSkeleton->m_ID[i]] = nodeNames[i];
    UserListSendMessage(m_Users, kOnDidModifyAvatar);
}

AnimatorController::~AnimatorController()
{
    UserListSendMessage(m_Users, kOnDidModifyAnimatorController);
}

void AnimatorController::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyMotion,
                            [](Object* receiver, int, MessageData&) {
                                UserListSendMessage(static_cast<AnimatorController*>(receiver)->m_Users, kOnDidModifyAnimatorController);
                            },
                            0);
}

void AnimatorController::RegisterAsUserOfClips()
{
    ++m_ClipRegistrations;
    // Cleared first so that clips of an earlier list no longer reach this controller. Set only
    // replaces m_Clips, so new clips are linked when this runs again.
    m_ClipUsers.Clear();
    for (const PPtr<AnimationClip>& clip : m_Clips)
        if (AnimationClip* resolved = clip.Get())
            resolved->GetUsers().AddUser(m_ClipUsers);
}

void AnimatorController::Set(const motivar::ControllerConstant* constant, const std::vector<PPtr<AnimationClip> >& clips)
{
    m_Constant = constant;
    m_Clips = clips;
    UserListSendMessage(m_Users, kOnDidModifyAnimatorController);
}

void AnimatorMessageProbe::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnAnimatorMove,
                            [](Object* receiver, int, MessageData&) {
                                AnimatorMessageProbe& probe = *static_cast<AnimatorMessageProbe*>(receiver);
                                ++probe.m_MoveCalls;
                                // Counted before the hook runs, so the hook already sees this
                                // call; calling an empty std::function would throw.
                                if (probe.m_OnMove)
                                    probe.m_OnMove();
                            },
                            0);
    RegisterMessageCallback(GetClassIDStatic(), kOnAnimatorIK,
                            [](Object* receiver, int, MessageData& data) {
                                AnimatorMessageProbe& probe = *static_cast<AnimatorMessageProbe*>(receiver);
                                probe.m_IKLayers.push_back(data.GetInt());
                                if (probe.m_OnIK)
                                    probe.m_OnIK(data.GetInt());
                            },
                            kIntMessageParameter);
    RegisterMessageCallback(GetClassIDStatic(), kOnAnimatorMoveBuiltin,
                            [](Object* receiver, int, MessageData& data) {
                                AnimatorMessageProbe& probe = *static_cast<AnimatorMessageProbe*>(receiver);
                                AnimatorMoveRecord* record = data.GetPointer<AnimatorMoveRecord>();
                                ++probe.m_BuiltinMoveCalls;
                                // A message without a record still counts. The flag is only ever
                                // raised here, so a probe that does not handle the move leaves an
                                // earlier receiver's true in place.
                                if (record)
                                {
                                    probe.m_LastBuiltinDelta = record->deltaPosition;
                                    if (probe.m_HandlesBuiltinMove)
                                        record->handled = true;
                                }
                            },
                            kEngineRecordMessageParameter);
}

void AnimatorMessageProbe::Implement(bool move, bool ik)
{
    // GetSupportedMessages builds its mask from these flags, so they change before the GameObject
    // updates: move alone gives 64, both give 192.
    m_ImplementsMove = move;
    m_ImplementsIK = ik;
    if (GameObject* gameObject = GetGameObject())
        gameObject->UpdateSupportedMessages();
}

void RegisterAnimatorTestClasses()
{
    MIREL_REGISTER_CLASS(Avatar);
    MIREL_REGISTER_CLASS_CALLBACKS(AnimatorController, &AnimatorController::PostInitializeClass, nullptr, nullptr);
    MIREL_REGISTER_CLASS_CALLBACKS(AnimatorMessageProbe, &AnimatorMessageProbe::PostInitializeClass, nullptr, nullptr);
}
