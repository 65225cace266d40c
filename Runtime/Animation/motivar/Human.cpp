/*
 * Turns muscle values into local rotations of the human skeleton, and reads a posed skeleton back
 * as a centre of mass and a body orientation. HumanComputeRootX does the reading: it weights the
 * points from HumanBoneCenter by bone mass and takes its rotation from HumanBodyRotation. The two
 * halves meet only through a global pose, which the caller has to compute from the local one in
 * between.
 */
#include "Runtime/Animation/motivar/Human.h"

#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
using namespace math;

namespace
{
// Per bone the body values of its z, y and x rotation values; -1 where the bone has none.
const int32_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1},
};

bool Missing(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] < 0; }

// The bone must be present, since its node number is used as an index.
v4 P(const Human& human, const SkeletonPose& pose, int32_t bone) { return load(pose.m_X[human.m_HumanBoneIndex[bone]].t); }
} // namespace

// The table rows run z, y, x, so the axis is mirrored: for the spine (bone 7) axis 0 reads column
// 2 and gives 2, axis 2 gives 0.
int32_t HumanBoneMuscleIndex(int32_t bone, int axis)
{
    return kBoneMuscles[bone][2 - axis];
}

// Hands the muscles of absent bones to a neighbour, so that the bend is not lost: with no chest,
// spine 0.3 and chest 0.2 become 0.5 and 0. Each source is zeroed after it is read, so a second
// run on the same pose adds nothing.
void HumanFixMissingBones(const Human& human, HumanPose& pose)
{
    float* dof = pose.m_DoFArray;
    auto moveInto = [dof](int to, int from) {
        for (int i = 0; i < 3; ++i)
        {
            dof[to + i] += dof[from + i];
            dof[from + i] = 0.0f;
        }
    };
    if (Missing(human, kNeck))
        moveInto(9, 6);
    if (Missing(human, kChest))
        moveInto(0, 3);
    // A missing shoulder hands a share of its muscles to the upper arm.
    const int shoulders[2][2] = {{kLeftShoulder, 34}, {kRightShoulder, 43}};
    for (const auto& s : shoulders)
        if (Missing(human, s[0]))
        {
            // Values first and first + 1 are the shoulder's z and y, the next two the upper arm's
            // z and y. A left shoulder z of 0.4 in value 34 adds 0.06 to value 36.
            const int first = s[1];
            dof[first + 2] += 0.15f * dof[first];
            dof[first + 3] += 0.28125f * dof[first + 1];
            dof[first] = dof[first + 1] = 0.0f;
        }
}

// Run HumanFixMissingBones first: a bone without a node is skipped here, and its muscle values
// with it.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& localPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node < 0)
            continue;
        float v[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            const int32_t index = HumanBoneMuscleIndex(bone, axis);
            v[axis] = index < 0 ? 0.0f : pose.m_DoFArray[index];
        }
        SkeletonSetDoF(skeleton, localPose, float4(v[0], v[1], v[2], 0.0f), node);
    }
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseToSkeleton(human.m_LeftHand->m_HandBoneIndex, skeleton, localPose, pose.m_LeftHandPose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseToSkeleton(human.m_RightHand->m_HandBoneIndex, skeleton, localPose, pose.m_RightHandPose);
}

