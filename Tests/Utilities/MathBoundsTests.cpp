// Bounding boxes, spheres and plane tests: corners, encapsulation, merging, transformed bounds,
// distances, and the box/sphere/plane/segment overlap tables.
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using MathTest::Random;

namespace
{
// Built from a centre and a half-extent, so this box spans -1 to 1 on every axis and not 0 to 1.
// The expected values in the tables below are worked out from those faces.
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
}

TEST(MathAABB, CornerOrders)
{
    // The arguments are centre and half-extent, which gives x 0.5 to 1.5, y 1 to 3 and z 1 to 5.
    // In the corner index bit 0 picks +x, bit 1 picks +y and bit 2 picks +z.
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
    Vector3f corners[8];
    box.GetVertices(corners);
    EXPECT_EQ(corners[0], Vector3f(0.5f, 1, 1));
    EXPECT_EQ(corners[1], Vector3f(1.5f, 1, 1));
    EXPECT_EQ(corners[6], Vector3f(0.5f, 3, 5)); // bits 1 and 2: -x, +y, +z
    EXPECT_EQ(corners[7], Vector3f(1.5f, 3, 5));

    // This type takes its min and max corners directly and numbers its vertices differently. It
    // walks around each z face, so index 2 is max x and max y, and index 3 is min x and max y. An
    // index can't be carried over from the AABB order, where 2 and 3 are the other way round.
    const MinMaxAABB minMax(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    minMax.GetVertices(corners);
    EXPECT_EQ(corners[0], Vector3f(0, 0, 0));
    EXPECT_EQ(corners[2], Vector3f(1, 2, 0));
    EXPECT_EQ(corners[3], Vector3f(0, 2, 0));
    EXPECT_EQ(corners[6], Vector3f(1, 2, 3));
}

TEST(MathAABB, EncapsulateGrowsOnlyTowardsThePoint)
{
    AABB box = kUnitBox;
    box.Encapsulate(Vector3f(0.5f, 0, 0)); // inside: unchanged
    EXPECT_EQ(box, kUnitBox);
    // Only the faces the point lies beyond may move: max x goes from 1 to 3 and min z from -1 to
    // -2. Since the box is stored as centre and extent, both must change together to leave the
    // other four faces in place.
    box.Encapsulate(Vector3f(3, 0, -2));
    EXPECT_EQ(box.GetMin(), Vector3f(-1, -1, -2));
    EXPECT_EQ(box.GetMax(), Vector3f(3, 1, 1));
}

TEST(MathAABB, MergeWithInvalidBoxes)
{
    // A default box is inverted, with min at +infinity and max at -infinity. That makes it neutral
    // in a merge: the per-axis minimum or maximum with it returns the other box's value, and two
    // such boxes merge into another invalid one.
    const MinMaxAABB invalid;
    const MinMaxAABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const MinMaxAABB b(Vector3f(-2, 0.5f, 0.5f), Vector3f(0.5f, 3, 0.75f));

    struct Case
    {
        const char* name;
        MinMaxAABB first, second;
        bool valid;
        Vector3f min, max;
    };
    const Case cases[] = {
        {"invalid and b", invalid, b, true, b.m_Min, b.m_Max},
        {"a and invalid", a, invalid, true, a.m_Min, a.m_Max},
        {"two invalid", invalid, invalid, false, Vector3f::infinityVec, -Vector3f::infinityVec},
        {"a and b", a, b, true, Vector3f(-2, 0, 0), Vector3f(1, 3, 1)},
        // A box with swapped corners still contributes both of them.
        {"a and swapped", a, MinMaxAABB(Vector3f(2, 2, 2), Vector3f(-1, -1, -1)), true, Vector3f(-1, -1, -1), Vector3f(2, 2, 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxAABB merged = MergeMinMaxAABB(c.first, c.second);
        EXPECT_EQ(merged.IsValid(), c.valid);
        EXPECT_EQ(merged.m_Min, c.min);
        EXPECT_EQ(merged.m_Max, c.max);
    }
}

TEST(MathAABB, TransformedBoundsOfRotatedBox)
{
    // An eighth of a turn about z. The x and y half-extents each become cos 45° + sin 45° =
    // 1.4142, while z stays 1; the translation moves only the centre.
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0, 0, 1), 3.14159265f / 4);
    const Vector3f position(10, 0, 0);
    Matrix4x4f m;
    m.SetTR(position, rotation);

    AABB byMatrix, byRotation, slow;
    TransformAABB(kUnitBox, m, byMatrix);
    TransformAABB(kUnitBox, position, rotation, byRotation);
    TransformAABBSlow(kUnitBox, m, slow);
    const AABB expected(position, Vector3f(std::sqrt(2.0f), std::sqrt(2.0f), 1));
    EXPECT_TRUE(CompareApproximately(byMatrix, expected, 1e-6f));
    EXPECT_TRUE(CompareApproximately(byRotation, expected, 1e-6f));
    EXPECT_TRUE(CompareApproximately(slow, expected, 1e-5f));

    // Back into local space: the rotated-back box of the bounds contains the original box.
    AABB local;
    // The bounds are rotated back, not the original box, so the result is looser: 1.4142 * (0.7071
    // + 0.7071) = 2 on x, against the 1 it started with.
    InverseTransformAABB(byRotation, position, rotation, local);
    EXPECT_TRUE(CompareApproximately(local.m_Center, Vector3f::zero, 1e-6f));
    EXPECT_NEAR(local.m_Extent.x, 2.0f, 1e-5f);
}

// Stricter than plain containment: a fast box that is merely too large fails as well, because the
// two results must match within the tolerance.
TEST(MathAABB, FastBoundsContainSlowBoundsForAffineMatrices)
{
    Random random(30);
    for (int i = 0; i < 200; ++i)
    {
        // Abs rules out negative half-extents, which would put the box's min above its max.
        AABB box(random.Vector(-5, 5), Abs(random.Vector(0, 3)));
        Matrix4x4f m = random.Affine();
        AABB fast, slow;
        TransformAABB(box, m, fast);
        TransformAABBSlow(box, m, slow);
        // For affine maps the absolute-matrix bounds are exact, so both agree.
        ASSERT_TRUE(CompareApproximately(fast, slow, 1e-4f)) << "case " << i;
    }
}

TEST(MathAABB, InverseTransformUndoesTransformOfTheCentre)
{
    // Only the centre survives the round trip. Extents get a lower bound instead of an equality,
    // with a small allowance for rounding.
    Random random(31);
    for (int i = 0; i < 200; ++i)
    {
        const AABB local(random.Vector(-5, 5), Abs(random.Vector(0, 3)));
        const Vector3f position = random.Vector(-20, 20);
        const Quaternionf rotation = random.Rotation();
        AABB world, back;
        TransformAABB(local, position, rotation, world);
        InverseTransformAABB(world, position, rotation, back);
        ASSERT_TRUE(CompareApproximately(back.m_Center, local.m_Center, 1e-4f)) << "case " << i;
        // Rotating bounds twice can only grow them.
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_GE(back.m_Extent[axis], local.m_Extent[axis] - 1e-4f);
    }
}

TEST(MathAABB, DistanceAndClosestPoint)
{
    struct Case
    {
        Vector3f point;
        float sqrDistance;
        Vector3f closest;
    };
    // Distances are squared and summed over the axes where the point is outside. For (-2, 3, 0)
    // the gaps are 1 on x and 2 on y, so 1 + 4 = 5. A point inside or on a face gives 0 and is its
    // own closest point.
    const Case cases[] = {
        {Vector3f(3, 0, 0), 4.0f, Vector3f(1, 0, 0)},
        {Vector3f(0.5f, -0.5f, 0.25f), 0.0f, Vector3f(0.5f, -0.5f, 0.25f)},
        {Vector3f(-2, 3, 0), 5.0f, Vector3f(-1, 1, 0)},
        {Vector3f(2, 2, 2), 3.0f, Vector3f(1, 1, 1)},
        {Vector3f(1, 0, 0), 0.0f, Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        EXPECT_EQ(CalculateSqrDistancePointAABB(c.point, kUnitBox), c.sqrDistance);
        Vector3f closest;
        // No squared distance can be negative, so an output left unwritten shows up even in the
        // cases that expect 0.
        float sqrDistance = -1.0f;
        ClosestPointOnAABB(c.point, kUnitBox, closest, sqrDistance);
        EXPECT_EQ(sqrDistance, c.sqrDistance);
        EXPECT_EQ(closest, c.closest);
    }
}

TEST(MathIntersection, BoxOverlapTable)
{
    struct Case
    {
        const char* name;
        AABB other;
        bool strict, inclusive;
    };
    // Boxes touch when the centre distance on an axis equals the sum of the half-extents, here 2
    // on x. The strict test needs less than that on every axis, while the inclusive one accepts
    // equality.
    const Case cases[] = {
        {"touching on x", AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), false, true},
        {"overlapping", AABB(Vector3f(1.5f, 0.5f, -0.5f), Vector3f(1, 1, 1)), true, true},
        {"apart on z", AABB(Vector3f(0, 0, 2.5f), Vector3f(1, 1, 1)), false, false},
        {"contained", AABB(Vector3f(0.1f, 0, 0), Vector3f(0.2f, 0.2f, 0.2f)), true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntersectAABBAABB(kUnitBox, c.other), c.strict);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(IntersectAABBAABB(c.other, kUnitBox), c.strict);
        EXPECT_EQ(IntersectAABBAABBInclusive(kUnitBox, c.other), c.inclusive);
    }
}

TEST(MathIntersection, BoxAndSphere)
{
    // The nearest point of the box is at x = 1, 1.5 away from the centre, so a radius of 1.6
    // reaches it.
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(2.5f, 0, 0), 1.6f)));
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(2.5f, 0, 0), 1.5f))); // touching is not inside (<)
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(0, 0, 0), 0.1f)));
}

