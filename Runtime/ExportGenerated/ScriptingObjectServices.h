// The object services the Object, Component and GameObject bindings call on behalf of scripts:
// destruction from scripts, search by System.Type, component lookup and tags. Script components
// take part through their managed instances.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <string>
#include <vector>

class GameObject;
class Object;

void SetScriptingObjectArrayElement(MonoArray* array, size_t index, Object* object);

// The class behind a System.Type object; null for null.
MonoClass* ScriptingClassFromSystemType(MonoObject* systemType);

// Tag number of a managed tag name; raises MirelException "Tag: %s is not defined!" when unknown.
int StringToTagChecked(MonoString* tag);

// Destroy from scripts: with a delay of 0 or less the object's behaviours (and, for a GameObject,
// those of its direct children) stop at once; the destruction itself runs as a delayed call.
void DestroyObjectFromScripting(int instanceID, float delay);
void DestroyObjectFromScriptingImmediate(Object* object);

// Filter modes: 0 skips hidden objects, 1 also skips assets and what is not in the active scene,
// 2 keeps everything. Null (after logging) for a type that is not an engine object type.
MonoArray* FindObjectsOfScriptingType(MonoObject* systemType, int mode);

MonoObject* GetComponentOfScriptingType(GameObject& gameObject, MonoObject* systemType);
MonoArray* GetComponentsOfScriptingType(GameObject& gameObject, MonoObject* systemType, bool typedArray,
                                        bool recursive, bool includeInactive);
MonoObject* GetComponentByTypeName(GameObject& gameObject, const std::string& name);

// A managed array of the element class holding the objects' wrappers in order; objects without a
// wrapper leave their slot null. Never null when the class exists.
MonoArray* CreateScriptingObjectArray(MonoClass* elementClass, Object* const* objects, size_t count);
// Any engine-object list converts without a copy of the list.
template<class T>
MonoArray* CreateScriptingObjectArray(MonoClass* elementClass, const std::vector<T*>& objects)
{
    MonoArray* array = CreateScriptingObjectArray(elementClass, nullptr, objects.size());
    for (size_t i = 0; array && i < objects.size(); ++i)
        SetScriptingObjectArrayElement(array, i, objects[i]);
    return array;
}
