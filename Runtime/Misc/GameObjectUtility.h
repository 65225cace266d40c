// Adding, removing and destroying components and GameObjects with all their checks, and the
// description text of objects. Refusals hand their reason back as text (or log it, for the
// operations that have no caller to decide).
#pragma once

#include <string>

class Component;
class GameObject;
class MonoScript;
class Object;

Component* AddComponent(GameObject& gameObject, int classID, MonoScript* script = nullptr, std::string* error = nullptr);
Component* AddComponentByClassName(GameObject& gameObject, const char* name, std::string* error = nullptr);
// Adds each named class (the list ends with null), logging each failure.
void AddComponentsByNames(GameObject& gameObject, const char* firstName, ...);
// The unchecked creation step of AddComponent.
Component* ProduceAndAddComponent(GameObject& gameObject, int classID, MonoScript* script = nullptr,
                                  std::string* error = nullptr);
bool CheckRequiredComponentIsConcrete(GameObject& gameObject, int classID, std::string* error = nullptr);
bool CanRemoveComponent(Component& component, std::string* error = nullptr);

// Destroys an object, a component or a GameObject with its hierarchy; force skips the dependency
// check when removing a component.
void DestroyObjectHighLevel(Object* object, bool force = false);
void DestroyGameObjectHierarchy(GameObject& gameObject);

// For MonoBehaviour (114) the first script component that is an instance of the script's class
// (null without a script or a scripting host); for other classes the first derived component.
Component* GetComponentOrScript(GameObject& gameObject, int classID, MonoScript* script);

// The component's script class or the managed class of its native class is the managed type or
// derives from it; false without a scripting host.
bool IsComponentOfType(Component& component, const void* managedType);

// "%s (%s)" with the object's name and type; "null" for null.
std::string FormatObjectDescription(Object* object);