TEST(MathIntersection, BoxAgainstPlanes)
{
    // x ≥ 2: the unit box's nearest face at x = 1 is 1 outside; at x ≥ 1 it lies exactly on the plane.
    const Plane beyond(1, 0, 0, -2);
    const Plane onFace(1, 0, 0, -1);
    const Plane everything(0, 1, 0, 100);

    struct Case
    {
        const char* name;
        Plane planes[2];
        bool inside;
    };
    // A box fails only when it lies wholly behind some plane, so its farthest corner along the
    // normal decides. For the diagonal normal that corner projects to 1.4142: an offset of -1.4
    // leaves it 0.014 in front, and -1.5 puts it 0.086 behind.
    const Case cases[] = {
        {"outside one plane", {everything, beyond}, false},
        {"face exactly on the plane", {onFace, everything}, true},
        {"inside both", {everything, Plane(-1, 0, 0, 5)}, true},
        {"diagonal plane reaching a corner", {Plane(Normalize(Vector3f(1, 1, 0)), -1.4f), everything}, true},
        {"diagonal plane past the corner", {Plane(Normalize(Vector3f(1, 1, 0)), -1.5f), everything}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntersectAABBPlaneBounds(kUnitBox, c.planes, 2), c.inside);
    }
}

TEST(MathIntersection, PlaneMaskSelectsPlanes)
{
    const Plane rejecting(1, 0, 0, -5);
    const Plane accepting(0, 1, 0, 5);
    // Bit i of the mask selects planes[i]. The rejecting planes sit at 4 and 5, outside mask 15,
    // so the result shows which planes were really tested.
    Plane planes[6] = {accepting, accepting, accepting, accepting, rejecting, rejecting};
    EXPECT_TRUE(IntersectAABBPlaneMask(kUnitBox, planes, 0));   // tests nothing
    EXPECT_TRUE(IntersectAABBPlaneMask(kUnitBox, planes, 15));  // planes 0-3 only
    EXPECT_FALSE(IntersectAABBPlaneMask(kUnitBox, planes, 16)); // plane 4 alone
    EXPECT_FALSE(IntersectAABBFrustum(kUnitBox, planes));
    planes[4] = planes[5] = accepting;
    EXPECT_TRUE(IntersectAABBFrustum(kUnitBox, planes));
}

