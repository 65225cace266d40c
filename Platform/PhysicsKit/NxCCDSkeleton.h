// Small closed mesh that stands for a shape in continuous collision against fast motion.
// Supports: closed meshes of either winding (an inward-wound one is turned outward); its bounding
// radius sets the swept sphere of the shape's continuous collision.
#pragma once

#include "Platform/PhysicsKit/NxTriangleMesh.h"

class NxCCDSkeleton
{
public:
    uint32_t getVertexCount() const { return uint32_t(m_Vertices.size()); }
    uint32_t getTriangleCount() const { return uint32_t(m_Indices.size() / 3); }
    const uint32_t* getIndices() const { return m_Indices.data(); }
    float getBoundingRadius() const { return m_BoundingRadius; }
    // Six times the enclosed volume; positive once the kit has oriented the mesh.
    float getSignedVolume6() const;

private:
    friend class NxPhysicsSDK;
    NxCCDSkeleton(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices);

    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<uint32_t> m_Indices;
    float m_BoundingRadius = 0.0f;
};
