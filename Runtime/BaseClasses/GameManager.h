// GameManager: the base of the engine-wide services that live in the manager slots. Its nine
// hooks let the player loop drive the physics manager and the master-server interface without
// knowing their classes; they do nothing by default.
#pragma once

#include "Runtime/BaseClasses/BaseObject.h"

class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object, 9, 1)
public:
    GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    // Clears every slot of the manager table that points at this manager.
    ~GameManager() override;

    virtual void RestoreInterpolatedTransforms() {}
    virtual void UpdateCloth() {}
    virtual void Simulate(float) {}
    virtual void InterpolateTransforms() {}
    virtual void RecreateScene() {}
    virtual bool RaycastAny() { return false; }
    virtual void SyncScene() {}
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
};
