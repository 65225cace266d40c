// The mutable evaluation state of one Animator that lasts from frame to frame, rooted at
// AvatarMemory, and the Animator's other runtime records. The AvatarMemory tree is packed into one
// contiguous block (PackAvatarMemory) so that recording or restoring a frame is one memory copy:
// every reference inside it is an OffsetPtr, and every gap is an explicit zero field.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/ClipMuscleConstant.h"
#include "Runtime/Animation/motivar/OffsetPtr.h"
#include "Runtime/Animation/motivar/Skeleton.h"
#include "Runtime/Animation/motivar/ValueArray.h"
#include "Runtime/Animation/motivar/xform.h"

namespace motivar
{
namespace memory { class Allocator; }

struct StateMemory
{
    float m_PreviousTime = 0.0f;
    float m_Duration = 0.0f;
};

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_StateMemoryCount = 0;
    OffsetPtr<OffsetPtr<StateMemory> > m_StateMemoryArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_TransitionId = 0;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    uint8_t m_Padding[2] = {};
};

// The pose held for a layer's interrupted transition.
struct alignas(16) BlendingState
{
    OffsetPtr<HumanPose> m_Pose;
    OffsetPtr<SkeletonPose> m_SkeletonPose; // over the avatar skeleton
    struct
    {
        uint32_t m_SkeletonPoseMaskCount = 0; // the avatar skeleton's node count
    } data;
    OffsetPtr<uint32_t> m_SkeletonPoseMask;
    uint32_t m_Padding0 = 0;
    xform m_DX;
    xform m_TargetX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    float m_GravityWeight = 0.0f;
    float m_BlendFactor = 0.0f;
    uint32_t m_AdditionalValueCount = 0;
    OffsetPtr<ValueArrayConstant> m_AdditionalValueConstant;
    OffsetPtr<ValueArray> m_AdditionalValue;
    OffsetPtr<int32_t> m_AdditionalValueIndexArray;
    uint32_t m_Padding1[3] = {};
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory> > m_StateMachineMemory;
    uint32_t m_HumanLayerCount = 0; // the controller's layer count
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<OffsetPtr<SkeletonMask> > m_LayerSkeletonMask; // a null entry: the layer has no mask
    uint32_t m_AdditionalCount = 0;
    OffsetPtr<bool> m_IsAdditionalArray;
    OffsetPtr<ValueArray> m_Values; // the controller's parameter values
};

struct alignas(16) AvatarMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    uint32_t m_Padding0[2] = {};
    xform m_AvatarX; // the Animator's root in world space
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    uint8_t m_Padding1[11] = {};
};

static_assert(sizeof(StateMemory) == 8 && alignof(StateMemory) == 4, "state memory layout");
static_assert(sizeof(StateMachineMemory) == 52 && alignof(StateMachineMemory) == 4, "state machine memory layout");
static_assert(sizeof(BlendingState) == 272 && alignof(BlendingState) == 16, "blending state layout");
static_assert(sizeof(ControllerMemory) == 60 && alignof(ControllerMemory) == 4, "controller memory layout");
static_assert(sizeof(AvatarMemory) == 192 && alignof(AvatarMemory) == 16, "avatar memory layout");
static_assert(sizeof(HumanPose) == 832 && sizeof(HumanGoal) == 64 && sizeof(HandPose) == 144, "human pose layout");
static_assert(sizeof(SkeletonPose) == 16 && sizeof(SkeletonMask) == 12 && sizeof(ValueArray) == 48 && sizeof(ValueArrayConstant) == 12,
              "pose and value record layouts");

// Packs the tree under root depth first into one block taken at alignment 16 from allocator;
// the block's byte size goes to size. Null when the block cannot be had.
AvatarMemory* PackAvatarMemory(const AvatarMemory& root, memory::Allocator& allocator, uint32_t& size);

// Records outside the block, in ordinary memory.
struct ClipOutput;
struct ClipMemory;
struct ClipMuscleConstant;
struct StateMachineWorkspace;
struct StateMachineOutput;
struct MotionBlendBuffers;
struct ControllerWorkspace;

struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1; // 0 root, 1 body, 2/3 feet, 4/5 hands; clamped to 0..5 by clip evaluation
    float m_TargetNormalizedTime = 1.0f;
    float m_PivotCorrectionFactor = 1.0f;
    bool m_Reserved0 = false;
    bool m_SetNormalizedTime = false;
    float m_NormalizedTime = 0.0f;
    bool m_Reserved1 = false;
};

struct alignas(16) AvatarOutput
{
    HumanPose m_HumanPose;       // the evaluated pose
    HumanPose m_HumanPoseBase;   // second pose
    SkeletonPose* m_SkeletonPose = nullptr; // the evaluated local pose written to the Transforms
    xform m_DX;                  // root-motion delta
    xform m_TargetX;             // the matched body part, for target matching
    float m_GravityWeight = 0.0f;
    float m_Reserved = 0.0f;
};

struct alignas(16) AvatarWorkspace
{
    SkeletonPose* m_BodySkeletonPose[3] = {};   // over the avatar skeleton
    uint32_t* m_ChannelMasks = nullptr;          // per node: bits 12-14 t, 16-19 q, 20-22 s animated
    SkeletonPose* m_HumanSkeletonPose[3] = {};  // over the human skeleton; null without a human
    ControllerWorkspace* m_ControllerWorkspace = nullptr;
    xform m_X;
    float4 m_FootSpeedMax;                       // left t, left q, right t, right q
    uint32_t m_IKOnFeet = 0;                     // set when a current or next state asks for foot IK
    uint32_t m_Reserved = 0;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    ValueArray* m_Values = nullptr;
    float* m_ValueWeightSums = nullptr; // per parameter: the summed weight of the motions that set it
    uint32_t m_StateMachineCount = 0;
    uint32_t m_LayerCount = 0;
    ClipOutput*** m_LayerClipOutputs = nullptr; // per layer, one output per clip of the layer
    MotionBlendBuffers* m_BlendBuffers = nullptr;
    bool m_IKPass = false;
    bool m_WriteTransforms = false;
};

struct MotionBlendBuffers
{
    uint32_t* m_MotionIndices = nullptr;
    SkeletonPose** m_SkeletonPoses = nullptr;
    uint32_t** m_NodeMasks = nullptr;
    xform* m_DX = nullptr;
    xform* m_LeftFootX = nullptr;
    xform* m_RightFootX = nullptr;
    xform* m_TargetX = nullptr;
    float* m_Weights = nullptr;
    float* m_GravityWeights = nullptr;
    float* m_Times = nullptr;
    // Per motion: the values its clip sampled, their constant and the positions of the ones that
    // drive controller parameters (count in m_ValueCounts).
    const ValueArrayConstant** m_ValueConstants = nullptr;
    const ValueArray** m_Values = nullptr;
    const int32_t** m_ValuePositions = nullptr;
    uint32_t* m_ValueCounts = nullptr;
    const HumanPose** m_HumanPoses = nullptr; // humanoid avatars: the clip output's pose
    uint32_t m_Capacity = 0;
};

struct AnimatorClipTable
{
    struct Entry
    {
        const ClipMuscleConstant* m_Constant = nullptr; // null when the clip holds no curve data
        uint32_t m_Size = 0;
    };
    Entry** m_Layers = nullptr;
    uint32_t m_LayerCount = 0;
};

struct AnimatorClipMemoryTable
{
    ClipMemory*** m_Layers = nullptr;
    uint32_t m_LayerCount = 0;
};
} // namespace motivar
