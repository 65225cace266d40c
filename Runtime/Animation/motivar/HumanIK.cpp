/*
 * Turns a human skeleton toward a look-at point and moves its feet and hands toward their goals.
 * HumanSolveIK builds a Solver over one local and one global pose and runs look-at, goal positions
 * and goal rotations in that order. The order matters: turning the spine carries the arms along,
 * and bending a limb turns its end, so either would undo the steps after it if it ran later. The
 * result is the local pose; the global pose is a working copy, refreshed chain by chain as joints
 * change.
 */
#include "Runtime/Animation/motivar/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/motivar/LimbSolver.h"
#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
namespace
{
using namespace math;

struct Limb
{
    int32_t top, middle, end;
};
// Bone numbers, not nodes, in the order of m_GoalArray: left foot, right foot, left hand, right
// hand. The k < 2 test for legs depends on it.
const Limb kGoalLimbs[4] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                            {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                            {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                            {kRightUpperArm, kRightLowerArm, kRightHand}};

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// A node without axes gets the identity, so converting to or from its axes rotation changes
// nothing.
float4 PostRotation(const Human& human, int32_t node)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t axes = node >= 0 && uint32_t(node) < skeleton.m_Count ? skeleton.m_Node[uint32_t(node)].m_AxesId : -1;
    return axes >= 0 && uint32_t(axes) < skeleton.m_AxesCount ? skeleton.m_AxesArray[uint32_t(axes)].m_PostQ : float4(0.0f, 0.0f, 0.0f, 1.0f);
}

float Length3(v4 v) { return std::sqrt(lane0(dot3(v, v))); }

// Holds references only, so human and poses must outlive it. The global pose must be complete at
// the start, since look-at measures the head before refreshing any chain.
class Solver
{
public:
    Solver(const Human& human, SkeletonPose& local, SkeletonPose& global)
        : m_Human(human), m_Skeleton(*human.m_Skeleton), m_Local(local), m_Global(global)
    {
    }

    int32_t Node(int32_t bone) const { return m_Human.m_HumanBoneIndex[bone]; }
    bool Has(int32_t bone) const { return Node(bone) >= 0; }
    xform& Global(int32_t bone) { return m_Global.m_X[uint32_t(Node(bone))]; }
    void GlobalChain(int32_t bone, int32_t stopBone) { SkeletonPoseComputeGlobalChain(m_Skeleton, m_Local, m_Global, Node(bone), Node(stopBone)); }
    float4 AxesRotation(int32_t bone) { return HumanToAxesRotation(m_Human, Node(bone), Global(bone).q); }

    // Eye point: the midpoint of the eyes in the head's frame when both exist, else the head.
    float4 EyePoint()
    {
        const xform& head = Global(kHead);
        if (!Has(kLeftEye) || !Has(kRightEye) || !m_Human.m_SkeletonPose)
            return head.t;
        const float4& l = m_Human.m_SkeletonPose->m_X[uint32_t(Node(kLeftEye))].t;
        const float4& r = m_Human.m_SkeletonPose->m_X[uint32_t(Node(kRightEye))].t;
        const v4 mid = set(0.5f * (l.x + r.x), 0.5f * (l.y + r.y), 0.5f * (l.z + r.z), 0.0f);
        const X4 h = load(head);
        return store(_mm_add_ps(h.t, quatRotate(h.q, _mm_mul_ps(h.s, mid))));
    }

    // The turn d is in world space, hence it multiplies from the left. World transforms below the
    // bone stay old until GlobalChain runs.
    void Aim(int32_t bone, const float4& eye, const float4& eyeRotation, const float4& axis, const float4& target, float weight)
    {
        xform& g = Global(bone);
        const float4 d = HumanAimBone(g, eye, eyeRotation, axis, target, weight);
        g.q = store(normalize4(quatMul(load(d), load(g.q))));
        SkeletonPoseComputeLocalChainQ(m_Skeleton, m_Global, m_Local, Node(bone), Node(bone));
    }

