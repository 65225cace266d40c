/*
 * Forwards name and message requests to the owning GameObject, with the class name or no action as
 * the fallback when there is none, and repairs a GameObject whose component list lacks this
 * component.
 */
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

GameObject* Component::GetGameObject() const
{
    return m_GameObject.Get();
}

int Component::GetGameObjectInstanceID() const
{
    return m_GameObject.GetInstanceID();
}

void Component::AwakeFromLoad(AwakeFromLoadMode)
{
    // Called only to resolve a reference that loading stored as an instance ID; the result is not
    // needed.
    m_GameObject.Get();
}

void Component::CheckConsistency()
{
    GameObject* gameObject = GetGameObject();
    if (!gameObject)
        return;
    if (gameObject->GetComponentIndex(this) != -1)
        return;
    ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.",
                             Object::ClassIDToString(GetClassIDVirtual()).c_str()),
                      gameObject->GetInstanceID());
    // This takes the full add path, so the component is also awakened and announced and the
    // message mask is updated.
    gameObject->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject ? gameObject->GetName() : Object::ClassIDToString(GetClassIDVirtual()).c_str();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SetName(name);
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SendMessageAny(message, data);
}
