#include "Runtime/Utilities/FrustumGeometry.h"

#include "Runtime/Utilities/Intersection.h"

#include <cmath>
#include <utility>

namespace
{
// Guards the fixed face and cap lists of ClipFrustumHullToBounds. Eight corners clipped by six planes
// stay far inside them (at most 12 faces), so a false here is a broken internal invariant: the clip is
// abandoned (nothing appended, as when the frustum misses the box) instead of overrunning the buffer.
// Math stays free of logging, so this reports only through its result; it is the place for the engine's
// hard assert.
inline bool ScratchFits(bool condition)
{
    return condition;
}

const float kClipCorners[8][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
};

const int kFrustumFaces[6][4] = {
    {0, 1, 2, 3}, // near
    {7, 6, 5, 4}, // far
    {0, 3, 7, 4}, // left
    {1, 5, 6, 2}, // right
    {4, 5, 1, 0}, // bottom
    {6, 7, 3, 2}, // top
};

// Projects p through m with the perspective divide; a w within 1e-7 of zero gives the origin.
inline Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f result;
    m.PerspectiveMultiplyPoint3(p, result);
    return result;
}

struct FaceList
{
    Vector3f vertices[kFrustumClipMaxVertices];
    unsigned char counts[kFrustumClipMaxFaces];
    int faceCount;
    int vertexCount;
};

// Where the ray p - t·direction (t ≥ 0) leaves the box, by the slab method; false when it misses.
bool RayExitPoint(const Vector3f& p, const Vector3f& direction, const MinMaxAABB& box, Vector3f& exit)
{
    float tMin = -1e30f;
    float tMax = 1e30f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = -direction[axis];
        if (std::fabs(d) < 1e-10f)
        {
            if (p[axis] < box.m_Min[axis] || p[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t1 = (box.m_Min[axis] - p[axis]) / d;
        float t2 = (box.m_Max[axis] - p[axis]) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > tMin)
            tMin = t1;
        if (t2 < tMax)
            tMax = t2;
        if (tMin > tMax)
            return false;
    }
    if (tMax >= 0.0f)
        exit = p - direction * tMax;
    else if (tMin >= 0.0f)
        exit = p - direction * tMin;
    else
        return false;
    return true;
}
} // namespace

void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f corners[8])
{
    for (int k = 0; k < 8; ++k)
        corners[k] = ProjectPoint(clipToWorld, Vector3f(kClipCorners[k]));
}

void GetFrustumSliceCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f slice[8])
{
    for (int k = 0; k < 4; ++k)
    {
        slice[k] = corners[k] * (1.0f - nearFraction) + corners[k + 4] * nearFraction;
        slice[k + 4] = corners[k] * (1.0f - farFraction) + corners[k + 4] * farFraction;
    }
}

void CalculateSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    // Two opposite side edges' corners span the slice: near bottom-left, near top-left, far bottom-right
    // and far top-left. The midpoint of either diagonal pair is tried before the exact circumsphere.
    const Vector3f p[4] = {corners[0], corners[3], corners[5], corners[7]};

    Vector3f candidate = (p[2] + p[3]) * 0.5f;
    float sqrRadius = SqrMagnitude(p[2] - candidate);
    if (SqrMagnitude(p[0] - candidate) <= sqrRadius && SqrMagnitude(p[1] - candidate) <= sqrRadius)
    {
        center = candidate;
        radius = std::sqrt(sqrRadius);
        return;
    }

    candidate = (p[0] + p[1]) * 0.5f;
    sqrRadius = SqrMagnitude(p[0] - candidate);
    if (SqrMagnitude(p[2] - candidate) <= sqrRadius && SqrMagnitude(p[3] - candidate) <= sqrRadius)
    {
        center = candidate;
        radius = std::sqrt(sqrRadius);
        return;
    }

    CalculateCircumsphere(p, center, radius);
}

