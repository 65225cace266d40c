// Axis-aligned boxes: AABB (centre and half extent, the form meshes, renderers and physics store) and
// MinMaxAABB (corners, the form used while accumulating bounds), with their transforms.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector3.h"

struct Quaternionf;
class MinMaxAABB;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent; // half sizes, never negative for a valid box

    AABB() : m_Center(Vector3f::zero), m_Extent(Vector3f::zero) {}
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box) { FromMinMaxAABB(box); }

    Vector3f& GetCenter() { return m_Center; }
    const Vector3f& GetCenter() const { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent) { m_Center = center; m_Extent = extent; }

    void FromMinMaxAABB(const MinMaxAABB& box);
    // Corner k = centre ± extent, bit 0 of k selecting +x, bit 1 +y, bit 2 +z.
    void GetVertices(Vector3f out[8]) const;
    // Grows the box to contain p.
    void Encapsulate(const Vector3f& p);
    // Closed box: points on the faces are inside.
    bool IsInside(const Vector3f& p) const;

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    static const AABB zero;
};

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    // The invalid (empty) box: minimum +infinity, maximum -infinity.
    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init()
    {
        m_Min = Vector3f::infinityVec;
        m_Max = -Vector3f::infinityVec;
    }
    bool IsValid() const { return !(m_Min == Vector3f::infinityVec || m_Max == -Vector3f::infinityVec); }

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Max + m_Min) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }

    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    // Ring order: the four min.z corners (min.x,min.y), (max.x,min.y), (max.x,max.y), (min.x,max.y), then
    // the same four at max.z.
    void GetVertices(Vector3f out[8]) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

inline bool CompareApproximately(const AABB& a, const AABB& b, float epsilon = 1e-5f)
{
    return CompareApproximately(a.m_Center, b.m_Center, epsilon) && CompareApproximately(a.m_Extent, b.m_Extent, epsilon);
}

// Union of two boxes, either of which may be the invalid box.
MinMaxAABB MergeMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);

// Bounds of the box under an affine matrix, by the absolute-matrix method (no corner transforms).
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
// Bounds of the box rotated, then moved.
void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// Bounds of the box in the local space of position and rotation.
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// Bounds of the eight transformed corners: tighter for projective matrices, eight times the work.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out);

// Squared distance from p to the box, 0 inside.
float CalculateSqrDistancePointAABB(const Vector3f& p, const AABB& box);
// The closest point of the box to p (p itself inside) and its squared distance.
void ClosestPointOnAABB(const Vector3f& p, const AABB& box, Vector3f& closest, float& sqrDistance);