TEST(MathIntersection, SphereAgainstPlanes)
{
    // Six inward-facing planes enclose the cube from 0 to 10. A sphere is rejected once its centre
    // is more than its radius behind a plane: at x = -1.5 with radius 1 it is, at x = -1 it isn't.
    const Plane planes[6] = {Plane(1, 0, 0, 0), Plane(-1, 0, 0, 10), Plane(0, 1, 0, 0),
                             Plane(0, -1, 0, 10), Plane(0, 0, 1, 0), Plane(0, 0, -1, 10)};
    EXPECT_TRUE(IntersectSphereFrustum(Vector3f(5, 5, 5), 1, planes));
    EXPECT_TRUE(IntersectSphereFrustum(Vector3f(-0.5f, 5, 5), 1, planes));
    EXPECT_TRUE(IntersectSphereFrustum(Vector3f(-1, 5, 5), 1, planes)); // touching counts
    EXPECT_FALSE(IntersectSphereFrustum(Vector3f(-1.5f, 5, 5), 1, planes));
    // The last plane gives 10 - 12 = -2, beyond the radius of 1. The next call passes a count of 5
    // and so leaves that plane out.
    EXPECT_FALSE(IntersectSpherePlaneBounds(Vector3f(5, 5, 12), 1, planes, 6));
    EXPECT_TRUE(IntersectSpherePlaneBounds(Vector3f(5, 5, 12), 1, planes, 5)); // z ≤ 10 not tested
}

