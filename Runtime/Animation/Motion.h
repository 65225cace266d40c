// Motion: the abstract asset base of AnimationClip. It keeps the objects that depend on the
// motion (an Animator that bound it, say) and tells them when it changes.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/UserList.h"

class MessageIdentifier;

class Motion : public NamedObject
{
    DECLARE_OBJECT_CLASS(Motion, NamedObject, 207, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}

    // Sends the message to every user, from the last to the first; users that leave the list
    // during a call are skipped safely.
    void NotifyUsers(const MessageIdentifier& message);
    // Links a user's node; the link drops itself when either side goes away.
    void AddUser(UserListNode& node) { m_Users.AddUser(node); }
    UserList& GetUsers() { return m_Users; }

private:
    UserList m_Users; // the objects depending on this motion; unlinked when it is destroyed
};

template<class TransferFunction>
void Motion::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
