/*
 * Takes messages from the native queue to the scripts: the queue calls the receiver, which looks
 * up the target object and passes the method and argument to the installed hook. Failures are only
 * logged, so the sender learns nothing of them.
 */
#include "Classes/NativeMessageDelivery.h"

#include "Platform/Shell/NativeMessageQueue.h"
#include "Platform/Shell/ScriptMessageHook.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Utilities/LogAssert.h"

void ReceiveNativeMessage(const NativeMessage& message, void*)
{
    DeliverNativeMessage(message);
}

void DeliverAllNativeMessages()
{
    GetNativeMessageQueue().DeliverAll();
}

void DeliverNativeMessage(const NativeMessage& message)
{
    const char* object = message.objectName.c_str();
    Transform* transform = FindGameObjectByPath(object);
    GameObject* gameObject = transform ? transform->GetGameObject() : nullptr;
    if (!gameObject)
    {
        PrintfConsole("SendMessage: object %s not found!\n", object);
        return;
    }
    const ScriptMessageHook hook = GetScriptMessageHook();
    // The tests stop at the first failure, so an inactive object or a missing hook never leads to
    // a call, and both log the same line as an untaken message.
    const bool received = gameObject->IsActive() && hook &&
                          hook(*gameObject, message.methodName.c_str(), message.argument);
    if (!received)
        PrintfConsole("SendMessage: object %s does not have receiver for function %s!\n", object,
                      message.methodName.c_str());
}
