// Object: the base of every engine object (game objects, components, assets, managers). It holds
// the instance ID, the flags word, the event list and the managed wrapper; its statics are the
// instance-ID map, creation and destruction, and the class registry (ClassRegistry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <new>
#include <vector>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/TransferDefines.h"

// Declares the class-ID statics of an engine class. `IsAbstract` is the registry's abstract flag
// (abstract classes register a factory that produces nothing).
#define DECLARE_OBJECT_CLASS(ClassName, BaseName, ClassID, IsAbstract)                             \
public:                                                                                            \
    typedef BaseName Super;                                                                        \
    enum { kClassID = ClassID, kIsAbstractClass = IsAbstract };                                    \
    static int GetClassIDStatic() { return ClassID; }                                              \
    static const char* GetClassStringStatic() { return #ClassName; }                               \
    int GetClassIDVirtual() const override { return ClassID; }

// One record of the class registry.
struct RTTI
{
    RTTI* base = nullptr;                       // null for Object
    ObjectFactoryFunction* factory = nullptr;   // null for abstract classes
    int classID = -1;
    std::string className;
    int size = 0;                               // instance size in bytes, as registered
    bool isAbstract = false;
};

struct ObjectEventEntry;

class Object
{
public:
    typedef Object Super;
    enum { kClassID = 0, kIsAbstractClass = 1 };
    static int GetClassIDStatic() { return 0; }
    static const char* GetClassStringStatic() { return "Object"; }

    // Layout of the flags word.
    enum
    {
        kMemLabelMask = 0x3FFF,
        kAnimationBinderBit = 1u << 14,
        kHideFlagsShift = 15,
        kHideFlagsMask = 0xFu << 15,
        kPersistentBit = 1u << 19,
        kClassIDShift = 20,
    };
    enum { kRuntimeInstanceIDStart = -10, kMaxRuntimeClassID = 221 };

    Object(MemoryLabel label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in their fixed slot order.
    virtual ~Object();
    virtual bool MainThreadCleanup() { return false; }
    virtual void AwakeFromLoad(AwakeFromLoadMode) {}
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void SmartReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char*) {}
    virtual bool IsSkippedByGarbageCollection() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual size_t GetRuntimeMemorySize() const { return 0; }
    virtual int GetClassIDVirtual() const { return 0; }
    virtual bool IsScriptComponent() const { return false; }
    virtual void TransferWrite(BinaryWriteTransfer&) {}
    virtual void TransferRead(BinaryReadTransfer&) {}
    virtual void TransferRemap(RemapPPtrTransfer&) {}
    virtual void TransferTypeTree(TypeTreeTransfer&) {}

    int GetInstanceID() const { return m_InstanceID; }
    // The class ID stored in the flags word when the object was registered.
    int GetClassID() const { return int(m_Flags >> kClassIDShift); }
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Flags & kMemLabelMask); }
    int GetHideFlags() const { return int((m_Flags & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    bool GetAnimationBinderMarker() const { return (m_Flags & kAnimationBinderBit) != 0; }
    void SetAnimationBinderMarker(bool marked);
    uint32_t GetFlagsWord() const { return m_Flags; }
    bool IsDerivedFrom(int classID) const { return IsDerivedFromClassID(GetClassIDVirtual(), classID); }

    // Managed wrapper.
    void SetCachedScriptingObject(ScriptingObjectPtr object);
    ScriptingObjectPtr GetCachedScriptingObject() const { return m_ScriptingObject; }
    ScriptingGCHandle GetGCHandle() const { return m_GCHandle; }

    // Object events: entries are called newest first.
    void AddEvent(ObjectEventCallback* callback, void* userData);
    void RemoveEvent(ObjectEventCallback* callback, void* userData);
    void InvokeEvent(int eventCode);
    bool HasEvent(ObjectEventCallback* callback, const void* userData) const;

    // Creation and registration.
    static Object* Produce(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode);
    static void AssignRuntimeInstanceID(Object* object);
    // Stores the instance ID without registering it (the loader registers later).
    void SetInstanceIDUnregistered(int instanceID) { m_InstanceID = instanceID; }

    // Class registry (ClassRegistry.cpp).
    static void RegisterMaximumClassID(int count);
    static int GetMaximumClassID();
    static void InitializeClass(int classID, int baseClassID, const char* name, int size,
                                ObjectFactoryFunction* factory, bool isAbstract);
    static RTTI* ClassIDToRTTI(int classID);
    static const std::string& ClassIDToString(int classID);
    static int StringToClassID(const char* name);
    static int StringToClassIDFromString(const std::string& name) { return StringToClassID(name.c_str()); }
    static int GetSuperClassID(int classID);
    // False (with one logged error per offending ID) for IDs outside [0, maximum).
    static bool IsDerivedFromClassID(int derivedClassID, int baseClassID);
    static void FindAllDerivedClasses(int baseClassID, std::vector<int>& output, bool onlyConcrete);
    static bool ClassIDExists(int classID);

    // Live objects.
    static int FindAllDerivedObjects(int classID, std::vector<int>* output, bool sorted);
    static void FindAllDerivedObjectPointers(int classID, std::vector<Object*>& output);

private:
    friend void SetClassIDAndRegisterInstanceID(Object* object);
    friend void RegisterInstanceIDLocked(Object* object);
    friend void UnregisterInstanceID(Object* object);
    friend void DestroySingleObject(Object* object);
    friend void DeleteObjectNoUnregister(Object* object);
    friend void FreeObjectMemory(Object* object, MemoryLabel label);

    void StoreClassIDInFlags();

    int32_t m_InstanceID;               // 0 = not registered; < 0 runtime, > 0 from files
    uint32_t m_Flags;                   // see the layout enum above
    ObjectEventEntry* m_EventIndex;     // head of the event list, null when none
    ScriptingGCHandle m_GCHandle;       // pinned handle of the managed wrapper, 0 when none
    ScriptingObjectPtr m_ScriptingObject; // managed wrapper, null when none
};

// Instance-ID map and object mutex.
void InitializeInstanceIDMap();
void CleanupInstanceIDMap();
bool IsInstanceIDMapCreated();
size_t GetInstanceIDMapBucketCount();
size_t GetInstanceIDMapSize();
void LockObjectCreation();
void UnlockObjectCreation();
void RegisterInstanceIDLocked(Object* object);
void SetClassIDAndRegisterInstanceID(Object* object);
void UnregisterInstanceID(Object* object);
void ReserveRuntimeInstanceIDRange();
// The runtime-ID counter; exposed for start-up and tests.
int GetRuntimeInstanceIDCounter();
void SetRuntimeInstanceIDCounter(int value);

// Lookups.
Object* FindObjectInIDMap(int instanceID);
Object* FindObjectInIDMapLocked(int instanceID);
Object* InstanceIDToObjectThreadSafe(int instanceID);
bool IsObjectAvailable(int instanceID);
void FilterLoadedInstanceIDs(int* instanceIDs, int count);
bool InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& localID);
int FileAndLocalIDToInstanceID(int fileID, int localID);

// Destruction.
void DestroySingleObject(Object* object);
void DeleteObjectNoUnregister(Object* object);
void SetDisableImmediateDestruction(bool disable);
bool IsImmediateDestructionDisabled();

// Allocates an object of class T with the label and runs its constructor; the object is freed by
// DestroySingleObject with the label stored in its flags word.
void* AllocateObjectMemory(size_t size, MemoryLabel label);

template<class T>
Object* ProduceObjectOfClass(MemoryLabel label, ObjectCreationMode mode)
{
    void* memory = AllocateObjectMemory(sizeof(T), label);
    return memory ? new (memory) T(label, mode) : nullptr;
}

// Casts when the object's class derives from T, else null.
template<class T>
T* dynamic_pptr_cast(Object* object)
{
    return object && object->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(object) : nullptr;
}
