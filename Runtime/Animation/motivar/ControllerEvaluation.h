// Controller evaluation, run inside each Animator's evaluate job: the state machines advance, each
// layer turns the motions its state machine plays into one pose (with root-motion delta, gravity
// weight and animated parameters), the layers are blended into the avatar output, and the root
// motion accumulates into the avatar's transform. Allocates nothing.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/AnimatorConstants.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/Animation/motivar/RuntimeRecords.h"

namespace motivar
{
// One layer's result, owned by the caller for the length of one evaluation. Plain pointers: it
// lives on the evaluating thread's stack, beyond the reach of an offset pointer.
struct LayerOutput
{
    HumanPose* m_HumanPose = nullptr;       // humanoid avatars
    SkeletonPose* m_SkeletonPose = nullptr; // over the avatar skeleton
    xform m_DX;                             // root-motion delta
    xform m_TargetX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float m_GravityWeight = 0.0f;
};

void EvaluateStateMachines(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                           AvatarWorkspace& workspace, const ControllerConstant& controller);
void EvaluateLayers(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                    const ControllerConstant& controller, const AnimatorClipTable& clips, const AnimatorClipMemoryTable& clipMemories);
void IntegrateRootMotion(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace);

void EvaluateLayerMotions(uint32_t layer, const AvatarConstant& avatar, const AvatarInput& input, LayerOutput& layerOutput, AvatarMemory& memory,
                          AvatarWorkspace& workspace, const ControllerConstant& controller, const AnimatorClipTable& clips,
                          const AnimatorClipMemoryTable& clipMemories);
// Writes the clip's bound curve values into pose (bits channel, channel + 12 and 25 of the node's
// channel mask) and completes every lane no curve wrote from the default pose. With a root-motion
// node below the root, node 0 takes the clip's motion transform and the chain keeps the root-motion
// node where it was. A looping clip also writes its curves' start and stop values into startPose and
// stopPose, completed the same way, with node 0 at the clip's start and stop motion transforms
// (both poses are left alone when either is null or smaller than pose).
void ApplyGenericClipToSkeleton(const AvatarConstant& avatar, SkeletonPose& pose, const SkeletonPose& defaultPose, uint32_t* channelMasks,
                                const ClipMuscleConstant& clip, const ClipOutput& clipOutput, const ClipMemory& clipMemory, SkeletonPose* startPose,
                                SkeletonPose* stopPose);
} // namespace motivar
