/*
 * Ties engine objects to their managed wrappers in both directions: the wrapper stores the
 * object's address and instance ID in two fields, and the object caches its wrapper. The fields
 * are read and written as raw memory at offsets that InitializeScriptingObjectFieldOffsets has to
 * find first; until then reads give 0 or null and writes do nothing. Going from object to wrapper
 * creates a missing wrapper on demand, while going back tries the stored address before the
 * instance ID.
 */
#include "Runtime/Scripting/ScriptingObjectHelpers.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
int s_InstanceIDOffset = -1;
int s_CachedPtrOffset = -1;

char* FieldAddress(MonoObject* wrapper, int offset)
{
    return reinterpret_cast<char*>(wrapper) + offset;
}
}

void InitializeScriptingObjectFieldOffsets(MonoClass* engineObjectClass)
{
    // Reset first, so a failed lookup leaves both offsets unknown instead of keeping those of an
    // earlier class.
    s_InstanceIDOffset = -1;
    s_CachedPtrOffset = -1;
    if (!engineObjectClass)
        return;
    MonoClassField* instanceID = mono_class_get_field_from_name(engineObjectClass, "m_InstanceID");
    MonoClassField* cachedPtr = mono_class_get_field_from_name(engineObjectClass, "m_CachedPtr");
    if (!instanceID || !cachedPtr)
    {
        ErrorString("MirelEngine.Object lacks its m_InstanceID or m_CachedPtr field");
        return;
    }
    s_InstanceIDOffset = int(mono_field_get_offset(instanceID));
    s_CachedPtrOffset = int(mono_field_get_offset(cachedPtr));
}

ScriptingGCHandle ScriptingGCHandleNew(MonoObject* object, bool pinned)
{
    // Handle 0 stands for "no object"; release and target lookup both accept it.
    return object ? mono_gchandle_new(object, pinned) : 0;
}

void ScriptingGCHandleRelease(ScriptingGCHandle handle)
{
    if (handle)
        mono_gchandle_free(handle);
}

MonoObject* ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return handle ? mono_gchandle_get_target(handle) : nullptr;
}

int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper)
{
    if (!wrapper || s_InstanceIDOffset < 0)
        return 0;
    int instanceID;
    std::memcpy(&instanceID, FieldAddress(wrapper, s_InstanceIDOffset), sizeof(instanceID));
    return instanceID;
}

void* ScriptingObjectGetCachedPtr(MonoObject* wrapper)
{
    if (!wrapper || s_CachedPtrOffset < 0)
        return nullptr;
    void* pointer;
    std::memcpy(&pointer, FieldAddress(wrapper, s_CachedPtrOffset), sizeof(pointer));
    return pointer;
}

void ScriptingObjectSetCachedPtr(MonoObject* wrapper, void* pointer)
{
    if (wrapper && s_CachedPtrOffset >= 0)
        std::memcpy(FieldAddress(wrapper, s_CachedPtrOffset), &pointer, sizeof(pointer));
}

void ScriptingObjectSetInstanceID(MonoObject* wrapper, int instanceID)
{
    if (wrapper && s_InstanceIDOffset >= 0)
        std::memcpy(FieldAddress(wrapper, s_InstanceIDOffset), &instanceID, sizeof(instanceID));
}

// The first wrapper connected wins. Callers must go on with the returned wrapper, since the one
// passed in stays unconnected when another was there already.
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object)
{
    LockObjectCreation();
    // Asked again under the lock, because GetScriptingWrapperForObject looks without it and two
    // threads may each have made a wrapper.
    MonoObject* existing = ToMono(object->GetCachedScriptingObject());
    if (!existing)
    {
        ScriptingObjectSetCachedPtr(wrapper, object);
        ScriptingObjectSetInstanceID(wrapper, object->GetInstanceID());
        object->SetCachedScriptingObject(FromMono(wrapper));
        existing = wrapper;
    }
    UnlockObjectCreation();
    return existing;
}

MonoObject* GetScriptingWrapperForObject(Object* object)
{
    if (!object)
        return nullptr;
    if (MonoObject* wrapper = ToMono(object->GetCachedScriptingObject()))
        return wrapper;
    // Objects of class ID 114 get no wrapper made here; they have one only if it was connected
    // earlier.
    if (object->GetClassID() == 114)
        return nullptr;
    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(object->GetClassID());
    return wrapper ? ConnectScriptingWrapperToObject(wrapper, object) : nullptr;
}

MonoObject* ObjectToScriptingObject(Object* object)
{
    return GetScriptingWrapperForObject(object);
}

Object* ScriptingWrapperToObject(MonoObject* wrapper)
{
    if (!wrapper)
        return nullptr;
    // A stored address is returned without asking whether the object still lives, so it has to be
    // cleared when the object goes.
    if (void* cached = ScriptingObjectGetCachedPtr(wrapper))
        return static_cast<Object*>(cached);
    // Loading a persistent object on demand belongs to the persistent manager; until it exists
    // only live objects resolve.
    const int instanceID = GetInstanceIDFromScriptingWrapper(wrapper);
    return instanceID ? InstanceIDToObjectThreadSafe(instanceID) : nullptr;
}

MonoObject* InstanceIDToScriptingWrapper(int instanceID)
{
    Object* object = instanceID ? InstanceIDToObjectThreadSafe(instanceID) : nullptr;
    return object ? GetScriptingWrapperForObject(object) : nullptr;
}

bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    // Dead means null or resolving to no object. Null against a destroyed object gives true, a
    // destroyed object against a live one gives false.
    const bool lhsDead = !lhs || !ScriptingWrapperToObject(lhs);
    const bool rhsDead = !rhs || !ScriptingWrapperToObject(rhs);
    if (lhsDead || rhsDead)
        return lhsDead && rhsDead;
    // Comparing IDs rather than addresses makes two wrappers of the same object equal.
    return GetInstanceIDFromScriptingWrapper(lhs) == GetInstanceIDFromScriptingWrapper(rhs);
}

int ScriptingClassToClassID(MonoClass* klass)
{
    for (MonoClass* current = klass; current; current = mono_class_get_parent(current))
    {
        // Script classes outside the engine namespace are passed over: a game class derived from
        // MirelEngine.MonoBehaviour gets its answer on the second step.
        if (std::strcmp(mono_class_get_namespace(current), "MirelEngine") != 0)
            continue;
        const char* name = mono_class_get_name(current);
        if (std::strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int classID = Object::StringToClassID(name);
        // An engine class with no registered ID does not end the search; its parent is tried next.
        if (classID != -1)
            return classID;
    }
    return -1;
}

MonoClass* ClassIDToScriptingClass(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->ClassIDToScriptingClass(classID) : nullptr;
}

void CollectManagedHeapAfterLevelLoad()
{
    mono_gc_collect(mono_gc_max_generation());
}
