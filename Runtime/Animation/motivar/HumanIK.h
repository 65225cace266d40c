// Inverse kinematics of a humanoid in the apply pass: the spine, chest, neck, head and eyes turn
// towards the pose's look-at target, each limb reaches its goal position and each hand and foot
// turns to its goal rotation. Works on the human skeleton's local and global poses in world space.
#pragma once

#include "Runtime/Animation/motivar/Human.h"
#include "Runtime/Animation/motivar/HumanPose.h"
#include "Runtime/Animation/motivar/Skeleton.h"

namespace motivar
{
// globalPose must agree with localPose on entry; on return localPose holds the solve.
void HumanSolveIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratchPose);
// The rotation to put in front of the pivot's global rotation so that the eye's axis (in the eye
// rotation's frame) points at target, weighted.
float4 HumanAimBone(const xform& pivot, const float4& eye, const float4& eyeRotation, const float4& axis, const float4& target, float weight);
// The look-at target limited to (1 - clamp) x 180 degrees off the forward direction: forward is
// minus y of headAxesRotation from the eye point.
float4 HumanLimitLookAt(const float4& eye, const float4& headAxesRotation, const float4& target, float clamp);
// The end bone of goal 0..3 set to a global rotation; its twist moves to the middle bone.
void HumanSetGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratchPose);
void HumanMoveTwistToParent(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int32_t middleBone, int32_t endBone);
float4 HumanToAxesRotation(const Human& human, int32_t node, const float4& rotation);
float4 HumanFromAxesRotation(const Human& human, int32_t node, const float4& rotation);
} // namespace motivar
