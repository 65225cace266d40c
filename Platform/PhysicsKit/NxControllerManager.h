// Character-controller manager: created and released by the engine; no controller type is offered,
// since nothing in the engine creates one.
// Supports: creation with an allocator, controller count (always 0), update (no work), release.
#pragma once

#include <cstdint>

class NxUserAllocator;

class NxControllerManager
{
public:
    uint32_t getNbControllers() const { return 0; }
    void updateControllers() {}
    NxUserAllocator* getAllocator() const { return m_Allocator; }

private:
    friend NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
    friend void NxReleaseControllerManager(NxControllerManager* manager);
    explicit NxControllerManager(NxUserAllocator* allocator) : m_Allocator(allocator) {}

    NxUserAllocator* m_Allocator;  // borrowed; may be null
};

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
void NxReleaseControllerManager(NxControllerManager* manager);
