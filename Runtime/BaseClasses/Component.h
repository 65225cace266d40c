// Component: the base of every engine object that lives on a GameObject. It holds the reference to
// its GameObject and the four operations through which the GameObject talks to its components.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TaggedObjectRef.h"

class GameObject;
class MessageIdentifier;

class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension, 2, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~Component() override {}

    // The owning GameObject or null (resolving a reference left by loading).
    GameObject* GetGameObject() const;
    int GetGameObjectInstanceID() const;
    // Set by the GameObject when it attaches or detaches the component.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    // Stores an unresolved reference, as loading does.
    void SetGameObjectInstanceIDInternal(int instanceID) { m_GameObject.SetInstanceID(instanceID); }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The GameObject's name; the class name without a GameObject.
    const char* GetName() const override;
    void SetName(const char* name) override;

    virtual uint32_t GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation) {}

    // Sends to every component of the GameObject; nothing without one.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);

    // First component of the GameObject derived from T, or null.
    template<class T>
    T* QueryComponent() const;

protected:
    mutable TaggedObjectRef<GameObject> m_GameObject;
};

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    // Clones get their GameObject link from the cloning code, not from the copy.
    if (transfer.GetFlags() & TransferOptionCloning)
        return;
    PPtr<GameObject> gameObject(m_GameObject.GetInstanceID());
    transfer.Transfer(gameObject, "m_GameObject", kHideInEditorMask | kStrongPPtrMask | kIgnoreWithInspectorUndoMask);
    if (transfer.IsReadingPPtr())
        m_GameObject.SetInstanceID(gameObject.GetInstanceID());
}
