/*
 * Tracks one authorization request from the script's call to the user's reply.
 * RequestUserAuthorization stores the modes and a pending operation, ShowDialog keeps a dialog
 * object alive while modes are requested, and ReplyToUserAuthorizationRequest merges the granted
 * modes and completes the operation.
 */
#include "Runtime/Player/UserAuthorizationManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kMonoBehaviourClassID = 114;
} // namespace

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}

UserAuthorizationManager::~UserAuthorizationManager()
{
    if (m_PendingOperation)
        m_PendingOperation->Release();
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int modes)
{
    if (m_PendingOperation)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return new UserAuthorizationManagerErrorOperation();
    }
    // Modes already held need no dialog. With modes 3 granted, a request for 2 ends here and a
    // request for 4 goes on; a request for 0 also ends here.
    if (HasUserAuthorization(modes))
        return new UserAuthorizationManagerErrorOperation();
    m_RequestedModes = modes;
    m_PendingOperation = new UserAuthorizationManagerOperation(*this);
    // The manager's own reference, besides the one handed to the caller.
    m_PendingOperation->Retain();
    return m_PendingOperation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted, bool)
{
    if (granted)
        m_AuthorizedModes |= m_RequestedModes;
    // Zeroed before the callback runs, because the operation's IsDone tests this value.
    m_RequestedModes = 0;
    if (m_PendingOperation)
    {
        UserAuthorizationManagerOperation* operation = m_PendingOperation;
        // Detached before the callback, so that code run by it can start a new request without
        // finding this one pending.
        m_PendingOperation = nullptr;
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

Component* UserAuthorizationManager::ShowDialog()
{
    // Looked up by instance ID each time, so a dialog destroyed elsewhere is found missing and
    // made again.
    GameObject* dialog = dynamic_pptr_cast<GameObject>(FindObjectInIDMap(m_DialogInstanceID));
    if (m_RequestedModes == 0)
    {
        if (dialog)
            DestroyObjectHighLevel(dialog, true);
        m_DialogInstanceID = 0;
        return nullptr;
    }
    if (!dialog)
    {
        dialog = &CreateGameObject("", "Transform", "UserAuthorizationDialog", nullptr);
        dialog->SetHideFlags(kHideInHierarchy);
        m_DialogInstanceID = dialog->GetInstanceID();
    }
    return Object::StringToClassID("MonoBehaviour") == kMonoBehaviourClassID
               ? dialog->QueryComponentDerivedFrom(kMonoBehaviourClassID)
               : nullptr;
}