TEST(MathIntersection, SegmentAgainstPlane)
{
    const Plane ground(0, 1, 0, 0);
    struct Case
    {
        const char* name;
        Vector3f a, b;
        bool hits;
        Vector3f point;
    };
    // The crossing case starts 1 above the plane and ends 1 below, so it hits halfway, at (1, 0,
    // 0). An endpoint on the plane counts as a hit, but a segment lying within it has no single
    // crossing point and reports none.
    const Case cases[] = {
        {"crossing", Vector3f(0, 1, 0), Vector3f(2, -1, 0), true, Vector3f(1, 0, 0)},
        {"ending on the plane", Vector3f(0, 2, 0), Vector3f(0, 0, 3), true, Vector3f(0, 0, 3)},
        {"lying in the plane", Vector3f(0, 0, 0), Vector3f(1, 0, 0), false, Vector3f(7, 7, 7)},
        {"short of the plane", Vector3f(0, 3, 0), Vector3f(0, 1, 0), false, Vector3f(7, 7, 7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A marker value that none of the hits produce, so a write on a failed call is noticed.
        Vector3f out(7, 7, 7);
        EXPECT_EQ(IntersectSegmentPlane(c.a, c.b, ground, out), c.hits);
        EXPECT_EQ(out, c.point); // untouched on failure
    }
}

TEST(MathAABB, TransferUsesFieldNames)
{
    // Six different values, so a component transferred under the wrong name or out of order can be
    // told apart.
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    MathTest::RecordingTransfer recorder;
    box.Transfer(recorder);
    // Both the names and their order are compared: centre before extent, x to z within each.
    const std::vector<std::string> expected = {"m_Center.x", "m_Center.y", "m_Center.z", "m_Extent.x", "m_Extent.y", "m_Extent.z"};
    EXPECT_EQ(recorder.Names(), expected);
    EXPECT_EQ(recorder.fields[5].second, 6.0);
}
