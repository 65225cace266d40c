// The two read-only constants an Animator evaluates: the avatar's (skeleton, default pose, human
// description, root-motion node) and the controller's (layers over state machines, parameters and
// their defaults). Shared between Animators and jobs; records refer to each other by offset
// pointers, so each constant lives in one block of its owner's allocator.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/Human.h"
#include "Runtime/Animation/motivar/HumanPose.h"
#include "Runtime/Animation/motivar/OffsetPtr.h"
#include "Runtime/Animation/motivar/Skeleton.h"
#include "Runtime/Animation/motivar/StateMachine.h"
#include "Runtime/Animation/motivar/ValueArray.h"

namespace motivar
{
struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_DefaultPose; // local, over the avatar skeleton
    OffsetPtr<Human> m_Human;              // humanoid when set and its skeleton has nodes
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray; // avatar node of each human skeleton node
    int32_t m_RootMotionBoneIndex = -1;           // avatar node carrying root motion, -1 for none
};

// A layer's node mask by Transform path hash; weights above 0 select the node.
struct SkeletonMaskConstantElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
};
struct SkeletonMaskConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskConstantElement> m_Data;
};

enum LayerBlendingMode : uint32_t
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1,
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMaskConstant> m_SkeletonMask; // null: every node
    uint32_t m_LayerBlendingMode = kLayerBlendingOverride;
    bool m_IKPass = false; // the layer asks for "OnAnimatorIK" and a solve after it
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant> > m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant> > m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;  // the parameters
    OffsetPtr<ValueArray> m_DefaultValues;   // shaped by m_Values
};

// Node count of the avatar skeleton, 0 without one.
inline uint32_t AvatarNodeCount(const AvatarConstant& avatar)
{
    return avatar.m_AvatarSkeleton ? avatar.m_AvatarSkeleton->m_Count : 0;
}
// The human when the avatar is humanoid, else null.
inline const Human* AvatarHuman(const AvatarConstant& avatar)
{
    const Human* human = avatar.m_Human.Get();
    return human && human->m_Skeleton && human->m_Skeleton->m_Count > 0 ? human : nullptr;
}
} // namespace motivar
