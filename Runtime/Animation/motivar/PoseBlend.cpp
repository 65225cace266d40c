/*
 * Combines transforms, skeleton poses and human poses by weight. Full blends add every input into
 * a BlendAccumulator and write the result once it is finished, while the masked forms change the
 * output in place and only where the mask selects. For additive layers, the Sub functions take the
 * difference between two poses and the Add functions multiply it back on the right of a base
 * transform. Human poses go through two part-by-part helpers that take one operation for
 * transforms and one for muscles, so both kinds of value follow the same walk.
 */
#include "Runtime/Animation/motivar/PoseBlend.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
using namespace math;

namespace
{
X4 Weighted(const X4& x, float w)
{
    // Scaling only the vector part and normalising scales the tangent of the half angle, not the
    // angle itself. A 90 degree turn at weight 0.5 goes from tangent 1 to 0.5, which is about 53
    // degrees rather than 45. Weight 1 keeps the rotation.
    v4 q = _mm_mul_ps(x.q, set(w, w, w, 1.0f));
    return X4{_mm_mul_ps(x.t, splat(w)), normalize4(q), pow4(x.s, w)};
}

// Hemisphere-corrected nlerp and geometric scale.
X4 Lerp(const X4& o, const X4& i, float w)
{
    const v4 wv = splat(w);
    // q and -q are the same rotation. Flipping the input when the dot product is negative makes
    // the interpolation take the shorter way round.
    const v4 negative = _mm_cmplt_ps(dot4(o.q, i.q), zero());
    const v4 iq = select(negative, _mm_sub_ps(zero(), i.q), i.q);
    // Scale is interpolated by powers: halfway from 1 to 4 is 2, not 2.5.
    return X4{_mm_add_ps(o.t, _mm_mul_ps(wv, _mm_sub_ps(i.t, o.t))),
              normalize4(_mm_add_ps(o.q, _mm_mul_ps(wv, _mm_sub_ps(iq, o.q)))),
              _mm_mul_ps(pow4(o.s, 1.0f - w), pow4(i.s, w))};
}

// The running weighted sum of a blend, started empty.
struct BlendAccumulator
{
    v4 t = zero(), q = zero(), s = splat(1.0f);
    float weightSum = 0.0f;

    // Each rotation is added with the sign that agrees with the sum so far, so q and -q do not
    // cancel out. For the first input the dot product is 0 and it goes in unchanged.
    void Add(const X4& x, float w)
    {
        t = _mm_add_ps(t, _mm_mul_ps(x.t, splat(w)));
        const v4 wq = _mm_mul_ps(x.q, splat(w));
        q = lane0(dot4(q, x.q)) < 0.0f ? _mm_sub_ps(q, wq) : _mm_add_ps(q, wq);
        s = _mm_mul_ps(s, pow4(x.s, w));
        weightSum += w;
    }
    // The identity rotation takes the weight missing to 1.
    X4 Finish() const
    {
        // With weights 0.25 and 0.5, the identity gets 0.25. Translation and scale need no such
        // term, because missing weight already leaves them nearer to 0 and 1. With no inputs at
        // all the result is zero translation, identity rotation and unit scale. Weights summing
        // above 1 add no identity, but translation still grows with them.
        const float missing = std::min(std::max(1.0f - weightSum, 0.0f), 1.0f);
        return X4{t, normalize4(_mm_add_ps(q, set(0.0f, 0.0f, 0.0f, missing))), s};
    }
};

// Every blend bit has to be set; a node with only some of them counts as unselected.
bool NodeMasked(uint32_t word) { return (word & kSkeletonMaskBlendBits) == kSkeletonMaskBlendBits; }

// out may be the same pose as a or b, since each part is read before that same part is written.
// Look-at data, goal weights and hand scalars in out are not touched.
template<class TransformOp, class MuscleOp>
void ForEachHumanPart(HumanPose& out, const HumanPose& a, const HumanPose& b, TransformOp transformOp, MuscleOp muscleOp)
{
    out.m_RootX = transformOp(a.m_RootX, b.m_RootX);
    for (int k = 0; k < HumanPose::kGoalCount; ++k)
        out.m_GoalArray[k].m_X = transformOp(a.m_GoalArray[k].m_X, b.m_GoalArray[k].m_X);
    for (int j = 0; j < HumanPose::kDoFCount; ++j)
        out.m_DoFArray[j] = muscleOp(a.m_DoFArray[j], b.m_DoFArray[j]);
    for (int j = 0; j < HandPose::kDoFCount; ++j)
    {
        out.m_LeftHandPose.m_DoFArray[j] = muscleOp(a.m_LeftHandPose.m_DoFArray[j], b.m_LeftHandPose.m_DoFArray[j]);
        out.m_RightHandPose.m_DoFArray[j] = muscleOp(a.m_RightHandPose.m_DoFArray[j], b.m_RightHandPose.m_DoFArray[j]);
    }
}

// Masked operations on a human pose: transforms by their bits, muscles by theirs.
template<class TransformOp, class MuscleOp>
void ForEachMaskedHumanPart(HumanPose& out, const HumanPose& in, const HumanPoseMask& mask, TransformOp transformOp, MuscleOp muscleOp)
{
    // Parts whose bit is clear keep the value out already had. One bit covers all the finger
    // muscles of a hand.
    if (mask.Test(kMaskRootBit))
        out.m_RootX = transformOp(out.m_RootX, in.m_RootX);
    for (int k = 0; k < HumanPose::kGoalCount; ++k)
        if (mask.Test(kMaskGoalStartBit + k))
            out.m_GoalArray[k].m_X = transformOp(out.m_GoalArray[k].m_X, in.m_GoalArray[k].m_X);
    for (int j = 0; j < HumanPose::kDoFCount; ++j)
        if (mask.Test(kMaskDoFStartBit + j))
            out.m_DoFArray[j] = muscleOp(out.m_DoFArray[j], in.m_DoFArray[j]);
    const HandPose* from[2] = {&in.m_LeftHandPose, &in.m_RightHandPose};
    HandPose* to[2] = {&out.m_LeftHandPose, &out.m_RightHandPose};
    for (int h = 0; h < 2; ++h)
        if (mask.Test(kMaskLeftHandBit + h))
            for (int j = 0; j < HandPose::kDoFCount; ++j)
                to[h]->m_DoFArray[j] = muscleOp(to[h]->m_DoFArray[j], from[h]->m_DoFArray[j]);
}

// A goal or root transform reflected through the x = 0 plane; the goal axes turn with it.
xform Reflect(const xform& x, const float4* axisTurn)
{
    // A reflection in x negates the translation's x and, for the rotation, the y and z parts of
    // the quaternion. The axis turn is multiplied on the right, so it acts in the goal's own
    // frame.
    xform out = x;
    out.t.x = -x.t.x;
    v4 q = set(x.q.x, -x.q.y, -x.q.z, x.q.w);
    if (axisTurn)
        q = normalize4(quatMul(q, load(*axisTurn)));
    out.q = store(q);
    return out;
}
} // namespace

