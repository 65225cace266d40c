// Rotations: quaternion and matrix conversions, Euler angles with their wrap and gimbal cases, from-to
// and look rotations, slerp and the TR/TRS builders, cross-checked against Eigen on random inputs.
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/TestSupport/MathTestSupport.h"

// Eigen comes from its Debian package through the system include path, so that the shared test
// CMakeLists needs no math-only line.
#include <eigen3/Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>

using MathTest::Random;

namespace
{
// The nearest float to pi lies slightly above it, so half and quarter turns built from this
// constant miss the exact angle by roughly 1e-7.
const float kPi = 3.14159265f;

// Eigen's scalar constructor takes w first, while Quaternionf takes x, y, z, w. Passing the fields
// in the second order would compile and give a different rotation.
Eigen::Quaternionf ToEigen(const Quaternionf& q)
{
    return Eigen::Quaternionf(q.w, q.x, q.y, q.z);
}

Matrix3x3f Rotation(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m;
}

// Largest element difference between our matrix and Eigen's.
float MaxDifference(const Matrix3x3f& m, const Eigen::Matrix3f& e)
{
    // Both matrices are read by (row, column), so a difference in storage order between the two
    // libraries does not count as an error.
    float worst = 0.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(m.Get(r, c) - e(r, c)));
    return worst;
}

// A quaternion for a rotation by almost a half turn: the trace is negative, the non-trace branch runs.
Quaternionf NearHalfTurn(Random& random)
{
    // The trace of a rotation matrix is 1 + 2 cos(angle): -1 at exactly a half turn and about
    // -0.91 at 0.3 radians less, so it stays well below zero over the whole range. The
    // quaternion's w is then at most about sin(0.15) = 0.15, too small to divide by accurately.
    return AxisAngleToQuaternion(random.UnitVector(), kPi - random.Range(0.0f, 0.3f));
}
} // namespace

// The matrix is checked against Eigen's before it is turned back, and the quaternion that comes
// back is checked against both the start and Eigen's own extraction. Two errors that cancel in a
// round trip would therefore still show.
TEST(MathQuaternion, MatrixConversionMatchesEigen)
{
    Random random(20);
    for (int i = 0; i < 500; ++i)
    {
        // Cases 0, 3, 6 and so on, 167 of the 500, are near half turns; the others are general
        // random rotations.
        Quaternionf q = (i % 3 == 0) ? NearHalfTurn(random) : random.Rotation();
        Matrix3x3f m = Rotation(q);
        Eigen::Matrix3f expected = ToEigen(q).toRotationMatrix();
        ASSERT_LT(MaxDifference(m, expected), 1e-6f) << "case " << i;

        Quaternionf back;
        MatrixToQuaternion(m, back);
        ASSERT_NEAR(Magnitude(back), 1.0f, 1e-6f);
        // q and -q give the same matrix, so the sign of q cannot be recovered from m. The
        // comparison is therefore one of rotations, not of components.
        ASSERT_TRUE(CompareRotationApproximately(back, q, 2e-6f)) << "case " << i;

        Eigen::Quaternionf fromEigen(expected);
        ASSERT_TRUE(CompareRotationApproximately(back, Quaternionf(fromEigen.x(), fromEigen.y(), fromEigen.z(), fromEigen.w()), 2e-6f));
    }
}

// A half turn about an axis keeps that axis and negates the other two, so the trace is 1 - 1 - 1 =
// -1 and w is 0. The first three rows each have a different largest diagonal element and so need a
// different component as the starting point; the last row is the identity, with trace 3.
TEST(MathQuaternion, MatrixToQuaternionOfHalfTurnsAboutAxes)
{
    struct Case
    {
        Vector3f diagonal;
        Quaternionf expected;
    };
    const Case cases[] = {
        {Vector3f(1, -1, -1), Quaternionf(1, 0, 0, 0)},
        {Vector3f(-1, 1, -1), Quaternionf(0, 1, 0, 0)},
        {Vector3f(-1, -1, 1), Quaternionf(0, 0, 1, 0)},
        {Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.diagonal.x << " " << c.diagonal.y << " " << c.diagonal.z);
        Matrix3x3f m;
        // The diagonal is written directly, so the input does not depend on the
        // quaternion-to-matrix conversion. Two negative entries keep the determinant at +1, which
        // makes this a rotation and not a mirror.
        m.SetScale(c.diagonal);
        Quaternionf q;
        MatrixToQuaternion(m, q);
        EXPECT_EQ(q, c.expected);
    }
}

