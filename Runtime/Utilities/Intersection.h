// Overlap tests between boxes, spheres, planes and segments: the inner loops of culling, shadow casting,
// light influence and physics queries. No square roots, no allocation.
#pragma once

#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Sphere.h"
#include "Runtime/Utilities/Vector3.h"

// The boxes overlap; boxes that only touch do not.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// The boxes overlap or touch.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectAABBSphere(const AABB& box, const Sphere& s);

// False when the box lies entirely on the outer side of any plane. Conservative: a box straddling two
// planes outside a frustum corner counts as intersecting.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
// Tests plane i only when bit i of mask is set.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned mask);

bool IntersectSpherePlaneBounds(const Vector3f& center, float radius, const Plane* planes, int count);
bool IntersectSphereFrustum(const Vector3f& center, float radius, const Plane planes[6]);

// The point where the segment a-b crosses the plane; false, with out untouched, when the segment is
// parallel within 1e-6 or does not reach the plane.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& out);
