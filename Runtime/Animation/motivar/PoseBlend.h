// Pose arithmetic: weighted blends, masked blends and additions, differences and the left-right
// mirror, over skeleton poses and human poses alike. Layer and controller evaluation decide what
// is combined; nothing here allocates.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/HumanPose.h"
#include "Runtime/Animation/motivar/Skeleton.h"

namespace motivar
{
// Element formulas on transforms.
xform XformWeight(const xform& x, float w);
xform XformLerp(const xform& from, const xform& to, float w);
xform XformAddWeighted(const xform& out, const xform& in, float w);
// The weighted blend of count transforms, as SkeletonPoseBlend blends one node.
xform XformBlend(const xform* transforms, const float* weights, uint32_t count);

// Loops over out's count; the inputs hold at least that many transforms.
void SkeletonPoseSub(SkeletonPose& out, const SkeletonPose& a, const SkeletonPose& b);
void SkeletonPoseBlend(SkeletonPose& out, const SkeletonPose* const* poses, const float* weights, uint32_t count);
// Act only on nodes whose mask word has bits 24 and 25 set; weight holds w in every lane.
void SkeletonPoseBlendMasked(SkeletonPose& out, const SkeletonPose& in, const float4& weight, const uint32_t* maskWords);
void SkeletonPoseAddMasked(SkeletonPose& out, const SkeletonPose& in, const float4& weight, const uint32_t* maskWords);

void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& out, const HumanPose& in, float w);
void HumanPoseMirror(HumanPose& pose);
void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, uint32_t count);
void HumanPoseBlendMasked(HumanPose& out, const HumanPose& in, float w, const HumanPoseMask& mask);
void HumanPoseAddMasked(HumanPose& out, const HumanPose& in, float w, const HumanPoseMask& mask);
} // namespace motivar