xform XformWeight(const xform& x, float w) { return store(Weighted(load(x), w)); }
xform XformLerp(const xform& from, const xform& to, float w) { return store(Lerp(load(from), load(to), w)); }
xform XformAddWeighted(const xform& out, const xform& in, float w) { return store(mul(load(out), Weighted(load(in), w))); }

void SkeletonPoseSub(SkeletonPose& out, const SkeletonPose& a, const SkeletonPose& b)
{
    // The inverse of b goes on the left, which expresses the difference in b's frame.
    // XformAddWeighted multiplies on the matching side, so the base has to stay the left operand
    // there.
    for (uint32_t i = 0; i < out.m_Count; ++i)
        out.m_X[i] = store(invMul(load(b.m_X[i]), load(a.m_X[i])));
}

xform XformBlend(const xform* transforms, const float* weights, uint32_t count)
{
    BlendAccumulator sum;
    for (uint32_t k = 0; k < count; ++k)
        sum.Add(load(transforms[k]), weights[k]);
    return store(sum.Finish());
}

void SkeletonPoseBlend(SkeletonPose& out, const SkeletonPose* const* poses, const float* weights, uint32_t count)
{
    // All inputs are read for a node before it is written, so out may also be one of the poses.
    // Each pose needs at least out.m_Count nodes.
    for (uint32_t i = 0; i < out.m_Count; ++i)
    {
        BlendAccumulator sum;
        for (uint32_t k = 0; k < count; ++k)
            sum.Add(load(poses[k]->m_X[i]), weights[k]);
        out.m_X[i] = store(sum.Finish());
    }
}

void SkeletonPoseBlendMasked(SkeletonPose& out, const SkeletonPose& in, const float4& weight, const uint32_t* maskWords)
{
    // Only the first lane of weight is used.
    const float w = weight.x;
    if (w <= 0.0f || out.m_Count == 0)
        return;
    // At weight 1 or more the input is copied as it is, so the result never overshoots it.
    // maskWords holds one word per node.
    for (uint32_t i = 0; i < out.m_Count; ++i)
        if (NodeMasked(maskWords[i]))
            out.m_X[i] = w >= 1.0f ? in.m_X[i] : XformLerp(out.m_X[i], in.m_X[i], w);
}

void SkeletonPoseAddMasked(SkeletonPose& out, const SkeletonPose& in, const float4& weight, const uint32_t* maskWords)
{
    const float w = weight.x;
    if (w <= 0.0f)
        return;
    // Unlike the blend above, there is no upper limit: a weight over 1 exaggerates the added pose.
    for (uint32_t i = 0; i < out.m_Count; ++i)
        if (NodeMasked(maskWords[i]))
            out.m_X[i] = XformAddWeighted(out.m_X[i], in.m_X[i], w);
}

void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachHumanPart(out, a, b, [](const xform& x, const xform& y) { return x * y; }, [](float x, float y) { return x + y; });
}

