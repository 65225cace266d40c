// Mesh descriptions and the triangle mesh made from cooked data (static ground and level geometry).
// Supports: 16- or 32-bit indices in the description, face indices and barycentric hits in raycasts.
#pragma once

#include "Platform/PhysicsKit/NxTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

enum NxMeshFlags
{
    NX_MF_FLIPNORMALS = 1,
    NX_MF_16_BIT_INDICES = 2
};

// A plain indexed triangle list, as handed to cooking and skeleton creation.
struct NxSimpleTriangleMesh
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;  // three indices per triangle
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;

    // Counts, strides and pointers are consistent, every index is in range, every point finite and
    // at least one triangle has an area.
    bool isValid() const;
};

typedef NxSimpleTriangleMesh NxTriangleMeshDesc;

class NxTriangleMesh
{
public:
    ~NxTriangleMesh(); // released through its owner (SDK, scene or actor)
    uint32_t getVertexCount() const { return uint32_t(m_Vertices.size()); }
    uint32_t getTriangleCount() const { return uint32_t(m_Indices.size() / 3); }
    const Vector3f* getVertices() const { return m_Vertices.data(); }
    const uint32_t* getIndices() const { return m_Indices.data(); }
    uint32_t getReferenceCount() const { return m_ReferenceCount; }

    struct Backend;
    Backend* getBackend() const { return m_Backend; }

private:
    friend class NxPhysicsSDK;
    friend class NxScene;
    friend class NxActor;
    friend class NxShape;
    NxTriangleMesh(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices);

    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<uint32_t> m_Indices;
    uint32_t m_ReferenceCount = 0;  // shapes using the mesh
    Backend* m_Backend = nullptr;   // owned
};
