/*
 * Collects message handlers per class, then turns them into tables that tell quickly whether a
 * class handles a message. The order of calls matters: CreateMessageHandlers opens a fresh round,
 * the Register functions fill gRegistrations, and BuildMessageHandlerTables adds inherited
 * handlers, passes the result to the MessageHandlers object and closes registration.
 * SendMessageToObject then looks up the receiver's class in those tables. A class ID and a message
 * ID serve directly as indices throughout.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include <algorithm>
#include <map>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::vector<ClassMessageHandlers> gRegistrations;
MessageHandlers* gMessageHandlers = nullptr;
std::vector<MessageIdentifier> gIndexedMessages;
bool gTablesBuilt = false;
// Computed on first use; -1 means not yet known. CreateMessageHandlers resets it so that it is
// worked out again from the classes registered by then.
int gMaxComponentClassID = -1;

int GetMaxComponentClassID()
{
    if (gMaxComponentClassID < 0)
    {
        std::vector<int> components;
        Object::FindAllDerivedClasses(2, components, false);
        // Taking the last element as the highest ID relies on the list being in ascending order;
        // BuildMessageHandlerTables relies on the same.
        gMaxComponentClassID = components.empty() ? 0 : components.back();
    }
    return gMaxComponentClassID;
}

// Returns the entry to fill, or null after logging an error. The pointer is good only until the
// next call, which may resize gRegistrations and move its elements, so callers use it at once.
ClassMessageHandlers* RegistrationEntry(int classID, const char* caller)
{
    if (gTablesBuilt)
    {
        ErrorString(Format("%s: handlers registered after the message tables were built are ignored (class ID %d).",
                           caller, classID));
        return nullptr;
    }
    if (classID < 0)
    {
        ErrorString(Format("%s: invalid class ID %d.", caller, classID));
        return nullptr;
    }
    // Sizing for the highest component ID at once avoids growing the vector for each component
    // class. If that ID were 200, registering class 114 would make 201 entries, and class 250
    // would later extend them to 251.
    size_t wanted = size_t(std::max(GetMaxComponentClassID(), classID)) + 1;
    if (gRegistrations.size() < wanted)
        gRegistrations.resize(wanted);
    return &gRegistrations[size_t(classID)];
}
} // namespace

// ---------------------------------------------------------------------------------------------
// ClassMessageHandlers

void ClassMessageHandlers::SetHandler(int messageIndex, MessageHandlerFn handler, int parameterKind)
{
    // The two vectors grow together, so a handler found at an index has its parameter kind at the
    // same index. The index must not be negative, which RegisterMessageCallback checks.
    // Registering the same message again replaces the earlier handler.
    if (handlers.size() < size_t(messageIndex) + 1)
    {
        handlers.resize(size_t(messageIndex) + 1, nullptr);
        parameterKinds.resize(size_t(messageIndex) + 1, 0);
    }
    handlers[size_t(messageIndex)] = handler;
    parameterKinds[size_t(messageIndex)] = parameterKind;
}

void ClassMessageHandlers::SetCatchAllHandler(MessageHandlerFn handler, CanHandleMessageFn predicate)
{
    catchAllHandler = handler;
    canHandleNotification = predicate;
}

void ClassMessageHandlers::InheritFrom(const ClassMessageHandlers& base)
{
    if (handlers.size() < base.handlers.size())
    {
        handlers.resize(base.handlers.size(), nullptr);
        parameterKinds.resize(base.handlers.size(), 0);
    }
    for (size_t i = 0; i < base.handlers.size(); ++i)
    {
        // Only gaps are filled, so a class's own handler wins over an inherited one, and with the
        // nearest base applied first, a nearer base wins over a farther one.
        if (handlers[i] == nullptr && base.handlers[i] != nullptr)
        {
            handlers[i] = base.handlers[i];
            parameterKinds[i] = base.parameterKinds[i];
        }
    }
    // The predicate goes with its handler: a catch-all without its predicate could not answer
    // WillHandleMessage.
    if (catchAllHandler == nullptr && base.catchAllHandler != nullptr)
    {
        catchAllHandler = base.catchAllHandler;
        canHandleNotification = base.canHandleNotification;
    }
}

bool ClassMessageHandlers::HasHandler(int messageIndex, int messageOptions) const
{
    if (GetHandler(messageIndex))
        return true;
    // A catch-all counts only for messages that are marked as going to scripts. This answer holds
    // for the class as a whole; whether one particular object wants the message is asked in
    // WillHandle.
    return catchAllHandler != nullptr && (messageOptions & MessageIdentifier::kSendToScripts);
}

bool ClassMessageHandlers::WillHandle(Object* receiver, int messageIndex, int messageOptions, MessageData& data) const
{
    if (GetHandler(messageIndex))
        return true;
    // A catch-all registered without a predicate accepts each script message.
    if (catchAllHandler && (messageOptions & MessageIdentifier::kSendToScripts))
        return canHandleNotification ? canHandleNotification(receiver, messageIndex, data) : true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// MessageHandlers

void MessageHandlers::Initialize(std::vector<ClassMessageHandlers>& classes, const std::vector<MessageIdentifier>& messages)
{
    m_Classes = classes;
    m_Messages = messages;
    m_ClassCount = int(m_Classes.size());
    m_MessageCount = int(m_Messages.size());
    const size_t bits = size_t(m_ClassCount) * size_t(m_MessageCount);
    // One bit for each pair of class and message, rounded up to whole 32-bit words: 33 pairs take
    // two words.
    m_Matrix.assign((bits + 31) / 32, 0u);
    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const ClassMessageHandlers& entry = m_Classes[size_t(classID)];
        for (int index = 0; index < m_MessageCount; ++index)
        {
            const MessageIdentifier& message = m_Messages[size_t(index)];
            if (!entry.HasHandler(index, message.options))
                continue;
            if (entry.GetHandler(index))
            {
                int registeredKind = entry.parameterKinds[size_t(index)];
                // A registered kind of 0 means the handler declared none and is not checked.
                if (registeredKind != 0 && registeredKind != message.parameterClassId)
                {
                    ErrorString(Format("The message: %s in the class with classID: %d uses a parameter type that is "
                                       "different from the message's parameter type: %d != %d.",
                                       message.messageName, classID, registeredKind, message.parameterClassId));
                    // The bit stays clear, so the class counts as not handling this message, even
                    // if it also has a catch-all handler.
                    continue;
                }
            }
            // All classes of one message lie side by side. With 300 classes, class 114 and message
            // 2 give bit 114 + 2 * 300 = 714, which is bit 10 of word 22. Code that reads the
            // matrix must use the same formula.
            size_t bit = size_t(classID) + size_t(index) * size_t(m_ClassCount);
            m_Matrix[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

bool MessageHandlers::WillHandleMessage(Object* receiver, int classID, int messageIndex, MessageData& data) const
{
    // The matrix is asked first because the class entry still holds handlers that Initialize
    // turned down for their parameter kind.
    if (!HasMessageCallback(classID, messageIndex))
        return false;
    return m_Classes[size_t(classID)].WillHandle(receiver, messageIndex, m_Messages[size_t(messageIndex)].options, data);
}

const char* MessageHandlers::GetMessageName(int messageIndex) const
{
    return GetMessageIdentifier(messageIndex).messageName;
}

int MessageHandlers::GetMessageParameterType(int messageIndex) const
{
    return GetMessageIdentifier(messageIndex).parameterClassId;
}

const MessageIdentifier& MessageHandlers::GetMessageIdentifier(int messageIndex) const
{
    // Stands in for an index out of range, so the name and parameter type getters need no check of
    // their own. It is allocated once and never freed, which keeps the returned reference valid
    // until the process ends.
    static const MessageIdentifier* const invalid = new MessageIdentifier("", MessageIdentifier::kUseNotificationManager);
    if (messageIndex < 0 || messageIndex >= m_MessageCount)
        return *invalid;
    return m_Messages[size_t(messageIndex)];
}

int MessageHandlers::MessageNameToIndex(const char* name) const
{
    // A linear, case-sensitive search by exact name, so a caller that sends often should keep the
    // index. The name must not be null.
    for (const MessageIdentifier& message : m_Messages)
        if (std::string(message.messageName) == name)
            return message.messageID;
    return -1;
}

// ---------------------------------------------------------------------------------------------

void CreateMessageHandlers()
{
    gIndexedMessages = InitializeMessageIdentifiers();
    gTablesBuilt = false;
    gMaxComponentClassID = -1;
    // Earlier registrations are dropped, so this must run before the classes register their
    // handlers. An existing MessageHandlers object is kept, and references to it stay valid.
    gRegistrations.clear();
    if (!gMessageHandlers)
        gMessageHandlers = new MessageHandlers();
}

void BuildMessageHandlerTables()
{
    if (!gMessageHandlers)
        CreateMessageHandlers();
    std::vector<int> classes;
    Object::FindAllDerivedClasses(0, classes, false);
    size_t count = classes.empty() ? 0 : size_t(classes.back()) + 1;
    if (gRegistrations.size() < count)
        gRegistrations.resize(count);
    // Inherit from copies of the registrations so that each class takes what its bases
    // registered themselves, nearest base first.
    std::vector<ClassMessageHandlers> registered = gRegistrations;
    for (int classID : classes)
    {
        // Walks up the bases and stops at class ID 0, so handlers registered for the root class
        // itself are not inherited.
        for (int base = Object::GetSuperClassID(classID); base != 0; base = Object::GetSuperClassID(base))
            if (size_t(base) < registered.size())
                gRegistrations[size_t(classID)].InheritFrom(registered[size_t(base)]);
    }
    gMessageHandlers->Initialize(gRegistrations, gIndexedMessages);
    // Initialize has taken copies, so the registrations are released; swapping with an empty
    // vector frees the memory, which clear need not do. Another build therefore needs
    // CreateMessageHandlers and a new round of registrations.
    std::vector<ClassMessageHandlers>().swap(gRegistrations);
    gTablesBuilt = true;
}

void CleanupMessageHandlers()
{
    delete gMessageHandlers;
    gMessageHandlers = nullptr;
    std::vector<ClassMessageHandlers>().swap(gRegistrations);
    gIndexedMessages.clear();
    gTablesBuilt = false;
}

// Creates an empty object on demand, so there is a valid reference even before the tables are
// built. CleanupMessageHandlers ends the life of that reference.
MessageHandlers& GetMessageHandlers()
{
    if (!gMessageHandlers)
        gMessageHandlers = new MessageHandlers();
    return *gMessageHandlers;
}

bool AreMessageHandlerTablesBuilt()
{
    return gTablesBuilt;
}

void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageHandlerFn handler, int parameterKind)
{
    // A negative ID would index outside the handler vectors.
    if (message.messageID < 0)
    {
        ErrorString(Format("RegisterMessageCallback: the message %s has no index and cannot be registered.",
                           message.messageName));
        return;
    }
    if (ClassMessageHandlers* entry = RegistrationEntry(classID, "RegisterMessageCallback"))
        entry->SetHandler(message.messageID, handler, parameterKind);
}

void RegisterAllMessagesHandler(int classID, MessageHandlerFn handler, CanHandleMessageFn predicate)
{
    if (ClassMessageHandlers* entry = RegistrationEntry(classID, "RegisterAllMessagesHandler"))
        entry->SetCatchAllHandler(handler, predicate);
}

void SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data)
{
    // A null object or a message without an index is ignored silently.
    if (!object || message.messageID < 0)
        return;
    const MessageHandlers& handlers = GetMessageHandlers();
    int classID = object->GetClassID();
    // This checks the class's bit and not the catch-all predicate; a caller that needs the
    // object's own answer asks WillHandleMessage first.
    if (handlers.HasMessageCallback(classID, message.messageID))
        handlers.HandleMessage(object, classID, message.messageID, data);
}
