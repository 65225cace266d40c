/*
 * Checks raw indexed triangle lists and turns vertex and index arrays into a static Bullet mesh
 * with a bounding volume tree. PointAt and IndexAt hide the strides and index width from isValid.
 * The mesh object owns the arrays, and Bullet reads them in place, so they must not be resized or
 * freed while the Bullet shape exists.
 */
#include "Platform/PhysicsKit/NxTriangleMesh.h"

#include "Platform/PhysicsKit/KitInternal.h"

namespace
{
Vector3f PointAt(const NxSimpleTriangleMesh& mesh, uint32_t i)
{
    // Widening to size_t before multiplying keeps the byte offset from wrapping at 32 bits on
    // large meshes.
    const float* p = reinterpret_cast<const float*>(static_cast<const uint8_t*>(mesh.points) + size_t(i) * mesh.pointStrideBytes);
    return Vector3f(p[0], p[1], p[2]);
}

uint32_t IndexAt(const NxSimpleTriangleMesh& mesh, uint32_t triangle, int corner)
{
    const uint8_t* base = static_cast<const uint8_t*>(mesh.triangles) + size_t(triangle) * mesh.triangleStrideBytes;
    if (mesh.flags & NX_MF_16_BIT_INDICES)
        return reinterpret_cast<const uint16_t*>(base)[corner];
    return reinterpret_cast<const uint32_t*>(base)[corner];
}
}

bool NxSimpleTriangleMesh::isValid() const
{
    if (numVertices < 3 || numTriangles < 1 || !points || !triangles || pointStrideBytes < 12)
        return false;
    uint32_t indexSize = (flags & NX_MF_16_BIT_INDICES) ? 2 : 4;
    if (triangleStrideBytes < 3 * indexSize)
        return false;
    for (uint32_t i = 0; i < numVertices; ++i)
        if (!NxIsFinite(PointAt(*this, i)))
            return false;
    bool anyArea = false;
    for (uint32_t t = 0; t < numTriangles; ++t)
    {
        uint32_t a = IndexAt(*this, t, 0), b = IndexAt(*this, t, 1), c = IndexAt(*this, t, 2);
        // Must come before the PointAt calls below, which would otherwise read outside the point
        // array.
        if (a >= numVertices || b >= numVertices || c >= numVertices)
            return false;
        Vector3f n = Cross(PointAt(*this, b) - PointAt(*this, a), PointAt(*this, c) - PointAt(*this, a));
        // The cross product is twice the triangle's area, so its square is compared: legs of 0.01
        // at a right angle give 1e-8 and pass. Flat triangles are tolerated as long as one has
        // area.
        anyArea = anyArea || Dot(n, n) > 1e-20f;
    }
    return anyArea;
}

NxTriangleMesh::NxTriangleMesh(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices)
    : m_Vertices(kMemPhysics), m_Indices(kMemPhysics)
{
    // Swapping takes over the caller's buffers without copying; the caller is left with the empty
    // arrays.
    m_Vertices.swap(vertices);
    m_Indices.swap(indices);
    m_Backend = MIREL_NEW(Backend, kMemPhysics)();
    btIndexedMesh part;
    part.m_numTriangles = int(m_Indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = int(m_Vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Vertices.data());
    part.m_vertexStride = sizeof(Vector3f);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    m_Backend->array = new btTriangleIndexVertexArray();
    m_Backend->array->addIndexedMesh(part, PHY_INTEGER);
    // The tree is built inside this constructor, so the part must already be in the array.
    m_Backend->shape = new btBvhTriangleMeshShape(m_Backend->array, true, true);
}

NxTriangleMesh::~NxTriangleMesh()
{
    // The shape refers to the array, so it goes first.
    delete m_Backend->shape;
    delete m_Backend->array;
    MIREL_DELETE(m_Backend, kMemPhysics);
}
