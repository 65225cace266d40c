// Target matching: corrects a humanoid's root-motion delta so that a chosen body part reaches a
// target position and rotation by the end of a window of the current state's normalized time.
// Runs inside the Animator's evaluate job, after the layers and before root motion is integrated.
#pragma once

#include "Runtime/Animation/motivar/AnimatorConstants.h"
#include "Runtime/Animation/motivar/RuntimeRecords.h"

namespace motivar
{
// The Animator's matching request; inactive while m_StartTime is below 0.
struct TargetMatch
{
    float m_StartTime = -1.0f; // normalized state time at which matching starts
    float4 m_Position;
    float4 m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PositionWeight{1.0f, 1.0f, 1.0f, 0.0f}; // per axis
    float m_RotationWeight = 0.0f;
};

// One step of the match; ends it (start time -1) once the whole correction has been applied.
void MatchTargetStep(TargetMatch& match, bool firstMatchFrame, const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                     const AvatarMemory& memory, const ControllerConstant& controller);
} // namespace motivar
