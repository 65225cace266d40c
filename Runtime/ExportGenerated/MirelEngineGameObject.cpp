// Native side of MirelEngine.GameObject: creation from scripts, component lookup and addition,
// activation, layer and tag, the searches by tag and by name, and the message family.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingObjectServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Scripting/ScriptingMessages.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>
#include <vector>

namespace
{
// The class ID that script components share. AddComponentByType keeps it off the engine-class path
// and passes it together with a MonoScript, since the ID alone does not say which script class to
// create.
const int kMonoBehaviourClassID = 114;

// Turns the managed wrapper into the native object at the start of a call. The callers dereference
// the result with no null test of their own, so they depend on the checked conversion not handing
// back null.
GameObject* Self(MonoObject* self)
{
    return ScriptingObjectToObjectOfClassChecked<GameObject>(self);
}

// The reason a component cannot be added is a plain log entry on the GameObject, not an error of
// the script's: the call answers null and the script decides.
MonoObject* AddedOrLogged(GameObject& gameObject, Component* component, const std::string& error)
{
    // Both conditions are needed: a failure that left no text gives null without a log entry, and
    // text that comes along with a component that was added is dropped. The instance ID ties the
    // entry to this GameObject.
    if (!component && !error.empty())
        DebugLogMessage(error.c_str(), 0, "", __LINE__, kLogModeLog, gameObject.GetInstanceID(), 0);
    return ObjectToScriptingObject(component);
}

// An engine class is added by class ID; a script class through the script registered for exactly
// that class.
MonoObject* AddComponentByType(GameObject& gameObject, MonoObject* systemType)
{
    MonoClass* klass = ScriptingClassFromSystemType(systemType);
    if (!klass)
    {
        // A type without a class is logged as an error and answered with null, so the lookups
        // below can rely on klass being set.
        ErrorStringObject("AddComponent: the component type is null", gameObject.GetInstanceID());
        return nullptr;
    }
    // Filled by AddComponent or by the missing-script branch. With no ScriptingManager it stays
    // empty, so AddedOrLogged then returns null and logs nothing.
    std::string error;
    const int classID = ScriptingClassToClassID(klass);
    Component* component = nullptr;
    // Having a class ID is not enough: the ID must map back to exactly klass. If klass yields an
    // ID whose own class is a different one, the test fails and klass is looked up as a script;
    // IDs -1 and 114 go the same way. Without the comparison, the class belonging to the ID would
    // be added in place of the one asked for.
    if (classID != -1 && classID != kMonoBehaviourClassID && ClassIDToScriptingClass(classID) == klass)
        component = AddComponent(gameObject, classID, nullptr, &error);
    else if (ScriptingManager* scripts = GetScriptingManagerPtr())
    {
        // The script is passed on with the shared script class ID, which is how AddComponent
        // learns the class. When none is registered, component stays null and the text set below
        // is what AddedOrLogged reports.
        if (MonoScript* script = scripts->FindScriptByClass(klass))
            component = AddComponent(gameObject, kMonoBehaviourClassID, script, &error);
        else
            error = Format("Can't add component because no script exists for the class '%s'!", mono_class_get_name(klass));
    }
    return AddedOrLogged(gameObject, component, error);
}

MonoObject* GameObject_GetComponent(MonoObject* self, MonoObject* type)
{
    return GetComponentOfScriptingType(*Self(self), type);
}

// Takes the type as a string and leaves its resolution to GetComponentByTypeName, whereas
// GetComponent starts from a managed type object.
MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* type)
{
    GameObject* gameObject = Self(self);
    return GetComponentByTypeName(*gameObject, ScriptingStringToCppString(type));
}

MonoArray* GameObject_GetComponentsInternal(MonoObject* self, MonoObject* type, bool typedArray, bool recursive,
                                            bool includeInactive)
{
    return GetComponentsOfScriptingType(*Self(self), type, typedArray, recursive, includeInactive);
}

bool GameObject_get_isStatic(MonoObject* self)
{
    return Self(self)->IsStatic();
}

// Scripts can only read this one: the table has a setter entry for isStatic but none for
// isStaticBatchable.
bool GameObject_get_isStaticBatchable(MonoObject* self)
{
    return Self(self)->IsStaticBatchable();
}

void GameObject_set_isStatic(MonoObject* self, bool value)
{
    Self(self)->SetStatic(value);
}

MonoObject* GameObject_get_transform(MonoObject* self)
{
    return ObjectToScriptingObject(Self(self)->QueryComponentExactClassID(Transform::GetClassIDStatic()));
}

int GameObject_get_layer(MonoObject* self)
{
    return int(Self(self)->GetLayer());
}

// The range check and its message belong to GameObject::SetLayer.
void GameObject_set_layer(MonoObject* self, int value)
{
    Self(self)->SetLayer(value);
}

// Serves two managed names, active and activeInHierarchy, so both answer with IsActive. The
// GameObject's own flag is read through get_activeSelf instead.
bool GameObject_get_active(MonoObject* self)
{
    return Self(self)->IsActive();
}

