// Matrices and vector routines: builders, products (SSE against the scalar twins and against Eigen),
// inverses, determinant, scale classification, point transforms, vector and rectangle routines.
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Tests/TestSupport/MathTestSupport.h"

// Eigen comes from its Debian package through the system include path, so that the shared test
// CMakeLists needs no math-only line.
#include <eigen3/Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using MathTest::Random;
using MathTest::SameBits;

namespace
{
// Checks the matrix, vector and rectangle routines against three kinds of reference: Eigen in
// double precision, the scalar twins, and results worked out by hand. Random matrices are
// converted with ToEigen and judged by RelativeError, while twin comparisons use SameBits and set
// NaNs aside where they can occur. Tests for singular input start from a nonzero destination and
// use IsAllZero to see that the call cleared it. Several tests compute a reference first and only
// then spoil or overwrite the input, so the order of their statements matters. Each random test
// has its own seed and does not depend on the others.
Eigen::Matrix4f ToEigen(const Matrix4x4f& m)
{
    // Both are column-major, so the sixteen floats map one to one.
    return Eigen::Map<const Eigen::Matrix4f>(m.m_Data);
}

// Largest element difference relative to the largest element of the reference.
float RelativeError(const Matrix4x4f& m, const Eigen::Matrix4d& reference)
{
    // The floor of 1 keeps small references from inflating the error, so below that size the
    // result is an absolute error. A worst difference of 4e-6 against a largest element of 8 gives
    // 5e-7.
    double scale = std::max(1.0, reference.cwiseAbs().maxCoeff());
    double worst = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::fabs(m.Get(r, c) - reference(r, c)));
    return static_cast<float>(worst / scale);
}

// Compares by value, so -0 counts as zero and a NaN does not.
bool IsAllZero(const Matrix4x4f& m)
{
    for (float e : m.m_Data)
        if (e != 0.0f)
            return false;
    return true;
}
} // namespace

TEST(MathMatrixProduct, MatchesEigenOnRandomMatrices)
{
    Random random(1);
    for (int i = 0; i < 500; ++i)
    {
        Matrix4x4f a = random.Any(), b = random.Any();
        Matrix4x4f product;
        MultiplyMatrices4x4(a.m_Data, b.m_Data, product.m_Data);
        // The operands are widened before multiplying, so the rounding of the reference itself is
        // far below the tolerance.
        Eigen::Matrix4d reference = ToEigen(a).cast<double>() * ToEigen(b).cast<double>();
        // Four products and three sums of terms up to 16: a few float ulps of the largest term.
        ASSERT_LT(RelativeError(product, reference), 1e-6f) << "case " << i;
    }
}

TEST(MathMatrixProduct, AppliesRightOperandFirst)
{
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(1, 2, 3));
    scale.SetScale(Vector3f(2, 2, 2));
    // T·S scales, then moves.
    Vector3f p = (translate * scale).MultiplyPoint3(Vector3f(1, 1, 1));
    // (1, 1, 1) is scaled to (2, 2, 2) and then moved to (3, 4, 5). With the operands applied the
    // other way round the result would be (4, 6, 8).
    EXPECT_EQ(p, Vector3f(3, 4, 5));
}

TEST(MathMatrixProduct, OutputMayAliasEitherOperand)
{
    Random random(2);
    Matrix4x4f a = random.Any(), b = random.Any();
    Matrix4x4f separate;
    MultiplyMatrices4x4(a.m_Data, b.m_Data, separate.m_Data);

    Matrix4x4f intoA = a;
    // Source and destination are the same storage, so the routine has to finish reading an element
    // before it writes over it. The next block repeats this for the right operand, where different
    // elements are at risk.
    MultiplyMatrices4x4(intoA.m_Data, b.m_Data, intoA.m_Data);
    EXPECT_TRUE(SameBits(intoA.m_Data, separate.m_Data, sizeof(separate.m_Data)));

    Matrix4x4f intoB = b;
    MultiplyMatrices4x4(a.m_Data, intoB.m_Data, intoB.m_Data);
    EXPECT_TRUE(SameBits(intoB.m_Data, separate.m_Data, sizeof(separate.m_Data)));

    Matrix4x4f compound = a;
    // Also fixes the operand order: a *= b means a·b, not b·a.
    compound *= b;
    EXPECT_TRUE(SameBits(compound.m_Data, separate.m_Data, sizeof(separate.m_Data)));

    Matrix4x4f scalar = a;
    MultiplyMatrices4x4Scalar(scalar.m_Data, b.m_Data, scalar.m_Data);
    EXPECT_TRUE(SameBits(scalar.m_Data, separate.m_Data, sizeof(separate.m_Data)));
}

