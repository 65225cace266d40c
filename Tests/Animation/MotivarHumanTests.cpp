// Human pose operations, hand poses, the human description and muscle space.
#include <gtest/gtest.h>

#include <cmath>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/Human.h"
#include "Runtime/Animation/motivar/HumanPose.h"
#include "Runtime/Animation/motivar/VectorMath.h"

using namespace motivar;

namespace
{
// Tests operations on human poses and the mapping between muscles and bones. Filled derives its
// values from k, so two poses made with different k show which one a field came from after a copy.
// The fixture makes a human and a pose for its skeleton; its tests write muscles or node
// transforms and read back bone angles, centres or the body frame. They edit the human's bone
// indices and masses freely, as each test gets a human of its own from SetUp.
HumanPose Filled(float k)
{
    HumanPose pose;
    HumanPoseInit(pose);
    pose.m_RootX.t = float4(k, k, k, 0);
    pose.m_LookAtWeight = float4(k, 0, 0, 0);
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X.t = float4(k + g, 0, 0, 0);
        pose.m_GoalArray[g].m_WeightR = k;
    }
    for (int j = 0; j < HumanPose::kDoFCount; ++j)
        pose.m_DoFArray[j] = k + j;
    // Hand muscles are negative for the positive k used here, so a body muscle copied into a hand
    // would show by its sign.
    for (int j = 0; j < HandPose::kDoFCount; ++j)
        pose.m_LeftHandPose.m_DoFArray[j] = pose.m_RightHandPose.m_DoFArray[j] = -k - j;
    pose.m_LeftHandPose.m_Grab = k;
    return pose;
}
} // namespace

TEST(MotivarHumanPose, CopiesMoveTransformsAndMusclesOnly)
{
    const HumanPose source = Filled(2);
    // The source is filled with 2 and the target with 5, so a field that still holds 5 afterwards
    // was not copied.
    HumanPose copy = Filled(5);
    HumanPoseCopy(copy, source);
    EXPECT_EQ(copy.m_RootX, source.m_RootX);
    EXPECT_EQ(copy.m_DoFArray[51], source.m_DoFArray[51]);
    EXPECT_EQ(copy.m_GoalArray[3].m_X, source.m_GoalArray[3].m_X);
    EXPECT_EQ(copy.m_GoalArray[3].m_WeightR, 5.0f);
    EXPECT_EQ(copy.m_LookAtWeight.x, 5.0f);
    EXPECT_EQ(copy.m_LeftHandPose.m_Grab, 5.0f);

    // Only bit 0 clear: everything but the root, which is reset to identity.
    HumanPoseMask noRoot;
    noRoot.Set(kMaskRootBit, false);
    HumanPose masked = Filled(5);
    HumanPoseCopyMasked(masked, source, noRoot);
    EXPECT_EQ(masked.m_RootX, xform());
    EXPECT_EQ(masked.m_DoFArray[0], source.m_DoFArray[0]);
    EXPECT_EQ(masked.m_RightHandPose.m_DoFArray[4], source.m_RightHandPose.m_DoFArray[4]);

    HumanPoseMask partial;
    partial.word[0] = partial.word[1] = 0;
    partial.Set(kMaskDoFStartBit + 7, true);
    partial.Set(kMaskGoalStartBit + 2, true);
    // The target still holds the source's muscles from the copy before. Zeros and identities after
    // this call therefore show that a clear bit resets its field and does not merely leave it
    // alone.
    HumanPoseCopyMasked(masked, source, partial);
    EXPECT_EQ(masked.m_DoFArray[7], source.m_DoFArray[7]);
    EXPECT_EQ(masked.m_DoFArray[8], 0.0f);
    EXPECT_EQ(masked.m_LeftHandPose.m_DoFArray[3], 0.0f);
    EXPECT_EQ(masked.m_GoalArray[2].m_X, source.m_GoalArray[2].m_X);
    EXPECT_EQ(masked.m_GoalArray[1].m_X, xform());

    // A bit above 58 alone makes the mask not full; the result is the same.
    HumanPoseMask extra;
    extra.Set(60, true);
    EXPECT_FALSE(extra.IsFull());
    HumanPose viaMask = Filled(5), viaCopy = Filled(5);
    HumanPoseCopyMasked(viaMask, source, extra);
    HumanPoseCopy(viaCopy, source);
    EXPECT_EQ(viaMask.m_DoFArray[20], viaCopy.m_DoFArray[20]);
    EXPECT_EQ(viaMask.m_GoalArray[0].m_X, viaCopy.m_GoalArray[0].m_X);

    HumanPoseClearMuscles(copy);
    EXPECT_EQ(copy.m_DoFArray[10], 0.0f);
    EXPECT_EQ(copy.m_RightHandPose.m_DoFArray[19], 0.0f);
    EXPECT_EQ(copy.m_RootX, source.m_RootX);
}

