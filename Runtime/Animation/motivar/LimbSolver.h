// The two-bone limb solver of the humanoid inverse kinematics: a limb is three nodes (top joint,
// middle joint, end) and a goal position in the skeleton's global space. Used inside the apply
// job; allocates nothing.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/Skeleton.h"

namespace motivar
{
// Lengthens both bones in the local pose when the goal lies beyond (1 - p) of the limb's reach,
// up to (1 + p) of their length at (1 + p) of the reach, p the lanes of stretch.
void LimbStretch(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, const float4& stretch, SkeletonPose& localPose,
                 SkeletonPose& globalPose);
// Bends the middle joint and aims the top joint so that the end reaches the goal, blended with the
// starting rotations by weight; writes the top and middle local transforms. A limb with a bone of
// no length, or a goal on its top joint, is left as it was.
void LimbSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float weight, SkeletonPose& localPose,
               SkeletonPose& globalPose);
} // namespace motivar
