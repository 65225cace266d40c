/*
 * Takes over a mesh's vertex and index buffers, orients the triangles outward and measures the
 * radius about the local origin. The signed volume decides whether the winding must be reversed.
 */
#include "Platform/PhysicsKit/NxCCDSkeleton.h"

#include <algorithm>

NxCCDSkeleton::NxCCDSkeleton(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices)
    : m_Vertices(kMemPhysics), m_Indices(kMemPhysics)
{
    // Both members start empty, so the swap takes the data without a copy and leaves the caller's
    // arrays empty.
    m_Vertices.swap(vertices);
    m_Indices.swap(indices);
    // A skeleton wound inward would face its normals into the body: turn it outward.
    if (getSignedVolume6() < 0.0f)
        for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
            std::swap(m_Indices[t + 1], m_Indices[t + 2]);
    // The radius is measured from the local origin, not from the mesh's centre.
    for (const Vector3f& v : m_Vertices)
        m_BoundingRadius = std::max(m_BoundingRadius, Magnitude(v));
}

float NxCCDSkeleton::getSignedVolume6() const
{
    float volume = 0.0f;
    // Each term is six times the signed volume of the tetrahedron from the origin to one triangle.
    // On a closed mesh the parts outside cancel, so the origin need not lie inside.
    for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
        volume += Dot(m_Vertices[m_Indices[t]], Cross(m_Vertices[m_Indices[t + 1]], m_Vertices[m_Indices[t + 2]]));
    return volume;
}