TEST(MathMatrixProduct, SimdRoutinesEqualScalarTwinsBitForBit)
{
    Random random(3);
    // An odd count, so an array routine working on pairs would still have one matrix left over.
    const int kCount = 37;
    std::vector<Matrix4x4f> a(kCount), b(kCount), simd(kCount), scalar(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        // Wide exponent range, so that rounding differences in any order of operations would show.
        a[i] = random.Any(-1000.0f, 1000.0f);
        // With the small range of b, the 1e-30 planted in a gives products around 1e-33, still
        // normal floats but far below the other terms of the sum.
        b[i] = random.Any(-0.001f, 0.001f);
        a[i].m_Data[random.Int(0, 15)] = 1e-30f;
    }
    for (int i = 0; i < kCount; ++i)
    {
        Matrix4x4f x, y;
        MultiplyMatrices4x4(a[i].m_Data, b[i].m_Data, x.m_Data);
        MultiplyMatrices4x4Scalar(a[i].m_Data, b[i].m_Data, y.m_Data);
        ASSERT_TRUE(SameBits(x.m_Data, y.m_Data, sizeof(x.m_Data))) << "product " << i;

        TransposeMatrix4x4(a[i].m_Data, x.m_Data);
        TransposeMatrix4x4Scalar(a[i].m_Data, y.m_Data);
        ASSERT_TRUE(SameBits(x.m_Data, y.m_Data, sizeof(x.m_Data))) << "transpose " << i;

        // Copying has no scalar twin here, so the result is compared with the source itself.
        CopyMatrix4x4(a[i].m_Data, x.m_Data);
        ASSERT_TRUE(SameBits(x.m_Data, a[i].m_Data, sizeof(x.m_Data))) << "copy " << i;
    }

    MultiplyMatrixArray4x4(a.data(), b.data(), simd.data(), kCount);
    MultiplyMatrixArray4x4Scalar(a.data(), b.data(), scalar.data(), kCount);
    EXPECT_TRUE(SameBits(simd.data(), scalar.data(), kCount * sizeof(Matrix4x4f)));

    Matrix4x4f base = random.Any();
    MultiplyMatrixArrayWithBase4x4(base, a.data(), b.data(), simd.data(), kCount);
    MultiplyMatrixArrayWithBase4x4Scalar(base, a.data(), b.data(), scalar.data(), kCount);
    EXPECT_TRUE(SameBits(simd.data(), scalar.data(), kCount * sizeof(Matrix4x4f)));

    // The base form is base·(a·b), not (base·a)·b: the two round differently.
    Matrix4x4f expected = base * (a[5] * b[5]);
    EXPECT_TRUE(SameBits(simd[5].m_Data, expected.m_Data, sizeof(expected.m_Data)));
}

TEST(MathMatrixProduct, TransposeInPlace)
{
    Random random(4);
    Matrix4x4f m = random.Any();
    Matrix4x4f t = m;
    // m stays untouched as the reference. The swap runs in place, so a routine that overwrote one
    // element of a pair before saving it would lose a value.
    t.Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.Get(r, c), m.Get(c, r));
}

TEST(MathMatrixProduct, AffineProductMatchesFullProductAndIgnoresRowThree)
{
    Random random(5);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f a = random.Affine(), b = random.Affine();
        // Must be computed before row 3 is spoiled, because the full product does read that row.
        Matrix4x4f full = a * b;
        // Garbage in row 3 must not leak into the affine product.
        a.Get(3, 0) = 7.0f;
        b.Get(3, 2) = -3.0f;
        Matrix4x4f affine;
        MultiplyMatrices3x4(a.m_Data, b.m_Data, affine.m_Data);
        ASSERT_TRUE(CompareApproximately(affine, full, 1e-4f)) << "case " << i;
        // The last row is written as 0 0 0 1 whatever the operands hold there.
        EXPECT_EQ(affine.GetRow(3), Vector4f(0, 0, 0, 1));
    }
}

TEST(MathMatrixInverse, MatchesEigenOnRandomMatrices)
{
    Random random(6);
    for (int i = 0; i < 500; ++i)
    {
        // Odd cases use general matrices and even ones affine, so one loop covers both shapes.
        // Random.Any is not used because a nearly singular matrix would break the error bound.
        Matrix4x4f m = (i % 2) ? random.WellConditioned() : random.Affine();
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::Invert(m, inverse));
        Eigen::Matrix4d reference = ToEigen(m).cast<double>().inverse();
        // Condition numbers stay below ~20 for these families; single precision gives about 1e-6 each step.
        ASSERT_LT(RelativeError(inverse, reference), 2e-5f) << "case " << i;
    }
}

