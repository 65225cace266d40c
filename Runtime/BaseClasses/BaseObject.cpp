/*
 * Keeps the table that maps instance IDs to live engine objects, and creates, registers, looks up
 * and destroys those objects. An object gets its ID and class bits, enters the table, and leaves
 * it in UnregisterInstanceID just before its memory is freed. Objects from files carry positive
 * IDs and can be loaded on demand through the persistent manager, while runtime objects get
 * falling negative IDs. One object mutex guards changes to the table and the event pool, and it is
 * taken again by a thread that already holds it, so it must allow nested locking.
 * InitializeInstanceIDMap has to run before the first registration.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/HookDeclarations.h"
#include "Runtime/BaseClasses/InstanceIDMapRemovals.h"
#include "Runtime/BaseClasses/SharedInstanceIDMap.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include <sparsehash/dense_hash_map>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"

// One listener in an object's singly linked event list. The callback and userData together
// identify it for removal.
struct ObjectEventEntry
{
    void* userData;
    ObjectEventEntry* next;
    ObjectEventCallback* callback;
};

namespace
{
// Robert Jenkins' 32-bit integer mix: instance IDs are dense and even, and a plain identity hash
// would pile runtime IDs into every other bucket.
struct InstanceIDHash
{
    size_t operator()(int key) const
    {
        // Unsigned arithmetic makes the overflow in the steps below well defined. A negative ID
        // wraps first: -12 becomes 4294967284.
        uint32_t a = static_cast<uint32_t>(key);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

typedef google::dense_hash_map<int, Object*, InstanceIDHash, std::equal_to<int>> InstanceIDMap;

// dense_hash_map needs two keys that are never stored, one for free buckets and one for erased
// ones. Runtime IDs cannot collide with them, since the counter starts at -10 and only the values
// below it are handed out.
const int kEmptyInstanceIDKey = -1;
const int kDeletedInstanceIDKey = -2;
// The table starts with 131072 buckets: it grows past half full, so this holds 65535 objects
// before the first rehash.
const size_t kInitialInstanceIDMapItems = 0x20000 / 2 - 1;

InstanceIDMap* gInstanceIDMap = nullptr;
// Counts entries that left the map or were pointed elsewhere: while it stands still, every
// pointer once found under an ID is still the one the map gives for it.
std::atomic<uint32_t> gInstanceIDRemovals{0};
// Holds the last runtime ID handed out, not the next one.
int gRuntimeInstanceIDCounter = Object::kRuntimeInstanceIDStart;
bool gImmediateDestructionDisabled = false;
PersistentManager* gPersistentManager = nullptr;
ScriptingHost* gScriptingHost = nullptr;
// Spans during which a thread other than the main one may use the map. Changed only by the main
// thread, which is never inside a lookup of its own while it changes it.
std::atomic<int> gSharedMapSpans{0};

// Function-local so that objects made during static initialisation find it constructed.
Mutex& ObjectMutex()
{
    static Mutex mutex;
    return mutex;
}

// Event entries come from one pool. Entries are taken on the main thread but returned by whichever
// thread destroys the object, so the pool is used under the object mutex.
MemoryPool& EventPool()
{
    static MemoryPool pool(false, "EventManager", int(sizeof(ObjectEventEntry)), 4096, kMemBaseObject);
    return pool;
}

// The lock covers only taking the block from the pool. The event list the entry joins is not
// guarded by it.
ObjectEventEntry* NewEventEntry()
{
    Mutex::AutoLock lock(ObjectMutex());
    return static_cast<ObjectEventEntry*>(EventPool().AllocateBlock());
}

void DeleteEventEntry(ObjectEventEntry* entry)
{
    Mutex::AutoLock lock(ObjectMutex());
    EventPool().Deallocate(entry);
}

// Adds the object or replaces what the table holds under its ID. Apart from
// SetClassIDAndRegisterInstanceID, the callers here take the object mutex first. A reserved ID is
// logged and leaves the table unchanged, though the object keeps that ID.
void InsertIntoMap(Object* object)
{
    MIREL_ASSERT(gInstanceIDMap != nullptr);
    const int instanceID = object->GetInstanceID();
    // The table's empty and deleted markers cannot be stored; an ID from a damaged file could be one.
    if (instanceID == kEmptyInstanceIDKey || instanceID == kDeletedInstanceIDKey || instanceID == 0)
    {
        ErrorString(Format("Object: instance ID %d is reserved and cannot be registered.", instanceID));
        return;
    }
    if (gInstanceIDMap)
    {
        // operator[] creates a null slot for a new ID, so a non-null slot means the ID was already
        // in use. Only replacing a different object counts as a removal; registering the same
        // object twice changes nothing.
        Object*& slot = (*gInstanceIDMap)[instanceID];
        if (slot && slot != object)
            gInstanceIDRemovals.fetch_add(1, std::memory_order_relaxed);
        slot = object;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Object

Object::Object(MemoryLabel label, ObjectCreationMode)
    : m_InstanceID(0), m_Flags(uint32_t(label) & kMemLabelMask), m_EventIndex(nullptr), m_GCHandle(0),
      m_ScriptingObject(nullptr)
{
}

// Clears the wrapper's pointer to this object and frees its handle. The event list and the table
// entry are not touched here, so UnregisterInstanceID must have run before for a registered
// object.
Object::~Object()
{
    SetCachedScriptingObject(nullptr);
}

void Object::SetHideFlags(int flags)
{
    // Only the low four bits of flags are kept. For 0x15 the shift gives 0xA8000 and the mask
    // leaves 0x28000, so the fifth bit cannot spill into the persistent bit next to the field.
    m_Flags = (m_Flags & ~uint32_t(kHideFlagsMask)) | ((uint32_t(flags) << kHideFlagsShift) & kHideFlagsMask);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Flags |= kPersistentBit;
    else
        m_Flags &= ~uint32_t(kPersistentBit);
}

void Object::SetAnimationBinderMarker(bool marked)
{
    if (marked)
        m_Flags |= kAnimationBinderBit;
    else
        m_Flags &= ~uint32_t(kAnimationBinderBit);
}

void Object::StoreClassIDInFlags()
{
    // Keeps the low 20 bits and puts the class ID above them: class 82 adds 0x05200000. The ID
    // comes from a virtual call, so this must run after the most derived constructor, which is why
    // it happens at registration and not in the Object constructor.
    m_Flags = (m_Flags & ((1u << kClassIDShift) - 1)) | (uint32_t(GetClassIDVirtual()) << kClassIDShift);
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    if (object)
    {
        // Rebinding releases the old handle first so that no handle leaks.
        if (m_ScriptingObject)
            SetCachedScriptingObject(nullptr);
        m_ScriptingObject = object;
        m_GCHandle = ScriptingGCHandleNew(object);
        return;
    }
    // Makes unbinding repeatable, which the destructor relies on for objects that have no wrapper.
    if (!m_ScriptingObject)
        return;
    // The wrapper is written while the handle still holds it; once the handle is freed the
    // collector may reclaim it.
    ScriptingObjectSetCachedPtr(m_ScriptingObject, nullptr);
    ScriptingGCHandleFree(m_GCHandle);
    m_GCHandle = 0;
    m_ScriptingObject = nullptr;
}

// Pushes the entry at the head without looking for duplicates. A pair added twice is called twice
// and needs two RemoveEvent calls.
void Object::AddEvent(ObjectEventCallback* callback, void* userData)
{
    ObjectEventEntry* entry = NewEventEntry();
    if (!entry)
    {
        ErrorStringObject("Object::AddEvent: out of memory for the event entry.", m_InstanceID);
        return;
    }
    entry->userData = userData;
    entry->callback = callback;
    entry->next = m_EventIndex;
    m_EventIndex = entry;
}

void Object::RemoveEvent(ObjectEventCallback* callback, void* userData)
{
    // link points at the pointer that leads to the current entry, so unlinking the head and
    // unlinking a later entry are the same assignment. Only the newest match is removed.
    for (ObjectEventEntry** link = &m_EventIndex; *link; link = &(*link)->next)
    {
        ObjectEventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            DeleteEventEntry(entry);
            return;
        }
    }
}

void Object::InvokeEvent(int eventCode)
{
    // A callback may remove its own entry: take the next link before calling.
    ObjectEventEntry* entry = m_EventIndex;
    // Entries added by a callback go in at the head and are not called in this round. A callback
    // must not remove the entry that follows its own, because next already points to it.
    while (entry)
    {
        ObjectEventEntry* next = entry->next;
        entry->callback(entry->userData, this, eventCode);
        entry = next;
    }
}

bool Object::HasEvent(ObjectEventCallback* callback, const void* userData) const
{
    for (ObjectEventEntry* entry = m_EventIndex; entry; entry = entry->next)
        if (entry->callback == callback && entry->userData == userData)
            return true;
    return false;
}

Object* Object::Produce(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    if (instanceID == kEmptyInstanceIDKey || instanceID == kDeletedInstanceIDKey)
    {
        ErrorString(Format("Object::Produce: instance ID %d is reserved; nothing is produced.", instanceID));
        return nullptr;
    }
    RTTI* rtti = ClassIDToRTTI(classID);
    if (!rtti || !rtti->factory)
        return nullptr;
    Object* object = rtti->factory(label, mode);
    if (!object)
        return nullptr;
    // ID 0 asks for a runtime ID, and this path registers the object whatever the mode is.
    if (instanceID == 0)
    {
        AssignRuntimeInstanceID(object);
        return object;
    }
    object->m_InstanceID = instanceID;
    object->StoreClassIDInFlags();
    // In the other modes the object has its ID and class bits but is not in the table, so lookups
    // miss it until it is registered separately.
    if (mode == kCreateObjectDefault)
    {
        Mutex::AutoLock lock(ObjectMutex());
        InsertIntoMap(object);
    }
    return object;
}

void Object::AssignRuntimeInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectMutex());
    // An object registered already (produced with ID 0, or given an ID before) leaves its old
    // entry: the map must not keep answering the old ID with it after the ID changed.
    const int oldID = object->m_InstanceID;
    if (gInstanceIDMap && oldID != 0 && oldID != kEmptyInstanceIDKey && oldID != kDeletedInstanceIDKey)
    {
        auto found = gInstanceIDMap->find(oldID);
        // The pointer is compared because another object may have taken over the old ID, and its
        // entry must stay.
        if (found != gInstanceIDMap->end() && found->second == object)
        {
            gInstanceIDMap->erase(found);
            gInstanceIDRemovals.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Steps by two keep the IDs even: from the start value of -10 the first objects get -12, -14
    // and -16.
    gRuntimeInstanceIDCounter -= 2;
    object->m_InstanceID = gRuntimeInstanceIDCounter;
    object->StoreClassIDInFlags();
    InsertIntoMap(object);
}

// Counts the registered objects of the class or of classes derived from it, and appends their IDs
// when output is given. A null output only counts.
int Object::FindAllDerivedObjects(int classID, std::vector<int>* output, bool sorted)
{
    int count = 0;
    Mutex::AutoLock lock(ObjectMutex());
    if (!gInstanceIDMap)
        return 0;
    size_t firstNew = output ? output->size() : 0;
    for (const auto& entry : *gInstanceIDMap)
    {
        Object* object = entry.second;
        if (!object || !IsDerivedFromClassID(object->GetClassID(), classID))
            continue;
        ++count;
        if (output)
            output->push_back(entry.first);
    }
    // Sorts only the IDs appended by this call. Ascending order puts the newest runtime objects
    // first, -14 before -12, and file objects after them.
    if (output && sorted)
        std::sort(output->begin() + firstNew, output->end());
    return count;
}

void Object::FindAllDerivedObjectPointers(int classID, std::vector<Object*>& output)
{
    std::vector<int> ids;
    FindAllDerivedObjects(classID, &ids, true);
    output.reserve(output.size() + ids.size());
    // The mutex was released after the IDs were collected, so an object that left the table since
    // then gives a null entry.
    for (int id : ids)
        output.push_back(FindObjectInIDMapLocked(id));
}

// ---------------------------------------------------------------------------------------------
// Instance-ID map

void InitializeInstanceIDMap()
{
    Mutex::AutoLock lock(ObjectMutex());
    if (gInstanceIDMap)
        return;
    gInstanceIDMap = MIREL_NEW(InstanceIDMap, kMemBaseObject)(kInitialInstanceIDMapItems);
    // dense_hash_map requires the empty key before any insertion and the deleted key before any
    // erase.
    gInstanceIDMap->set_empty_key(kEmptyInstanceIDKey);
    gInstanceIDMap->set_deleted_key(kDeletedInstanceIDKey);
}

// Frees the table but not the objects in it. The raised count tells holders of remembered pointers
// that the table no longer vouches for them.
void CleanupInstanceIDMap()
{
    Mutex::AutoLock lock(ObjectMutex());
    MIREL_DELETE(gInstanceIDMap, kMemBaseObject);
    gInstanceIDMap = nullptr;
    gInstanceIDRemovals.fetch_add(1, std::memory_order_relaxed);
}

uint32_t GetInstanceIDMapRemovalCount()
{
    return gInstanceIDRemovals.load(std::memory_order_relaxed);
}

bool IsInstanceIDMapCreated()
{
    return gInstanceIDMap != nullptr;
}

size_t GetInstanceIDMapBucketCount()
{
    Mutex::AutoLock lock(ObjectMutex());
    return gInstanceIDMap ? gInstanceIDMap->bucket_count() : 0;
}

size_t GetInstanceIDMapSize()
{
    Mutex::AutoLock lock(ObjectMutex());
    return gInstanceIDMap ? gInstanceIDMap->size() : 0;
}

void LockObjectCreation()
{
    ObjectMutex().Lock();
}

void UnlockObjectCreation()
{
    ObjectMutex().Unlock();
}

void RegisterInstanceIDLocked(Object* object)
{
    Mutex::AutoLock lock(ObjectMutex());
    InsertIntoMap(object);
}

// Takes no lock, unlike RegisterInstanceIDLocked. Where other threads may use the table, the
// caller has to hold the mutex through LockObjectCreation.
void SetClassIDAndRegisterInstanceID(Object* object)
{
    object->StoreClassIDInFlags();
    InsertIntoMap(object);
}

// Tells the listeners first, while the object still has its ID and table entry, then frees the
// event entries and erases the ID. The caller provides the locking for the table, as
// DestroySingleObject does.
void UnregisterInstanceID(Object* object)
{
    if (object->m_EventIndex)
    {
        // Detach the list first: a listener that removes entries during the call then finds
        // nothing to free, and no entry is read after being returned.
        ObjectEventEntry* entries = object->m_EventIndex;
        object->m_EventIndex = nullptr;
        for (ObjectEventEntry* entry = entries; entry; entry = entry->next)
            entry->callback(entry->userData, object, kObjectEventWillDestroy);
        while (entries)
        {
            ObjectEventEntry* next = entries->next;
            DeleteEventEntry(entries);
            entries = next;
        }
    }
    const int instanceID = object->m_InstanceID;
    if (gInstanceIDMap && instanceID != 0 && instanceID != kEmptyInstanceIDKey && instanceID != kDeletedInstanceIDKey)
    {
        gInstanceIDMap->erase(instanceID);
        gInstanceIDRemovals.fetch_add(1, std::memory_order_relaxed);
    }
    // With the ID at 0, a second call skips the erase.
    object->m_InstanceID = 0;
}

void ReserveRuntimeInstanceIDRange()
{
    Mutex::AutoLock lock(ObjectMutex());
    // Moves the counter down only if it has not passed the range yet: -500 becomes -10000 and the
    // next object gets -10002, while -12000 stays.
    if (gRuntimeInstanceIDCounter >= -9999)
        gRuntimeInstanceIDCounter = -10000;
}

int GetRuntimeInstanceIDCounter()
{
    Mutex::AutoLock lock(ObjectMutex());
    return gRuntimeInstanceIDCounter;
}

void SetRuntimeInstanceIDCounter(int value)
{
    Mutex::AutoLock lock(ObjectMutex());
    // The next ID is value - 2, so the value should be even and negative to keep runtime IDs so.
    gRuntimeInstanceIDCounter = value;
}

// ---------------------------------------------------------------------------------------------
// Lookups

namespace
{
Object* LookUpUnlocked(int instanceID)
{
    if (!gInstanceIDMap)
        return nullptr;
    // find is used because operator[] would insert a null entry for each unknown ID.
    InstanceIDMap::const_iterator found = gInstanceIDMap->find(instanceID);
    return found == gInstanceIDMap->end() ? nullptr : found->second;
}
} // namespace

// Spans nest by counting. A span must begin before another thread touches the table and end after
// that thread is done, since FindObjectInIDMap skips the mutex while the count is 0.
void BeginSharedInstanceIDMap()
{
    MIREL_ASSERT(MainThreadID == 0 || CurrentThreadIsMainThread());
    gSharedMapSpans.fetch_add(1, std::memory_order_seq_cst);
}

void EndSharedInstanceIDMap()
{
    MIREL_ASSERT(MainThreadID == 0 || CurrentThreadIsMainThread());
    const int before = gSharedMapSpans.fetch_sub(1, std::memory_order_seq_cst);
    MIREL_ASSERT(before > 0);
    // Undoes an end without a begin. Left at -1, the count would reach 0 on the next begin, and
    // lookups would go unlocked during a span.
    if (before <= 0)
        gSharedMapSpans.fetch_add(1, std::memory_order_seq_cst);
}

bool IsInstanceIDMapShared()
{
    return gSharedMapSpans.load(std::memory_order_acquire) != 0;
}

Object* FindObjectInIDMap(int instanceID)
{
    // A rehash on another thread frees the table under an unlocked reader: while such a thread
    // may write, the lookup takes the mutex like every writer.
    if (gSharedMapSpans.load(std::memory_order_acquire) == 0)
        return LookUpUnlocked(instanceID);
    Mutex::AutoLock lock(ObjectMutex());
    return LookUpUnlocked(instanceID);
}

Object* FindObjectInIDMapLocked(int instanceID)
{
    Mutex::AutoLock lock(ObjectMutex());
    return LookUpUnlocked(instanceID);
}

// May load the object from its file, so it can be far slower than a plain table lookup.
Object* ResolveInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectInIDMap(instanceID))
        return object;
    // Runtime objects never come back once gone; only file objects can be loaded.
    if (instanceID < 0)
        return nullptr;
    return ReadObjectFromPersistentManager(instanceID);
}

Object* InstanceIDToObjectThreadSafe(int instanceID)
{
    if (CurrentThreadIsMainThread())
        return ResolveInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    // Other threads take the mutex whether or not a span is open, and it is released again before
    // the load below.
    if (Object* object = FindObjectInIDMapLocked(instanceID))
        return object;
    if (instanceID < 0 || !gPersistentManager)
        return nullptr;
    return gPersistentManager->ReadObjectThreadSafe(instanceID);
}

bool IsObjectAvailable(int instanceID)
{
    if (FindObjectInIDMap(instanceID))
        return true;
    return gPersistentManager && instanceID != 0 && gPersistentManager->IsObjectAvailable(instanceID);
}

void FilterLoadedInstanceIDs(int* instanceIDs, int count)
{
    Mutex::AutoLock lock(ObjectMutex());
    // Zeroes the IDs that are already loaded and leaves the rest, so the remaining non-zero IDs
    // are those not in memory. One lock covers the whole array.
    for (int i = 0; i < count; ++i)
        if (LookUpUnlocked(instanceIDs[i]))
            instanceIDs[i] = 0;
}

bool InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& localID)
{
    if (!gPersistentManager)
    {
        fileID = 0;
        localID = 0;
        return false;
    }
    return gPersistentManager->InstanceIDToFileAndLocalID(instanceID, fileID, localID);
}

int FileAndLocalIDToInstanceID(int fileID, int localID)
{
    return gPersistentManager ? gPersistentManager->FileAndLocalIDToInstanceID(fileID, localID) : 0;
}

// ---------------------------------------------------------------------------------------------
// Destruction

void* AllocateObjectMemory(size_t size, MemoryLabel label)
{
    return MIREL_MALLOC(label, size);
}

void FreeObjectMemory(Object* object, MemoryLabel label)
{
    // The memory came from AllocateObjectMemory, so the destructor is run by hand. The label is
    // passed in because the flags word that holds it is gone after this call.
    object->~Object();
    MIREL_FREE(label, object);
}

void DestroySingleObject(Object* object)
{
    if (!object)
        return;
    // Has to come before unregistering, which zeroes the ID passed here. It also runs before this
    // function takes the mutex.
    if (object->IsPersistent() && gPersistentManager)
        gPersistentManager->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    // Held over the listeners' callbacks and the destructor, so no other thread can find the
    // object through a locked lookup while it is being torn down.
    Mutex::AutoLock lock(ObjectMutex());
    MemoryLabel label = object->GetMemoryLabel();
    UnregisterInstanceID(object);
    FreeObjectMemory(object, label);
}

// Calls no listeners and leaves the table alone, so it suits only objects that were never
// registered; otherwise the table would keep a pointer to freed memory.
void DeleteObjectNoUnregister(Object* object)
{
    if (!object)
        return;
    FreeObjectMemory(object, object->GetMemoryLabel());
}

// Only stores the flag. DestroySingleObject does not consult it, so callers have to ask
// IsImmediateDestructionDisabled themselves.
void SetDisableImmediateDestruction(bool disable)
{
    gImmediateDestructionDisabled = disable;
}

bool IsImmediateDestructionDisabled()
{
    return gImmediateDestructionDisabled;
}

// ---------------------------------------------------------------------------------------------
// Hooks of the persistent manager and the scripting host: absent until installed.

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

void SetPersistentManager(PersistentManager* manager)
{
    gPersistentManager = manager;
}

Object* ReadObjectFromPersistentManager(int instanceID)
{
    // Without a manager, file IDs that are not in memory resolve to null.
    return gPersistentManager ? gPersistentManager->ReadObject(instanceID) : nullptr;
}

ScriptingHost* GetScriptingHost()
{
    return gScriptingHost;
}

DECLARE_ENGINE_HOOK(SetScriptingHost);
void SetScriptingHost(ScriptingHost* host)
{
    gScriptingHost = host;
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    // Without a host the handle is 0 although a wrapper may be set, which is why
    // SetCachedScriptingObject tests the wrapper and not the handle.
    return gScriptingHost ? gScriptingHost->GCHandleNew(object) : 0;
}

void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    if (gScriptingHost)
        gScriptingHost->GCHandleFree(handle);
}

void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object)
{
    if (gScriptingHost)
        gScriptingHost->SetCachedPtr(wrapper, object);
}