TEST(MathQuaternion, ProductAndRotationMatchEigen)
{
    Random random(21);
    for (int i = 0; i < 200; ++i)
    {
        Quaternionf a = random.Rotation(), b = random.Rotation();
        Quaternionf product = a * b;
        Eigen::Quaternionf expected = ToEigen(a) * ToEigen(b);
        // The sign of a product follows from the signs of its factors, so the components can be
        // compared as they are, unlike after a trip through a matrix.
        ASSERT_TRUE(CompareApproximately(product, Quaternionf(expected.x(), expected.y(), expected.z(), expected.w()), 1e-6f));

        Vector3f v = random.Vector(-5, 5);
        Eigen::Vector3f rotated = ToEigen(a) * Eigen::Vector3f(v.x, v.y, v.z);
        // The vector can be almost 8.7 long (5 times the root of 3), and rounding error grows with
        // its length, hence a wider tolerance than for unit quaternions.
        ASSERT_TRUE(CompareApproximately(RotateVectorByQuat(a, v), Vector3f(rotated.x(), rotated.y(), rotated.z()), 1e-5f));
    }
    Quaternionf q = random.Rotation();
    EXPECT_TRUE(CompareApproximately(q * Inverse(q), Quaternionf::identity(), 1e-6f));
}

TEST(MathEuler, EulerToQuaternionAppliesZThenXThenY)
{
    Random random(22);
    for (int i = 0; i < 300; ++i)
    {
        Vector3f euler = random.Vector(-2 * kPi, 2 * kPi);
        Quaternionf q = EulerToQuaternion(euler);
        // The rightmost factor acts first, so this product turns about z, then x, then y. Angles
        // up to two full turns give half angles up to pi, where the quaternion's sign may differ
        // from Eigen's; the check below compares rotations for that reason.
        Eigen::Quaternionf expected = Eigen::AngleAxisf(euler.y, Eigen::Vector3f::UnitY()) *
                                      Eigen::AngleAxisf(euler.x, Eigen::Vector3f::UnitX()) *
                                      Eigen::AngleAxisf(euler.z, Eigen::Vector3f::UnitZ());
        ASSERT_TRUE(CompareRotationApproximately(q, Quaternionf(expected.x(), expected.y(), expected.z(), expected.w()), 1e-5f))
            << "case " << i;
    }
}

TEST(MathEuler, RoundTripReproducesRotationWithAnglesInZeroToTwoPi)
{
    Random random(23);
    for (int i = 0; i < 500; ++i)
    {
        Quaternionf q = random.Rotation();
        bool notLocked = false;
        Vector3f euler = QuaternionToEuler(q, &notLocked);
        // In gimbal lock the split between y and z is not unique. Those inputs have their own
        // test, GimbalLockCasesReturnFalseWithUsableAngles.
        if (!notLocked)
            continue;
        for (int axis = 0; axis < 3; ++axis)
        {
            // The lower bound is a little below zero because tiny negative angles are left
            // unwrapped, as NegativeAnglesWrapUnlessTiny expects.
            ASSERT_GE(euler[axis], -0.0001f);
            ASSERT_LT(euler[axis], 6.2831855f);
        }
        ASSERT_TRUE(CompareRotationApproximately(EulerToQuaternion(euler), q, 2e-4f)) << "case " << i;
    }
}

// Pins the sense of rotation: a positive quarter turn about y takes +z to +x. With the sign
// reversed it would end at (-1, 0, 0), which a pure round trip would not notice.
TEST(MathEuler, QuarterTurnAboutY)
{
    Quaternionf q = EulerToQuaternion(Vector3f(0, kPi / 2, 0));
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f(0, 0, 1)), Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(CompareApproximately(QuaternionToEuler(q), Vector3f(0, kPi / 2, 0), 1e-5f));
}

TEST(MathEuler, NegativeAnglesWrapUnlessTiny)
{
    struct Case
    {
        float yRadians;
        float expectedY;
    };
    // In the first case -10 degrees is -0.1745329 radians, and adding 2π gives 6.1086524, which is
    // 350 degrees.
    const Case cases[] = {
        {-10.0f * kPi / 180.0f, 6.1086524f},
        {-0.00005f, -0.00005f}, // above -0.0001: stays negative instead of jumping to almost 2π
        {0.3f, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.yRadians);
        Vector3f euler = QuaternionToEuler(AxisAngleToQuaternion(Vector3f(0, 1, 0), c.yRadians));
        EXPECT_NEAR(euler.y, c.expectedY, 2e-6f);
        EXPECT_NEAR(euler.x, 0.0f, 1e-6f);
        EXPECT_NEAR(euler.z, 0.0f, 1e-6f);
    }
}