TEST(MathMatrixInverse, SimdEqualsScalarTwinBitForBit)
{
    Random random(15);
    for (int i = 0; i < 500; ++i)
    {
        // Two thirds of the cases have no guarantee of being invertible, so the returned flags are
        // compared as well as the elements.
        Matrix4x4f m = (i % 3 == 0) ? random.Affine() : random.Any(-100, 100);
        if (i % 7 == 0)
            m.Get(random.Int(0, 3), random.Int(0, 3)) = 0.0f; // zeros steer the pivoting
        Matrix4x4f simd, scalar;
        bool simdResult = Matrix4x4f::Invert(m, simd);
        bool scalarResult = Matrix4x4f::InvertScalar(m, scalar);
        ASSERT_EQ(simdResult, scalarResult) << "case " << i;
        ASSERT_TRUE(SameBits(simd.m_Data, scalar.m_Data, sizeof(simd.m_Data))) << "case " << i;
    }
    Matrix4x4f singular;
    singular.SetScale(Vector3f(1, 0, 1));
    // Starting from the identity shows that the zeros were written by the failing call and were
    // not there before.
    Matrix4x4f simd = Matrix4x4f::identity, scalar = Matrix4x4f::identity;
    EXPECT_FALSE(Matrix4x4f::Invert(singular, simd));
    EXPECT_FALSE(Matrix4x4f::InvertScalar(singular, scalar));
    EXPECT_TRUE(IsAllZero(simd) && IsAllZero(scalar));
}

TEST(MathMatrixInverse, SimdEqualsScalarTwinOnTiesSignedZerosAndNaNs)
{
    // Elements from a handful of values make equal pivot magnitudes of either sign common, which is
    // where the order of the pivot swaps decides the bits of the result.
    const float values[] = {-2.0f, -1.0f, -0.0f, 0.0f, 1.0f, 2.0f, 1.0f, -1.0f};
    Random random(16);
    for (int i = 0; i < 2000; ++i)
    {
        Matrix4x4f m;
        for (float& e : m.m_Data)
            e = values[random.Int(0, 7)];
        // The intervals 50 and 70 meet at multiples of 350, so a few cases, the first among them,
        // get both a NaN and an infinity, and the second may land on the first.
        if (i % 50 == 0)
            m.m_Data[random.Int(0, 15)] = std::numeric_limits<float>::quiet_NaN();
        if (i % 70 == 0)
            m.m_Data[random.Int(0, 15)] = std::numeric_limits<float>::infinity();
        Matrix4x4f simd, scalar;
        const bool simdResult = Matrix4x4f::Invert(m, simd);
        const bool scalarResult = Matrix4x4f::InvertScalar(m, scalar);
        ASSERT_EQ(simdResult, scalarResult) << "case " << i;
        // Which of two NaN operands an instruction passes on depends on the operand order the
        // compiler picks for a commutative product, so NaNs only have to agree on being NaN.
        for (int e = 0; e < 16; ++e)
        {
            // Skips only when both are NaN. If just one twin produced a NaN, the bit comparison
            // below fails.
            if (std::isnan(simd.m_Data[e]) && std::isnan(scalar.m_Data[e]))
                continue;
            ASSERT_TRUE(SameBits(&simd.m_Data[e], &scalar.m_Data[e], sizeof(float))) << "case " << i << " element " << e;
        }
    }
}

TEST(MathMatrixInverse, NeedsPivotingWhenLeadingElementIsZero)
{
    // A permutation matrix: every pivot has to be found by swapping rows.
    const float data[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    // The data is read column by column, which leaves the whole diagonal zero. Elimination without
    // row swaps would divide by zero at the first step, although the matrix has a determinant of
    // magnitude 1.
    Matrix4x4f m(data), inverse;
    ASSERT_TRUE(Matrix4x4f::Invert(m, inverse));
    Matrix4x4f product = m * inverse;
    EXPECT_TRUE(CompareApproximately(product, Matrix4x4f::identity, 1e-6f));
}

TEST(MathMatrixInverse, InPlaceEqualsSeparateDestination)
{
    Random random(7);
    Matrix4x4f m = random.WellConditioned();
    Matrix4x4f separate;
    ASSERT_TRUE(Matrix4x4f::Invert(m, separate));
    Matrix4x4f inPlace = m;
    // The member form overwrites its own matrix, so it has to give the same bits as the call with
    // a separate output.
    ASSERT_TRUE(inPlace.Invert());
    EXPECT_TRUE(SameBits(inPlace.m_Data, separate.m_Data, sizeof(separate.m_Data)));
}

TEST(MathMatrixInverse, SingularMatrixGivesFalseAndZeros)
{
    struct Case
    {
        const char* name;
        int zeroColumn;
        int copyRow; // row 1 copied into this row, or -1
    };
    const Case cases[] = {{"zero column 0", 0, -1}, {"zero column 3", 3, -1}, {"equal rows", -1, 2}};
    Random random(8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f m = random.WellConditioned();
        if (c.zeroColumn >= 0)
            for (int r = 0; r < 4; ++r)
                m.Get(r, c.zeroColumn) = 0.0f;
        if (c.copyRow >= 0)
        {
            // Exactly representable rows, so elimination reaches an exact zero pivot.
            for (int col = 0; col < 4; ++col)
            {
                // Rows 1 and 2 both become 1 2 3 4, so subtracting one from the other leaves exact
                // zeros and not a tiny remainder that could pass as a pivot.
                m.Get(1, col) = static_cast<float>(col + 1);
                m.Get(c.copyRow, col) = static_cast<float>(col + 1);
            }
        }
        // Random contents, so the zeros expected below can only come from the call.
        Matrix4x4f inverse = random.Any();
        EXPECT_FALSE(Matrix4x4f::Invert(m, inverse));
        EXPECT_TRUE(IsAllZero(inverse));
        // Comes last because it destroys m: the in-place form also clears its matrix on failure.
        EXPECT_FALSE(m.Invert());
        EXPECT_TRUE(IsAllZero(m));
    }
}

TEST(MathMatrixInverse, AffineInverseMatchesEigenAndIgnoresRowThree)
{
    Random random(9);
    for (int i = 0; i < 300; ++i)
    {
        Matrix4x4f m = random.Affine();
        // Taken before row 3 is changed, because Eigen inverts the full matrix and would use the
        // 5.
        Eigen::Matrix4d reference = ToEigen(m).cast<double>().inverse();
        m.Get(3, 1) = 5.0f; // not read
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix3x3Part(m, inverse));
        ASSERT_LT(RelativeError(inverse, reference), 2e-5f) << "case " << i;

        Matrix4x4f inPlace = m;
        // Input and output are the same object, so the translation must be worked out from the
        // original values before they are overwritten.
        ASSERT_TRUE(InvertMatrix3x3Part(inPlace, inPlace));
        ASSERT_TRUE(SameBits(inPlace.m_Data, inverse.m_Data, sizeof(inverse.m_Data))) << "case " << i;
    }
}

