/*
 * Relays one message to a UserList's owners, building new MessageData for each visit so handlers
 * share none.
 */
#include "Runtime/BaseClasses/UserListMessage.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/UserList.h"

void UserListSendMessage(UserList& users, const MessageIdentifier& message)
{
    users.VisitUsersSafely([&message](Object* owner) {
        MessageData data;
        SendMessageToObject(owner, message, data);
    });
}