// Every case is a mean of joint positions with weights that add up to 1. The neighbours a case
// reads must be present, except where it tests for them.
float4 HumanBoneCenter(const Human& human, const SkeletonPose& globalPose, int32_t bone)
{
    auto p = [&](int32_t b) { return P(human, globalPose, b); };
    auto mid = [&](int32_t a, int32_t b) { return _mm_mul_ps(_mm_add_ps(p(a), p(b)), splat(0.5f)); };
    const v4 third = splat(0.3333333f);
    switch (bone)
    {
        case kHips:
            return store(_mm_mul_ps(_mm_add_ps(_mm_add_ps(p(kLeftUpperLeg), p(kRightUpperLeg)), p(kSpine)), third));
        case kLeftUpperLeg: case kRightUpperLeg: case kLeftLowerLeg: case kRightLowerLeg:
        case kLeftShoulder: case kRightShoulder: case kLeftUpperArm: case kRightUpperArm:
        case kLeftLowerArm: case kRightLowerArm:
            // Left and right alternate in the numbering, so bone + 2 is the next joint on the same
            // side: left upper leg 1 pairs with lower leg 3.
            return store(mid(bone, bone + 2));
        case kSpine:
            if (!Missing(human, kChest))
                return store(mid(kSpine, kChest));
            return store(_mm_add_ps(_mm_mul_ps(splat(0.1f), p(kSpine)), _mm_mul_ps(splat(0.45f), _mm_add_ps(p(kLeftUpperArm), p(kRightUpperArm)))));
        case kChest:
            if (!Missing(human, kNeck) && !Missing(human, kLeftShoulder) && !Missing(human, kRightShoulder))
                return store(_mm_mul_ps(_mm_add_ps(_mm_add_ps(p(kChest), p(kNeck)), _mm_add_ps(p(kLeftShoulder), p(kRightShoulder))), splat(0.25f)));
            return store(_mm_mul_ps(_mm_add_ps(_mm_add_ps(p(kChest), p(kLeftUpperArm)), p(kRightUpperArm)), third));
        case kNeck:
            return store(mid(kNeck, kHead));
        default:
            return store(p(bone));
    }
}

// Builds the frame from the roots of the four limbs, so bending an elbow or a knee does not change
// it.
float4 HumanBodyRotation(const Human& human, const SkeletonPose& globalPose)
{
    auto p = [&](int32_t b) { return P(human, globalPose, b); };
    const v4 half = splat(0.5f);
    const v4 up = normalize3(_mm_sub_ps(_mm_mul_ps(_mm_add_ps(p(kLeftUpperArm), p(kRightUpperArm)), half),
                                        _mm_mul_ps(_mm_add_ps(p(kLeftUpperLeg), p(kRightUpperLeg)), half)));
    const v4 side = normalize3(_mm_add_ps(_mm_sub_ps(p(kRightUpperLeg), p(kLeftUpperLeg)), _mm_sub_ps(p(kRightUpperArm), p(kLeftUpperArm))));
    // side need not be perpendicular to up; the cross products drop its part along up, which puts
    // X, Y and Z at right angles.
    const float4 Z = store(cross3(side, up)), Y = store(up), X = store(cross3(up, cross3(side, up)));
    // Matrix with columns X, Y, Z: m_rc is row r of column c.
    const float m00 = X.x, m10 = X.y, m20 = X.z, m01 = Y.x, m11 = Y.y, m21 = Y.z, m02 = Z.x, m12 = Z.y, m22 = Z.z;
    v4 q;
    // Each branch yields the same rotation times a different factor, which normalize4 removes. The
    // signs pick a branch whose leading term is at least 1, so the length never gets near zero;
    // the identity matrix takes the first and gives (0, 0, 0, 4).
    if (m00 >= 0.0f)
        q = m11 + m22 >= 0.0f ? set(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22)
                              : set(1.0f + m00 - m11 - m22, m01 + m10, m20 + m02, m21 - m12);
    else
        q = m11 - m22 >= 0.0f ? set(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20)
                              : set(m20 + m02, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    q = normalize4(q);
    return store(normalize4(quatMul(q, quatConj(load(human.m_RootQ)))));
}

xform HumanComputeRootX(const Human& human, const SkeletonPose& globalPose)
{
    float total = 0.0f;
    v4 sum = zero();
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // A missing bone counts neither in the sum nor in the total. Masses 1 and 3 at heights 0
        // and 2 give 6 / 4 = 1.5.
        if (Missing(human, bone))
            continue;
        const float mass = human.m_HumanBoneMass[bone];
        total += mass;
        sum = _mm_add_ps(sum, _mm_mul_ps(splat(mass), load(HumanBoneCenter(human, globalPose, bone))));
    }
    xform root;
    // Masses come with the avatar: a body that weighs nothing has its centre at the hips.
    if (total == 0.0f)
        root.t = Missing(human, kHips) ? float4() : store(P(human, globalPose, kHips));
    else
        root.t = store(_mm_mul_ps(sum, rcp(splat(total))));
    root.t.w = 0.0f;
    root.q = HumanBodyRotation(human, globalPose);
    return root;
}
} // namespace motivar
