// Frustum corners, slices and their bounding spheres, convex polygon clipping, the frustum hull clipped
// to scene bounds, and projected bounds, including work larger than the fixed scratch storage.
#include "Runtime/Utilities/FrustumGeometry.h"
#include "Tests/TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using MathTest::Random;

namespace
{
// Corners of a square perspective frustum (camera at the origin looking down -z).
void PerspectiveCorners(float fovy, float zNear, float zFar, Vector3f corners[8])
{
    Matrix4x4f projection, inverse;
    projection.SetPerspective(fovy, 1.0f, zNear, zFar);
    ASSERT_TRUE(Matrix4x4f::Invert(projection, inverse));
    CalculateFrustumCorners(inverse, corners);
}

bool InsideBox(const Vector3f& p, const MinMaxAABB& box, float tolerance)
{
    for (int axis = 0; axis < 3; ++axis)
        if (p[axis] < box.m_Min[axis] - tolerance || p[axis] > box.m_Max[axis] + tolerance)
            return false;
    return true;
}

bool OnBoxBoundary(const Vector3f& p, const MinMaxAABB& box, float tolerance)
{
    if (!InsideBox(p, box, tolerance))
        return false;
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(p[axis] - box.m_Min[axis]) <= tolerance || std::fabs(p[axis] - box.m_Max[axis]) <= tolerance)
            return true;
    return false;
}
} // namespace

TEST(MathFrustumCorners, InverseOrthographicGivesViewBox)
{
    Matrix4x4f ortho, inverse;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 10);
    ASSERT_TRUE(Matrix4x4f::Invert(ortho, inverse));
    Vector3f corners[8];
    CalculateFrustumCorners(inverse, corners);
    const Vector3f expected[8] = {
        Vector3f(-2, -1, -0.5f), Vector3f(6, -1, -0.5f), Vector3f(6, 3, -0.5f), Vector3f(-2, 3, -0.5f),
        Vector3f(-2, -1, -10), Vector3f(6, -1, -10), Vector3f(6, 3, -10), Vector3f(-2, 3, -10),
    };
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_TRUE(CompareApproximately(corners[k], expected[k], 1e-5f));
    }
}

TEST(MathFrustumCorners, DegenerateWGivesOrigin)
{
    Matrix4x4f m;
    m.SetZero(); // w = 0 for every corner
    Vector3f corners[8];
    for (Vector3f& c : corners)
        c = Vector3f(9, 9, 9);
    CalculateFrustumCorners(m, corners);
    for (const Vector3f& c : corners)
        EXPECT_EQ(c, Vector3f::zero);
}

TEST(MathFrustumSlices, FractionsSelectPartOfSideEdges)
{
    Vector3f corners[8];
    PerspectiveCorners(90, 1, 11, corners);
    Vector3f slice[8];
    GetFrustumSliceCorners(corners, 0.0f, 1.0f, slice);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(slice[k], corners[k]);

    GetFrustumSliceCorners(corners, 0.5f, 0.5f, slice);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(CompareApproximately(slice[k], (corners[k] + corners[k + 4]) * 0.5f, 1e-5f));
        EXPECT_EQ(slice[k], slice[k + 4]);
    }
}

TEST(MathFrustumSlices, BoundingSphereOfShortWideSliceIsFarFaceCandidate)
{
    Vector3f corners[8];
    PerspectiveCorners(90, 0.1f, 1, corners);
    Vector3f center;
    float radius = 0;
    CalculateSliceBoundingSphere(corners, center, radius);
    EXPECT_TRUE(CompareApproximately(center, Vector3f(0, 0, -1), 1e-5f));
    EXPECT_NEAR(radius, std::sqrt(2.0f), 1e-5f);
    for (const Vector3f& c : corners)
        EXPECT_LE(Magnitude(c - center), radius + 1e-5f);
}

TEST(MathFrustumSlices, BoundingSphereOfLongSliceIsCircumsphereThroughAllCorners)
{
    Vector3f corners[8];
    PerspectiveCorners(60, 0.1f, 100, corners);
    Vector3f center;
    float radius = 0;
    CalculateSliceBoundingSphere(corners, center, radius);
    // Neither midpoint candidate holds the far corners; the circumsphere passes through all eight.
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(Magnitude(corners[k] - center), radius, radius * 1e-4f);
    }
    EXPECT_NEAR(center.x, 0.0f, 1e-3f);
    EXPECT_NEAR(center.y, 0.0f, 1e-3f);
}

