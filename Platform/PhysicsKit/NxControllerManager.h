// Character-controller manager: created and released by the engine; no controller type is offered,
// since nothing in the engine creates one.
// Supports: creation with an allocator, controller count (always 0), update (no work), release.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/NxTypes.h"

class NxShape;
class NxUserAllocator;

// What a controller hit: the controller's user data (its owner), the touched shape, the world
// contact in double precision, the normal and the motion that led to it.
struct NxControllerShapeHit
{
    void* controllerUserData = nullptr;
    NxShape* shape = nullptr;
    double worldPos[3] = {0.0, 0.0, 0.0};
    Vector3f worldNormal;
    Vector3f dir;
    float length = 0.0f;
};

struct NxControllersHit
{
    void* controllerUserData = nullptr;
    void* otherUserData = nullptr;
};

enum NxControllerAction { NX_ACTION_NONE = 0, NX_ACTION_PUSH = 1 };

// Called while a controller moves; the answer says whether the controller pushes what it hit.
class NxUserControllerHitReport
{
public:
    virtual ~NxUserControllerHitReport() {}
    virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
    virtual NxControllerAction onControllerHit(const NxControllersHit& hit) = 0;
};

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