TEST(MathMatrixInverse, AffineSimdEqualsScalarTwinBitForBit)
{
    // Random matrices, then elements from a few values of either sign (equal products, signed
    // zeros, cancelling determinants), with row 3 garbage that neither may read.
    const float values[] = {-2.0f, -1.0f, -0.0f, 0.0f, 1.0f, 2.0f, 0.5f, -3.0f};
    Random random(21);
    for (int i = 0; i < 3000; ++i)
    {
        // The first 1000 cases alternate between general and affine matrices; the other 2000 start
        // from a default matrix and have all sixteen elements replaced from the table.
        Matrix4x4f m = i < 1000 ? ((i % 2) ? random.Affine() : random.Any(-100, 100)) : Matrix4x4f();
        if (i >= 1000)
            for (float& e : m.m_Data)
                e = values[random.Int(0, 7)];
        if (i % 97 == 0)
            m.m_Data[random.Int(0, 14)] = std::numeric_limits<float>::quiet_NaN();
        // Placed after the NaN, so it stays in row 3 even when both pick the same element. An
        // infinity spreads through arithmetic, which makes a stray read in one twin visible.
        m.Get(3, random.Int(0, 3)) = std::numeric_limits<float>::infinity();
        Matrix4x4f simd = Matrix4x4f::identity, scalar = Matrix4x4f::identity;
        const bool simdResult = InvertMatrix3x3Part(m, simd);
        const bool scalarResult = InvertMatrix3x3PartScalar(m, scalar);
        // Small integers and halves often give a determinant of exactly zero, so the twins must
        // also agree on which matrices they refuse.
        ASSERT_EQ(simdResult, scalarResult) << "case " << i;
        for (int e = 0; e < 16; ++e)
        {
            if (std::isnan(simd.m_Data[e]) && std::isnan(scalar.m_Data[e]))
                continue;
            // Fused, the adjugate terms, the determinant and the translation's sums each differ
            // by a rounding or two; the results by a few of them, relative.
            if (MathTest::kMayFuseMultiplyAdd)
                ASSERT_NEAR(simd.m_Data[e], scalar.m_Data[e], 1e-4f * std::max(1.0f, std::fabs(scalar.m_Data[e])))
                    << "case " << i << " element " << e;
            else
                ASSERT_TRUE(SameBits(&simd.m_Data[e], &scalar.m_Data[e], sizeof(float))) << "case " << i << " element " << e;
        }
    }
}

TEST(MathMatrixInverse, AffineInverseOfTRSIsInverseProductInReverse)
{
    Matrix4x4f t, r, s;
    t.SetTranslate(Vector3f(3, -2, 5));
    QuaternionToMatrix4x4(AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.7f), r);
    s.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f trs = t * r * s;

    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix3x3Part(trs, inverse));

    Matrix4x4f tInverse, rInverse, sInverse;
    tInverse.SetTranslate(Vector3f(-3, 2, -5));
    // A rotation's inverse is its transpose, so with the negated translation and the halved scale
    // this reference needs no inversion routine. The factors are then multiplied in reverse order,
    // because (T·R·S)⁻¹ = S⁻¹·R⁻¹·T⁻¹.
    rInverse = r;
    rInverse.Transpose();
    sInverse.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(CompareApproximately(inverse, sInverse * rInverse * tInverse, 1e-5f));
}

