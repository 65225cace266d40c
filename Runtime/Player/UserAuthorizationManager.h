// UserAuthorizationManager: which device features (a bit mask of modes) the user has authorized,
// the one outstanding request scripts wait on, and the hidden dialog GameObject that receives GUI
// events while the request is open.
#pragma once

#include "Runtime/Serialize/AsyncOperation.h"

class Behaviour;
class Component;

class UserAuthorizationManager
{
public:
    // Done once the manager has no requested modes.
    class UserAuthorizationManagerOperation : public AsyncOperation
    {
    public:
        explicit UserAuthorizationManagerOperation(UserAuthorizationManager& manager) : m_Manager(manager) {}
        bool IsDone() override { return m_Manager.GetRequestedModes() == 0; }
        float GetProgress() override { return 0.0f; }

    private:
        UserAuthorizationManager& m_Manager;
    };
    // Returned when no request was started: always done.
    class UserAuthorizationManagerErrorOperation : public AsyncOperation
    {
    public:
        bool IsDone() override { return true; }
        float GetProgress() override { return 0.0f; }
    };

    UserAuthorizationManager() = default;
    ~UserAuthorizationManager();

    // The caller owns one reference of the result.
    AsyncOperation* RequestUserAuthorization(int modes);
    // The second flag has no effect.
    void ReplyToUserAuthorizationRequest(bool granted, bool = false);
    bool HasUserAuthorization(int modes) const { return (m_AuthorizedModes & modes) == modes; }
    int GetRequestedModes() const { return m_RequestedModes; }
    int GetAuthorizedModes() const { return m_AuthorizedModes; }
    // For every GUI event: the dialog's script while a request is open, else null (and the dialog
    // of a finished request goes).
    Component* ShowDialog();
    int GetDialogInstanceID() const { return m_DialogInstanceID; }

private:
    int m_AuthorizedModes = 3; // modes 1 and 2 are granted from the start in this player
    int m_RequestedModes = 0;
    UserAuthorizationManagerOperation* m_PendingOperation = nullptr; // one reference held
    int m_DialogInstanceID = 0;
};

UserAuthorizationManager& GetUserAuthorizationManager();
