/*
 * Carries out destruction, type searches, component lookup and tag lookup for scripts. A
 * System.Type is first reduced to its MonoClass; a component search then runs either by engine
 * class ID or, for other classes, by testing the managed instance of each script component.
 * Matches are gathered as native pointers and reach the result array through their wrappers.
 * Delayed destruction starts from an instance ID, stops behaviours first when the delay is not
 * positive, and then relies on the delayed-call manager.
 */
#include "Runtime/ExportGenerated/ScriptingObjectServices.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/CloneObject.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
const int kComponentClassID = 2;
const int kMonoBehaviourClassID = 114;
const int kCubemapClassID = 89;
const int kHiddenFromSearchFlag = 4;

// An engine class is searched by class ID only when the managed class is exactly the one
// registered for that ID; every other class (game scripts, interfaces) is a script search.
int EngineClassIDForSearch(MonoClass* klass)
{
    // The ID is mapped back to a class because several managed classes can share one ID. When the
    // way back gives a different class, an ID match would be too wide, so -1 selects the script
    // search.
    const int classID = ScriptingClassToClassID(klass);
    return classID != -1 && ClassIDToScriptingClass(classID) == klass ? classID : -1;
}

bool MatchesEngineClass(int componentClassID, int classID)
{
    // The three components scripts expect to find only in their own class.
    if (classID == 4 || classID == 111 || classID == 20)
        return componentClassID == classID;
    // Other IDs also accept derived classes, so a search for class 2 finds components of each
    // class that descends from it.
    return Object::IsDerivedFromClassID(componentClassID, classID);
}

bool MatchesScriptClass(GameObject& gameObject, int index, MonoClass* klass)
{
    // The class ID is tested first, so that a component pointer is fetched only for script
    // components.
    if (gameObject.GetComponentClassIDAtIndex(index) != kMonoBehaviourClassID)
        return false;
    Component* component = gameObject.GetComponentPtrAtIndex(index);
    // A script component without a managed instance cannot match. mono_object_isinst also accepts
    // base classes and interfaces, which is how a search by interface works.
    MonoObject* instance = component ? ToMono(component->GetCachedScriptingObject()) : nullptr;
    return instance && mono_object_isinst(instance, klass);
}

bool Matches(GameObject& gameObject, int index, int classID, MonoClass* klass)
{
    if (classID != -1)
        return MatchesEngineClass(gameObject.GetComponentClassIDAtIndex(index), classID);
    return MatchesScriptClass(gameObject, index, klass);
}

// Walks the hierarchy depth first: an object's own matches come before those of its children, and
// children follow in transform order. The output is appended to, never cleared.
void CollectComponents(GameObject& gameObject, int classID, MonoClass* klass, bool recursive, bool includeInactive,
                       std::vector<Object*>& output)
{
    // An inactive object adds nothing itself, but its children are still visited and each is
    // judged by its own IsActive.
    if (includeInactive || gameObject.IsActive())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (Matches(gameObject, i, classID, klass))
                if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                    output.push_back(component);
    }
    if (!recursive)
        return;
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (!transform)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            if (GameObject* childObject = child->GetGameObject())
                CollectComponents(*childObject, classID, klass, recursive, includeInactive, output);
}

// Covers this one object only; the caller decides which children to include.
void DisableAllBehaviours(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component && component->IsDerivedFrom(Behaviour::GetClassIDStatic()))
            static_cast<Behaviour*>(component)->SetEnabled(false);
    }
}