TEST(MathMatrixInverse, AffineInverseDeterminantThreshold)
{
    struct Case
    {
        float scale;
        bool invertible;
    };
    // det = scale³; the square of 1e-12 (1e-24) passes the 1e-25 threshold, of 1e-15 (1e-30) does not.
    const Case cases[] = {{1e-4f, true}, {1e-5f, false}, {1.0f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        Matrix4x4f m;
        m.SetScale(Vector3f(c.scale, c.scale, c.scale));
        m.SetPosition(Vector3f(1, 2, 3));
        Matrix4x4f inverse = Matrix4x4f::identity;
        EXPECT_EQ(InvertMatrix3x3Part(m, inverse), c.invertible);
        if (c.invertible)
        {
            // The tolerance grows with the result: a scale of 1e-4 expects 10000, give or take
            // 0.01.
            EXPECT_NEAR(inverse.Get(0, 0), 1.0f / c.scale, 1e-6f / c.scale);
            // The inverse must undo the translation before the scale, so its last column is
            // -position / scale: -3 / 1e-4 = -30000. A plain negated position would give -3.
            EXPECT_NEAR(inverse.Get(2, 3), -3.0f / c.scale, 1e-5f / c.scale);
        }
        else
            EXPECT_TRUE(IsAllZero(inverse));
    }
}

TEST(MathMatrixDeterminant, MatchesEigenInDoublePrecision)
{
    Random random(10);
    for (int i = 0; i < 200; ++i)
    {
        Matrix4x4f m = random.Any();
        double expected = ToEigen(m).cast<double>().determinant();
        // A relative error of 1e-9 is finer than a float can hold, about 1e-7, so the determinant
        // has to be calculated and returned in double.
        ASSERT_NEAR(m.GetDeterminant(), expected, 1e-9 * std::max(1.0, std::fabs(expected))) << "case " << i;
    }
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 3, 4));
    EXPECT_EQ(scale.GetDeterminant(), 24.0);
}

TEST(MathMatrixBuilders, PerspectiveSixtyDegrees)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    // The vertical term is the cotangent of half the angle, 1 / tan(30°) = 1.7320508. At aspect 1
    // the horizontal term is the same.
    EXPECT_NEAR(m.Get(1, 1), 1.7320508f, 1e-6f);
    EXPECT_NEAR(m.Get(0, 0), 1.7320508f, 1e-6f);
    // These two are (far + near) / (near - far) and 2·far·near / (near - far), with near 1 and far
    // 100.
    EXPECT_FLOAT_EQ(m.Get(2, 2), 101.0f / -99.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), 200.0f / -99.0f);
    // Row 3 is 0 0 -1 0, which makes w equal to -z, the distance in front of a camera looking down
    // the negative z axis.
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);
    EXPECT_EQ(m.Get(0, 1), 0.0f);
    EXPECT_EQ(m.Get(0, 3), 0.0f);

    // The near and far planes land on clip depth -1 and +1.
    Vector3f nearPoint, farPoint;
    // At z = -1 the depth is (101 - 200) / 99 = -1 with w = 1. At z = -100 it is (10100 - 200) /
    // 99 = 100, and dividing by w = 100 gives 1.
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), nearPoint));
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -100), farPoint));
    EXPECT_NEAR(nearPoint.z, -1.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z, 1.0f, 1e-5f);

    Matrix4x4f wide;
    wide.SetPerspective(60.0f, 2.0f, 1.0f, 100.0f);
    // Aspect is width over height, so doubling it halves the horizontal term.
    EXPECT_NEAR(wide.Get(0, 0), 1.7320508f / 2.0f, 1e-6f);
}

TEST(MathMatrixBuilders, OrthoMapsBoxToClipCube)
{
    Matrix4x4f m;
    // The arguments are left, right, bottom, top, near and far. Near and far are distances, so the
    // box runs from z = -0.5 to z = -10, and x from -2 to 6 maps onto -1 to 1.
    m.SetOrtho(-2, 6, -1, 3, 0.5f, 10);
    EXPECT_TRUE(CompareApproximately(m.MultiplyPoint3(Vector3f(-2, -1, -0.5f)), Vector3f(-1, -1, -1)));
    EXPECT_TRUE(CompareApproximately(m.MultiplyPoint3(Vector3f(6, 3, -10)), Vector3f(1, 1, 1)));
    EXPECT_EQ(m.GetRow(3), Vector4f(0, 0, 0, 1));
}