TEST(MathFrustumSlices, CircumsphereOfKnownPoints)
{
    const Vector3f points[4] = {Vector3f(3, 2, 1), Vector3f(1, 4, 1), Vector3f(1, 2, 3), Vector3f(-1, 2, 1)};
    Vector3f center;
    float radius = 0;
    CalculateCircumsphere(points, center, radius);
    EXPECT_TRUE(CompareApproximately(center, Vector3f(1, 2, 1), 1e-5f));
    EXPECT_NEAR(radius, 2.0f, 1e-5f);
}

TEST(MathPolygonClip, InsideOutsideAndCutTriangles)
{
    const Plane plane(1, 0, 0, 0); // keeps x ≥ 0
    const Vector3f inside[3] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)};
    Vector3f out[8], cap[8];
    unsigned char outCount = 99, capCount = 0;

    ASSERT_TRUE(ClipPolygonAgainstPlane(3, inside, plane, outCount, out, capCount, cap));
    ASSERT_EQ(outCount, 3);
    EXPECT_EQ(out[0], inside[1]);
    EXPECT_EQ(out[1], inside[2]);
    EXPECT_EQ(out[2], inside[0]);
    EXPECT_EQ(capCount, 0);

    const Vector3f outside[3] = {Vector3f(-1, 0, 0), Vector3f(-2, 0, 0), Vector3f(-1, 1, 0)};
    capCount = 2; // points of earlier polygons stay
    EXPECT_FALSE(ClipPolygonAgainstPlane(3, outside, plane, outCount, out, capCount, cap));
    EXPECT_EQ(outCount, 0);
    EXPECT_EQ(capCount, 2);

    // One vertex behind: the triangle becomes a quad, and the two crossings join the cap.
    const Vector3f cut[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 2, 0)};
    capCount = 0;
    ASSERT_TRUE(ClipPolygonAgainstPlane(3, cut, plane, outCount, out, capCount, cap));
    ASSERT_EQ(outCount, 4);
    EXPECT_TRUE(CompareApproximately(out[0], Vector3f(0, 0, 0)));
    EXPECT_EQ(out[1], cut[1]);
    EXPECT_EQ(out[2], cut[2]);
    EXPECT_TRUE(CompareApproximately(out[3], Vector3f(0, 1, 0)));
    ASSERT_EQ(capCount, 2);
    EXPECT_EQ(cap[0], out[0]);
    EXPECT_EQ(cap[1], out[3]);

    EXPECT_FALSE(ClipPolygonAgainstPlane(2, cut, plane, outCount, out, capCount, cap));
    EXPECT_EQ(outCount, 0);
}

TEST(MathFrustumHull, BoxAwayFromFrustumAppendsNothing)
{
    Vector3f corners[8];
    PerspectiveCorners(60, 1, 10, corners);
    std::vector<Vector3f> points = {Vector3f(1, 2, 3)};
    ClipFrustumHullToBounds(corners, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(50, 50, 50), Vector3f(60, 60, 60)), points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], Vector3f(1, 2, 3));
}

TEST(MathFrustumHull, BoxContainingFrustumKeepsSixFacesWithExitPoints)
{
    Vector3f corners[8];
    PerspectiveCorners(60, 1, 10, corners);
    const MinMaxAABB box(Vector3f(-20, -20, -20), Vector3f(20, 20, 20));
    const Vector3f direction = Normalize(Vector3f(0.3f, -1, 0.2f));
    std::vector<Vector3f> points;
    ClipFrustumHullToBounds(corners, direction, box, points);
    ASSERT_EQ(points.size(), 48u);
    for (size_t i = 0; i < points.size(); i += 2)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(InsideBox(points[i], box, 1e-4f));
        // The exit point lies on the box, up-light of the vertex (against the light direction).
        EXPECT_TRUE(OnBoxBoundary(points[i + 1], box, 1e-3f));
        Vector3f towardsExit = points[i + 1] - points[i];
        EXPECT_LE(Dot(towardsExit, direction), 0.0f);
        EXPECT_NEAR(Magnitude(Cross(towardsExit, direction)), 0.0f, 1e-3f * std::max(1.0f, Magnitude(towardsExit)));
    }
}

TEST(MathFrustumHull, SmallOutputBufferIsFilledButNotOverrun)
{
    Vector3f corners[8];
    PerspectiveCorners(60, 1, 10, corners);
    const MinMaxAABB box(Vector3f(-20, -20, -20), Vector3f(20, 20, 20));
    Vector3f points[11];
    points[10] = Vector3f(7, 7, 7);
    int written = ClipFrustumHullToBounds(corners, Vector3f(0, -1, 0), box, points, 10);
    EXPECT_EQ(written, 10);
    EXPECT_EQ(points[10], Vector3f(7, 7, 7));
    // The near face comes first; each of the six clips that keeps a face whole starts it one vertex later.
    EXPECT_EQ(points[0], corners[2]);
}

