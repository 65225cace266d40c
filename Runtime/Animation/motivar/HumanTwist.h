// Limb twist distribution, run by the humanoid apply pass before the human pose is written into the
// avatar: part of each upper segment's twist moves to the bone below it, by the fractions of the
// avatar's Human, leaving every bone's orientation in space unchanged.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/Human.h"

namespace motivar
{
// The eight (parent, child) pairs of both arms and legs, each limb's lower joint first.
void HumanTwistSolve(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose);
// The parent keeps fraction of its twist value; the child takes the rest.
void HumanMoveTwistToChild(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int32_t parentBone, int32_t childBone,
                           float fraction);
} // namespace motivar