TEST(MathMatrixBuilders, BasisAndPositionBuilders)
{
    // A quarter turn about z. A basis that is not symmetric makes swapped rows and columns show
    // up.
    const Vector3f x(0, 1, 0), y(-1, 0, 0), z(0, 0, 1), pos(4, 5, 6);
    Matrix4x4f m;
    m.SetPositionAndOrthoNormalBasis(pos, x, y, z);
    EXPECT_EQ(m.GetAxisX(), x);
    EXPECT_EQ(m.GetAxisY(), y);
    EXPECT_EQ(m.GetPosition(), pos);
    EXPECT_EQ(m.GetRow(3), Vector4f(0, 0, 0, 1));

    Matrix4x4f t;
    t.SetBasisTransposed(x, y, z);
    Matrix4x4f expected = m;
    // The position has to be cleared before transposing, or it would end up in row 3, where
    // SetBasisTransposed leaves zeros.
    expected.SetPosition(Vector3f::zero);
    expected.Transpose();
    EXPECT_TRUE(SameBits(t.m_Data, expected.m_Data, sizeof(t.m_Data)));

    Matrix3x3f three;
    three.SetScale(Vector3f(2, 3, 4));
    Matrix4x4f widened(three);
    EXPECT_EQ(widened.GetColumn(3), Vector4f(0, 0, 0, 1));
    EXPECT_EQ(widened.GetRow(3), Vector4f(0, 0, 0, 1));
    EXPECT_EQ(widened.Get(2, 2), 4.0f);
}

TEST(MathMatrixBuilders, ScaleAndTranslateEqualRightMultiplication)
{
    Random random(11);
    Matrix4x4f m = random.Any();
    const Vector3f s(2, -3, 0.5f), t(1, 2, -4);

    Matrix4x4f scaled = m, scaleMatrix;
    // Scale and Translate multiply on the right, so they act on a point before m does: scaling
    // gives m·(s·p). Multiplying on the left would also scale m's own translation.
    scaled.Scale(s);
    scaleMatrix.SetScale(s);
    EXPECT_TRUE(CompareApproximately(scaled, m * scaleMatrix, 1e-5f));

    Matrix4x4f translated = m, translateMatrix;
    translated.Translate(t);
    translateMatrix.SetTranslate(t);
    EXPECT_TRUE(CompareApproximately(translated, m * translateMatrix, 1e-4f));
}

TEST(MathMatrixScale, ClassificationTable)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        // As the table shows, 0 means no scale, 1 a uniform scale and 2 everything else, including
        // columns of length zero.
        int expected;
        // The scale is reported only for class 1 and is 1 otherwise. Mirroring is lost: (-2, 2, 2)
        // reports 2, as column lengths have no sign.
        float uniformScale;
    };
    const Case cases[] = {
        {"identity", Vector3f(1, 1, 1), 0, 1.0f},
        {"within epsilon of one", Vector3f(1, 1, 1.000005f), 0, 1.0f},
        {"uniform 2", Vector3f(2, 2, 2), 1, 2.0f},
        {"mirrored uniform 2", Vector3f(-2, 2, 2), 1, 2.0f},
        {"non-uniform", Vector3f(1, 2, 1), 2, 1.0f},
        {"zero column", Vector3f(0, 1, 1), 2, 1.0f},
        {"all zero", Vector3f(0, 0, 0), 2, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f m;
        // The rotation spreads the scale over several elements, so reading the diagonal is not
        // enough, and the position must have no effect on the class.
        m.SetTRS(Vector3f(5, 6, 7), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f), c.scale);
        // A value no case expects, so the function has to write its output for each class.
        float uniform = -1.0f;
        EXPECT_EQ(ClassifyMatrixScale(m, uniform, 1e-5f), c.expected);
        EXPECT_NEAR(uniform, c.uniformScale, 1e-5f);
    }
}

TEST(MathMatrixCompare, StopsAtFirstDifferenceAboveEpsilon)
{
    Matrix4x4f a, b;
    EXPECT_TRUE(CompareApproximately(a, b, 1e-6f));
    // The last element in storage, so a comparison that stopped early would miss the change.
    b.Get(3, 3) += 1e-3f;
    EXPECT_FALSE(CompareApproximately(a, b, 1e-4f));
    EXPECT_TRUE(CompareApproximately(a, b, 1e-2f));
    // Comparisons with NaN are false, so a check written as "difference > epsilon" would accept
    // this matrix even at a tolerance of 1.
    b.Get(0, 0) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(CompareApproximately(a, b, 1.0f));
}

