// Foot IK goals of the humanoid apply pass: when a state asks for foot IK, each foot goal of the
// retargeted pose becomes a full-weight goal, spread apart by the avatar's feet spacing.
#pragma once

#include "Runtime/Animation/motivar/AnimatorConstants.h"
#include "Runtime/Animation/motivar/RuntimeRecords.h"

namespace motivar
{
// Goal 0 when left, goal 1 otherwise, of the output's second pose; humanoid avatars only.
void HumanSetFootGoal(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace,
                      AvatarOutput& output);
} // namespace motivar