// Mode 1 keeps what a scene script can see: live scene objects on active GameObjects and the
// run-time assets, never loaded assets.
bool PassesFilter(Object& object, int mode)
{
    // Mode 2 is decided before the hide flags are read, so it returns hidden objects too.
    if (mode == 2)
        return true;
    if (object.GetHideFlags() & kHiddenFromSearchFlag)
        return false;
    // Mode 0 ends here: once the object is known not to be hidden, neither persistence nor
    // activity matters.
    if (mode != 1)
        return true;
    if (object.IsPersistent())
        return false;
    if (object.IsDerivedFrom(GameObject::GetClassIDStatic()))
        return static_cast<GameObject&>(object).IsActive();
    // What is neither a GameObject nor a component has no active state, so a non-persistent one
    // passes as a run-time asset.
    if (!object.IsDerivedFrom(kComponentClassID))
        return true;
    GameObject* gameObject = static_cast<Component&>(object).GetGameObject();
    if (gameObject)
        return gameObject->IsActive();
    // A script object that lives without GameObject (a scriptable object).
    if (object.GetClassIDVirtual() == kMonoBehaviourClassID)
        if (ScriptingHost* host = GetScriptingHost())
            if (MonoScript* script = host->GetBehaviourScript(&object))
                return host->GetScriptType(script) == 1;
    // A component without GameObject is left out unless the script test above accepted it, and
    // also when the host or its script cannot be found.
    return false;
}
}

MonoClass* ScriptingClassFromSystemType(MonoObject* systemType)
{
    if (!systemType)
        return nullptr;
    // The cast makes no check of its own, so the caller must pass a real System.Type object.
    MonoType* type = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(systemType));
    return type ? mono_class_from_mono_type(type) : nullptr;
}

int StringToTagChecked(MonoString* tag)
{
    // The raise unwinds without running destructors, so the name is copied out of its
    // std::string before the exception is thrown.
    char undefinedName[kScriptingExceptionMessageBufferSize];
    // Declared outside the inner block, because the test that leads to the raise runs after the
    // string is gone.
    int number;
    {
        const std::string name = ScriptingStringToCppString(tag);
        number = StringToTag(name);
        if (number == -1)
            std::snprintf(undefinedName, sizeof(undefinedName), "%s", name.c_str());
    }
    if (number == -1)
        RaiseMirelException("Tag: %s is not defined!", undefinedName);
    return number;
}

void DestroyObjectFromScripting(int instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    // An ID of 0, or one that resolves to no object, ends the call without a message, so
    // destroying the same object twice is harmless to the script.
    Object* object = instanceID ? InstanceIDToObjectThreadSafe(instanceID) : nullptr;
    if (!object)
        return;
    // With a positive delay the behaviours keep running until the delayed call destroys the
    // object. With a delay of 0 they are disabled now, since the destruction still comes later.
    if (delay <= 0.0f)
    {
        // No script of the doomed objects may run between now and the delayed destruction.
        if (object->IsDerivedFrom(Behaviour::GetClassIDStatic()))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(GameObject::GetClassIDStatic()))
        {
            // The object itself and one level of children are covered: for A with child B and
            // grandchild C, the loops reach the behaviours of A and B.
            GameObject& gameObject = static_cast<GameObject&>(*object);
            DisableAllBehaviours(gameObject);
            if (Transform* transform = gameObject.QueryComponent<Transform>())
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (Transform* child = transform->GetChild(i))
                        if (GameObject* childObject = child->GetGameObject())
                            DisableAllBehaviours(*childObject);
        }
    }
    if (!GetDelayedCallManagerIfExists())
    {
        // A host without the delayed-call manager cannot defer; destroying now loses nothing.
        ErrorStringObject("Destroy: no DelayedCallManager exists, the object is destroyed at once", instanceID);
        DestroyObjectHighLevel(object);
        return;
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectFromScriptingImmediate(Object* object)
{
    DestroyObjectHighLevel(object, false);
}

// Works in two passes: instance IDs of the class and its derived classes are collected first, then
// each is resolved, filtered by mode and narrowed by its managed class.
MonoArray* FindObjectsOfScriptingType(MonoObject* systemType, int mode)
{
    MonoClass* klass = ScriptingClassFromSystemType(systemType);
    if (!klass)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // A managed class without a class ID is not an engine object type, so there is nothing to
    // enumerate for it.
    const int classID = ScriptingClassToClassID(klass);
    if (classID == -1)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from MirelEngine.Object. Type is ") +
                    mono_class_get_name(klass) + ".");
        return nullptr;
    }
    std::vector<int> instanceIDs;
    Object::FindAllDerivedObjects(classID, &instanceIDs, true);
    std::vector<Object*> kept;
    kept.reserve(instanceIDs.size());
    for (int instanceID : instanceIDs)
    {
        // The ID is resolved only now, so one that no longer leads to an object is skipped.
        Object* object = InstanceIDToObjectThreadSafe(instanceID);
        if (!object || !PassesFilter(*object, mode))
            continue;
        // An object that yields no wrapper is dropped instead of leaving a null slot. The wrapper
        // also serves the class test below: a search for one script class enumerates objects of
        // other scripts with the same ID, and only this test removes them.
        MonoObject* wrapper = GetScriptingWrapperForObject(object);
        if (!wrapper)
            continue;
        // Script objects and cubemaps share their class ID with classes of other managed types.
        if (object->IsDerivedFrom(kMonoBehaviourClassID) || object->IsDerivedFrom(kCubemapClassID))
            if (!mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, true))
                continue;
        kept.push_back(object);
    }
    return CreateScriptingObjectArray(klass, kept);
}

