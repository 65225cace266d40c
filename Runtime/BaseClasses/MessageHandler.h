// Message handlers: native handlers registered per class and message, inherited by derived
// classes, frozen at start-up into a class-by-message bit matrix so that a dispatch costs one bit
// test per component.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

class Object;

typedef void (*MessageHandlerFn)(Object* receiver, int messageIndex, MessageData& data);
typedef bool (*CanHandleMessageFn)(Object* receiver, int messageIndex, MessageData& data);

struct ClassMessageHandlers
{
    std::vector<MessageHandlerFn> handlers;  // by message index; null where none
    std::vector<int> parameterKinds;         // kind each handler was registered with (0 = any)
    MessageHandlerFn catchAllHandler = nullptr;
    CanHandleMessageFn canHandleNotification = nullptr;

    void SetHandler(int messageIndex, MessageHandlerFn handler, int parameterKind);
    void SetCatchAllHandler(MessageHandlerFn handler, CanHandleMessageFn predicate);
    // Fills empty slots from the base; the nearest base is inherited first and so wins.
    void InheritFrom(const ClassMessageHandlers& base);
    MessageHandlerFn GetHandler(int messageIndex) const
    {
        return size_t(messageIndex) < handlers.size() ? handlers[size_t(messageIndex)] : nullptr;
    }
    bool HasHandler(int messageIndex, int messageOptions) const;
    void Invoke(Object* receiver, int messageIndex, MessageData& data) const
    {
        MessageHandlerFn handler = GetHandler(messageIndex);
        if (!handler)
            handler = catchAllHandler;
        if (handler)
            handler(receiver, messageIndex, data);
    }
    bool WillHandle(Object* receiver, int messageIndex, int messageOptions, MessageData& data) const;
};

class MessageHandlers
{
public:
    void Initialize(std::vector<ClassMessageHandlers>& classes, const std::vector<MessageIdentifier>& messages);

    // Out-of-range class IDs (they come from data files) answer false.
    bool HasMessageCallback(int classID, int messageIndex) const
    {
        if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageIndex) >= uint32_t(m_MessageCount))
            return false;
        size_t bit = size_t(classID) + size_t(messageIndex) * size_t(m_ClassCount);
        return (m_Matrix[bit >> 5] >> (bit & 31)) & 1u;
    }
    void HandleMessage(Object* receiver, int classID, int messageIndex, MessageData& data) const
    {
        m_Classes[size_t(classID)].Invoke(receiver, messageIndex, data);
    }
    bool WillHandleMessage(Object* receiver, int classID, int messageIndex, MessageData& data) const;
    // Switches one class's bit of the frozen table, leaving its handler registered: a subsystem
    // silences its own classes this way while it moves many objects at once. Out-of-range
    // arguments do nothing.
    void SetMessageCallbackEnabled(int classID, int messageIndex, bool enabled)
    {
        if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageIndex) >= uint32_t(m_MessageCount))
            return;
        size_t bit = size_t(classID) + size_t(messageIndex) * size_t(m_ClassCount);
        if (enabled)
            m_Matrix[bit >> 5] |= 1u << (bit & 31);
        else
            m_Matrix[bit >> 5] &= ~(1u << (bit & 31));
    }

    int GetClassCount() const { return m_ClassCount; }
    int GetMessageCount() const { return m_MessageCount; }
    const char* GetMessageName(int messageIndex) const;
    int GetMessageParameterType(int messageIndex) const;
    const MessageIdentifier& GetMessageIdentifier(int messageIndex) const;
    // -1 when no indexed message has the name.
    int MessageNameToIndex(const char* name) const;

private:
    std::vector<ClassMessageHandlers> m_Classes;
    std::vector<MessageIdentifier> m_Messages;
    std::vector<uint32_t> m_Matrix;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
};

// Engine initialisation: indices are assigned here, before the post-initialise callbacks.
void CreateMessageHandlers();
// Graphics initialisation: inherits and freezes the registered handlers into the matrix.
void BuildMessageHandlerTables();
void CleanupMessageHandlers();
MessageHandlers& GetMessageHandlers();
bool AreMessageHandlerTablesBuilt();

void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageHandlerFn handler, int parameterKind);
void RegisterAllMessagesHandler(int classID, MessageHandlerFn handler, CanHandleMessageFn predicate);

// Delivers to one object when its class handles the message.
void SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data);
