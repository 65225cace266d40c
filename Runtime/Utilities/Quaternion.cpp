/*
 * Converts rotations between quaternion, matrix and Euler form, with the 3x3 matrix as the common
 * ground. QuaternionToEuler and RotateVectorByQuat first expand the quaternion with
 * QuaternionToMatrix3x3, while FromToQuaternion and LookRotationToQuaternion build a matrix from
 * directions and hand it to MatrixToQuaternion. Slerp works on the quaternions directly. No state
 * is kept between calls, but the Euler order and the matrix signs must stay the same in both
 * directions, or round trips break.
 */
#include "Runtime/Utilities/Quaternion.h"

namespace
{
const float kTwoPi = 6.2831855f;

// Brings an angle from asin/atan2 (in [-π, π]) into about [0, 2π), leaving tiny negatives alone so that
// angles a hair below zero do not jump to almost 2π.
float WrapAngle(float angle)
{
    // For example, -1.5707964 becomes 4.712389, while -0.00005 is returned as it is.
    if (angle < -0.0001f)
        angle += kTwoPi;
    else if (angle > 6.2830853f)
        angle -= kTwoPi;
    return angle;
}
} // namespace

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m.MultiplyVector3(v);
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    // A quarter turn about z gives (0, 0, 0.7071, 0.7071). The axis is not normalised here, so its
    // length would carry over into x, y and z.
    float half = angle * 0.5f;
    float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    // Each product carries a factor of 2. For the quarter turn about z, zz and wz are both 1, so
    // m(0,0) = 0, m(0,1) = -1 and m(1,0) = 1, which takes x to y. Nothing divides by the length,
    // so q must be a unit quaternion.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(0, 1) = xy - wz;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 0) = xy + wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(1, 2) = yz - wx;
    m.Get(2, 0) = xz - wy;
    m.Get(2, 1) = yz + wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);
    m.FromMatrix3x3(rotation);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    // For a unit quaternion the trace is 4w² - 1, so a positive trace means |w| > 0.5 and a root
    // above 1, which is harmless as a divisor.
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        float root = std::sqrt(trace + 1.0f);
        q.w = root * 0.5f;
        // root is 2w, so r is 1/(4w), and m(2,1) - m(1,2) is 4wx; the product leaves x. The
        // subtraction order sets the sign of the rotation.
        float r = 0.5f / root;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * r;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * r;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * r;
    }
    else
    {
        // Start from the largest diagonal element so that the root is far from zero.
        static const int kNext[3] = {1, 2, 0};
        // A half turn about x has the diagonal (1, -1, -1): the trace is -1, i is 0, root is 2,
        // and the result is x = 1 with y, z and w at 0.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];
        float root = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = root * 0.5f;
        float r = 0.5f / root;
        // q[i] was taken as positive, so w may come out negative in this branch.
        q.w = (m.Get(k, j) - m.Get(j, k)) * r;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * r;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * r;
    }
    // Takes out the length error left by rounding or by a matrix that is not quite orthonormal.
    q = Normalize(q);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const Quaternionf qx(std::sin(euler.x * 0.5f), 0.0f, 0.0f, std::cos(euler.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(euler.y * 0.5f), 0.0f, std::cos(euler.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(euler.z * 0.5f), std::cos(euler.z * 0.5f));
    // This order matches the R = Ry·Rx·Rz that MatrixToEuler takes apart; changing one means
    // changing the other.
    return (qy * qx) * qz;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    // With R = Ry·Rx·Rz, m(1,2) = -sin x; the other angles come from the remaining row and column.
    const float s = m.Get(1, 2);
    // The 0.999 limits treat x within about 2.6° of straight up or down as locked, where cos x is
    // too small to give reliable y and z.
    if (s < 0.999f)
    {
        if (s > -0.999f)
        {
            euler.x = WrapAngle(std::asin(-s));
            // Both arguments hold the factor cos x, which is positive here and so cancels out of
            // the angle; the same goes for z below.
            euler.y = WrapAngle(std::atan2(m.Get(0, 2), m.Get(2, 2)));
            euler.z = WrapAngle(std::atan2(m.Get(1, 0), m.Get(1, 1)));
            return true;
        }
        // x = π/2: y and z turn about the same axis; all of it goes into y.
        euler.x = 1.5707964f;
        euler.y = WrapAngle(std::atan2(m.Get(0, 1), m.Get(0, 0)));
        euler.z = 0.0f;
        return false;
    }
    euler.x = 4.712389f;
    // With z = 0, m(0,1) is sin y · sin x. Here sin x is -1, hence the minus sign that the π/2
    // case does not have.
    euler.y = WrapAngle(std::atan2(-m.Get(0, 1), m.Get(0, 0)));
    euler.z = 0.0f;
    return false;
}

Vector3f QuaternionToEuler(const Quaternionf& q, bool* notGimbalLocked)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f euler = Vector3f::zero;
    bool result = MatrixToEuler(m, euler);
    if (notGimbalLocked)
        *notGimbalLocked = result;
    return euler;
}