TEST(MathMatrixPoints, StridedTransformsMatchPerPointMath)
{
    Random random(12);
    Matrix4x4f m = random.Affine();
    struct Strided
    {
        Vector3f p;
        // Makes the input stride 16 bytes while the output stride is 12, so mixing up the two
        // strides gives wrong points.
        float pad;
    };
    Strided in[9];
    for (Strided& s : in)
        s.p = random.Vector(-5, 5);

    Vector3f packed[9];
    TransformPoints3x4(m, &in[0].p, sizeof(Strided), packed, sizeof(Vector3f), 9);
    Vector3f directions[9];
    // The 3x3 form leaves out the translation, which is why its reference below is
    // MultiplyVector3.
    TransformPoints3x3(m, &in[0].p, sizeof(Strided), directions, sizeof(Vector3f), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(packed[i], m.MultiplyPoint3(in[i].p));
        EXPECT_EQ(directions[i], m.MultiplyVector3(in[i].p));
    }

    // The SSE transforms equal their scalar twins bit for bit.
    Vector3f scalarPoints[9], scalarDirections[9];
    TransformPoints3x4Scalar(m, &in[0].p, sizeof(Strided), scalarPoints, sizeof(Vector3f), 9);
    TransformPoints3x3Scalar(m, &in[0].p, sizeof(Strided), scalarDirections, sizeof(Vector3f), 9);
    EXPECT_TRUE(SameBits(scalarPoints, packed, sizeof(packed)));
    EXPECT_TRUE(SameBits(scalarDirections, directions, sizeof(directions)));

    // In place over a packed array.
    Vector3f inPlace[9];
    for (int i = 0; i < 9; ++i)
        inPlace[i] = in[i].p;
    // The points lie 12 bytes apart, so storing four floats for one point would overwrite the x of
    // the next before it had been read.
    TransformPoints3x3(m, inPlace, inPlace, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(inPlace[i], directions[i]);
}

TEST(MathMatrix3x3, ProductAndInverseMatchEigen)
{
    Random random(13);
    for (int i = 0; i < 100; ++i)
    {
        Matrix3x3f a(random.WellConditioned()), b(random.WellConditioned());
        // The nine floats are column-major in both libraries, so they can be mapped directly, as
        // with the 4x4 matrices.
        Eigen::Matrix3d ea = Eigen::Map<const Eigen::Matrix3f>(a.m_Data).cast<double>();
        Eigen::Matrix3d eb = Eigen::Map<const Eigen::Matrix3f>(b.m_Data).cast<double>();

        Matrix3x3f product = a * b;
        Eigen::Matrix3d expectedProduct = ea * eb;
        Matrix3x3f inverse = a;
        ASSERT_TRUE(inverse.Invert());
        Eigen::Matrix3d expectedInverse = ea.inverse();
        Matrix3x3f inverseTranspose = a;
        ASSERT_TRUE(inverseTranspose.InvertTranspose());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                ASSERT_NEAR(product.Get(r, c), expectedProduct(r, c), 1e-4);
                ASSERT_NEAR(inverse.Get(r, c), expectedInverse(r, c), 1e-5);
                // The indices of the reference are swapped because InvertTranspose returns the
                // transpose of the inverse.
                ASSERT_NEAR(inverseTranspose.Get(r, c), expectedInverse(c, r), 1e-5);
            }
    }
}

TEST(MathMatrix3x3, SingularInverseLeavesZerosAndFalse)
{
    Matrix3x3f m;
    m.SetScale(Vector3f(1, 0, 1));
    // Copied before Invert clears m; otherwise InvertTranspose would be given an all-zero matrix
    // and not the one with a single zero scale.
    Matrix3x3f transposed = m;
    EXPECT_FALSE(m.Invert());
    EXPECT_FALSE(transposed.InvertTranspose());
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(m[i], 0.0f);
        EXPECT_EQ(transposed[i], 0.0f);
    }
}

TEST(MathMatrixTransfer, VisitsElementsRowByRow)
{
    Matrix4x4f m;
    // Each element holds its own storage index, so row r, column c contains 4·c + r. The recorded
    // values then tell row order from storage order, which the names alone cannot do.
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = static_cast<float>(i);
    MathTest::RecordingTransfer recorder;
    m.Transfer(recorder);
    ASSERT_EQ(recorder.fields.size(), 16u);
    EXPECT_EQ(recorder.fields[0].first, "e00");
    EXPECT_EQ(recorder.fields[1].first, "e01");
    EXPECT_EQ(recorder.fields[1].second, 4.0); // row 0, column 1 sits at index 4
    EXPECT_EQ(recorder.fields[4].first, "e10");
    EXPECT_EQ(recorder.fields[4].second, 1.0);
    EXPECT_EQ(recorder.fields[15].first, "e33");
}

TEST(MathVector, NormalizeRobustTable)
{
    struct Case
    {
        Vector3f input;
        Vector3f expected;
        // Zero marks an input too short to normalise, for which the result is the fixed direction
        // (0, 1, 0). Otherwise it is 1 / length: (3, 4, 0) has length 5 and gives 0.2.
        float invLength;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(3, 4, 0), Vector3f(0.6f, 0.8f, 0), 0.2f},
        {Vector3f(0.000001f, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(0, 0, -2), Vector3f(0, 0, -1), 0.5f},
        {Vector3f(-3, 0, 4), Vector3f(-0.6f, 0, 0.8f), 0.2f},
        // Components far beyond the float range of their squares still normalise.
        {Vector3f(3e30f, 4e30f, 0), Vector3f(0.6f, 0.8f, 0), 0.2e-30f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input.x << " " << c.input.y << " " << c.input.z);
        float invLength = -1.0f;
        Vector3f result = NormalizeRobust(c.input, invLength);
        EXPECT_TRUE(CompareApproximately(result, c.expected, 1e-6f));
        // The tolerance is relative, so 0.2e-30 is still checked closely, and for an expected 0 it
        // becomes 0 and demands an exact match.
        EXPECT_NEAR(invLength, c.invLength, std::fabs(c.invLength) * 1e-5f);
    }
}