TEST(MathFrustumHull, PartialBoxKeepsEveryPointInsideAndClosesTheCut)
{
    Vector3f corners[8];
    PerspectiveCorners(60, 1, 10, corners);
    // The box cuts the frustum at y ≥ 0 and z ≥ -6.
    const MinMaxAABB box(Vector3f(-20, 0, -6), Vector3f(20, 20, 20));
    std::vector<Vector3f> points;
    ClipFrustumHullToBounds(corners, Vector3f(0, 0, -1), box, points);
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(points.size() % 2, 0u);
    bool reachedCutPlane = false;
    for (size_t i = 0; i < points.size(); i += 2)
    {
        EXPECT_TRUE(InsideBox(points[i], box, 1e-4f));
        reachedCutPlane |= std::fabs(points[i].y) < 1e-4f;
        // Along -direction (+z) the ray leaves the box at its max z.
        EXPECT_NEAR(points[i + 1].z, 20.0f, 1e-3f);
    }
    EXPECT_TRUE(reachedCutPlane);
}

TEST(MathProjectedBounds, ProjectsClippedVerticesAndClampsXY)
{
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 1, 100);
    // Quad straddling the near region: keep z ≤ -1 (in front of the camera's near plane).
    const Plane inFront(0, 0, -1, -1);
    const Vector3f quad[4] = {Vector3f(-1, -1, -2), Vector3f(5, -1, -2), Vector3f(5, 1, -2), Vector3f(-1, 1, -2)};
    const unsigned char counts[1] = {4};
    MinMaxAABB bounds;
    CalculateProjectedBounds(quad, counts, 1, inFront, projection, bounds);
    ASSERT_TRUE(bounds.IsValid());
    EXPECT_NEAR(bounds.m_Min.x, -0.5f, 1e-5f);
    EXPECT_EQ(bounds.m_Max.x, 1.0f); // 2.5 clamped
    EXPECT_NEAR(bounds.m_Min.y, -0.5f, 1e-5f);
    EXPECT_NEAR(bounds.m_Max.y, 0.5f, 1e-5f);
}

TEST(MathProjectedBounds, PolygonBehindPlaneLeavesInvalidBoxInvalid)
{
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 1, 100);
    const Plane inFront(0, 0, -1, -1);
    const Vector3f behind[3] = {Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(0, 1, 1)};
    const unsigned char counts[1] = {3};
    MinMaxAABB bounds;
    CalculateProjectedBounds(behind, counts, 1, inFront, projection, bounds);
    EXPECT_FALSE(bounds.IsValid());
    EXPECT_EQ(bounds.m_Min, Vector3f::infinityVec);
    EXPECT_EQ(bounds.m_Max, -Vector3f::infinityVec);
}

// More clipped vertices in total than the 128-vertex scratch holds: every polygon still counts (the
// scratch is folded into the bounds when it fills), and nothing is written past the scratch.
TEST(MathProjectedBounds, WorkLargerThanScratchStillCountsEveryPolygon)
{
    Matrix4x4f projection;
    projection.SetOrtho(-100, 100, -100, 100, -100, 100);
    const Plane everything(0, 0, 1, 1000);

    Random random(40);
    const int kPolygons = 6;
    const int kVertices = 60; // 360 vertices in total
    std::vector<Vector3f> vertices;
    std::vector<unsigned char> counts(kPolygons, kVertices);
    for (int p = 0; p < kPolygons; ++p)
        for (int v = 0; v < kVertices; ++v)
        {
            // Regular polygons around different centres, the last one farthest out.
            float angle = 6.2831855f * v / kVertices;
            vertices.push_back(Vector3f(10.0f * p + std::cos(angle), 5.0f * p + std::sin(angle), -1.0f * p));
        }

    MinMaxAABB bounds;
    CalculateProjectedBounds(vertices.data(), counts.data(), kPolygons, everything, projection, bounds);
    ASSERT_TRUE(bounds.IsValid());
    // The last polygon reaches x = 51, i.e. 0.51 in clip space, y = 26 (0.26).
    EXPECT_NEAR(bounds.m_Max.x, 0.51f, 1e-4f);
    EXPECT_NEAR(bounds.m_Max.y, 0.26f, 1e-4f);
    EXPECT_NEAR(bounds.m_Min.x, -0.01f, 1e-4f);

    // A single polygon whose clip could not fit the scratch is refused, not overrun.
    std::vector<Vector3f> big(200, Vector3f(0.5f, 0.5f, 0));
    const unsigned char bigCount[1] = {200};
    MinMaxAABB untouched;
    CalculateProjectedBounds(big.data(), bigCount, 1, everything, projection, untouched);
    EXPECT_FALSE(untouched.IsValid());
}
