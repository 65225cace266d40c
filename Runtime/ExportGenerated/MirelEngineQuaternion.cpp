// Native side of MirelEngine.Quaternion and MirelEngine.Matrix4x4: the rotations and the
// translation-rotation-scale matrix that the managed value types hand to the engine's math.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cmath>

// The managed records are read and written in place: same fields, same order, no padding.
static_assert(sizeof(Vector3f) == 12, "managed Vector3 is three floats");
// The size checks catch an added field or padding but not two swapped fields of the same type, so
// the field order has to be kept by hand.
static_assert(sizeof(Quaternionf) == 16, "managed Quaternion is four floats");
static_assert(sizeof(Matrix4x4f) == 64, "managed Matrix4x4 is sixteen floats");

namespace
{
// The angle is in degrees and the axis may have any length, since it is normalised on the way into
// the result.
void Quaternion_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis, Quaternionf* result)
{
    const float length = std::sqrt(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
    // Written as a negated test so that a NaN length, for which every comparison is false, also
    // takes this branch. A zero, tiny or NaN axis therefore yields the identity and never reaches
    // the division by length.
    if (!(length > 0.000001f))
    {
        *result = Quaternionf::identity();
        return;
    }
    // Degrees to the half angle in this order, as the managed API has always computed it.
    const float half = ((angle / 360.0f) * 2.0f) * 3.1415927f * 0.5f;
    // Dividing the sine by the length normalises the axis in the same step. For 90 degrees about
    // (0, 2, 0), length is 2, half is about 0.7854 and s about 0.3536, so y = 2 * 0.3536 = 0.7071
    // and w = 0.7071.
    const float s = std::sin(half) / length;
    *result = Quaternionf(axis->x * s, axis->y * s, axis->z * s, std::cos(half));
}

void Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* result)
{
    *result = FromToQuaternion(*from, *to);
}

void Quaternion_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* result)
{
    Quaternionf q = Quaternionf::identity();
    if (!LookRotationToQuaternion(*forward, *up, q))
    {
        const float length = Magnitude(*forward);
        // The length tells the two failures apart: a usable forward with an unusable up, or a
        // forward too short to be divided by its length.
        if (length > 0.00001f)
        {
            // An up parallel to forward: turn the z axis onto forward and ignore up.
            Matrix3x3f m;
            // The division makes both arguments unit vectors.
            m.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
            MatrixToQuaternion(m, q);
        }
        else
        {
            q = Quaternionf::identity();
            DebugLogMessage("Look rotation viewing vector is zero", 0, "", __LINE__, 4);
        }
    }
    *result = q;
}

void Quaternion_INTERNAL_CALL_Slerp(const Quaternionf* from, const Quaternionf* to, float t, Quaternionf* result)
{
    // Clamping keeps the result between the two rotations: t = 1.5 gives the same as t = 1, and t
    // = -0.2 the same as t = 0.
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    *result = Slerp(*from, *to, t);
}

void Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* rotation, Quaternionf* result)
{
    // The conjugate: the inverse of unit rotations, with no division by the squared length.
    *result = Quaternionf(-rotation->x, -rotation->y, -rotation->z, rotation->w);
}

void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation, Vector3f* result)
{
    const float length = Magnitude(*rotation);
    // An all-zero quaternion, such as a managed struct that was never set, counts as no rotation
    // instead of dividing by zero. Others are normalised first, so (0, 0, 0, 2) is converted as
    // (0, 0, 0, 1).
    const Quaternionf q = length < 0.00001f ? Quaternionf::identity() : *rotation / length;
    *result = QuaternionToEuler(q);
}

void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* result)
{
    *result = EulerToQuaternion(*euler);
}

void Matrix4x4_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale,
                                 Matrix4x4f* result)
{
    // The rotation is passed on as it came; unlike the Euler conversion above, nothing here
    // normalises it.
    result->SetTRS(*position, *rotation, *scale);
}
}

// The casts erase the signatures, so the compiler cannot notice when a parameter list here no
// longer matches the managed declaration; change both together.
void AppendQuaternionBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Quaternion::INTERNAL_CALL_AngleAxis", reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_AngleAxis)});
    table.push_back({"MirelEngine.Quaternion::INTERNAL_CALL_FromToRotation",
                     reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_FromToRotation)});
    table.push_back({"MirelEngine.Quaternion::INTERNAL_CALL_LookRotation", reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_LookRotation)});
    table.push_back({"MirelEngine.Quaternion::INTERNAL_CALL_Slerp", reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_Slerp)});
    table.push_back({"MirelEngine.Quaternion::INTERNAL_CALL_Inverse", reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_Inverse)});
    table.push_back({"MirelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
                     reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_Internal_ToEulerRad)});
    table.push_back({"MirelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
                     reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_Internal_FromEulerRad)});
    table.push_back({"MirelEngine.Matrix4x4::INTERNAL_CALL_TRS", reinterpret_cast<const void*>(&Matrix4x4_INTERNAL_CALL_TRS)});
}
