/*
 * Clears a manager's slots as it dies, leaving no dangling pointer there.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

GameManager::~GameManager()
{
    ClearGameManagerSlotsPointingTo(this);
}
