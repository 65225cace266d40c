/*
 * Forwards a message to the objects linked in m_Users.
 */
#include "Runtime/Animation/Motion.h"

#include "Runtime/BaseClasses/UserListMessage.h"

void Motion::NotifyUsers(const MessageIdentifier& message)
{
    UserListSendMessage(m_Users, message);
}
