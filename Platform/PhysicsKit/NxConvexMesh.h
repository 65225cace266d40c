// Convex hull made from cooked points, usable on moving bodies.
// Supports: hull points as given (the hull is implicit), shapes on static and dynamic actors.
#pragma once

#include "Platform/PhysicsKit/NxTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

enum NxConvexFlags
{
    NX_CF_COMPUTE_CONVEX = 1
};

struct NxConvexMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t pointStrideBytes = 12;
    const void* points = nullptr;
    uint32_t flags = NX_CF_COMPUTE_CONVEX;

    // At least four finite points that span a volume.
    bool isValid() const;
};

class NxConvexMesh
{
public:
    ~NxConvexMesh(); // released through its owner (SDK, scene or actor)
    uint32_t getVertexCount() const { return uint32_t(m_Points.size()); }
    const Vector3f* getVertices() const { return m_Points.data(); }
    uint32_t getReferenceCount() const { return m_ReferenceCount; }

    struct Backend;
    Backend* getBackend() const { return m_Backend; }

private:
    friend class NxPhysicsSDK;
    friend class NxScene;
    friend class NxActor;
    friend class NxShape;
    explicit NxConvexMesh(dynamic_array<Vector3f>& points);

    dynamic_array<Vector3f> m_Points;
    uint32_t m_ReferenceCount = 0;
    Backend* m_Backend = nullptr;  // owned
};
