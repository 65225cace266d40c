// GameManager: the base of the engine-wide services that live in the manager slots. Its nine
// hooks let the player loop drive the physics manager and the master-server interface without
// knowing their classes; they do nothing by default.
#pragma once

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/Vector3.h"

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
    // Whether anything on a layer of layerMask lies on the ray (unit direction) within distance;
    // the physics manager answers, every other manager says no.
    virtual bool RaycastAny(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask)
    {
        (void)origin, (void)direction, (void)distance, (void)layerMask;
        return false;
    }
    virtual void SyncScene() {}
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
};