bool GameObject_get_activeSelf(MonoObject* self)
{
    return Self(self)->IsSelfActive();
}

// Serves both the active setter and the SetActive method, so a change here affects the two alike.
void GameObject_SetActive(MonoObject* self, bool value)
{
    GameObject* gameObject = Self(self);
    if (value)
        gameObject->Activate();
    else
        gameObject->Deactivate(kDefaultDeactivate);
}

void GameObject_SetActiveRecursively(MonoObject* self, bool state)
{
    Self(self)->SetActiveRecursively(state);
}

MonoString* GameObject_get_tag(MonoObject* self)
{
    const std::string& name = TagToString(Self(self)->GetTag());
    // An empty name marks a tag number that has no name. It is raised as an exception, which does
    // not return, so a script never receives an empty string as a tag.
    if (name.empty())
        RaiseMirelException("GameObject has undefined tag!");
    return CreateScriptingString(name.c_str());
}

void GameObject_set_tag(MonoObject* self, MonoString* value)
{
    // The object is resolved before the tag is converted, the reverse of CompareTag: with a bad
    // wrapper and an undefined tag together, the wrapper is dealt with first.
    GameObject* gameObject = Self(self);
    // The cast keeps the low 16 bits, so tag numbers have to stay within 0 to 65535; 65536 would
    // be stored as 0.
    gameObject->SetTag(uint16_t(StringToTagChecked(value)));
}

// The tag is converted first: an undefined tag raises even on a destroyed GameObject.
bool GameObject_CompareTag(MonoObject* self, MonoString* tag)
{
    const int number = StringToTagChecked(tag);
    // Tags are compared as numbers, so the string is converted once and the GameObject's tag name
    // is never looked up.
    return Self(self)->GetTag() == number;
}

MonoObject* GameObject_FindGameObjectWithTag(MonoString* tag)
{
    // An undefined tag raises during the conversion, which keeps it distinct from a defined tag
    // that no object carries.
    return ObjectToScriptingObject(FindGameObjectWithTag(StringToTagChecked(tag)));
}

MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    const int number = StringToTagChecked(tag);
    // One list for the life of the process, so that per-frame searches allocate nothing native.
    static std::vector<GameObject*> found;
    // Clearing drops the results of the previous search but keeps the capacity for reuse. Between
    // calls the list still holds old pointers whose objects may have been destroyed since, so
    // nothing may read it before this line.
    found.clear();
    FindGameObjectsWithTag(number, found);
    // The managed array is new on each call and typed as GameObject, so scripts never see the
    // shared native list.
    return CreateScriptingObjectArray(ClassIDToScriptingClass(GameObject::GetClassIDStatic()), found);
}

// The receiver option is passed along by the managed API and has no effect.
void GameObject_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = Self(self);
    // Held in a local so that the pointer from c_str() stays valid until the send has finished.
    const std::string name = ScriptingStringToCppString(methodName);
    SendScriptingMessageUpwards(*gameObject, name.c_str(), value);
}

// The unnamed int is the same ignored receiver option as in SendMessageUpwards; the three message
// calls differ only in the native send they end in.
void GameObject_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = Self(self);
    const std::string name = ScriptingStringToCppString(methodName);
    SendScriptingMessage(*gameObject, name.c_str(), value);
}

void GameObject_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = Self(self);
    const std::string name = ScriptingStringToCppString(methodName);
    BroadcastScriptingMessage(*gameObject, name.c_str(), value);
}

MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    GameObject* gameObject = Self(self);
    const std::string name = ScriptingStringToCppString(className);
    std::string error;
    // The class name is resolved natively, without AddComponentByType. The two routes meet in
    // AddedOrLogged, so a failure is reported the same way for both.
    Component* component = AddComponentByClassName(*gameObject, name.c_str(), &error);
    return AddedOrLogged(*gameObject, component, error);
}

MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoObject* componentType)
{
    return AddComponentByType(*Self(self), componentType);
}

// The managed constructor passes its own new object, which becomes the GameObject's wrapper.
void GameObject_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    GameObject* gameObject;
    // A null name is passed on as nullptr, not as an empty string, which leaves the choice of a
    // name to CreateGameObjectWithTransform.
    if (name)
    {
        // This copy ends with the block, so the creation call that uses its characters has to stay
        // inside it.
        const std::string text = ScriptingStringToCppString(name);
        gameObject = &CreateGameObjectWithTransform(text.c_str());
    }
    else
        gameObject = &CreateGameObjectWithTransform(nullptr);
    // Connecting comes last because it needs the finished native object. With a null wrapper the
    // GameObject is still created, just not connected here.
    if (mono)
        ConnectScriptingWrapperToObject(mono, gameObject);
}