void CalculateCircumsphere(const Vector3f points[4], Vector3f& center, float& radius)
{
    // Rows i are the points; the columns are chosen per determinant (Cramer's rule on the sphere equation).
    float s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = SqrMagnitude(points[i]);

    auto determinant = [&](auto column0, auto column1, auto column2, auto column3) {
        Matrix4x4f m;
        for (int i = 0; i < 4; ++i)
        {
            m.Get(i, 0) = column0(i);
            m.Get(i, 1) = column1(i);
            m.Get(i, 2) = column2(i);
            m.Get(i, 3) = column3(i);
        }
        return static_cast<float>(m.GetDeterminant());
    };
    auto X = [&](int i) { return points[i].x; };
    auto Y = [&](int i) { return points[i].y; };
    auto Z = [&](int i) { return points[i].z; };
    auto S = [&](int i) { return s[i]; };
    auto One = [](int) { return 1.0f; };

    const float a = determinant(X, Y, Z, One);
    const float bx = determinant(S, Y, Z, One);
    const float by = determinant(X, S, Z, One);
    const float bz = determinant(X, Y, S, One);
    const float c = determinant(S, X, Y, Z);

    center = Vector3f(static_cast<float>(0.5 * static_cast<double>(bx) / static_cast<double>(a)),
                      static_cast<float>(0.5 * static_cast<double>(by) / static_cast<double>(a)),
                      static_cast<float>(0.5 * static_cast<double>(bz) / static_cast<double>(a)));
    radius = std::sqrt(SqrMagnitude(center) - c / a);
}

bool ClipPolygonAgainstPlane(int count, const Vector3f* in, const Plane& plane, unsigned char& outCount, Vector3f* out,
                             unsigned char& capCount, Vector3f* cap)
{
    // Polygon counts are bytes; anything outside 3..255 is not a polygon this routine can describe.
    if (count < 3 || count > 255)
    {
        outCount = 0;
        return false;
    }

    bool outside[255];
    for (int j = 0; j < count; ++j)
        outside[j] = plane.GetDistanceToPoint(in[j]) < 0.0f;

    int emitted = 0;
    int capEmitted = capCount;
    auto emit = [&](const Vector3f& p) {
        if (emitted < 255)
            out[emitted++] = p;
    };
    auto emitCrossing = [&](const Vector3f& a, const Vector3f& b) {
        Vector3f crossing;
        if (!IntersectSegmentPlane(a, b, plane, crossing))
            return;
        emit(crossing);
        if (capEmitted < 255)
            cap[capEmitted++] = crossing;
    };

    for (int j = 0; j < count; ++j)
    {
        const int k = (j + 1) % count;
        if (!outside[j] && !outside[k])
            emit(in[k]);
        else if (!outside[j])
            emitCrossing(in[j], in[k]);
        else if (!outside[k])
        {
            emitCrossing(in[j], in[k]);
            emit(in[k]);
        }
    }

    outCount = static_cast<unsigned char>(emitted);
    capCount = static_cast<unsigned char>(capEmitted);
    return emitted != 0;
}

