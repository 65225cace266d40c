// GameObject: the node of the scene graph. It owns an ordered list of components, carries layer,
// tag, name and its own active flag, caches whether it is active in the hierarchy, and is linked
// into one of two global lists while active (tagged or untagged) for the tag searches. The
// hierarchy itself lives in its Transform (Transform::GetParent, GetChildrenCount, GetChild).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TaggedObjectRef.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class LoadedObjectActivationQueue;
class Transform;

// Membership of one of the active lists: a circular doubly linked list with a sentinel head.
struct GameObjectListNode
{
    GameObjectListNode* previous = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void InsertBefore(GameObjectListNode& position);
};

// List 0: active GameObjects whose tag is not 0; list 1: those whose tag is 0.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};
// Null before the class's post-initialise callback and after its clean-up.
ActiveGameObjectLists* GetActiveGameObjectLists();
void CreateActiveGameObjectLists();
void DestroyActiveGameObjectLists();

class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension, 1, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    // One entry of the component list: the class ID and a lazily resolved reference.
    struct ComponentPair
    {
        int classID = 0;
        TaggedObjectRef<Component> component;

        static const char* GetTypeString() { return "pair"; }
        DECLARE_OBJECT_SERIALIZE()
    };
    typedef dynamic_array<ComponentPair> Container;

    enum { kActiveCacheUnknown = 255 };

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    // Registration callbacks.
    static void PostInitializeClass();
    static void CleanupClass();

    // Components.
    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) { return *m_Component[size_t(index)].component.Get(); }
    Component* GetComponentPtrAtIndex(int index) { return m_Component[size_t(index)].component.Get(); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[size_t(index)].classID; }
    Container& GetComponentContainerInternal() { return m_Component; }
    Component* QueryComponentExactClassID(int classID);
    Component* QueryComponentDerivedFrom(int classID);
    int CountDerivedComponents(int classID);
    int GetComponentIndex(const Component* component);
    template<class T>
    T* QueryComponent() { return static_cast<T*>(QueryComponentDerivedFrom(T::GetClassIDStatic())); }

    // Attaches and awakens the component (mode 8 when active, else 0), then sends
    // "OnDidAddComponent".
    void AddComponentInternal(Component* component);
    // The two halves of AddComponentInternal without the awake between them, for a caller that
    // prepares the attached component and awakens it once itself.
    void AttachComponentInternal(Component* component);
    void AnnounceAddedComponent(Component* component);
    void RemoveComponentAtIndex(int index);

    // Activity.
    bool IsActive();
    bool IsSelfActive() const { return (m_IsActive & 1) != 0; }
    // Sets only the own flag; the activation core applies it.
    void SetSelfActiveInternal(bool active) { m_IsActive = active ? 1 : 0; }
    void Activate();
    void Deactivate(DeactivateOperation mode);
    void SetActiveRecursively(bool state);
    void ActivateAwakeRecursively(DeactivateOperation mode);
    void ActivateAwakeRecursivelyInternal(DeactivateOperation mode, LoadedObjectActivationQueue& queue);
    void TransformParentHasChanged();
    void RelinkActiveList();
    bool IsActivating() const { return m_IsActivating != 0; }
    bool IsDestroying() const { return m_IsDestroying != 0; }
    bool IsStatic() const { return false; }
    bool IsStaticBatchable() const { return false; }
    void SetStatic(bool) {}

    // Properties.
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(int layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;

    // Life cycle.
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void WillDestroyGameObject();

    // Messages.
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);

    GameObjectListNode& GetActiveListNode() { return m_ActiveGONode; }

private:
    uint32_t ComputeSupportedMessages();

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;        // bit 0: the object's own active flag
    uint8_t m_IsActiveCached;  // kActiveCacheUnknown, else 0 or 1
    uint8_t m_IsDestroying;    // set once destruction has begun, never cleared
    uint8_t m_IsActivating;    // set while the activation core runs on this object
    uint32_t m_SupportedMessages;
    ConstantString m_Name;     // an owned copy carries the object's memory label
    GameObjectListNode m_ActiveGONode;
};

// Tag searches over the active tagged list.
GameObject* FindGameObjectWithTag(int tag);
void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& output);

// Delivers to every GameObject active in the hierarchy, in ascending instance-ID order; objects
// destroyed or deactivated by an earlier handler are skipped.
void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData& data);

template<class TransferFunction>
void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(classID, "first");
    PPtr<Component> reference(component.GetInstanceID());
    transfer.Transfer(reference, "second");
    // Loaded references stay unresolved until first use.
    if (transfer.IsReadingPPtr())
        component.SetInstanceID(reference.GetInstanceID());
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    if (!(transfer.GetFlags() & TransferOptionCloning))
        transfer.Transfer(m_Component, "m_Component", kHideInEditorMask | kStrongPPtrMask | kIgnoreWithInspectorUndoMask);
    transfer.Transfer(m_Layer, "m_Layer");
    std::string name = m_Name.c_str();
    transfer.Transfer(name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Tag, "m_Tag");
    bool isActive = (m_IsActive & 1) != 0;
    transfer.Transfer(isActive, "m_IsActive");
    if (transfer.IsReading())
    {
        m_Name.assign(name.c_str(), GetMemoryLabel());
        m_IsActive = isActive ? 1 : 0;
        m_IsActiveCached = kActiveCacheUnknown;
    }
}

template<class T>
T* Component::QueryComponent() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject ? gameObject->QueryComponent<T>() : nullptr;
}