// Returns the first match in component order, so with two matching components the one at the lower
// index wins. An unresolved type and a search without a match both give null.
MonoObject* GetComponentOfScriptingType(GameObject& gameObject, MonoObject* systemType)
{
    MonoClass* klass = ScriptingClassFromSystemType(systemType);
    if (!klass)
        return nullptr;
    const int classID = EngineClassIDForSearch(klass);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Matches(gameObject, i, classID, klass))
            return ObjectToScriptingObject(gameObject.GetComponentPtrAtIndex(i));
    return nullptr;
}

MonoArray* GetComponentsOfScriptingType(GameObject& gameObject, MonoObject* systemType, bool typedArray,
                                        bool recursive, bool includeInactive)
{
    MonoClass* klass = ScriptingClassFromSystemType(systemType);
    std::vector<Object*> components;
    // An unresolved type gives an empty Component array rather than null, so the caller can still
    // read a length.
    if (!klass)
        return CreateScriptingObjectArray(ClassIDToScriptingClass(kComponentClassID), components);
    CollectComponents(gameObject, EngineClassIDForSearch(klass), klass, recursive, includeInactive, components);
    // The element class decides which managed array type the script receives: the requested class
    // when typedArray is set, otherwise a plain Component array holding the same objects.
    MonoClass* elementClass = typedArray ? klass : ClassIDToScriptingClass(kComponentClassID);
    return CreateScriptingObjectArray(elementClass, components);
}

// Engine class names are tried before script names, so an engine component class hides a script
// class of the same name.
MonoObject* GetComponentByTypeName(GameObject& gameObject, const std::string& name)
{
    const int classID = Object::StringToClassID(name.c_str());
    // Once the name is an engine component class the answer is final: if none is attached, no
    // script search follows.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, kComponentClassID))
        return ObjectToScriptingObject(gameObject.QueryComponentDerivedFrom(classID));
    ScriptingHost* host = GetScriptingHost();
    MonoScript* script = host ? host->FindScriptByClassName(name.c_str()) : nullptr;
    if (!script)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The managed instance is checked before the host is asked, because it is also what gets
        // returned.
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component && component->IsDerivedFrom(kMonoBehaviourClassID) && component->GetCachedScriptingObject() &&
            host->IsInstanceOfScriptClass(component, script))
            return ToMono(component->GetCachedScriptingObject());
    }
    return nullptr;
}

MonoArray* CreateScriptingObjectArray(MonoClass* elementClass, Object* const* objects, size_t count)
{
    if (!elementClass)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, count);
    // With a null object list the new array keeps its null slots; the vector overload uses this to
    // allocate first and fill the elements afterwards.
    for (size_t i = 0; objects && i < count; ++i)
        SetScriptingObjectArrayElement(array, i, objects[i]);
    return array;
}

void SetScriptingObjectArrayElement(MonoArray* array, size_t index, Object* object)
{
    // mono_array_setref stores through the garbage collector's write barrier, which a plain store
    // of the reference would bypass.
    mono_array_setref(array, index, GetScriptingWrapperForObject(object));
}