    // Of the weight, x limits how far the target may lie off forward, y turns spine and chest, z
    // neck and head, w the eyes. Without a head or a spine nothing turns, the eyes included.
    void LookAt(const HumanPose& pose)
    {
        const float c = Clamp01(pose.m_LookAtWeight.x), b = Clamp01(pose.m_LookAtWeight.y);
        const float h = Clamp01(pose.m_LookAtWeight.z), e = Clamp01(pose.m_LookAtWeight.w);
        if (!Has(kHead) || !Has(kSpine))
            return;
        const float4 up(0.0f, 1.0f, 0.0f, 0.0f);
        float4 target = pose.m_LookAtPosition;
        if (c > 0.0f)
            target = HumanLimitLookAt(EyePoint(), AxesRotation(kHead), target, c);
        if (b > 0.0f)
        {
            if (Has(kChest))
            {
                // The spine aims with half the weight, then the chest with all of it over what is
                // left, which spreads the bend. The head is refreshed in between, because the
                // second aim measures from it.
                Aim(kSpine, Global(kHead).t, AxesRotation(kHead), up, target, b * 0.5f);
                GlobalChain(kHead, kSpine);
                Aim(kChest, Global(kHead).t, AxesRotation(kHead), up, target, b);
                GlobalChain(kHead, kSpine);
            }
            else
            {
                Aim(kSpine, Global(kHead).t, AxesRotation(kHead), up, target, b);
                GlobalChain(kHead, kSpine);
            }
        }
        if (h > 0.0f)
        {
            if (Has(kNeck))
                Aim(kNeck, EyePoint(), AxesRotation(kHead), up, target, h * 0.5f);
            // Turning the head can move the eye point, so one turn may miss. Each pass aims again
            // from the last result with the squared weight: 0.5 gives 0.25 per pass.
            for (int pass = 0; pass < 3; ++pass)
            {
                Aim(kHead, EyePoint(), AxesRotation(kHead), up, target, h * h);
                GlobalChain(kHead, kHead);
            }
        }
        if (e > 0.0f)
            for (int32_t eyeBone : {int32_t(kLeftEye), int32_t(kRightEye)})
            {
                if (!Has(eyeBone))
                    continue;
                GlobalChain(eyeBone, kSpine);
                // HumanAimBone looks along the opposite of axis, so an eye looks along x of its
                // axes frame, where up makes the head look along minus y.
                Aim(eyeBone, Global(eyeBone).t, AxesRotation(eyeBone), float4(-1.0f, 0.0f, 0.0f, 0.0f), target, e);
            }
    }

    void GoalPositions(const HumanPose& pose)
    {
        for (int k = 0; k < 4; ++k)
        {
            const HumanGoal& goal = pose.m_GoalArray[k];
            const Limb& limb = kGoalLimbs[k];
            if (!(goal.m_WeightT > 0.0f) || !Has(limb.top) || !Has(limb.middle) || !Has(limb.end) || !Has(kHips))
                continue;
            // Look-at may have turned the spine, so the limb is refreshed from the hips before it
            // is measured.
            GlobalChain(limb.end, kHips);
            // The stretch follows the clamped weight; the solve takes the weight as given.
            const float w = Clamp01(goal.m_WeightT);
            const v4 endT = load(Global(limb.end).t);
            const float4 target = store(_mm_add_ps(endT, _mm_mul_ps(splat(w), _mm_sub_ps(load(goal.m_X.t), endT))));
            // A weak goal may stretch the limb less: weight 0.5 with a leg stretch of 0.05 gives
            // 0.025.
            const float stretch = w * (k < 2 ? m_Human.m_LegStretch : m_Human.m_ArmStretch);
            LimbStretch(m_Skeleton, Node(limb.top), Node(limb.middle), Node(limb.end), target, float4(stretch, stretch, stretch, stretch), m_Local,
                        m_Global);
            GlobalChain(limb.end, limb.top);
            LimbSolve(m_Skeleton, Node(limb.top), Node(limb.middle), Node(limb.end), goal.m_X.t, goal.m_WeightT, m_Local, m_Global);
        }
    }