TEST(MathVector, OrthoNormalizeCases)
{
    Vector3f a(0, 0, 0), b(0, 3, 0);
    // Both vectors are changed in place. A zero first vector is replaced by the x axis, and the
    // second is already perpendicular to that, so it only has its length reduced from 3 to 1.
    OrthoNormalize(a, b);
    EXPECT_EQ(a, Vector3f(1, 0, 0));
    EXPECT_TRUE(CompareApproximately(b, Vector3f(0, 1, 0)));

    // b parallel to a falls back to OrthoNormalVector.
    a = Vector3f(0, 0, 5);
    b = Vector3f(0, 0, 2);
    OrthoNormalize(a, b);
    EXPECT_EQ(a, Vector3f(0, 0, 1));
    EXPECT_EQ(b, OrthoNormalVector(Vector3f(0, 0, 1)));

    Random random(14);
    for (int i = 0; i < 100; ++i)
    {
        Vector3f x = random.Vector(-3, 3), y = random.Vector(-3, 3);
        OrthoNormalize(x, y);
        ASSERT_NEAR(Magnitude(x), 1.0f, 1e-5f);
        ASSERT_NEAR(Magnitude(y), 1.0f, 1e-5f);
        // The second vector must lose its part along the first before it is normalised; random
        // pairs are rarely perpendicular to begin with.
        ASSERT_NEAR(Dot(x, y), 0.0f, 1e-5f);

        Vector3f n = random.UnitVector();
        Vector3f o = OrthoNormalVector(n);
        ASSERT_NEAR(Magnitude(o), 1.0f, 1e-5f);
        ASSERT_NEAR(Dot(n, o), 0.0f, 1e-5f);
    }
}

TEST(MathVector, BasicOperations)
{
    const Vector3f a(1, 2, 3), b(-2, 0.5f, 4);
    EXPECT_EQ(a + b, Vector3f(-1, 2.5f, 7));
    EXPECT_EQ(a - b, Vector3f(3, 1.5f, -1));
    // 1 x -2 + 2 x 0.5 + 3 x 4 = 11. The inputs here are exact in binary, so these sums compare
    // without a tolerance.
    EXPECT_EQ(Dot(a, b), 11.0f);
    EXPECT_EQ(Cross(Vector3f(1, 0, 0), Vector3f(0, 1, 0)), Vector3f(0, 0, 1));
    EXPECT_EQ(Lerp(a, b, 0.5f), Vector3f(-0.5f, 1.25f, 3.5f));
    // A vector this short becomes zero, unlike NormalizeRobust, which returns a unit direction
    // instead.
    EXPECT_EQ(NormalizeSafe(Vector3f(0, 0, 1e-7f)), Vector3f::zero);
    EXPECT_TRUE(std::isinf(Vector3f::infinityVec.x) && Vector3f::infinityVec.x > 0);
    EXPECT_EQ(Vector3f::one, Vector3f(1, 1, 1));
    EXPECT_EQ(Magnitude(Vector2f(3, 4)), 5.0f);
}

TEST(MathRect, ClipToRectTable)
{
    struct Case
    {
        const char* name;
        // Rectangles are x, y, width and height. In the first case x runs from max(0, 5) = 5 to
        // min(10, 15) = 10, giving a width of 5.
        Rectf a, b, expected;
    };
    const Case cases[] = {
        {"overlap", Rectf(0, 0, 10, 10), Rectf(5, 2, 10, 4), Rectf(5, 2, 5, 4)},
        {"contained", Rectf(0, 0, 10, 10), Rectf(2, 3, 1, 1), Rectf(2, 3, 1, 1)},
        {"disjoint on x", Rectf(0, 0, 2, 2), Rectf(5, 1, 2, 2), Rectf(5, 1, 0, 1)},
        {"disjoint on both", Rectf(0, 0, 2, 2), Rectf(5, 6, 2, 2), Rectf(5, 6, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rectf r = c.a;
        // The axes are clipped separately. For "disjoint on x" the range starts at 5 and would end
        // at 2, so the width stops at 0 instead of -3, while y still keeps its overlap of 1.
        r.ClipToRect(c.b);
        EXPECT_EQ(r, c.expected);
    }
    Rectf r(1, 2, 3, 4);
    r.Reset();
    EXPECT_EQ(r, Rectf(0, 0, 0, 0));
}