void FromToRotation(const Vector3f& from, const Vector3f& to, float rows[9])
{
    const float e = Dot(from, to);
    const double eWide = e;

    // Nearly equal vectors, less than about 0.1° apart, get the identity, because their cross
    // product is too short for the division by Dot(v, v) below.
    if (eWide > 0.999999)
    {
        for (int i = 0; i < 9; ++i)
            rows[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        return;
    }

    if (eWide < -0.999999)
    {
        // Opposite vectors: a half turn about any axis orthogonal to from.
        Vector3f up(0.0f, from.z, -from.y); // from × (1,0,0)
        // When from lies almost along x, the first cross product all but vanishes and could not be
        // normalised, so the y axis is used.
        if (static_cast<double>(up.y * up.y + up.z * up.z) < 1e-6)
            up = Vector3f(-from.z, 0.0f, from.x); // from × (0,1,0)
        up *= 1.0f / std::sqrt(SqrMagnitude(up));
        const Vector3f left = Cross(up, from);
        // left, up and from are orthonormal, so this sum keeps left and negates the other two. For
        // from = (0,0,1), up is (0,1,0), left is (1,0,0) and the matrix is diag(1, -1, -1).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rows[i * 3 + j] = left[i] * left[j] - from[i] * from[j] - up[i] * up[j];
        return;
    }

    // Rotation about v = from × to without trigonometry (Möller and Hughes).
    const Vector3f v = Cross(from, to);
    // For unit vectors this equals 1/(1 + e). From x to y, e is 0, v is (0,0,1) and h is 1, giving
    // the rows (0,-1,0), (1,0,0), (0,0,1).
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x, hvz = h * v.z;
    const float hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
    rows[0] = e + hvx * v.x;
    rows[1] = hvxy - v.z;
    rows[2] = hvxz + v.y;
    rows[3] = hvxy + v.z;
    rows[4] = e + h * v.y * v.y;
    rows[5] = hvyz - v.x;
    rows[6] = hvxz - v.y;
    rows[7] = hvyz + v.x;
    rows[8] = e + hvz * v.z;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    // Both vectors must already have unit length; FromToQuaternion normalises its inputs before
    // calling this.
    float rows[9];
    FromToRotation(from, to, rows);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Get(i, j) = rows[i * 3 + j];
    return *this;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < 1e-5f || toLength < 1e-5f)
        return Quaternionf::identity();
    Matrix3x3f m;
    m.SetFromToRotation(from / fromLength, to / toLength);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& m)
{
    const float viewLength = Magnitude(view);
    if (viewLength < 1e-5f)
    {
        m.SetIdentity();
        return false;
    }
    const Vector3f z = view / viewLength;
    // up is not normalised, so the length test below rejects a very short up as well as a parallel
    // one.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < 1e-5f)
    {
        m.SetIdentity();
        return false;
    }
    x = x / xLength;
    const Vector3f y = Cross(z, x);
    // Written as a negated "less than" so that NaN, which fails every comparison, is rejected too.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 1e-6f))
        return false;
    m.SetColumn(0, x);
    m.SetColumn(1, y);
    m.SetColumn(2, z);
    return true;
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, m))
        return false;
    MatrixToQuaternion(m, q);
    return true;
}

void Slerp(Quaternionf& out, const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    if (d < 0.0f)
    {
        // q2 and -q2 are the same rotation; the one with a positive dot product lies on the
        // shorter arc.
        q2 = -q2;
        d = -d;
    }
    if (d < 0.95f)
    {
        // d is in [0, 0.95), so acos is defined and the sine is well above zero. With d = 0.7071
        // and t = 0.5, both weights are 0.3827 / 0.7071 = 0.5412.
        const float angle = std::acos(d);
        const float invSin = 1.0f / std::sin(angle);
        out = (q1 * std::sin((1.0f - t) * angle) + q2 * std::sin(t * angle)) * invSin;
        return;
    }
    // Nearly parallel: sin θ is too small to divide by; a normalised lerp is accurate here.
    out = q1 + (q2 - q1) * t;
    out = Normalize(out);
}
