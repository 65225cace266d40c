// The humanoid apply steps of the Animator's apply pass, each run as one job per Animator: the
// evaluated human pose retargeted onto the avatar's human skeleton in world space, the look-at and
// limb goals solved on it, and the result (with limb twist spread) written into the avatar pose.
#pragma once

#include "Runtime/Animation/motivar/AnimatorConstants.h"
#include "Runtime/Animation/motivar/HumanPose.h"
#include "Runtime/Animation/motivar/RuntimeRecords.h"

namespace motivar
{
// Turns pose (relative to the avatar, proportion-free) into outPose in world space and the human
// skeleton's localPose; with secondPose its goals and muscles are used instead of pose's. globalPose
// is scratch, left at the default placement. outPose must differ from both poses.
void HumanRetarget(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& avatarX, HumanPose& outPose,
                   SkeletonPose& localPose, SkeletonPose& globalPose);

// No controller constant (first two) or a non-humanoid avatar makes each a no-op.
void ApplyHumanPose(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                    const ControllerConstant* controller);
void ApplyHumanIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                  const ControllerConstant* controller);
void ApplyHumanToAvatar(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                        const ControllerConstant* controller);
} // namespace motivar