    void GoalRotations(const HumanPose& pose, SkeletonPose& scratch)
    {
        for (int k = 0; k < 4; ++k)
        {
            const HumanGoal& goal = pose.m_GoalArray[k];
            const Limb& limb = kGoalLimbs[k];
            if (!(goal.m_WeightR > 0.0f) || !Has(limb.middle) || !Has(limb.end) || !Has(kHips))
                continue;
            GlobalChain(limb.end, kHips);
            // Goal rotations are given in the axes frame, so the current rotation is converted
            // before the two are blended.
            const v4 a = load(AxesRotation(limb.end));
            const float w = Clamp01(goal.m_WeightR);
            v4 g = load(goal.m_X.q);
            // A quaternion and its negative are the same rotation; the flip makes the blend take
            // the short way and keeps the sum away from zero.
            if (lane0(dot4(a, g)) < 0.0f)
                g = _mm_sub_ps(zero(), g);
            const float4 q = store(normalize4(_mm_add_ps(a, _mm_mul_ps(splat(w), _mm_sub_ps(g, a)))));
            HumanSetGoalRotation(m_Human, HumanFromAxesRotation(m_Human, Node(limb.end), q), k, m_Local, m_Global, scratch);
        }
    }

private:
    const Human& m_Human;
    const Skeleton& m_Skeleton;
    SkeletonPose& m_Local;
    SkeletonPose& m_Global;
};
} // namespace

float4 HumanToAxesRotation(const Human& human, int32_t node, const float4& rotation)
{
    return store(normalize4(quatMul(load(rotation), load(PostRotation(human, node)))));
}

float4 HumanFromAxesRotation(const Human& human, int32_t node, const float4& rotation)
{
    return store(normalize4(quatMul(load(rotation), quatConj(load(PostRotation(human, node))))));
}

// Finds the world turn about the pivot that brings the point now looked at, taken at the target's
// distance from the eye, toward the target. Angles are measured at the pivot because the turn
// carries the eye along.
float4 HumanAimBone(const xform& pivot, const float4& eye, const float4& eyeRotation, const float4& axis, const float4& target, float weight)
{
    const v4 e = load(eye), t = load(target), p = load(pivot.t);
    const float distance = Length3(_mm_sub_ps(t, e));
    const v4 looked = _mm_sub_ps(e, quatRotate(load(eyeRotation), _mm_mul_ps(load(axis), splat(distance))));
    const v4 u = _mm_sub_ps(looked, p), v = _mm_sub_ps(t, p);
    const float uu = lane0(dot3(u, u)), vv = lane0(dot3(v, v));
    const v4 axisPart = cross3(u, v);
    const float4 c = store(axisPart);
    // Cross product and |u||v| + u.v, normalised, give the shortest turn from u to v. Unit vectors
    // at right angles give 1 and 1, a turn of 90 degrees.
    const v4 d = normalize4(set(c.x, c.y, c.z, std::sqrt(uu * vv) + lane0(dot3(u, v))));
    const float4 dd = store(d);
    // This weights the tangent of half the angle, not the angle: 90 degrees at weight 0.5 becomes
    // about 53. Weight 0 gives the identity.
    return store(normalize4(set(weight * dd.x, weight * dd.y, weight * dd.z, dd.w)));
}

