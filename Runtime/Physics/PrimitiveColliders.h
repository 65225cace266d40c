// The shared part of the three primitive colliders: the skeleton meshes they build for continuous
// collision and the scaled dimensions they hand to the kit. The classes themselves are in
// BoxCollider.h, SphereCollider.h and CapsuleCollider.h.
#pragma once

#include <cstdint>

#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class NxCCDSkeleton;

// A closed triangle mesh, wound outward (counter-clockwise seen from outside).
struct SkeletonMesh
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint32_t> indices;   // three per triangle
};

void BuildBoxSkeleton(const Vector3f& halfExtents, SkeletonMesh& mesh);
void BuildSphereSkeleton(float radius, SkeletonMesh& mesh);
// Along Y; cylinderHeight is the length between the two cap centres.
void BuildCapsuleSkeleton(float radius, float cylinderHeight, SkeletonMesh& mesh);
// Six times the signed volume: positive for an outward-wound closed mesh.
float SignedVolume6(const SkeletonMesh& mesh);
// The kit's skeleton of the mesh, or null (with the kit's error) when the kit refuses it.
NxCCDSkeleton* CreateSkeletonFromMesh(const SkeletonMesh& mesh);

// The kit's dimensions under a lossy scale s. The capsule lies along `direction` (0 X, 1 Y, 2 Z,
// anything else Y): its radius scales by the larger of the two axes across, its height by the axis
// along it; the height is the cylinder between the caps.
Vector3f ScaledBoxHalfExtents(const Vector3f& size, const Vector3f& scale);
float ScaledSphereRadius(float radius, const Vector3f& scale);
void ScaledCapsuleDimensions(float radius, float height, int direction, const Vector3f& scale, float& scaledRadius,
                             float& scaledHeight);
