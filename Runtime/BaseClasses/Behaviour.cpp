/*
 * Keeps a component's registration in step with two inputs: its own enabled flag and its
 * GameObject's active state. Loading and SetEnabled look the active state up, Deactivate passes
 * false outright, and all three end in UpdateEnabledState, which calls AddToManager or
 * RemoveFromManager only when membership has to change.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/GameObject.h"

namespace
{
bool IsGameObjectActive(const Behaviour& behaviour)
{
    // A behaviour without a GameObject counts as inactive.
    GameObject* gameObject = behaviour.GetGameObject();
    return gameObject && gameObject->IsActive();
}
} // namespace

void Behaviour::PostInitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateEnabledState(IsGameObjectActive(*this));
}

void Behaviour::Deactivate(DeactivateOperation)
{
    // m_Enabled keeps its value, so a later UpdateEnabledState(true) can register the behaviour
    // again.
    UpdateEnabledState(false);
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsGameObjectActive(*this));
}

void Behaviour::UpdateEnabledState(bool gameObjectActive)
{
    // The flag changes before the virtual call, so a call that re-enters sees the new state.
    if (gameObjectActive)
    {
        if ((m_Enabled != 0) == (addedToManagers != 0))
            return;
        if (m_Enabled)
        {
            addedToManagers = 1;
            AddToManager();
        }
        else
        {
            addedToManagers = 0;
            RemoveFromManager();
        }
    }
    else if (addedToManagers)
    {
        addedToManagers = 0;
        RemoveFromManager();
    }
}
