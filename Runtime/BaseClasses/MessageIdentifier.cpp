/*
 * Collects the statically defined messages and gives each distinct name a dense index.
 * Constructors append their record's address to one shared list; the assigning pass folds records
 * of equal name together, numbers the names in byte order and writes the number back to the
 * records. It must run after the static definitions are constructed and before messageID is used
 * as a table index.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <cstring>
#include <map>
#include <string>

#include "Runtime/Utilities/LogAssert.h"

MessageIdentifier::MessageIdentifier(const char* name, int options_, int parameterKind, const char* scriptParameterClass)
    : messageName(name), scriptParameterName(scriptParameterClass), messageID(-1), parameterClassId(parameterKind),
      options(options_)
{
    // The raw address is kept, so a record must outlive the list and never move.
    GetDefinitions().push_back(this);
}

std::vector<MessageIdentifier*>& MessageIdentifier::GetDefinitions()
{
    // Function-local so that definitions in any translation unit find it constructed.
    static std::vector<MessageIdentifier*> definitions;
    return definitions;
}

namespace
{
bool SameScriptParameter(const char* a, const char* b)
{
    // strcmp must not see a null; null matches only null.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}
} // namespace

std::vector<MessageIdentifier> InitializeMessageIdentifiers()
{
    // std::string orders by unsigned bytes, which is the order the indices follow.
    std::map<std::string, MessageIdentifier*> byName;
    for (MessageIdentifier* definition : MessageIdentifier::GetDefinitions())
    {
        if (definition->options & MessageIdentifier::kUseNotificationManager)
            continue;
        std::map<std::string, MessageIdentifier*>::iterator found = byName.find(definition->messageName);
        if (found == byName.end())
        {
            byName[definition->messageName] = definition;
            continue;
        }
        // A mismatch is only logged: the first definition's kind and options go into the returned
        // table.
        const MessageIdentifier& first = *found->second;
        if (first.parameterClassId != definition->parameterClassId ||
            !SameScriptParameter(first.scriptParameterName, definition->scriptParameterName))
            ErrorString(std::string("There are conflicting definitions of the message: ") + definition->messageName +
                        ". The parameter of one message has to be the same across all definitions of that message.");
        else if (first.options != definition->options)
            ErrorString(std::string("There are conflicting options of the message: ") + definition->messageName);
    }

    std::vector<MessageIdentifier> sorted;
    std::map<std::string, int> indices;
    for (const auto& entry : byName)
    {
        // The implicit copy constructor skips the definition list, so these copies do not register
        // as new messages.
        MessageIdentifier copy = *entry.second;
        copy.messageID = int(sorted.size());
        indices[entry.first] = copy.messageID;
        sorted.push_back(copy);
    }
    // Duplicates are visited too: definitions B, A, B give A index 0 and both B records index 1.
    for (MessageIdentifier* definition : MessageIdentifier::GetDefinitions())
    {
        if (definition->options & MessageIdentifier::kUseNotificationManager)
        {
            definition->messageID = -1;
            continue;
        }
        definition->messageID = indices[definition->messageName];
    }
    return sorted;
}

void DestroyMessageIdentifierList()
{
    // The definitions are static records; only their indices belong to a run of the engine.
    for (MessageIdentifier* definition : MessageIdentifier::GetDefinitions())
        definition->messageID = -1;
}