TEST(MotivarHumanPose, LegMaskAndGoalAxes)
{
    HumanPoseMask mask;
    EXPECT_TRUE(HumanPoseMaskHasLegs(mask));
    for (uint32_t bit : {19u, 27u, 34u})
    {
        HumanPoseMask missing;
        missing.Set(bit, false);
        EXPECT_FALSE(HumanPoseMaskHasLegs(missing)) << bit;
    }
    uint32_t bits;
    const float4 hand = HumanGoalAxis(2);
    // Comparing the bits demands the exact float, where EXPECT_FLOAT_EQ would also accept
    // neighbours up to 4 units in the last place away.
    std::memcpy(&bits, &hand.x, 4);
    EXPECT_EQ(bits, 0x3F3504F7u);
    EXPECT_EQ(HumanGoalAxis(0), float4(0.5f, -0.5f, 0.5f, 0.5f));
}

class MotivarHumanModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        human = builder.MakeHuman();
        skeleton = human->m_Skeleton.Get();
        pose = CreateSkeletonPose(*skeleton, allocator);
    }
    void TearDown() override { DestroySkeletonPose(pose, allocator); }
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    Human* human = nullptr;
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
};

TEST_F(MotivarHumanModel, MissingBonesHandTheirMusclesToNeighbours)
{
    human->m_HumanBoneIndex[kNeck] = -1;
    human->m_HumanBoneIndex[kLeftShoulder] = -1;
    HumanPose values;
    HumanPoseInit(values);
    for (int j : {6, 7, 8, 9, 10, 11})
        values.m_DoFArray[j] = 0.1f * float(j);
    values.m_DoFArray[34] = values.m_DoFArray[35] = 1.0f;
    values.m_DoFArray[36] = 0.5f;
    values.m_DoFArray[43] = 0.25f;
    // The neck's muscles 6 to 8 are added in full to 9 to 11, so muscle 9 becomes 0.9 + 0.6. The
    // shoulder's are scaled on the way: from 34 and 35 at 1, muscle 36 gains 0.15 on its 0.5 and
    // muscle 37 goes from 0 to 0.28125. The muscles handed over end at 0.
    HumanFixMissingBones(*human, values);
    EXPECT_FLOAT_EQ(values.m_DoFArray[9], 0.9f + 0.6f);
    EXPECT_FLOAT_EQ(values.m_DoFArray[11], 1.1f + 0.8f);
    EXPECT_EQ(values.m_DoFArray[6], 0.0f);
    EXPECT_FLOAT_EQ(values.m_DoFArray[36], 0.65f);
    EXPECT_FLOAT_EQ(values.m_DoFArray[37], 0.28125f);
    EXPECT_EQ(values.m_DoFArray[34], 0.0f);
    EXPECT_EQ(values.m_DoFArray[43], 0.25f); // the right shoulder is present
}

