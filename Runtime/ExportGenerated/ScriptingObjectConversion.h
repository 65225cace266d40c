// Wrapper-to-engine-object conversions of the bindings: the unchecked form gives null for a
// missing, dead or foreign wrapper; the checked form raises NullReferenceException instead.
#pragma once

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"

class GameObject;

// The cached pointer of a connected wrapper is returned without a class test: its managed class
// was chosen from the object's class ID and the managed signature admits only that class or
// derived ones. Only a wrapper whose pointer was cleared resolves its instance ID and then has
// to pass the derivation test.
template<class T>
T* ScriptingObjectToObjectOfClass(MonoObject* wrapper)
{
    if (!wrapper)
        return nullptr;
    if (void* cached = ScriptingObjectGetCachedPtr(wrapper))
        return static_cast<T*>(static_cast<Object*>(cached));
    Object* object = ScriptingWrapperToObject(wrapper);
    return object && object->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(object) : nullptr;
}

// Never returns null. Raises before the caller takes anything that would need releasing.
template<class T>
T* ScriptingObjectToObjectOfClassChecked(MonoObject* wrapper)
{
    T* object = ScriptingObjectToObjectOfClass<T>(wrapper);
    if (!object)
        RaiseNullExceptionForObject(wrapper);
    return object;
}

// The component's GameObject: NullReferenceException for a missing or dead component,
// MirelException when it is attached to none.
GameObject* ScriptingComponentToGameObjectChecked(MonoObject* component);
