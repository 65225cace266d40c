// Geometry for shadow and light set-up: frustum corners and slices, slice bounding spheres, convex
// polygon clipping, the frustum hull clipped to scene bounds and extruded along the light, and projected
// bounds of clipped polygons. All scratch storage is fixed-size and local; nothing allocates except the
// caller's output container.
#pragma once

#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>

// Capacities of the fixed scratch storage. Work that would not fit is refused (see the .cpp), never
// written past the end.
enum
{
    kFrustumClipMaxFaces = 128,       // faces per face list of ClipFrustumHullToBounds
    kFrustumClipMaxVertices = 256,    // vertices per face list
    kFrustumClipMaxCapPoints = 256,   // points of the cap list
    kProjectedBoundsMaxVertices = 128 // clipped vertices buffered by CalculateProjectedBounds
};

// The eight corners of the clip-space cube mapped through clipToWorld: near ring (-1,-1), (+1,-1),
// (+1,+1), (-1,+1) at clip z = -1, then the far ring in the same order at z = +1. A corner whose w is
// within 1e-7 of zero becomes (0, 0, 0).
void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f corners[8]);

// Corners of the part of the frustum between two fractions (0 near, 1 far) of its side edges.
void GetFrustumSliceCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f slice[8]);

// A sphere containing a frustum slice given by its eight corners.
void CalculateSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);

// The sphere through four points; four coplanar points give no finite sphere.
void CalculateCircumsphere(const Vector3f points[4], Vector3f& center, float& radius);

// Sutherland-Hodgman: the part of a convex polygon of count (3..255) vertices on the inner side of the
// plane goes to out, every crossing point is also appended to cap (which collects the section of a solid
// over all of its faces). out needs room for count + 1 vertices (count + count / 2 for polygons that
// rounding made slightly non-convex), cap for count more points. Counts never exceed 255. True when the
// result is not empty.
bool ClipPolygonAgainstPlane(int count, const Vector3f* in, const Plane& plane, unsigned char& outCount, Vector3f* out,
                             unsigned char& capCount, Vector3f* cap);

// The frustum clipped to the box, as its vertices (repeated where faces share them), each followed by
// the point where the ray from it along -direction leaves the box. Writes at most capacity points (a vertex
// is written only together with its exit point) and returns how many; 0 when the frustum does not reach
// the box. kFrustumHullMaxPoints is always enough.
int ClipFrustumHullToBounds(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& bounds,
                            Vector3f* points, int capacity);

// Enough room for any result of ClipFrustumHullToBounds: each surviving vertex and its exit point.
enum { kFrustumHullMaxPoints = kFrustumClipMaxVertices * 2 };

// The same, appended to a growable container (std::vector or dynamic_array of Vector3f), reserved once.
template<class PointContainer>
void ClipFrustumHullToBounds(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& bounds, PointContainer& points)
{
    Vector3f scratch[kFrustumHullMaxPoints];
    int count = ClipFrustumHullToBounds(corners, direction, bounds, scratch, kFrustumHullMaxPoints);
    if (count == 0)
        return;
    points.reserve(points.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        points.push_back(scratch[i]);
}

// Grows bounds by the projected vertices of each polygon clipped to the plane (bounds is not reset: start
// from the invalid box), then clamps x and y to [-1, 1]. A polygon whose worst-case clip (count + count/2
// vertices) exceeds the scratch, i.e. one of more than 85 vertices, is skipped.
void CalculateProjectedBounds(const Vector3f* vertices, const unsigned char* counts, int polygonCount, const Plane& plane,
                              const Matrix4x4f& projection, MinMaxAABB& bounds);