TEST_F(MotivarHumanModel, MusclesRoundTripThroughRotations)
{
    HumanPose values;
    HumanPoseInit(values);
    for (int j = 0; j < HumanPose::kDoFCount; ++j)
        values.m_DoFArray[j] = std::sin(1.7f * float(j + 1)); // spread over -1..1
    for (int j = 0; j < HandPose::kDoFCount; ++j)
    {
        values.m_LeftHandPose.m_DoFArray[j] = std::cos(0.9f * float(j + 1));
        values.m_RightHandPose.m_DoFArray[j] = -std::sin(0.6f * float(j + 1));
    }
    const xform hips = pose->m_X[1] = xform{float4(0, 1, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1)};
    HumanPoseToSkeletonPose(*human, values, *pose);
    EXPECT_EQ(pose->m_X[1], hips); // the hips bone is never written
    int checked = 0;
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        const float4 back = SkeletonGetDoF(*skeleton, *pose, human->m_HumanBoneIndex[bone]);
        const float lanes[3] = {back.x, back.y, back.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // A negative index means that the bone has no muscle on this axis, and the angle read
            // back there has to be 0.
            const int32_t muscle = HumanBoneMuscleIndex(bone, axis);
            EXPECT_NEAR(lanes[axis], muscle < 0 ? 0.0f : values.m_DoFArray[muscle], 1e-4f) << "bone " << bone << " axis " << axis;
            checked += muscle >= 0;
        }
    }
    // Without this count the loop would also pass if the index table gave no muscle for any axis.
    EXPECT_EQ(checked, 52);
    // Finger muscles: bend on z, the proximal phalanx's spread on y.
    const int32_t middleProximal = human->m_LeftHand->m_HandBoneIndex[6];
    const float4 finger = SkeletonGetDoF(*skeleton, *pose, middleProximal);
    EXPECT_NEAR(finger.z, values.m_LeftHandPose.m_DoFArray[8], 1e-4f);
    EXPECT_NEAR(finger.y, values.m_LeftHandPose.m_DoFArray[9], 1e-4f);
}

TEST_F(MotivarHumanModel, MissingPhalanxIsLeftUntouched)
{
    Hand* hand = builder.New<Hand>();
    *hand = *human->m_LeftHand;
    // Saved before the entry is cleared: the node stays in the skeleton, and the marker put on it
    // shows whether anything writes there.
    const int32_t missing = hand->m_HandBoneIndex[7];
    hand->m_HandBoneIndex[7] = -1; // finger 2, middle phalanx
    const xform marker{float4(1, 2, 3, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1)};
    pose->m_X[missing] = marker;
    HandPose fingers;
    InitHandPose(fingers);
    for (int j = 0; j < HandPose::kDoFCount; ++j)
        fingers.m_DoFArray[j] = 0.5f;
    HandPoseToSkeleton(hand->m_HandBoneIndex, *skeleton, *pose, fingers);
    EXPECT_EQ(pose->m_X[missing], marker);
    // The gap does not shift the fingers' order: the phalanx after the missing one still takes its
    // own muscle.
    EXPECT_NEAR(SkeletonGetDoF(*skeleton, *pose, hand->m_HandBoneIndex[8]).z, 0.5f, 1e-4f);

    HandPose copy;
    InitHandPose(copy);
    CopyHandMuscles(fingers, copy);
    EXPECT_EQ(copy.m_DoFArray[19], 0.5f);
    EXPECT_EQ(copy.m_Grab, 0.0f);
}

