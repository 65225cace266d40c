// The human description of a humanoid avatar: its own skeleton, the 24 fixed human bones mapped
// onto it, bone masses and tuning values; and the computations on it that the apply side builds
// on: muscle values to local rotations, the centre of mass and the body's orientation frame.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/HumanPose.h"
#include "Runtime/Animation/motivar/Skeleton.h"

namespace motivar
{
// Human bones: 0 hips, 1/2 upper legs, 3/4 lower legs, 5/6 feet, 7 spine, 8 chest, 9 neck, 10 head,
// 11/12 shoulders, 13/14 upper arms, 15/16 lower arms, 17/18 hands, 19/20 toes, 21/22 eyes, 23 jaw.
enum HumanBone
{
    kHips = 0, kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot, kSpine, kChest, kNeck, kHead,
    kLeftShoulder, kRightShoulder, kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand, kRightHand,
    kLeftToes, kRightToes, kLeftEye, kRightEye, kJaw, kHumanBoneCount
};

// The 15 finger bones of one hand (proximal, intermediate, distal per finger), -1 when missing.
struct Hand
{
    enum { kBoneCount = 15 };
    int32_t m_HandBoneIndex[kBoneCount];
};

struct Human
{
    float4 m_RootQ{0.0f, 0.0f, 0.0f, 1.0f}; // the body frame is measured against this rotation
    OffsetPtr<Skeleton> m_Skeleton;         // node 0 its root; nodes carry Axes
    OffsetPtr<SkeletonPose> m_SkeletonPose; // local default pose
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    int32_t m_HumanBoneIndex[kHumanBoneCount]; // skeleton node of each bone, -1 when missing
    float m_HumanBoneMass[kHumanBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
};

// The body muscle value driving bone b's rotation value x, y or z (axis 0, 1, 2), or -1.
int32_t HumanBoneMuscleIndex(int32_t bone, int axis);

void HumanFixMissingBones(const Human& human, HumanPose& pose);
// Local rotations of bones 1..23 and the finger bones; translations, scales and the hips untouched.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& localPose);
float4 HumanBoneCenter(const Human& human, const SkeletonPose& globalPose, int32_t bone);
float4 HumanBodyRotation(const Human& human, const SkeletonPose& globalPose);
// Translation the centre of mass (the hips when the present bones weigh nothing), rotation the
// body frame, scale 1.
xform HumanComputeRootX(const Human& human, const SkeletonPose& globalPose);
} // namespace motivar
