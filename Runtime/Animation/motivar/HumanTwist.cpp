#include "Runtime/Animation/motivar/HumanTwist.h"

#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
using namespace math;

void HumanMoveTwistToChild(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int32_t parentBone, int32_t childBone,
                           float fraction)
{
    const int32_t a = human.m_HumanBoneIndex[parentBone], b = human.m_HumanBoneIndex[childBone];
    if (a < 0 || b < 0 || !human.m_Skeleton)
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    // Rotation of the nodes between a and b (identity when b is a's child), so that b keeps its
    // orientation above a when a's rotation changes.
    v4 between = set(0.0f, 0.0f, 0.0f, 1.0f);
    for (int32_t n = skeleton.m_Node[uint32_t(b)].m_ParentId; n > a && n >= 0; n = skeleton.m_Node[uint32_t(n)].m_ParentId)
        between = quatMul(load(localPose.m_X[uint32_t(n)].q), between);

    const float4 A = localPose.m_X[uint32_t(a)].q;
    float4 v = SkeletonGetDoF(skeleton, localPose, a);
    v.x *= fraction; // x is the twist value
    scratchPose.m_X[uint32_t(a)] = localPose.m_X[uint32_t(a)];
    SkeletonSetDoF(skeleton, scratchPose, v, a);
    float4 twisted = scratchPose.m_X[uint32_t(a)].q;
    // Only the twist may change: the bone axis goes back where it was.
    SkeletonAlignAxis(skeleton, A, twisted, a);

    const v4 B = load(localPose.m_X[uint32_t(b)].q);
    const v4 above = quatMul(quatMul(load(A), between), B);
    const v4 child = quatMul(quatConj(quatMul(load(twisted), between)), above);
    localPose.m_X[uint32_t(a)].q = twisted;
    localPose.m_X[uint32_t(b)].q = store(normalize4(child));
}

void HumanTwistSolve(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose)
{
    struct Pair
    {
        int32_t parent, child;
        float Human::*fraction;
    };
    static const Pair kPairs[] = {
        {kLeftLowerArm, kLeftHand, &Human::m_ForeArmTwist},   {kLeftUpperArm, kLeftLowerArm, &Human::m_ArmTwist},
        {kRightLowerArm, kRightHand, &Human::m_ForeArmTwist}, {kRightUpperArm, kRightLowerArm, &Human::m_ArmTwist},
        {kLeftLowerLeg, kLeftFoot, &Human::m_LegTwist},       {kLeftUpperLeg, kLeftLowerLeg, &Human::m_UpperLegTwist},
        {kRightLowerLeg, kRightFoot, &Human::m_LegTwist},     {kRightUpperLeg, kRightLowerLeg, &Human::m_UpperLegTwist},
    };
    for (const Pair& pair : kPairs)
        HumanMoveTwistToChild(human, localPose, scratchPose, pair.parent, pair.child, human.*pair.fraction);
}
} // namespace motivar
