// The managed value types against the engine's own math records, for a table of inputs: the
// rotations that cross as internal calls must come back exactly as the engine computes them,
// and the managed arithmetic must agree with the native operations within float rounding.
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Calls a MathProbe method and copies the boxed result bytewise into T, so the managed struct must
// have the same size and field order as the engine's. An exception is recorded as a failure and
// leaves a zeroed value.
template<class T>
T CallProbe(const char* method, void** arguments)
{
    MonoObject* result = nullptr;
    MonoObject* exception = InvokeTestMethod("MathProbe", method, arguments, &result);
    EXPECT_EQ(exception, nullptr) << method;
    T value{};
    if (!exception && result)
        std::memcpy(&value, mono_object_unbox(result), sizeof(T));
    return value;
}

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation.
void ExpectQuaternionNear(const Quaternionf& expected, const Quaternionf& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The inputs include the axes themselves, so (0, 1, 0) is parallel to the up vector used for
// looking, and vectors that are not of unit length, which the managed calls have to normalise
// where the engine functions are given a unit axis.
const Vector3f kDirections[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-0.3f, 0.9f, -2.5f}, {5, -5, 0.001f}};
const Vector3f kEulerDegrees[] = {{0, 0, 0}, {0, 90, 0}, {30, 45, 60}, {-10, 200, 15}, {89, 0, 0}, {0, -90, 0}};
const float kDeg2Rad = 0.0174532924f;
}

TEST(ValueTypeParity, EulerRotationsMatchTheEngineConversion)
{
    // Loops by value because the probe arguments need the address of something that is not const.
    for (Vector3f degrees : kEulerDegrees)
    {
        SCOPED_TRACE(testing::Message() << degrees.x << ", " << degrees.y << ", " << degrees.z);
        void* arguments[] = {&degrees};
        const Quaternionf managed = CallProbe<Quaternionf>("Euler", arguments);
        // The product of two floats is exact in double, so the cast to float is the one rounding
        // step. The comparison below is exact and leaves no room for a second one.
        const Vector3f radians(float(degrees.x * double(kDeg2Rad)), float(degrees.y * double(kDeg2Rad)),
                               float(degrees.z * double(kDeg2Rad)));
        const Quaternionf native = EulerToQuaternion(radians);
        EXPECT_EQ(native, managed);
    }
}

TEST(ValueTypeParity, RotationsOfVectorsAndProductsMatchTheEngine)
{
    for (Vector3f degrees : kEulerDegrees)
        for (Vector3f direction : kDirections)
        {
            SCOPED_TRACE(testing::Message() << degrees.y << " / " << direction.x << ", " << direction.y << ", " << direction.z);
            Quaternionf q = EulerToQuaternion(degrees * kDeg2Rad);
            void* rotate[] = {&q, &direction};
            // Rounding errors grow with the vector, so the tolerance does too: for (1, 2, 3), of
            // length about 3.74, it is 2e-6 * 4.74, about 9.5e-6. The product of unit quaternions
            // below needs no such scaling.
            ExpectVectorNear(RotateVectorByQuat(q, direction), CallProbe<Vector3f>("Rotate", rotate), 2e-6f * (1 + Magnitude(direction)));
            Quaternionf other = AxisAngleToQuaternion(Normalize(direction), 0.7f);
            void* multiply[] = {&q, &other};
            ExpectQuaternionNear(q * other, CallProbe<Quaternionf>("Multiply", multiply), 1e-6f);
        }
}

