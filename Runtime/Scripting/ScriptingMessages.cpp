/*
 * Calls a method by name on the scripts of one game object, its descendants or its ancestors. The
 * broadcast and upward forms pass each object they visit through SendScriptingMessage, which tests
 * for activity and finds the receivers. Managed code may destroy objects during a call, so
 * instance IDs are kept and looked up again before the walk goes on.
 */
#include "Runtime/Scripting/ScriptingMessages.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingStrings.h"

bool SendScriptingMessage(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    if (!gameObject.IsActive() || !methodName)
        return false;
    // Taken before the first call, since the reference may no longer be valid after one.
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // The list is re-read on every step: a receiver may add or remove components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i));
        if (!behaviour || !behaviour->GetInstance())
            continue;
        ScriptingMethod* method = behaviour->FindMethod(methodName);
        if (!method)
            continue;
        behaviour->InvokeMethodOrCoroutineChecked(method, argument);
        received = true;
        // Leaves before the loop condition would read the destroyed object's component count.
        if (!FindObjectInIDMap(gameObjectID))
            return true;
    }
    return received;
}

bool BroadcastScriptingMessage(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = SendScriptingMessage(gameObject, methodName, argument);
    if (!FindObjectInIDMap(gameObjectID))
        return received;
    Transform* transform = gameObject.QueryComponent<Transform>();
    for (int i = 0; transform && i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        GameObject* childObject = child ? child->GetGameObject() : nullptr;
        // Depth first: an inactive child receives nothing itself, yet its own children are still
        // visited and tested.
        if (childObject)
            received |= BroadcastScriptingMessage(*childObject, methodName, argument);
        if (!FindObjectInIDMap(gameObjectID))
            break;
        // Fetched again because a receiver below may have replaced or removed the transform; null
        // ends the loop.
        transform = gameObject.QueryComponent<Transform>();
    }
    return received;
}

bool SendScriptingMessageUpwards(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    bool received = false;
    int currentID = gameObject.GetInstanceID();
    while (GameObject* current = dynamic_pptr_cast<GameObject>(FindObjectInIDMap(currentID)))
    {
        Transform* transform = current->QueryComponent<Transform>();
        // Read before the call, so the walk still reaches the old parent when a receiver destroys
        // or reparents the current object. Zero means there is no parent to go to.
        const int parentID = transform && transform->GetParent() && transform->GetParent()->GetGameObject()
                                 ? transform->GetParent()->GetGameObject()->GetInstanceID()
                                 : 0;
        received |= SendScriptingMessage(*current, methodName, argument);
        if (!parentID)
            break;
        currentID = parentID;
    }
    return received;
}

bool SendScriptingMessageWithString(GameObject& gameObject, const char* methodName, const char* stringArgument)
{
    // Only a null pointer means no argument; an empty string still becomes a managed string.
    MonoObject* argument = stringArgument ? reinterpret_cast<MonoObject*>(CreateScriptingString(stringArgument)) : nullptr;
    return SendScriptingMessage(gameObject, methodName, argument);
}
