/*
 * Resolves a component wrapper to its GameObject in two steps that each raise on failure: wrapper
 * to component, then component to the object holding it.
 */
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"

GameObject* ScriptingComponentToGameObjectChecked(MonoObject* component)
{
    Component* converted = ScriptingObjectToObjectOfClassChecked<Component>(component);
    GameObject* gameObject = converted->GetGameObject();
    if (!gameObject)
        RaiseMirelException("The component is not attached to any game object!");
    return gameObject;
}
