// Ray queries against the main physics scene: the record of a closest hit, the batch segment query
// that other modules reach through IRaycast (the particles' world collision, from job threads), and
// the glue of the kit's character-controller manager, which nothing in the engine gives a controller.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/IRaycast.h"
#include "Runtime/Utilities/LightweightLock.h"
#include "Runtime/Utilities/Vector3.h"

class Collider;
class NxControllerManager;
class NxScene;

// The closest hit of a ray, as the scripts' RaycastHit sees it (the binding swaps the collider
// for its wrapper). Field order is the managed record's.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID = 0;
    float distance = 0.0f;
    float u = 0.0f, v = 0.0f;     // barycentric position inside the hit triangle
    Collider* collider = nullptr; // the hit shape's user data
};

// The batch segment query over the main scene (whichever scene is current at the call). The shape set is gathered once per batch; each shape's
// own ray test runs under the one lock, since callers run batches from several worker threads.
class PhysXRaycast : public IRaycast
{
public:
    // At most this many shapes are considered per batch; the rest are not tested.
    enum { kMaxShapes = 256 };

    size_t IntersectSegments(const dynamic_array<RaycastSegment>& segments, dynamic_array<RaycastSegmentHit>& hits,
                             uint32_t layerMask, bool staticOnly, bool* truncated = nullptr) override;

private:
    LightweightLock m_Lock;
};

// Start-up and shut-down of the module's ray query (installed as GetRaycastInterface) and of the
// character-controller manager.
void CreateRaycastInterface();
void DestroyRaycastInterface();
void CreateControllerManager();
void ReleaseControllerManager();
NxControllerManager* GetControllerManager();

// One controller's hit of a shape, kept for "OnControllerColliderHit".
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

// The recorded hits of the controllers' moves (empty while no controller exists).
std::vector<ControllerHitRecord>& GetControllerHitRecords();

class NxUserControllerHitReport;
// The one hit report that controllers would be given: a shape hit is recorded when the
// controller's GameObject handles "OnControllerColliderHit"; nothing is ever pushed.
NxUserControllerHitReport& GetControllerHitReport();
