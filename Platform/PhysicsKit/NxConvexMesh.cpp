/*
 * Checks that a point set can form a solid hull, and holds the points of a finished one. The check
 * looks for four points in turn: a start, one apart from it, one off their line and one off their
 * plane. The mesh object owns its backend from construction to destruction.
 */
#include "Platform/PhysicsKit/NxConvexMesh.h"

#include "Platform/PhysicsKit/KitInternal.h"

bool NxConvexMeshDesc::isValid() const
{
    // A stride below 12 bytes would make neighbouring points overlap, as each is three floats.
    if (numVertices < 4 || !points || pointStrideBytes < 12)
        return false;
    Vector3f lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    const uint8_t* base = static_cast<const uint8_t*>(points);
    dynamic_array<Vector3f> all(kMemTempAlloc);
    for (uint32_t i = 0; i < numVertices; ++i)
    {
        const float* p = reinterpret_cast<const float*>(base + size_t(i) * pointStrideBytes);
        Vector3f v(p[0], p[1], p[2]);
        if (!NxIsFinite(v))
            return false;
        all.push_back(v);
    }
    // Spans a volume: some four points form a tetrahedron of non-zero volume.
    const Vector3f& a = all[0];
    size_t b = 1;
    // The limit is on the squared distance, so points within about 1e-6 of the first count as the
    // same point.
    while (b < all.size() && SqrMagnitude(all[b] - a) < 1e-12f)
        ++b;
    if (b == all.size())
        return false;
    size_t c = b + 1;
    Vector3f normal;
    for (; c < all.size(); ++c)
    {
        // The cross product vanishes while the third point lies on the line through the first two;
        // otherwise it is the normal of their plane.
        normal = Cross(all[b] - a, all[c] - a);
        if (SqrMagnitude(normal) > 1e-12f)
            break;
    }
    if (c >= all.size())
        return false;
    // Starting after c loses nothing: the points skipped before it coincide with the first or lie
    // on the line, so they are in the plane too.
    for (size_t d = c + 1; d < all.size(); ++d)
        if (std::fabs(Dot(normal, all[d] - a)) > 1e-6f)
            return true;
    return false;
}

NxConvexMesh::NxConvexMesh(dynamic_array<Vector3f>& points) : m_Points(kMemPhysics)
{
    // Takes the caller's buffer and leaves it with the empty one.
    m_Points.swap(points);
    m_Backend = MIREL_NEW(Backend, kMemPhysics)();
}

NxConvexMesh::~NxConvexMesh()
{
    MIREL_DELETE(m_Backend, kMemPhysics);
}