// With x at plus or minus 90 degrees the y and z turns share one axis, so just their sum or
// difference is determined. The expected answer puts all of it into y and leaves z at exactly 0;
// -90 degrees about x is reported as 270 degrees, 4.712389.
TEST(MathEuler, GimbalLockCasesReturnFalseWithUsableAngles)
{
    struct Case
    {
        const char* name;
        float xRadians;
        float yRadians;
        float expectedX;
    };
    const Case cases[] = {
        {"+90 about x", kPi / 2, 0.0f, 1.5707964f},
        {"+90 about x after 30 about y", kPi / 2, 0.5235988f, 1.5707964f},
        {"-90 about x", -kPi / 2, 0.0f, 4.712389f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This is the Euler order Y * X * Z with z = 0, so the angles that go in are also the ones
        // expected back, apart from the wrap of x.
        Quaternionf q = AxisAngleToQuaternion(Vector3f(0, 1, 0), c.yRadians) * AxisAngleToQuaternion(Vector3f(1, 0, 0), c.xRadians);
        Matrix3x3f m = Rotation(q);
        Vector3f euler;
        EXPECT_FALSE(MatrixToEuler(m, euler));
        EXPECT_FLOAT_EQ(euler.x, c.expectedX);
        EXPECT_EQ(euler.z, 0.0f);
        // The remaining rotation went into y: the angles still describe the same rotation.
        EXPECT_TRUE(CompareRotationApproximately(EulerToQuaternion(euler), q, 1e-5f));
    }
}

// Opposite vectors have a zero cross product and so give no axis; a half turn about any
// perpendicular axis would do. The test settles on y: diag(-1, 1, -1), where a turn about z would
// be diag(-1, -1, 1).
TEST(MathFromTo, OppositeAxisVectorsGiveHalfTurnAboutY)
{
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    Matrix3x3f expected;
    expected.SetScale(Vector3f(-1, 1, -1));
    EXPECT_TRUE(CompareApproximately(m, expected, 1e-7f));
}

TEST(MathFromTo, TakesFromToToOnRandomPairsIncludingOpposites)
{
    Random random(24);
    for (int i = 0; i < 300; ++i)
    {
        Vector3f from = random.UnitVector();
        Vector3f to = (i % 4 == 0) ? -from : random.UnitVector();
        Matrix3x3f m;
        m.SetFromToRotation(from, to);
        ASSERT_TRUE(CompareApproximately(m.MultiplyVector3(from), to, 2e-5f)) << "case " << i;
        // A proper rotation: orthonormal with determinant +1.
        Matrix4x4f wide(m);
        // The vector check alone is not enough: the negated identity also takes each vector to its
        // opposite, but its determinant is -1.
        ASSERT_NEAR(wide.GetDeterminant(), 1.0, 1e-5);

        // For opposite vectors the axis is a free choice, and the two libraries may choose
        // differently, so just the other three quarters of the cases are compared.
        if (i % 4 != 0)
        {
            // The shortest arc, like Eigen's two-vector construction.
            Eigen::Quaternionf expected = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f(from.x, from.y, from.z),
                                                                             Eigen::Vector3f(to.x, to.y, to.z));
            // The inputs are scaled by 3 and 0.5 to show that lengths do not affect the result.
            Quaternionf q = FromToQuaternion(from * 3.0f, to * 0.5f);
            ASSERT_TRUE(CompareRotationApproximately(q, Quaternionf(expected.x(), expected.y(), expected.z(), expected.w()), 1e-4f))
                << "case " << i;
        }
    }
}

TEST(MathFromTo, DegenerateInputs)
{
    const Vector3f v = Normalize(Vector3f(1, 2, 3));
    Matrix3x3f m;
    m.SetFromToRotation(v, v);
    EXPECT_TRUE(CompareApproximately(m, Matrix3x3f(), 0.0f + 1e-7f));
    EXPECT_EQ(FromToQuaternion(Vector3f(0, 0, 0), v), Quaternionf::identity());
    // A length of 1e-6 is not zero, yet it is expected to count as having no direction.
    EXPECT_EQ(FromToQuaternion(v, Vector3f(0, 0, 1e-6f)), Quaternionf::identity());
    // Rows are written row by row: the raw output is the transpose of the column-major matrix.
    float rows[9];
    FromToRotation(Vector3f(1, 0, 0), Vector3f(0, 1, 0), rows);
    // The index is row * 3 + column. A quarter turn about z has 1 at (1,0) and -1 at (0,1), so a
    // column-major output would swap the two signs checked here.
    EXPECT_NEAR(rows[3], 1.0f, 1e-7f); // element (1,0): x maps to y
    EXPECT_NEAR(rows[1], -1.0f, 1e-7f);
}