TEST(ValueTypeParity, AxisAngleFromToLookAndSlerpMatchTheEngine)
{
    for (Vector3f axis : kDirections)
    {
        SCOPED_TRACE(testing::Message() << axis.x << ", " << axis.y << ", " << axis.z);
        float degrees = 75.0f;
        // The script gets degrees and the raw axis, while the engine function gets radians and a
        // unit axis, so the managed side has to do both conversions.
        void* angleAxis[] = {&degrees, &axis};
        ExpectQuaternionNear(AxisAngleToQuaternion(Normalize(axis), degrees * kDeg2Rad),
                             CallProbe<Quaternionf>("AngleAxis", angleAxis), 2e-6f);

        Vector3f to(0.2f, -1.0f, 0.4f);
        void* fromTo[] = {&axis, &to};
        EXPECT_EQ(FromToQuaternion(axis, to), CallProbe<Quaternionf>("FromTo", fromTo));

        Vector3f up(0, 1, 0);
        void* look[] = {&axis, &up};
        Quaternionf expected = Quaternionf::identity();
        // An axis parallel to up, such as (0, 1, 0), leaves the roll undetermined. When the engine
        // reports no look rotation, the expected answer is the rotation that carries +Z onto the
        // normalised axis.
        if (!LookRotationToQuaternion(axis, up, expected))
        {
            Matrix3x3f m;
            m.SetFromToRotation(Vector3f(0, 0, 1), Normalize(axis));
            MatrixToQuaternion(m, expected);
        }
        EXPECT_EQ(expected, CallProbe<Quaternionf>("Look", look));

        Quaternionf a = Quaternionf::identity();
        Quaternionf b = AxisAngleToQuaternion(Normalize(axis), 2.0f);
        for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 4.0f})
        {
            void* slerp[] = {&a, &b, &t};
            // The script receives the raw t and must clamp it itself: -1 has to give the result
            // for 0, and 4 the result for 1.
            const float clamped = t < 0 ? 0 : (t > 1 ? 1 : t);
            EXPECT_EQ(Slerp(a, b, clamped), CallProbe<Quaternionf>("Slerp", slerp)) << "t " << t;
        }
    }
}

TEST(ValueTypeParity, EulerAnglesReadBackThroughTheEngine)
{
    for (Vector3f degrees : kEulerDegrees)
    {
        SCOPED_TRACE(testing::Message() << degrees.x << ", " << degrees.y << ", " << degrees.z);
        Quaternionf q = EulerToQuaternion(degrees * kDeg2Rad);
        void* arguments[] = {&q};
        const Vector3f managed = CallProbe<Vector3f>("EulerAngles", arguments);
        // Compared with the engine's own reading and not with the input degrees, because different
        // angle triples can describe the same rotation. The tolerance is in degrees, after the
        // factor 57.2957802 has converted from radians.
        ExpectVectorNear(QuaternionToEuler(Normalize(q)) * 57.2957802f, managed, 1e-4f);
    }
}

TEST(ValueTypeParity, TrsAndMatrixProductsMatchTheEngine)
{
    struct Case
    {
        // The rows go from the identity to a uniform scale and then to an uneven one with a
        // negative axis, which mirrors the result.
        Vector3f position, euler, scale;
    } cases[] = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{1, 2, 3}, {10, 20, 30}, {2, 2, 2}}, {{-4, 0.5f, 9}, {0, 180, 45}, {1, -3, 0.25f}}};
    for (Case c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << " " << c.euler.y);
        Quaternionf rotation = EulerToQuaternion(c.euler * kDeg2Rad);
        void* trs[] = {&c.position, &rotation, &c.scale};
        Matrix4x4f managed = CallProbe<Matrix4x4f>("Trs", trs);
        Matrix4x4f native;
        native.SetTRS(c.position, rotation, c.scale);
        // A bytewise comparison is stricter than comparing floats: even 0 and -0 would differ.
        EXPECT_EQ(0, std::memcmp(&native, &managed, sizeof(Matrix4x4f)));

        void* product[] = {&managed, &managed};
        Matrix4x4f square = CallProbe<Matrix4x4f>("MultiplyMatrices", product);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                // Summed in double and rounded to float once at the end. The exact comparison
                // means the managed product has to round to the same float in all 16 elements.
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += double(native.Get(row, k)) * native.Get(k, column);
                EXPECT_EQ(float(sum), square.Get(row, column)) << row << "," << column;
            }
    }
}