void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    // The reverse of HumanPoseAdd: muscles 0.7 and 0.2 give 0.5, and adding that to 0.2 gives 0.7
    // again. The operands are swapped for InverseMul because the base b is the one inverted.
    ForEachHumanPart(out, a, b, [](const xform& x, const xform& y) { return math::InverseMul(y, x); }, [](float x, float y) { return x - y; });
}

void HumanPoseWeight(HumanPose& out, const HumanPose& in, float w)
{
    // The helper wants two inputs, so the same pose is passed twice and the second argument is
    // ignored.
    ForEachHumanPart(out, in, in, [w](const xform& x, const xform&) { return XformWeight(x, w); }, [w](float x, float) { return x * w; });
}

// Mirroring twice gives the starting pose back, apart from rounding. Look-at data, goal weights
// and hand scalars stay as they are.
void HumanPoseMirror(HumanPose& pose)
{
    // The first 18 muscles have no partner on the other side, so they keep their place and those
    // marked -1 change sign. The remaining 34 form side pairs that trade values unsigned: 18 to 25
    // with 26 to 33, and 34 to 42 with 43 to 51.
    static const float kSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int j = 0; j < 18; ++j)
        pose.m_DoFArray[j] *= kSigns[j];
    for (int j = 0; j < 8; ++j)
        std::swap(pose.m_DoFArray[18 + j], pose.m_DoFArray[26 + j]);
    for (int j = 0; j < 9; ++j)
        std::swap(pose.m_DoFArray[34 + j], pose.m_DoFArray[43 + j]);
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    // Both are half turns, about y for goals 0 and 1 and about z for goals 2 and 3.
    static const float4 kFootTurn(0.0f, 1.0f, 0.0f, 0.0f), kHandTurn(0.0f, 0.0f, 1.0f, 0.0f);
    for (int k = 0; k < HumanPose::kGoalCount; ++k)
        pose.m_GoalArray[k].m_X = Reflect(pose.m_GoalArray[k].m_X, k < 2 ? &kFootTurn : &kHandTurn);
    pose.m_RootX = Reflect(pose.m_RootX, nullptr);
    std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);
}

void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, uint32_t count)
{
    // Sums are kept in locals until every input is read, so out may be among the poses.
    BlendAccumulator root, goals[HumanPose::kGoalCount];
    float dof[HumanPose::kDoFCount] = {}, left[HandPose::kDoFCount] = {}, right[HandPose::kDoFCount] = {};
    for (uint32_t k = 0; k < count; ++k)
    {
        const HumanPose& in = *poses[k];
        const float w = weights[k];
        root.Add(load(in.m_RootX), w);
        for (int g = 0; g < HumanPose::kGoalCount; ++g)
            goals[g].Add(load(in.m_GoalArray[g].m_X), w);
        // Muscle sums are not divided by the total weight: two poses with a muscle at 1 and
        // weights 0.25 and 0.5 give 0.75, so missing weight pulls towards 0.
        for (int j = 0; j < HumanPose::kDoFCount; ++j)
            dof[j] += w * in.m_DoFArray[j];
        for (int j = 0; j < HandPose::kDoFCount; ++j)
        {
            left[j] += w * in.m_LeftHandPose.m_DoFArray[j];
            right[j] += w * in.m_RightHandPose.m_DoFArray[j];
        }
    }
    out.m_RootX = store(root.Finish());
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
        out.m_GoalArray[g].m_X = store(goals[g].Finish());
    std::copy(std::begin(dof), std::end(dof), out.m_DoFArray);
    std::copy(std::begin(left), std::end(left), out.m_LeftHandPose.m_DoFArray);
    std::copy(std::begin(right), std::end(right), out.m_RightHandPose.m_DoFArray);
}

void HumanPoseBlendMasked(HumanPose& out, const HumanPose& in, float w, const HumanPoseMask& mask)
{
    if (w <= 0.0f)
        return;
    // Full weight replaces the selected parts outright. Below it muscles mix linearly: 0.2 towards
    // 0.6 at weight 0.25 gives 0.3.
    if (w >= 1.0f)
        ForEachMaskedHumanPart(out, in, mask, [](const xform&, const xform& i) { return i; }, [](float, float i) { return i; });
    else
        ForEachMaskedHumanPart(out, in, mask, [w](const xform& o, const xform& i) { return XformLerp(o, i, w); },
                               [w](float o, float i) { return o * (1.0f - w) + i * w; });
}

void HumanPoseAddMasked(HumanPose& out, const HumanPose& in, float w, const HumanPoseMask& mask)
{
    if (w <= 0.0f)
        return;
    // Muscles get the weighted input on top with no clamping, so the sum may leave the range of
    // either pose.
    ForEachMaskedHumanPart(out, in, mask, [w](const xform& o, const xform& i) { return XformAddWeighted(o, i, w); },
                           [w](float o, float i) { return o + w * i; });
}
} // namespace motivar
