// Muscle values <-> joint rotations through a node's Axes record.
#include <cmath>
#include <cstring>

#include "Runtime/Animation/motivar/Skeleton.h"
#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
using namespace math;

namespace
{
// A negative m_AxesId marks a node without an Axes record. The callers test for the null this
// returns and take a simpler path.
const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t index = skeleton.m_Node[node].m_AxesId;
    return index < 0 ? nullptr : &skeleton.m_AxesArray[index];
}

// Value -1..1 to the angle between the limits; a limit of 0 maps its side to 0, a limit of the
// wrong sign passes the value through.
float ValueToAngle(float v, float limitMin, float limitMax)
{
    // Negating v keeps the sign right, since limitMin is negative too: -0.5 with a limit of -0.8
    // gives 0.5 * -0.8 = -0.4.
    if (v < 0.0f)
        return limitMin < 0.0f ? -v * limitMin : (limitMin > 0.0f ? v : 0.0f);
    return limitMax > 0.0f ? v * limitMax : (limitMax < 0.0f ? v : 0.0f);
}

float Reciprocal(float x) { return lane0(rcp(splat(x))); }

// Inverse of ValueToAngle: -0.4 with a limit of -0.8 gives 0.4 * (1 / -0.8) = -0.5. A limit of 0
// again yields 0, so a value on such a side does not survive the round trip.
float AngleToValue(float a, float limitMin, float limitMax)
{
    if (a < 0.0f)
        return limitMin < 0.0f ? -a * Reciprocal(limitMin) : (limitMin > 0.0f ? a : 0.0f);
    return limitMax > 0.0f ? a * Reciprocal(limitMax) : (limitMax < 0.0f ? a : 0.0f);
}

float BitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// tan(a / 2) by a rational approximation, all lanes at once; h is kept just around a quarter turn.
v4 TanHalfAngle(v4 angle)
{
    // The denominator below comes close to 0 near a quarter turn of h, where the tangent grows
    // without bound, so h must not run on past that point.
    static const float kLow = BitsToFloat(0xBFC90FD3u), kHigh = BitsToFloat(0x3FC90FE3u);
    v4 h = _mm_mul_ps(angle, splat(0.5f));
    h = _mm_min_ps(_mm_max_ps(h, splat(kLow)), splat(kHigh));
    v4 h2 = _mm_mul_ps(h, h);
    v4 num = _mm_sub_ps(h, _mm_mul_ps(splat(0.0957823023f), _mm_mul_ps(h2, h)));
    v4 den = _mm_add_ps(_mm_sub_ps(splat(1.0f), _mm_mul_ps(splat(0.429116189f), h2)), _mm_mul_ps(splat(0.00970993657f), _mm_mul_ps(h2, h2)));
    return _mm_mul_ps(num, rcp(den));
}

// A w of exactly 0 is a half turn, whose half-angle tangent is infinite. The tiny divisor keeps
// the quotients finite.
float SafeW(float w) { return w == 0.0f ? 0.000001f : w; }
} // namespace

// Turns the three values into limited angles, then half-angle tangents, then a quaternion m in the
// joint's own frame, which PreQ and PostQ carry into the node's local rotation. SkeletonGetDoF
// walks the same steps backwards, so a change to one needs its mirror in the other.
void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (!axes)
    {
        // Without axes the values are themselves half-angle tangents: (0, 0, 1) becomes a quarter
        // turn about z. SkeletonGetDoF recovers them by dividing by w.
        pose.m_X[node].q = store(normalize4(set(values.x, values.y, values.z, 1.0f)));
        return;
    }
    v4 m;
    if (axes->m_Type == 3)
    {
        // Type 3 takes the values as angles in radians, one rotation per axis, and does not pass
        // them through the limits here.
        auto axis = [](float angle, int lane) {
            float c = std::cos(angle * 0.5f), s = std::sin(angle * 0.5f);
            return set(lane == 0 ? s : 0.0f, lane == 1 ? s : 0.0f, lane == 2 ? s : 0.0f, c);
        };
        m = quatMul(quatMul(axis(values.z, 2), axis(values.y, 1)), axis(values.x, 0));
    }
    else
    {
        const float4& lo = axes->m_LimitMin;
        const float4& hi = axes->m_LimitMax;
        float4 t = store(TanHalfAngle(set(ValueToAngle(values.x, lo.x, hi.x), ValueToAngle(values.y, lo.y, hi.y), ValueToAngle(values.z, lo.z, hi.z), 0.0f)));
        // The tangent is odd, so flipping its sign is the same as flipping the angle.
        if (axes->m_Sgn.x < 0.0f) t.x = -t.x;
        if (axes->m_Sgn.y < 0.0f) t.y = -t.y;
        if (axes->m_Sgn.z < 0.0f) t.z = -t.z;
        // Twist turns about x alone, swing about an axis in the yz plane. Types 1 and 2 differ
        // only in the order of the two, and that order decides the sign used in SkeletonGetDoF.
        const v4 twist = normalize4(set(t.x, 0.0f, 0.0f, 1.0f));
        const v4 swing = normalize4(set(0.0f, t.y, t.z, 1.0f));
        if (axes->m_Type == 1)
            m = quatMul(swing, twist);
        else if (axes->m_Type == 2)
            m = quatMul(twist, swing);
        else
            m = normalize4(set(t.x, t.y, t.z, 1.0f));
    }
    pose.m_X[node].q = store(normalize4(quatMul(quatMul(load(axes->m_PreQ), m), quatConj(load(axes->m_PostQ)))));
}

