/*
 * Builds the closed low-polygon meshes that stand in for a box, a sphere and a capsule, and works
 * out the sizes those shapes take under a scale. The builders overwrite a caller's SkeletonMesh
 * through one helper, and CreateSkeletonFromMesh then describes that mesh to the kit.
 * SignedVolume6 gives a check on the winding of the index tables. The scaling functions are pure
 * arithmetic that drops the sign of a mirrored scale and keeps radii and cylinder heights above
 * zero.
 */
#include "Runtime/Physics/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
void Fill(SkeletonMesh& mesh, std::initializer_list<Vector3f> vertices, std::initializer_list<uint32_t> indices)
{
    mesh.vertices.assign(vertices.begin(), vertices.end());
    mesh.indices.assign(indices.begin(), indices.end());
}
} // namespace

void BuildBoxSkeleton(const Vector3f& e, SkeletonMesh& mesh)
{
    // Each face as two triangles wound counter-clockwise seen from outside, so the skeleton's
    // normals point away from the box as the sphere's and capsule's do.
    Fill(mesh,
         {Vector3f(e.x, -e.y, -e.z), Vector3f(e.x, -e.y, e.z), Vector3f(e.x, e.y, -e.z), Vector3f(e.x, e.y, e.z),
          Vector3f(-e.x, -e.y, -e.z), Vector3f(-e.x, -e.y, e.z), Vector3f(-e.x, e.y, -e.z), Vector3f(-e.x, e.y, e.z)},
         {0, 3, 1, 0, 2, 3, 3, 6, 7, 3, 2, 6, 1, 7, 5, 1, 3, 7,
          4, 7, 6, 4, 5, 7, 1, 4, 0, 5, 4, 1, 4, 2, 0, 4, 6, 2});
}

// An octahedron of six points on the sphere: bottom 0, a ring 1 to 4 at y = 0, top 5. It lies
// inside the sphere and touches it only at those points.
void BuildSphereSkeleton(float a, SkeletonMesh& mesh)
{
    Fill(mesh,
         {Vector3f(0, -a, 0), Vector3f(-a, 0, 0), Vector3f(0, 0, -a), Vector3f(a, 0, 0), Vector3f(0, 0, a),
          Vector3f(0, a, 0)},
         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4});
}

// The sphere's octahedron cut at the ring and pulled apart: ring 1 to 4 at y = -h, ring 5 to 8 at
// y = h. Here h is half the cylinder, so the tips sit at plus and minus (a + h). The 16 triangles
// are four per cap and eight for the sides.
void BuildCapsuleSkeleton(float a, float h, SkeletonMesh& mesh)
{
    Fill(mesh,
         {Vector3f(0, -a - h, 0), Vector3f(-a, -h, 0), Vector3f(0, -h, -a), Vector3f(a, -h, 0), Vector3f(0, -h, a),
          Vector3f(-a, h, 0), Vector3f(0, h, -a), Vector3f(a, h, 0), Vector3f(0, h, a), Vector3f(0, a + h, 0)},
         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
          3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8});
}

float SignedVolume6(const SkeletonMesh& mesh)
{
    float volume = 0.0f;
    // Testing i + 2 skips an incomplete last triangle and yields zero for an empty mesh. Each
    // triple product is six times the volume of the tetrahedron to the origin; the sphere mesh of
    // radius 1 sums eight ones to 8.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    {
        const Vector3f& a = mesh.vertices[mesh.indices[i]];
        const Vector3f& b = mesh.vertices[mesh.indices[i + 1]];
        const Vector3f& c = mesh.vertices[mesh.indices[i + 2]];
        volume += Dot(a, Cross(b, c));
    }
    return volume;
}

NxCCDSkeleton* CreateSkeletonFromMesh(const SkeletonMesh& mesh)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return nullptr;
    NxSimpleTriangleMesh desc;
    desc.numVertices = uint32_t(mesh.vertices.size());
    desc.numTriangles = uint32_t(mesh.indices.size() / 3);
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = 3 * sizeof(uint32_t);
    // The description points into the mesh's own arrays, so the mesh must stay alive and unchanged
    // through the call.
    desc.points = mesh.vertices.data();
    desc.triangles = mesh.indices.data();
    desc.flags = 0;
    return sdk->createCCDSkeleton(desc);
}

Vector3f ScaledBoxHalfExtents(const Vector3f& size, const Vector3f& s)
{
    return Vector3f(std::fabs(s.x * size.x * 0.5f), std::fabs(s.y * size.y * 0.5f), std::fabs(s.z * size.z * 0.5f));
}

float ScaledSphereRadius(float radius, const Vector3f& s)
{
    const float largest = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    // The floor keeps a zero radius or a zero scale from giving the kit a sphere without size.
    return std::max(std::fabs(radius * largest), 0.00001f);
}

void ScaledCapsuleDimensions(float radius, float height, int direction, const Vector3f& s, float& scaledRadius,
                             float& scaledHeight)
{
    const float axes[3] = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    const int along = direction == 0 || direction == 2 ? direction : 1;
    // For radius 0.5, height 2, direction 1 and scale (1, 2, 3), across is 3 and the radius 1.5;
    // the height is 2 * 2 - 2 * 1.5 = 1.
    const float across = std::max(axes[(along + 1) % 3], axes[(along + 2) % 3]);
    scaledRadius = std::max(across * radius, 0.00001f);
    // The kit's height is the cylinder between the caps: the total height less two radii, the
    // radius taken before its floor.
    scaledHeight = std::max(std::max(std::fabs(axes[along] * height), 0.00001f) - 2.0f * across * radius, 0.00001f);
}
