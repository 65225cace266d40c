/*
 * Manages a GameObject's component list, its active state and the delivery of messages to its
 * components. The active state combines the object's own flag with its parents' and is cached; a
 * change runs down the hierarchy, deactivating components on the spot but collecting those to
 * awaken until the whole walk is done. Active objects are linked into one of two global lists,
 * tagged or untagged, which the tag searches read. Changes to the component list end by
 * recomputing the message mask, and loading first repairs the list in CheckConsistency.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <set>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
ActiveGameObjectLists* gActiveLists = nullptr;

const int kTransformClassID = 4;

// The hierarchy is reached through the Transform component only.
Transform* TransformOf(GameObject& gameObject)
{
    // The cast relies on the listed class ID matching the component's real class, which
    // CheckConsistency restores after loading.
    return static_cast<Transform*>(gameObject.QueryComponentExactClassID(kTransformClassID));
}

GameObject* ParentGameObject(GameObject& gameObject)
{
    // Null covers three cases: no Transform, no parent, or a parent Transform without a
    // GameObject. HasParent lets IsActive tell the last one apart.
    Transform* transform = TransformOf(gameObject);
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetGameObject() : nullptr;
}

bool HasParent(GameObject& gameObject)
{
    Transform* transform = TransformOf(gameObject);
    return transform && transform->GetParent() != nullptr;
}

int ChildCount(GameObject& gameObject)
{
    Transform* transform = TransformOf(gameObject);
    return transform ? transform->GetChildrenCount() : 0;
}

GameObject* ChildGameObject(GameObject& gameObject, int index)
{
    // The Transform is not tested here, so call this only with an index below ChildCount, which is
    // 0 without a Transform.
    Transform* child = TransformOf(gameObject)->GetChild(index);
    return child ? child->GetGameObject() : nullptr;
}

void InitializeHead(GameObjectListNode& head)
{
    // An empty list is a head linked to itself, so inserting and unlinking need no special case
    // for the ends. The head has no owner, and walks must stop on reaching it.
    head.previous = &head;
    head.next = &head;
    head.owner = nullptr;
}

void UnlinkAll(GameObjectListNode& head)
{
    // Unlinking the first node makes its successor the first, so the loop ends when the head
    // points to itself again.
    while (head.next != &head)
        head.next->Unlink();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Active lists

void GameObjectListNode::Unlink()
{
    // A null next marks a node that is in no list, which makes a repeated Unlink harmless.
    if (!next)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

void GameObjectListNode::InsertBefore(GameObjectListNode& position)
{
    // Leaving the old list first keeps a node in one list at most. Inserting before a head appends
    // at the tail, since the list is circular.
    Unlink();
    previous = position.previous;
    next = &position;
    position.previous->next = this;
    position.previous = this;
}

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return gActiveLists;
}

void CreateActiveGameObjectLists()
{
    if (gActiveLists)
        return;
    gActiveLists = new ActiveGameObjectLists();
    InitializeHead(gActiveLists->tagged);
    InitializeHead(gActiveLists->untagged);
}

void DestroyActiveGameObjectLists()
{
    if (!gActiveLists)
        return;
    // Nodes are detached before the heads are deleted; otherwise the destructor of a surviving
    // GameObject would write through pointers into freed memory.
    UnlinkAll(gActiveLists->tagged);
    UnlinkAll(gActiveLists->untagged);
    delete gActiveLists;
    gActiveLists = nullptr;
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(kMemBaseObject), m_Layer(0), m_Tag(0), m_IsActive(0), m_IsActiveCached(kActiveCacheUnknown),
      m_IsDestroying(0), m_IsActivating(0), m_SupportedMessages(0)
{
    // The tag searches walk the nodes and use this pointer to get back to the GameObject.
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    m_ActiveGONode.Unlink();
}

void GameObject::PostInitializeClass()
{
    CreateActiveGameObjectLists();
}

void GameObject::CleanupClass()
{
    DestroyActiveGameObjectLists();
    CleanupMessageHandlers();
}

Component* GameObject::QueryComponentExactClassID(int classID)
{
    // Matching uses the class ID stored in the list, so only the chosen component is resolved. The
    // first match decides, even if it resolves to null.
    for (ComponentPair& pair : m_Component)
        if (pair.classID == classID)
            return pair.component.Get();
    return nullptr;
}

Component* GameObject::QueryComponentDerivedFrom(int classID)
{
    // List order decides between several matches: the earliest entry whose class is, or derives
    // from, the requested one is returned.
    for (ComponentPair& pair : m_Component)
        if (Object::IsDerivedFromClassID(pair.classID, classID))
            return pair.component.Get();
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID)
{
    int count = 0;
    // Entries are counted by stored class ID without resolving them, so one whose component cannot
    // be found still counts.
    for (const ComponentPair& pair : m_Component)
        if (Object::IsDerivedFromClassID(pair.classID, classID))
            ++count;
    return count;
}

int GameObject::GetComponentIndex(const Component* component)
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component.Get() == component)
            return int(i);
    return -1;
}

void GameObject::AddComponentInternal(Component* component)
{
    AttachComponentInternal(component);
    // The component is already in the list and knows its GameObject when it awakens. The
    // announcement comes last, so handlers meet an awakened component.
    component->AwakeFromLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
    AnnounceAddedComponent(component);
}

void GameObject::AttachComponentInternal(Component* component)
{
    MIREL_ASSERT(component != nullptr);
    ComponentPair pair;
    // The class ID is kept beside the reference so that queries and dispatch can pass over an
    // entry without resolving it.
    pair.classID = component->GetClassIDVirtual();
    pair.component = component;
    m_Component.push_back(pair);
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
}

void GameObject::AnnounceAddedComponent(Component* component)
{
    MessageData data;
    data.SetPointer(component, kComponentMessageParameter);
    // The new component is already listed, so it receives this message too if its class handles
    // it.
    SendMessageAny(kOnDidAddComponent, data);
    UpdateSupportedMessages();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || size_t(index) >= m_Component.size())
    {
        ErrorStringObject(Format("RemoveComponentAtIndex: index %d is out of range.", index), GetInstanceID());
        return;
    }
    Component* component = m_Component[size_t(index)].component.Get();
    m_Component.erase(m_Component.begin() + index);
    // Only the link is cut; the component itself is not destroyed here. Clearing its reference
    // keeps it from forwarding names and messages to a GameObject that no longer lists it.
    if (component)
        component->SetGameObjectInternal(nullptr);
    UpdateSupportedMessages();
}

// Returns the effective state, not just the object's own flag. The answer is cached until a walk
// resets it, and asking also fills the caches of the parents it consults.
bool GameObject::IsActive()
{
    if (m_IsActiveCached != kActiveCacheUnknown)
        return m_IsActiveCached != 0;
    // Objects stored in asset files are never active.
    m_IsActiveCached = (IsSelfActive() && !IsPersistent()) ? 1 : 0;
    if (m_IsActiveCached && HasParent(*this))
    {
        // A parent transform without a GameObject cannot be active.
        GameObject* parent = ParentGameObject(*this);
        // An object whose own flag is on under an inactive parent first gets 1 and then 0 here.
        // One whose own flag is off never asks its parent.
        m_IsActiveCached = parent && parent->IsActive() ? 1 : 0;
    }
    return m_IsActiveCached != 0;
}

// Recomputes the cached state of this object and its descendants and tells the components of those
// that changed. Components to awaken are only queued; the caller awakens them once the walk has
// finished.
void GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation mode, LoadedObjectActivationQueue& queue)
{
    // A callback that switches the same object during its own walk ends here, with an error logged
    // and this nested walk dropped.
    if (m_IsActivating)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActivating = 1;

    bool changed;
    bool state;
    // An unknown state means no components have been told yet, so the first evaluation counts as a
    // change whichever way it turns out.
    if (m_IsActiveCached == kActiveCacheUnknown)
    {
        state = IsActive();
        changed = true;
    }
    else
    {
        // The cache must be cleared or IsActive would return the old answer. For example, old 1
        // under a parent that is now inactive becomes 0, so the components are deactivated; old 0
        // that stays 0 leaves them untouched. This happens before the children are visited because
        // they read this cache.
        uint8_t old = m_IsActiveCached;
        m_IsActiveCached = kActiveCacheUnknown;
        state = IsActive();
        changed = old != m_IsActiveCached;
    }

    // Children settle before their parent's components.
    for (int i = 0; i < ChildCount(*this); ++i)
        if (GameObject* child = ChildGameObject(*this, i))
            child->ActivateAwakeRecursivelyInternal(mode, queue);

    if (changed)
    {
        // Components may add or remove components: go by index and re-read the length.
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component.Get();
            if (!component)
                continue;
            if (state)
            {
                // The back reference is set again before queuing, so the component finds its
                // GameObject when it awakens.
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                component->Deactivate(mode);
            }
        }
        if (state)
            RelinkActiveList();
        else
            m_ActiveGONode.Unlink();
    }
    m_IsActivating = 0;
}

void GameObject::ActivateAwakeRecursively(DeactivateOperation mode)
{
    LoadedObjectActivationQueue queue;
    ActivateAwakeRecursivelyInternal(mode, queue);
    // Awakening waits until the states of the whole hierarchy have settled, so a component that
    // looks at other objects in it does not see half-updated ones.
    queue.AwakeAll(kActivateAwakeFromLoad);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    // Under an inactive parent only the flag changes: the walk computes 0 again, and the
    // components awaken when the parent is activated.
    m_IsActive = 1;
    ActivateAwakeRecursively(kDefaultDeactivate);
}

void GameObject::Deactivate(DeactivateOperation mode)
{
    // The walk is needed only if the effective state changes. An object already held inactive by a
    // parent just loses its own flag, so activating that parent later will not bring it back.
    if (IsActive())
    {
        m_IsActive = 0;
        ActivateAwakeRecursively(mode);
    }
    else if (m_IsActive)
    {
        m_IsActive = 0;
    }
}

namespace
{
void SetSelfActiveRecursively(GameObject& gameObject, bool state)
{
    for (int i = 0; i < ChildCount(gameObject); ++i)
        if (GameObject* child = ChildGameObject(gameObject, i))
            SetSelfActiveRecursively(*child, state);
    gameObject.SetSelfActiveInternal(state);
}
} // namespace

void GameObject::SetActiveRecursively(bool state)
{
    // All flags are set before the single walk, so an object changes its effective state at most
    // once, instead of once for each flag changed above it.
    SetSelfActiveRecursively(*this, state);
    ActivateAwakeRecursively(kDefaultDeactivate);
}

void GameObject::TransformParentHasChanged()
{
    // With an unknown cache there is no earlier answer to correct; the first IsActive call will
    // read the new parent.
    if (m_IsActiveCached != kActiveCacheUnknown)
        ActivateAwakeRecursively(kDefaultDeactivate);
}

void GameObject::RelinkActiveList()
{
    // Unlinking first handles a changed tag and a lost active state alike. An object that stays
    // active moves to the tail of its list, which affects which one FindGameObjectWithTag returns
    // first.
    m_ActiveGONode.Unlink();
    if (!gActiveLists || !IsActive())
        return;
    m_ActiveGONode.InsertBefore(m_Tag != 0 ? gActiveLists->tagged : gActiveLists->untagged);
}

// A refused layer leaves the old one in place and sends no message. An accepted one sends the
// message even if the layer is unchanged.
void GameObject::SetLayer(int layer)
{
    // Unsigned, so that negative layers are refused too.
    if (uint32_t(layer) >= 32u)
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                          GetInstanceID());
        return;
    }
    m_Layer = uint32_t(layer);
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    // The tag is stored first because relinking picks the list by it. Handlers of the message then
    // already find the object under its new tag.
    m_Tag = tag;
    RelinkActiveList();
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetName(const char* name)
{
    // Null and empty names are ignored, so the present name stays.
    if (!name || name[0] == '\0')
        return;
    m_Name.assign(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    Object::SetHideFlags(flags);
    // Components carry the same flags as their GameObject; those attached later copy them in
    // AttachComponentInternal.
    for (ComponentPair& pair : m_Component)
        if (Component* component = pair.component.Get())
            component->SetHideFlags(flags);
}

void GameObject::Reset()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::AwakeFromLoad(AwakeFromLoadMode)
{
    // The mask is refreshed before the object joins an active list, where searches can find it.
    UpdateSupportedMessages();
    RelinkActiveList();
}

// Repairs the component list after loading: drops entries that cannot be used, corrects class IDs
// and back references, and makes sure there is a Transform. In its loops the index advances only
// past an entry that is kept, since erasing moves the next one into its place.
void GameObject::CheckConsistency()
{
    const int instanceID = GetInstanceID();
    for (size_t i = 0; i < m_Component.size();)
    {
        // This asks by instance ID alone, so entries whose object does not exist are gone before
        // the next loop resolves the rest.
        if (!IsObjectAvailable(m_Component[i].component.GetInstanceID()))
        {
            ErrorStringObject(Format("Component %s could not be loaded when loading game object. Cleaning up!",
                                     Object::ClassIDToString(m_Component[i].classID).c_str()),
                              instanceID);
            m_Component.erase(m_Component.begin() + long(i));
            continue;
        }
        ++i;
    }
    // Every remaining reference is resolved before the next loop starts to judge components and
    // their owners.
    for (ComponentPair& pair : m_Component)
        pair.component.Get();
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component.Get();
        const std::string& pairClassName = Object::ClassIDToString(m_Component[i].classID);
        if (!component)
        {
            ErrorStringObject("Failed to load component (" + pairClassName + ")! Removing it!", instanceID);
            m_Component.erase(m_Component.begin() + long(i));
            continue;
        }
        GameObject* owner = component->GetGameObject();
        // Dispatch calls the handlers of the listed class with this component, so a list that
        // names the wrong class (a damaged file) must not survive loading.
        const int actualClassID = component->GetClassIDVirtual();
        // The ID is corrected only for a component that will stay in the list; one owned by
        // another GameObject is removed below.
        if (m_Component[i].classID != actualClassID && (owner == this || !owner))
        {
            ErrorStringObject("CheckConsistency: the component list names class " + pairClassName +
                                  " for a component of class " + Object::ClassIDToString(actualClassID) + ". Fixing!",
                              instanceID);
            m_Component[i].classID = actualClassID;
        }
        if (owner == this)
        {
            ++i;
            continue;
        }
        // A component without an owner is adopted, since this list is the only side that records
        // the link.
        if (!owner)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject("Component (" + Object::ClassIDToString(component->GetClassIDVirtual()) +
                                  ") has a broken GameObject reference. Fixing!",
                              instanceID);
            ++i;
            continue;
        }
        // The component belongs to another GameObject. The entry is dropped here, but the
        // component's link to its real owner is left as it is.
        ErrorStringObject("Failed to load component (" + pairClassName + ")! Removing it!", instanceID);
        component->SetHideFlags(kHideAndDontSave);
        m_Component.erase(m_Component.begin() + long(i));
    }
    bool hasTransform = false;
    for (const ComponentPair& pair : m_Component)
        hasTransform |= pair.classID == kTransformClassID;
    if (!hasTransform)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", instanceID);
        // The Transform is added after the repairs, so an entry with a wrong class ID has been
        // corrected before deciding that none exists.
        ProduceAndAddComponent(*this, kTransformClassID);
    }
    UpdateSupportedMessages();
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components are told, so that list changes they cause no longer compute a mask
    // or notify anyone.
    m_IsDestroying = 1;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component.Get())
            component->WillDestroyComponent();
}

uint32_t GameObject::ComputeSupportedMessages()
{
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component.Get())
            mask |= component->GetSupportedMessages();
    return mask;
}

void GameObject::UpdateSupportedMessages()
{
    uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    m_SupportedMessages = ComputeSupportedMessages();
    if (m_SupportedMessages == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component.Get())
            component->SupportedMessagesDidChange(int(m_SupportedMessages));
}

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    const int index = message.messageID;
    if (index < 0)
        return;
    const MessageHandlers& handlers = GetMessageHandlers();
    // Handlers may add or remove components: go by index and re-read the length every step.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        if (!handlers.HasMessageCallback(classID, index))
            continue;
        if (Component* component = m_Component[i].component.Get())
            handlers.HandleMessage(component, classID, index, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const int index = message.messageID;
    if (index < 0)
        return false;
    const MessageHandlers& handlers = GetMessageHandlers();
    MessageData data;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        if (!handlers.HasMessageCallback(classID, index))
            continue;
        Component* component = m_Component[i].component.Get();
        if (component && handlers.WillHandleMessage(component, classID, index, data))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

GameObject* FindGameObjectWithTag(int tag)
{
    if (!gActiveLists || tag == 0)
        return nullptr;
    GameObjectListNode& head = gActiveLists->tagged;
    for (GameObjectListNode* node = head.next; node != &head; node = node->next)
        if (node->owner->GetTag() == tag)
            return node->owner;
    return nullptr;
}

void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& output)
{
    if (!gActiveLists || tag == 0)
        return;
    GameObjectListNode& head = gActiveLists->tagged;
    for (GameObjectListNode* node = head.next; node != &head; node = node->next)
        if (node->owner->GetTag() == tag)
            output.push_back(node->owner);
}

void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Object*> gameObjects;
    Object::FindAllDerivedObjectPointers(GameObject::GetClassIDStatic(), gameObjects);
    std::set<int> active;
    for (Object* object : gameObjects)
        if (object && static_cast<GameObject*>(object)->IsActive())
            active.insert(object->GetInstanceID());
    for (int instanceID : active)
    {
        // Earlier handlers may have destroyed or deactivated this one.
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(FindObjectInIDMap(instanceID));
        if (gameObject && gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}
