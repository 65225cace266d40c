// The physics module's slots filled for one scope with the providers the program's wiring gives
// them, for suites that cook mesh colliders or make primitives without the shell. Each slot gets
// back what it held when the scope ends.
#pragma once

#include "Runtime/Filters/CollisionMeshData.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Tests/TestSupport/ScopedSlot.h"

class ScopedPhysicsSlots
{
    ScopedSlot m_SDK{&GetCollisionMeshSDKFunction, &SetCollisionMeshSDKFunction, &GetPhysicsSDK};
    ScopedSlot m_Capsule{GetPrimitiveServices().setCapsuleHeight, &SetCapsuleHeightOfPrimitive};
};