float4 HumanLimitLookAt(const float4& eye, const float4& headAxesRotation, const float4& target, float clamp)
{
    const v4 F = load(eye);
    const v4 D = _mm_sub_ps(load(target), F);
    const float L = Length3(D);
    // Forward gets the target's distance as its length, so a target within the limit comes back
    // unchanged apart from rounding.
    const v4 f = quatRotate(load(headAxesRotation), set(0.0f, -L, 0.0f, 0.0f));
    const float4 axis = store(cross3(f, D));
    float4 r = store(normalize4(set(axis.x, axis.y, axis.z, Length3(f) * L + lane0(dot3(f, D)))));
    if (r.w < 0.0f)
        r = float4(-r.x, -r.y, -r.z, -r.w);
    // Half of the allowed angle, which is (1 - clamp) * 180 degrees: clamp 0.5 allows 90 degrees
    // off forward and gives 0.707, clamp 1 allows none.
    const float k = std::cos((1.0f - clamp) * 180.0f * 0.017453292f * 0.5f);
    // r.w is the cosine of half the angle off forward: past the limit the turn is softened
    // (not renormalised), which the formula below applies as a rotation of f.
    if (k > r.w && k > 0.0f)
    {
        // At the limit s is 1 and r stays as it is, so there is no jump. As the target nears
        // straight behind, s goes to 0 and the result returns to plain forward.
        const float s = r.w / k;
        r = float4(r.x * s, r.y * s, r.z * s, k + (1.0f - s) * (1.0f - k));
    }
    const v4 rv = set(r.x, r.y, r.z, 0.0f);
    const v4 rotated = _mm_add_ps(_mm_add_ps(_mm_mul_ps(splat(2.0f * r.w * r.w - 1.0f), f), _mm_mul_ps(splat(2.0f * r.w), cross3(rv, f))),
                                  _mm_mul_ps(splat(2.0f * lane0(dot3(rv, f))), rv));
    const float4 result = store(_mm_add_ps(F, rotated));
    return float4(result.x, result.y, result.z, target.w);
}

void HumanMoveTwistToParent(const Human& human, SkeletonPose& localPose, SkeletonPose&, int32_t middleBone, int32_t endBone)
{
    const int32_t m = human.m_HumanBoneIndex[middleBone], n = human.m_HumanBoneIndex[endBone];
    if (m < 0 || n < 0 || !human.m_Skeleton)
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    // n's rotation relative to m: the rotations of the nodes from m (exclusive) down to n.
    v4 relative = set(0.0f, 0.0f, 0.0f, 1.0f);
    // The walk relies on parents being numbered below their children.
    for (int32_t i = n; i > m && i >= 0; i = skeleton.m_Node[uint32_t(i)].m_ParentId)
        relative = quatMul(load(localPose.m_X[uint32_t(i)].q), relative);
    const v4 A = load(localPose.m_X[uint32_t(m)].q);
    const v4 B = load(localPose.m_X[uint32_t(n)].q);
    // m turned by the whole of n's rotation, then brought back onto m's bone axis: what is left
    // of n's rotation is its twist about that axis, now carried by m.
    float4 twisted = store(normalize4(quatMul(A, relative)));
    SkeletonAlignAxis(skeleton, store(A), twisted, m);
    const v4 aPrime = load(twisted);
    localPose.m_X[uint32_t(m)].q = twisted;
    // Takes back what m gained: twisted times this equals A times B, so an end directly under the
    // middle joint keeps its orientation.
    localPose.m_X[uint32_t(n)].q = store(normalize4(quatMul(quatConj(aPrime), quatMul(A, B))));
}

// Expects the end node's world rotation and an up-to-date world transform of its parent. Only
// local rotations are written, so the limb's global entries are out of date afterwards.
void HumanSetGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratchPose)
{
    const Limb& limb = kGoalLimbs[goal];
    const int32_t n = human.m_HumanBoneIndex[limb.end];
    if (n < 0)
        return;
    const int32_t p = human.m_Skeleton->m_Node[uint32_t(n)].m_ParentId;
    const v4 parent = p >= 0 ? load(globalPose.m_X[uint32_t(p)].q) : set(0.0f, 0.0f, 0.0f, 1.0f);
    localPose.m_X[uint32_t(n)].q = store(normalize4(quatMul(quatConj(parent), load(rotation))));
    HumanMoveTwistToParent(human, localPose, scratchPose, limb.middle, limb.end);
}

void HumanSolveIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratchPose)
{
    if (!human.m_Skeleton)
        return;
    Solver solver(human, localPose, globalPose);
    solver.LookAt(pose);
    solver.GoalPositions(pose);
    solver.GoalRotations(pose, scratchPose);
}
} // namespace motivar