// View and up must span a plane, because the frame's x axis is perpendicular to both. A zero
// vector or a parallel pair leaves that axis undefined, and both functions must report failure.
TEST(MathLookRotation, SuccessAndFailureCases)
{
    struct Case
    {
        const char* name;
        Vector3f view, up;
        bool success;
    };
    const Case cases[] = {
        {"forward with y up", Vector3f(0, 0, 1), Vector3f(0, 1, 0), true},
        {"up parallel to view", Vector3f(0, 0, 1), Vector3f(0, 0, 2), false},
        {"zero view", Vector3f(0, 0, 0), Vector3f(0, 1, 0), false},
        {"zero up", Vector3f(1, 0, 0), Vector3f(0, 0, 0), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix3x3f m;
        // A starting value that is not the identity proves that the matrix form writes its output
        // even when it fails. The quaternion form, started at nines below, must instead leave its
        // output alone.
        m.SetScale(Vector3f(5, 5, 5));
        EXPECT_EQ(LookRotationToMatrix(c.view, c.up, m), c.success);
        EXPECT_TRUE(CompareApproximately(m, Matrix3x3f(), 1e-7f)); // identity in every one of these cases

        Quaternionf q(9, 9, 9, 9);
        EXPECT_EQ(LookRotationToQuaternion(c.view, c.up, q), c.success);
        if (c.success)
            EXPECT_EQ(q, Quaternionf::identity());
        else
            EXPECT_EQ(q, Quaternionf(9, 9, 9, 9)); // untouched on failure
    }
}

TEST(MathLookRotation, RandomFramesAreOrthonormalAlongView)
{
    Random random(25);
    for (int i = 0; i < 200; ++i)
    {
        Vector3f view = random.Vector(-3, 3), up = random.Vector(-3, 3);
        Quaternionf q;
        if (!LookRotationToQuaternion(view, up, q))
            continue;
        ASSERT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f(0, 0, 1)), Normalize(view), 1e-5f));
        // The frame's y leans towards up and its x is orthogonal to up.
        Vector3f y = RotateVectorByQuat(q, Vector3f(0, 1, 0));
        Vector3f x = RotateVectorByQuat(q, Vector3f(1, 0, 0));
        ASSERT_GT(Dot(y, up), 0.0f);
        // The dot product grows with the length of up, which is not normalised, so the tolerance
        // is scaled by it.
        ASSERT_NEAR(Dot(x, up), 0.0f, 1e-4f * Magnitude(up));
    }
}

TEST(MathSlerp, MatchesEigenAlongShorterArc)
{
    Random random(26);
    for (int i = 0; i < 300; ++i)
    {
        Quaternionf a = random.Rotation(), b = random.Rotation();
        float t = random.Range(0, 1);
        Quaternionf result = Slerp(a, b, t);
        // When the dot product of a and b is negative, the shorter arc leads to -b, and Eigen's
        // slerp takes that route as well.
        Eigen::Quaternionf expected = ToEigen(a).slerp(t, ToEigen(b));
        ASSERT_NEAR(Magnitude(result), 1.0f, 1e-4f);
        ASSERT_TRUE(CompareRotationApproximately(result, Quaternionf(expected.x(), expected.y(), expected.z(), expected.w()), 1e-3f))
            << "case " << i;
    }
}

TEST(MathSlerp, OppositeSignAndNearbyQuaternions)
{
    Random random(27);
    Quaternionf q = random.Rotation();
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(t);
        // q and -q are the same rotation: the shorter arc between them has length zero.
        EXPECT_TRUE(CompareApproximately(Slerp(q, -q, t), q, 1e-6f));

        // A turn of 0.1 radians leaves a dot product of cos(0.05), about 0.9988. So close
        // together, the sine that spherical interpolation divides by is small, and the result must
        // still have unit length.
        Quaternionf near = Normalize(q * AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.1f));
        Quaternionf r = Slerp(q, near, t);
        EXPECT_NEAR(Magnitude(r), 1.0f, 1e-6f);
    }
    EXPECT_TRUE(CompareApproximately(Slerp(q, random.Rotation(), 0.0f), q, 1e-6f));
}

TEST(MathTRS, BuildersEqualComposedProducts)
{
    Random random(28);
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f pos = random.Vector(-10, 10), scale(random.Range(0.1f, 3), random.Range(0.1f, 3), random.Range(0.1f, 3));
        const Quaternionf q = random.Rotation();

        Matrix4x4f t, r, s, trs;
        t.SetTranslate(pos);
        QuaternionToMatrix4x4(q, r);
        s.SetScale(scale);
        trs.SetTRS(pos, q, scale);
        // Scale acts first, then rotation, then translation; any other order of the product would
        // give a different matrix for these inputs.
        ASSERT_TRUE(CompareApproximately(trs, t * r * s, 1e-5f));

        Matrix4x4f tr, inverse;
        tr.SetTR(pos, q);
        inverse.SetTRInverse(pos, q);
        ASSERT_TRUE(CompareApproximately(inverse * tr, Matrix4x4f::identity, 1e-5f));
        // Compared exactly: the bottom row of a rigid transform takes part in no rounding, so it
        // must be precisely 0, 0, 0, 1.
        ASSERT_EQ(inverse.GetRow(3), Vector4f(0, 0, 0, 1));
    }
}
