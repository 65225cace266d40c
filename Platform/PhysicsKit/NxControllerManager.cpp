/*
 * Allocates and frees the controller manager under the physics memory label; the user allocator is
 * only stored in it, and releasing null does nothing.
 */
#include "Platform/PhysicsKit/NxControllerManager.h"

#include "Runtime/Utilities/MemoryManager.h"

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator)
{
    return MIREL_NEW(NxControllerManager, kMemPhysics)(allocator);
}

void NxReleaseControllerManager(NxControllerManager* manager)
{
    if (manager)
        MIREL_DELETE(manager, kMemPhysics);
}