float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    const float4& q = pose.m_X[node].q;
    if (!axes)
    {
        const float w = SafeW(q.w);
        return float4(q.x / w, q.y / w, q.z / w, 0.0f);
    }
    // Undoes PreQ * m * conj(PostQ) to get back to the joint's frame.
    const float4 m = store(normalize4(quatMul(quatMul(quatConj(load(axes->m_PreQ)), load(q)), load(axes->m_PostQ))));
    float angle[3];
    if (axes->m_Type == 3)
    {
        static const float kPole = BitsToFloat(0x3EFFFFDEu);
        // For a unit quaternion this is minus half the sine of the y angle, so it stays within
        // -0.5..0.5. Near either end the x and z turns share one axis and cannot be told apart;
        // the pole branches give the whole turn to x and set z to 0.
        const float test = m.x * m.z - m.y * m.w;
        const float halfPi = 1.57079637f;
        if (test >= kPole)
        {
            angle[0] = std::atan2(m.x * m.w - m.y * m.z, -(m.x * m.z + m.y * m.w));
            angle[1] = -halfPi;
            angle[2] = 0.0f;
        }
        else if (test <= -kPole)
        {
            angle[0] = std::atan2(m.x * m.y - m.z * m.w, m.y * m.w + m.w * m.w - 0.5f);
            angle[1] = halfPi;
            angle[2] = 0.0f;
        }
        else
        {
            angle[0] = std::atan2(m.x * m.w + m.y * m.z, m.w * m.w + m.z * m.z - 0.5f);
            angle[1] = float(-std::asin(2.0 * double(test)));
            angle[2] = std::atan2(m.x * m.y + m.z * m.w, m.w * m.w + m.x * m.x - 0.5f);
        }
    }
    else
    {
        const float w = SafeW(m.w);
        const float tx = m.x / w, ty = m.y / w, tz = m.z / w;
        float t[3] = {tx, ty, tz};
        if (axes->m_Type != 0)
        {
            // Multiplying swing by twist mixes y and z through tx; this solves for the unmixed
            // tangents. For type 1, swing (0.5, 0) with twist 1 arrives as ty = 0.5, tz = -0.5,
            // and d = 2 gives back (0.5 + 0.5) / 2 = 0.5 and (-0.5 + 0.5) / 2 = 0.
            const float d = 1.0f + tx * tx;
            const float sign = axes->m_Type == 1 ? 1.0f : -1.0f;
            t[1] = (ty - sign * tx * tz) / d;
            t[2] = (tz + sign * tx * ty) / d;
        }
        const float sgn[3] = {axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z};
        for (int i = 0; i < 3; ++i)
            angle[i] = 2.0f * std::atan(sgn[i] < 0.0f ? -t[i] : t[i]);
    }
    const float4& lo = axes->m_LimitMin;
    const float4& hi = axes->m_LimitMax;
    return float4(AngleToValue(angle[0], lo.x, hi.x), AngleToValue(angle[1], lo.y, hi.y), AngleToValue(angle[2], lo.z, hi.z), 0.0f);
}

// Applies the shortest turn that brings the joint's x axis under rotation onto its x axis under
// target. Only that axis is matched; the target's roll about it is not copied. Without axes the
// rotation stays as it is.
void SkeletonAlignAxis(const Skeleton& skeleton, const float4& target, float4& rotation, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (!axes)
        return;
    const v4 post = load(axes->m_PostQ);
    const v4 n = normalize4(quatMul(load(target), post));
    const v4 r = normalize4(quatMul(load(rotation), post));
    const v4 xAxis = set(1.0f, 0.0f, 0.0f, 0.0f);
    const v4 a = quatRotate(n, xAxis), b = quatRotate(r, xAxis);
    const float lengths = std::sqrt(lane0(dot3(a, a)) * lane0(dot3(b, b)));
    float4 f = store(cross3(b, a));
    // The cross product and 1 + cosine (scaled by the lengths) form the half-angle quaternion
    // without trigonometry: perpendicular unit axes give a unit vector part and w = 1, a quarter
    // turn once normalized.
    f.w = lengths + lane0(dot3(a, b));
    const v4 turn = normalize4(load(f));
    // Exactly opposite axes give no defined shortest turn (a zero quaternion): keep the rotation
    // rather than collapse it to zero.
    if (lane0(dot4(turn, turn)) == 0.0f)
        return;
    rotation = store(normalize4(quatMul(turn, load(rotation))));
}
} // namespace motivar
