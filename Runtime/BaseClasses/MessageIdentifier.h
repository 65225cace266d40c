// MessageIdentifier: one named engine message (also the name of the script method that receives
// it), defined statically; its index is assigned once at engine initialisation.
#pragma once

#include <vector>

class MessageIdentifier
{
public:
    enum Options
    {
        kDontSendToScripts = 0,
        kSendToScripts = 1,             // also delivered to script components
        kUseNotificationManager = 2,    // left out of the tables: never gets an index
        kDontSendToDisabled = 4,        // not delivered to a script whose behaviour is disabled
    };

    MessageIdentifier(const char* name, int options = kDontSendToScripts, int parameterKind = 0,
                      const char* scriptParameterClass = nullptr);

    const char* messageName;
    const char* scriptParameterName; // managed type of the script method's parameter, or null
    int messageID;                   // -1 until assigned
    int parameterClassId;            // the parameter kind (MessageData.h)
    int options;

    // Every definition, in definition order (built-in messages first).
    static std::vector<MessageIdentifier*>& GetDefinitions();
};

// Assigns the indices: the names in ascending byte order, those with option bit 1 left out.
// Returns the indexed records by index. Conflicting definitions are logged.
std::vector<MessageIdentifier> InitializeMessageIdentifiers();
// Resets every definition's index and forgets the definitions made after the built-in ones.
void DestroyMessageIdentifierList();