MonoObject* GameObject_Find(MonoString* name)
{
    const std::string path = ScriptingStringToCppString(name);
    Transform* found = FindGameObjectByPath(path.c_str());
    // The search yields a Transform, so the GameObject is fetched from it; the test keeps a failed
    // search from dereferencing null and gives the script null.
    return found ? ObjectToScriptingObject(found->GetGameObject()) : nullptr;
}

// Converts nothing: it only tells the script what to use instead.
void GameObject_StopAnimation(MonoObject*)
{
    // The wrapper is not resolved, so the message appears even for a destroyed GameObject.
    // Instance ID 0 leaves the entry without an object, unlike the one in AddedOrLogged.
    DebugLogMessage("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();", 0, "", 394,
                    kLogModeError, 0, 0);
}
}

// Adds to the end of the caller's table and leaves existing entries alone, so the binding groups
// can fill one table in turn. The casts erase each function's signature: the compiler cannot check
// it against the managed declaration, so a changed parameter list has to be changed on both sides.
void AppendGameObjectBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.GameObject::GetComponent", reinterpret_cast<const void*>(&GameObject_GetComponent)});
    table.push_back({"MirelEngine.GameObject::GetComponentByName", reinterpret_cast<const void*>(&GameObject_GetComponentByName)});
    table.push_back({"MirelEngine.GameObject::GetComponentsInternal", reinterpret_cast<const void*>(&GameObject_GetComponentsInternal)});
    table.push_back({"MirelEngine.GameObject::get_isStatic", reinterpret_cast<const void*>(&GameObject_get_isStatic)});
    table.push_back({"MirelEngine.GameObject::set_isStatic", reinterpret_cast<const void*>(&GameObject_set_isStatic)});
    table.push_back({"MirelEngine.GameObject::get_isStaticBatchable", reinterpret_cast<const void*>(&GameObject_get_isStaticBatchable)});
    table.push_back({"MirelEngine.GameObject::get_transform", reinterpret_cast<const void*>(&GameObject_get_transform)});
    table.push_back({"MirelEngine.GameObject::get_layer", reinterpret_cast<const void*>(&GameObject_get_layer)});
    table.push_back({"MirelEngine.GameObject::set_layer", reinterpret_cast<const void*>(&GameObject_set_layer)});
    table.push_back({"MirelEngine.GameObject::get_active", reinterpret_cast<const void*>(&GameObject_get_active)});
    // Shares its function with get_active above.
    table.push_back({"MirelEngine.GameObject::get_activeInHierarchy", reinterpret_cast<const void*>(&GameObject_get_active)});
    table.push_back({"MirelEngine.GameObject::get_activeSelf", reinterpret_cast<const void*>(&GameObject_get_activeSelf)});
    table.push_back({"MirelEngine.GameObject::set_active", reinterpret_cast<const void*>(&GameObject_SetActive)});
    table.push_back({"MirelEngine.GameObject::SetActive", reinterpret_cast<const void*>(&GameObject_SetActive)});
    table.push_back({"MirelEngine.GameObject::SetActiveRecursively", reinterpret_cast<const void*>(&GameObject_SetActiveRecursively)});
    table.push_back({"MirelEngine.GameObject::get_tag", reinterpret_cast<const void*>(&GameObject_get_tag)});
    table.push_back({"MirelEngine.GameObject::set_tag", reinterpret_cast<const void*>(&GameObject_set_tag)});
    table.push_back({"MirelEngine.GameObject::CompareTag", reinterpret_cast<const void*>(&GameObject_CompareTag)});
    table.push_back({"MirelEngine.GameObject::FindGameObjectWithTag", reinterpret_cast<const void*>(&GameObject_FindGameObjectWithTag)});
    table.push_back({"MirelEngine.GameObject::FindGameObjectsWithTag", reinterpret_cast<const void*>(&GameObject_FindGameObjectsWithTag)});
    table.push_back({"MirelEngine.GameObject::SendMessageUpwards", reinterpret_cast<const void*>(&GameObject_SendMessageUpwards)});
    table.push_back({"MirelEngine.GameObject::SendMessage", reinterpret_cast<const void*>(&GameObject_SendMessage)});
    table.push_back({"MirelEngine.GameObject::BroadcastMessage", reinterpret_cast<const void*>(&GameObject_BroadcastMessage)});
    table.push_back({"MirelEngine.GameObject::AddComponent", reinterpret_cast<const void*>(&GameObject_AddComponent)});
    table.push_back({"MirelEngine.GameObject::Internal_AddComponentWithType",
                     reinterpret_cast<const void*>(&GameObject_Internal_AddComponentWithType)});
    table.push_back({"MirelEngine.GameObject::Internal_CreateGameObject", reinterpret_cast<const void*>(&GameObject_Internal_CreateGameObject)});
    table.push_back({"MirelEngine.GameObject::Find", reinterpret_cast<const void*>(&GameObject_Find)});
    table.push_back({"MirelEngine.GameObject::StopAnimation", reinterpret_cast<const void*>(&GameObject_StopAnimation)});
}
