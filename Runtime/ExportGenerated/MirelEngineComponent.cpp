// Native side of MirelEngine.Component: the component's GameObject and Transform, its sibling
// components, its GameObject's tag and the message family sent to that GameObject.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingObjectServices.h"
#include "Runtime/Scripting/ScriptingMessages.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <string>

namespace
{
// Apart from InternalGetGameObject, the calls first go from the component to its GameObject with a
// checked conversion and then act on that object, so tag, siblings and messages are those of the
// GameObject and not of the single component. Tags are numbers on the native side and are turned
// into names, or from names, at this border. The three message calls share the same steps and
// differ only in the send function at the end.
MonoObject* Component_InternalGetTransform(MonoObject* self)
{
    GameObject* gameObject = ScriptingComponentToGameObjectChecked(self);
    // Looks for exactly the Transform class; a component of a class derived from it would not
    // match.
    return ObjectToScriptingObject(gameObject->QueryComponentExactClassID(Transform::GetClassIDStatic()));
}

// The one Component call that answers null for a component without GameObject.
MonoObject* Component_InternalGetGameObject(MonoObject* self)
{
    Component* component = ScriptingObjectToObjectOfClassChecked<Component>(self);
    return ObjectToScriptingObject(component->GetGameObject());
}

// The search runs over the owning GameObject, so the component it is called on can itself be the
// answer.
MonoObject* Component_GetComponent(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = ScriptingComponentToGameObjectChecked(self);
    return GetComponentOfScriptingType(*gameObject, type);
}

MonoArray* Component_GetComponents(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = ScriptingComponentToGameObjectChecked(self);
    return GetComponentsOfScriptingType(*gameObject, type, false, false, true);
}

MonoString* Component_get_tag(MonoObject* self)
{
    GameObject* gameObject = ScriptingComponentToGameObjectChecked(self);
    const std::string& name = TagToString(gameObject->GetTag());
    // An empty name means that the object's tag number has no name; this raises, so managed code
    // does not receive an empty tag.
    if (name.empty())
        RaiseMirelException("GameObject has undefined tag!");
    return CreateScriptingString(name.c_str());
}

// The tag is converted first: an undefined tag raises even on a destroyed component.
bool Component_CompareTag(MonoObject* self, MonoString* tag)
{
    const int number = StringToTagChecked(tag);
    // Numbers are compared and no string is made for the object's own tag. An object whose tag has
    // no name, which makes get_tag raise, simply compares as different here.
    return ScriptingComponentToGameObjectChecked(self)->GetTag() == number;
}

// The receiver option is passed along by the managed API and has no effect.
void Component_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    // The GameObject is resolved before the name is converted, so a component without one raises
    // before anything is sent. The native copy of the name lives until the send returns, which
    // keeps the c_str pointer valid while receivers run.
    GameObject* gameObject = ScriptingComponentToGameObjectChecked(self);
    const std::string name = ScriptingStringToCppString(methodName);
    SendScriptingMessageUpwards(*gameObject, name.c_str(), value);
}

// Same steps as the upwards call, but the message goes to the GameObject through
// SendScriptingMessage; the unnamed last argument is again ignored.
void Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = ScriptingComponentToGameObjectChecked(self);
    const std::string name = ScriptingStringToCppString(methodName);
    SendScriptingMessage(*gameObject, name.c_str(), value);
}

void Component_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = ScriptingComponentToGameObjectChecked(self);
    const std::string name = ScriptingStringToCppString(methodName);
    BroadcastScriptingMessage(*gameObject, name.c_str(), value);
}
}

// The strings are the managed class and method names and are not checked against the functions by
// the compiler, so a change on either side has to be made on both.
void AppendComponentBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Component::InternalGetTransform", reinterpret_cast<const void*>(&Component_InternalGetTransform)});
    table.push_back({"MirelEngine.Component::InternalGetGameObject", reinterpret_cast<const void*>(&Component_InternalGetGameObject)});
    table.push_back({"MirelEngine.Component::GetComponent", reinterpret_cast<const void*>(&Component_GetComponent)});
    table.push_back({"MirelEngine.Component::GetComponents", reinterpret_cast<const void*>(&Component_GetComponents)});
    table.push_back({"MirelEngine.Component::get_tag", reinterpret_cast<const void*>(&Component_get_tag)});
    table.push_back({"MirelEngine.Component::CompareTag", reinterpret_cast<const void*>(&Component_CompareTag)});
    table.push_back({"MirelEngine.Component::SendMessageUpwards", reinterpret_cast<const void*>(&Component_SendMessageUpwards)});
    table.push_back({"MirelEngine.Component::SendMessage", reinterpret_cast<const void*>(&Component_SendMessage)});
    table.push_back({"MirelEngine.Component::BroadcastMessage", reinterpret_cast<const void*>(&Component_BroadcastMessage)});
}
