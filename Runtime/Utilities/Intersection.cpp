/*
 * Decides overlap by comparing distances with extents or radii. Boxes are compared axis by axis,
 * and plane sets reject a volume as soon as one plane has it wholly on its negative side. The
 * frustum versions are the same loops with six planes.
 */
#include "Runtime/Utilities/Intersection.h"

#include <cmath>

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // One separated axis is enough to reject. Centres 0 and 3 with extents 1 and 2 give 3 < 3, so
    // touching boxes fail here. The negated comparison also rejects NaN.
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::fabs(b.m_Center[axis] - a.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::fabs(b.m_Center[axis] - a.m_Center[axis]) <= a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& s)
{
    // Comparing squares avoids a root; a sphere that just touches the box does not count.
    return CalculateSqrDistancePointAABB(s.center, box) < s.radius * s.radius;
}

namespace
{
// The box is outside the plane when even its corner farthest along the normal is behind it.
inline bool IsOutside(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    const float dist = p.distance + Dot(n, box.m_Center);
    // Half the box's length along the normal: normal (0.6, 0.8, 0) with extents (1, 2, 5) gives
    // 0.6 + 1.6 = 2.2.
    const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
    return dist + reach < 0.0f;
}
} // namespace

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (IsOutside(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlaneBounds(box, planes, 6);
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned mask)
{
    // The loop ends past the highest set bit. The i < 32 test is needed when bit 31 is set,
    // because bit then shifts to 0 and would stay below mask.
    for (unsigned i = 0, bit = 1; i < 32 && bit <= mask; ++i, bit <<= 1)
        if ((mask & bit) && IsOutside(box, planes[i]))
            return false;
    return true;
}

bool IntersectSpherePlaneBounds(const Vector3f& center, float radius, const Plane* planes, int count)
{
    // The radius is compared with the plane distance directly, so normals must have unit length.
    for (int i = 0; i < count; ++i)
        if (Dot(planes[i].normal, center) + planes[i].distance + radius < 0.0f)
            return false;
    return true;
}

bool IntersectSphereFrustum(const Vector3f& center, float radius, const Plane planes[6])
{
    return IntersectSpherePlaneBounds(center, radius, planes, 6);
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& out)
{
    const Vector3f direction = b - a;
    const float denominator = Dot(direction, plane.normal);
    if (std::fabs(denominator) < 1e-6f)
        return false;
    // From height 4 to height -1 over the plane y = 0, t = -4 / -5 = 0.8.
    const float t = (-Dot(plane.normal, a) - plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    out = a + direction * t;
    return true;
}
