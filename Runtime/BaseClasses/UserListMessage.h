// Sends an engine message to every user of a UserList (the message half of the user lists): from
// the last entry to the first, so that users unlinking themselves or others are skipped safely.
#pragma once

class MessageIdentifier;
class UserList;

// Each user's owner gets the message with empty data, if its class handles it.
void UserListSendMessage(UserList& users, const MessageIdentifier& message);
