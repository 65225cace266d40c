/*
 * Converts, grows, merges, transforms and measures axis-aligned boxes held as centre and half
 * extent or as two corners. Growing and merging work through per-axis minimum and maximum of
 * corners, while the distance queries and most transforms use centre and extent directly. The
 * transforms finish computing before they write their output, so the output may be the input box
 * itself.
 */
#include "Runtime/Utilities/AABB.h"

#include "Runtime/Utilities/Quaternion.h"

#include <cmath>
#include <limits>

// Built from literals rather than Vector3f::zero so that it is constant-initialised: static initialisers
// of other files may read it before this file's dynamic initialisers would run.
const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// Expects a box that holds at least one point: the empty one, +infinity to -infinity, gives a NaN
// centre and a negative infinite extent.
void AABB::FromMinMaxAABB(const MinMaxAABB& box)
{
    m_Center = box.GetCenter();
    m_Extent = box.GetExtent();
}

void AABB::GetVertices(Vector3f out[8]) const
{
    for (int k = 0; k < 8; ++k)
        out[k] = Vector3f(m_Center.x + ((k & 1) ? m_Extent.x : -m_Extent.x),
                          m_Center.y + ((k & 2) ? m_Extent.y : -m_Extent.y),
                          m_Center.z + ((k & 4) ? m_Extent.z : -m_Extent.z));
}

void AABB::Encapsulate(const Vector3f& p)
{
    // Goes through corners because moving one side changes both centre and extent. On one axis,
    // centre 0 and extent 1 with p at 3 give corners -1 and 3, so centre 1 and extent 2.
    Vector3f min = Min(m_Center - m_Extent, p);
    Vector3f max = Max(m_Center + m_Extent, p);
    m_Center = (max + min) * 0.5f;
    m_Extent = (max - min) * 0.5f;
}

bool AABB::IsInside(const Vector3f& p) const
{
    Vector3f o = p - m_Center;
    return std::fabs(o.x) <= m_Extent.x && std::fabs(o.y) <= m_Extent.y && std::fabs(o.z) <= m_Extent.z;
}

// The numbering differs from AABB::GetVertices: corner 2 is (max, max, min) here but (min, max,
// min) there, so index tables for one do not fit the other.
void MinMaxAABB::GetVertices(Vector3f out[8]) const
{
    out[0] = Vector3f(m_Min.x, m_Min.y, m_Min.z);
    out[1] = Vector3f(m_Max.x, m_Min.y, m_Min.z);
    out[2] = Vector3f(m_Max.x, m_Max.y, m_Min.z);
    out[3] = Vector3f(m_Min.x, m_Max.y, m_Min.z);
    out[4] = Vector3f(m_Min.x, m_Min.y, m_Max.z);
    out[5] = Vector3f(m_Max.x, m_Min.y, m_Max.z);
    out[6] = Vector3f(m_Max.x, m_Max.y, m_Max.z);
    out[7] = Vector3f(m_Min.x, m_Max.y, m_Max.z);
}

MinMaxAABB MergeMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    MinMaxAABB result;
    // An empty a leaves the result as the default empty box, whose infinities give way to b's
    // corners below. Two empty boxes give the empty box.
    if (a.m_Min != Vector3f::infinityVec && a.m_Max != -Vector3f::infinityVec)
        result = a;
    if (b.m_Min == Vector3f::infinityVec || b.m_Max == -Vector3f::infinityVec)
        return result;
    // Both of b's corners take part, so a b with swapped corners still merges into a valid box.
    result.m_Min = Min(result.m_Min, Min(b.m_Max, b.m_Min));
    result.m_Max = Max(result.m_Max, Max(b.m_Max, b.m_Min));
    return result;
}

namespace
{
// Extent of a box with extent e under the 3x3 part r (column-major, element (row, col) at r[row + 3·col]).
Vector3f RotateExtent(const Matrix3x3f& r, const Vector3f& e)
{
    Vector3f result;
    for (int row = 0; row < 3; ++row)
        result[row] = (std::fabs(r.Get(row, 0) * e.x) + std::fabs(r.Get(row, 1) * e.y)) + std::fabs(r.Get(row, 2) * e.z);
    return result;
}
} // namespace

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    const Vector3f c = box.m_Center;
    const Vector3f e = box.m_Extent;
    Vector3f center, extent;
    for (int r = 0; r < 3; ++r)
    {
        center[r] = m.Get(r, 3) + ((m.Get(r, 0) * c.x + m.Get(r, 1) * c.y) + m.Get(r, 2) * c.z);
        // Absolute values add up the reach of the three box axes whatever their sign. A 90 degree
        // turn about z takes extent (1, 2, 3) to (2, 1, 3); a 45 degree turn takes (1, 1, 1) to
        // about (1.41, 1.41, 1).
        extent[r] = (std::fabs(m.Get(r, 0) * e.x) + std::fabs(m.Get(r, 1) * e.y)) + std::fabs(m.Get(r, 2) * e.z);
    }
    out.m_Center = center;
    out.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    const Vector3f extent = RotateExtent(r, box.m_Extent);
    const Vector3f center = r.MultiplyVector3(box.m_Center) + position;
    out.m_Center = center;
    out.m_Extent = extent;
}

void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    // The conjugate equals the inverse only for a unit quaternion, so rotation must be normalised.
    QuaternionToMatrix3x3(Conjugate(rotation), r);
    const Vector3f extent = RotateExtent(r, box.m_Extent);
    // Undoes rotate-then-move in reverse order, so the position comes off before the rotation is
    // applied.
    const Vector3f center = r.MultiplyVector3(box.m_Center - position);
    out.m_Center = center;
    out.m_Extent = extent;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    box.GetVertices(corners);
    Vector3f min = Vector3f::infinityVec;
    Vector3f max = -Vector3f::infinityVec;
    for (const Vector3f& corner : corners)
    {
        Vector3f p = m.MultiplyPoint3(corner);
        min = Min(min, p);
        max = Max(max, p);
    }
    out.m_Center = (max + min) * 0.5f;
    out.m_Extent = (max - min) * 0.5f;
}

float CalculateSqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    const Vector3f o = p - box.m_Center;
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float e = box.m_Extent[axis];
        // An axis adds nothing while the point lies between its two faces; beyond one it adds the
        // squared overshoot. Offset -5 with extent 2 gives delta -3 and adds 9.
        if (o[axis] < -e)
        {
            float delta = o[axis] + e;
            sum += delta * delta;
        }
        else if (o[axis] > e)
        {
            float delta = o[axis] - e;
            sum += delta * delta;
        }
    }
    return sum;
}

void ClosestPointOnAABB(const Vector3f& p, const AABB& box, Vector3f& closest, float& sqrDistance)
{
    const Vector3f o = p - box.m_Center;
    Vector3f clamped = o;
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float e = box.m_Extent[axis];
        if (o[axis] < -e)
        {
            float delta = o[axis] + e;
            sum += delta * delta;
            clamped[axis] = -e;
        }
        else if (o[axis] > e)
        {
            float delta = o[axis] - e;
            sum += delta * delta;
            clamped[axis] = e;
        }
    }
    // A point inside is returned unchanged, since rebuilding it as centre plus offset could round
    // it to a slightly different position.
    if (sum != 0.0f)
    {
        closest = box.m_Center + clamped;
        sqrDistance = sum;
    }
    else
    {
        closest = p;
        sqrDistance = 0.0f;
    }
}