int ClipFrustumHullToBounds(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& bounds,
                            Vector3f* points, int capacity)
{
    FaceList lists[2];
    FaceList* source = &lists[0];
    FaceList* destination = &lists[1];

    source->faceCount = 6;
    source->vertexCount = 0;
    for (int f = 0; f < 6; ++f)
    {
        for (int v = 0; v < 4; ++v)
            source->vertices[source->vertexCount++] = corners[kFrustumFaces[f][v]];
        source->counts[f] = 4;
    }

    const Vector3f& lo = bounds.m_Min;
    const Vector3f& hi = bounds.m_Max;
    const Plane planes[6] = {
        Plane(0, 1, 0, -lo.y), Plane(0, -1, 0, hi.y),
        Plane(1, 0, 0, -lo.x), Plane(-1, 0, 0, hi.x),
        Plane(0, 0, 1, -lo.z), Plane(0, 0, -1, hi.z),
    };

    Vector3f cap[kFrustumClipMaxCapPoints];
    for (int p = 0; p < 6; ++p)
    {
        unsigned char capCount = 0;
        destination->faceCount = 0;
        destination->vertexCount = 0;

        int offset = 0;
        for (int f = 0; f < source->faceCount; ++f)
        {
            const int count = source->counts[f];
            // Room for the worst case of this clip: one more face, count + count/2 vertices, count cap points.
            if (!ScratchFits(destination->faceCount < kFrustumClipMaxFaces &&
                             destination->vertexCount + count + count / 2 <= kFrustumClipMaxVertices &&
                             capCount + count <= kFrustumClipMaxCapPoints))
                return 0;
            unsigned char outCount = 0;
            if (ClipPolygonAgainstPlane(count, source->vertices + offset, planes[p], outCount,
                                        destination->vertices + destination->vertexCount, capCount, cap))
            {
                destination->counts[destination->faceCount++] = outCount;
                destination->vertexCount += outCount;
            }
            offset += count;
        }

        // The section the plane cut through the solid closes the hull on that side. The last plane's cap
        // is not needed: no later plane clips it, and its points are already vertices of the clipped faces.
        if (p < 5 && capCount > 0)
        {
            if (!ScratchFits(destination->faceCount < kFrustumClipMaxFaces &&
                             destination->vertexCount + capCount <= kFrustumClipMaxVertices))
                return 0;
            for (int i = 0; i < capCount; ++i)
                destination->vertices[destination->vertexCount + i] = cap[i];
            destination->counts[destination->faceCount++] = capCount;
            destination->vertexCount += capCount;
        }

        if (destination->faceCount == 0)
            return 0;
        std::swap(source, destination);
    }

    int written = 0;
    int offset = 0;
    for (int f = 0; f < source->faceCount; ++f)
    {
        for (int v = 0; v < source->counts[f]; ++v)
        {
            const Vector3f& vertex = source->vertices[offset + v];
            if (written + 2 > capacity) // the caller's buffer: a documented limit, not an invariant
                return written;
            points[written++] = vertex;
            Vector3f exit;
            if (RayExitPoint(vertex, direction, bounds, exit))
                points[written++] = exit;
        }
        offset += source->counts[f];
    }
    return written;
}

void CalculateProjectedBounds(const Vector3f* vertices, const unsigned char* counts, int polygonCount, const Plane& plane,
                              const Matrix4x4f& projection, MinMaxAABB& bounds)
{
    Vector3f clipped[kProjectedBoundsMaxVertices];
    Vector3f cap[kProjectedBoundsMaxVertices];
    int used = 0;

    // Growing bounds is order-free, so buffered vertices can be folded in whenever the scratch fills up.
    auto flush = [&]() {
        for (int i = 0; i < used; ++i)
            bounds.Encapsulate(ProjectPoint(projection, clipped[i]));
        used = 0;
    };

    int offset = 0;
    for (int polygon = 0; polygon < polygonCount; ++polygon)
    {
        const int count = counts[polygon];
        const int worstCase = count + count / 2;
        if (used + worstCase > kProjectedBoundsMaxVertices)
            flush();
        // A single polygon too large for the scratch is refused rather than clipped past its end. The
        // polygons are the caller's data, so this is a documented limit, not an internal invariant.
        if (worstCase <= kProjectedBoundsMaxVertices)
        {
            unsigned char outCount = 0;
            unsigned char capCount = 0; // the cap is not needed here
            if (ClipPolygonAgainstPlane(count, vertices + offset, plane, outCount, clipped + used, capCount, cap))
                used += outCount;
        }
        offset += count;
    }
    flush();

    if (bounds.m_Min.x < -1.0f) bounds.m_Min.x = -1.0f;
    if (bounds.m_Min.y < -1.0f) bounds.m_Min.y = -1.0f;
    if (bounds.m_Max.x > 1.0f) bounds.m_Max.x = 1.0f;
    if (bounds.m_Max.y > 1.0f) bounds.m_Max.y = 1.0f;
}