TEST_F(MotivarHumanModel, CentreOfMassAndBodyFrame)
{
    // A T-pose: hips at height 1, legs down, spine up, arms out to the sides (left is -x).
    const struct { int32_t bone; float4 t; } places[] = {
        {kHips, float4(0, 1, 0, 0)}, {kLeftUpperLeg, float4(-0.1f, 1, 0, 0)}, {kRightUpperLeg, float4(0.1f, 1, 0, 0)},
        {kLeftLowerLeg, float4(-0.1f, 0.5f, 0, 0)}, {kRightLowerLeg, float4(0.1f, 0.5f, 0, 0)}, {kLeftFoot, float4(-0.1f, 0, 0, 0)},
        {kRightFoot, float4(0.1f, 0, 0, 0)}, {kSpine, float4(0, 1.1f, 0, 0)}, {kChest, float4(0, 1.3f, 0, 0)}, {kNeck, float4(0, 1.5f, 0, 0)},
        {kHead, float4(0, 1.6f, 0, 0)}, {kLeftShoulder, float4(-0.05f, 1.45f, 0, 0)}, {kRightShoulder, float4(0.05f, 1.45f, 0, 0)},
        {kLeftUpperArm, float4(-0.2f, 1.45f, 0, 0)}, {kRightUpperArm, float4(0.2f, 1.45f, 0, 0)}, {kLeftLowerArm, float4(-0.45f, 1.45f, 0, 0)},
        {kRightLowerArm, float4(0.45f, 1.45f, 0, 0)}, {kLeftHand, float4(-0.7f, 1.45f, 0, 0)}, {kRightHand, float4(0.7f, 1.45f, 0, 0)},
    };
    // All bones start as missing, so the centre of mass rests on the bones listed above. Those are
    // then mapped to node bone + 1, which leaves node 0 as the parent above the hips.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        human->m_HumanBoneIndex[bone] = -1;
        human->m_HumanBoneMass[bone] = 1.0f;
    }
    for (const auto& p : places)
    {
        human->m_HumanBoneIndex[p.bone] = p.bone + 1;
        pose->m_X[p.bone + 1].t = p.t;
    }
    // A limb bone's centre lies midway to the next joint: the elbow at -0.45 and the hand at -0.7
    // give -0.575.
    const float4 leftForearm = HumanBoneCenter(*human, *pose, kLeftLowerArm);
    EXPECT_NEAR(leftForearm.x, -0.575f, 1e-6f);
    const float4 rightForearm = HumanBoneCenter(*human, *pose, kRightLowerArm);
    EXPECT_NEAR(rightForearm.x, 0.575f, 1e-6f);

    const xform root = HumanComputeRootX(*human, *pose);
    EXPECT_NEAR(root.t.x, 0.0f, 1e-5f); // symmetric body
    EXPECT_GT(root.t.y, 0.5f);
    EXPECT_LT(root.t.y, 1.45f);
    // Upright and facing +z: the body frame is the identity.
    EXPECT_NEAR(std::fabs(root.q.w), 1.0f, 1e-5f) << root.q.x << " " << root.q.y << " " << root.q.z;

    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        human->m_HumanBoneMass[bone] = 0.0f;
    const xform weightless = HumanComputeRootX(*human, *pose);
    EXPECT_EQ(weightless.t, float4(0, 1, 0, 0)); // the hips, not a division by zero
}

TEST_F(MotivarHumanModel, BodyFrameKeepsUpExactWhenSideIsSkewed)
{
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        pose->m_X[bone + 1].t = float4(0, 0, 0, 0);
    // The line from left to right also has parts along y and z here, so it is not perpendicular to
    // up. One of the two axes has to give way when the frame is made orthogonal, and it must be
    // the side.
    pose->m_X[kLeftUpperLeg + 1].t = float4(-0.1f, 1, 0.05f, 0);
    pose->m_X[kRightUpperLeg + 1].t = float4(0.1f, 1.02f, -0.05f, 0);
    pose->m_X[kLeftUpperArm + 1].t = float4(-0.2f, 1.5f, 0.1f, 0);
    pose->m_X[kRightUpperArm + 1].t = float4(0.2f, 1.45f, -0.1f, 0);
    const float4 q = HumanBodyRotation(*human, *pose);
    const float4 y = math::store(math::quatRotate(math::load(q), math::set(0, 1, 0, 0)));
    // Up runs from the middle of the upper legs to the middle of the upper arms. The x and z parts
    // cancel between left and right, which leaves y = 1.475 - 1.01 = 0.465.
    const float ux = 0.0f, uy = 0.5f * (1.5f + 1.45f) - 0.5f * (1.0f + 1.02f), uz = 0.0f;
    const float length = std::sqrt(ux * ux + uy * uy + uz * uz);
    EXPECT_NEAR(y.x, ux / length, 1e-5f);
    EXPECT_NEAR(y.y, uy / length, 1e-5f);
    EXPECT_NEAR(y.z, uz / length, 1e-5f);
}
