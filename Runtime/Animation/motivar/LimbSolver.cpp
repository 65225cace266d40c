#include "Runtime/Animation/motivar/LimbSolver.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
namespace
{
using namespace math;

// Below this a bone or the goal distance counts as no length: the cosine rule would divide by it.
const float kMinimumLength = 1e-6f;

float Length(v4 v)
{
    return lane0(sqrt4(dot3(v, v)));
}

float Divide(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

// normalize(from + w (c to - from)), c the sign that keeps the two in one hemisphere.
v4 InterpolateRotation(v4 from, v4 to, float w)
{
    const float c = lane0(dot4(from, to)) < 0.0f ? -1.0f : 1.0f;
    return normalize4(_mm_add_ps(from, _mm_mul_ps(splat(w), _mm_sub_ps(_mm_mul_ps(splat(c), to), from))));
}

v4 Translation(const SkeletonPose& pose, int32_t node) { return load(pose.m_X[uint32_t(node)].t); }
} // namespace

void LimbStretch(const Skeleton&, int32_t top, int32_t middle, int32_t end, const float4& goal, const float4& stretch, SkeletonPose& localPose,
                 SkeletonPose& globalPose)
{
    const v4 t = Translation(globalPose, top), m = Translation(globalPose, middle), e = Translation(globalPose, end);
    const float reach = Length(_mm_sub_ps(m, t)) + Length(_mm_sub_ps(e, m));
    const float p = stretch.x;
    if (reach < kMinimumLength || p <= 0.0f)
        return;
    const float ratio = Divide(Length(_mm_sub_ps(load(goal), t)), reach);
    if (ratio <= 1.0f - p)
        return;
    const float r = std::min(std::max(Divide(ratio - (1.0f - p), 2.0f * p), 0.0f), 1.0f);
    const v4 f = splat(1.0f + p * r * r);
    for (int32_t node : {middle, end})
    {
        float4& x = localPose.m_X[uint32_t(node)].t;
        x = store(_mm_mul_ps(load(x), f));
    }
}

void LimbSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float weight, SkeletonPose& localPose,
               SkeletonPose& globalPose)
{
    {
        const v4 t = Translation(globalPose, top), m = Translation(globalPose, middle), e = Translation(globalPose, end);
        if (Length(_mm_sub_ps(m, t)) < kMinimumLength || Length(_mm_sub_ps(e, m)) < kMinimumLength || Length(_mm_sub_ps(load(goal), t)) < kMinimumLength)
            return;
    }
    const v4 topRotation = load(localPose.m_X[uint32_t(top)].q);
    const v4 middleRotation = load(localPose.m_X[uint32_t(middle)].q);

    // Only the bend of the middle joint is solved: its second muscle off, the third eased.
    const float4 dof = SkeletonGetDoF(skeleton, localPose, middle);
    SkeletonSetDoF(skeleton, localPose, float4(dof.x, 0.0f, dof.z * 0.9f, 0.0f), middle);
    SkeletonPoseComputeGlobalChain(skeleton, localPose, globalPose, end, middle);

    v4 tp = Translation(globalPose, top), mp = Translation(globalPose, middle), ep = Translation(globalPose, end);
    const v4 A = _mm_sub_ps(mp, tp), B = _mm_sub_ps(ep, mp), C = _mm_sub_ps(ep, tp), T = _mm_sub_ps(load(goal), tp);
    const float a = Length(A), b = Length(B), c = Length(C), d = Length(T);
    const float twoAB = 2.0f * a * b;
    const float cos1 = std::min(std::max(Divide(a * a + b * b - c * c, twoAB), -1.0f), 1.0f);
    const float cos2 = std::min(std::max(Divide(a * a + b * b - d * d, twoAB), -1.0f), 1.0f);
    const float delta = (std::acos(cos1) - std::acos(cos2)) * 0.5f;

    // A straight limb has no bend axis: r has no vector part and the bend does nothing.
    const v4 axis = normalize3(cross3(A, B));
    const v4 r = _mm_add_ps(_mm_mul_ps(axis, splat(std::sin(delta))), set(0.0f, 0.0f, 0.0f, std::cos(delta)));
    xform& middleGlobal = globalPose.m_X[uint32_t(middle)];
    middleGlobal.q = store(normalize4(quatMul(r, load(middleGlobal.q))));
    SkeletonPoseComputeLocalChain(skeleton, globalPose, localPose, middle, middle);
    xform& middleLocal = localPose.m_X[uint32_t(middle)];
    middleLocal.q = store(InterpolateRotation(middleRotation, load(middleLocal.q), weight));
    SkeletonPoseComputeGlobalChain(skeleton, localPose, globalPose, end, middle);

    tp = Translation(globalPose, top), ep = Translation(globalPose, end);
    const v4 E = _mm_sub_ps(ep, tp);
    const v4 lengths = _mm_mul_ps(dot3(E, E), dot3(T, T));
    const float w = lane0(sqrt4(lengths)) + lane0(dot3(E, T));
    const float4 cross = store(cross3(E, T));
    const v4 f = normalize4(set(cross.x, cross.y, cross.z, w));
    // E opposite T has no single shortest turn: the aim is left out rather than made of a zero quaternion.
    if (lane0(dot4(f, f)) > 0.0f)
    {
        xform& topGlobal = globalPose.m_X[uint32_t(top)];
        topGlobal.q = store(normalize4(quatMul(f, load(topGlobal.q))));
        SkeletonPoseComputeLocalChain(skeleton, globalPose, localPose, top, top);
    }
    const float keep = (1.0f - weight) * (1.0f - weight) * (1.0f - weight) * (1.0f - weight);
    xform& topLocal = localPose.m_X[uint32_t(top)];
    topLocal.q = store(InterpolateRotation(load(topLocal.q), topRotation, keep));
}
} // namespace motivar
