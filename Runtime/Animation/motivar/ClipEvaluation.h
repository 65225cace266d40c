// Evaluation of one clip of a layer: the records each (layer, clip) pair owns, the mapping from a
// normalized state time to a clip time, transforms read from indexed curves, and the generic
// evaluation (root motion in a ground-turning motion frame plus every curve value) and the human one.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/ClipMuscleConstant.h"
#include "Runtime/Animation/motivar/ClipSampling.h"
#include "Runtime/Animation/motivar/HumanPose.h"
#include "Runtime/Animation/motivar/Skeleton.h"

namespace motivar
{
namespace memory { class Allocator; }

struct ClipInput
{
    float time = 0.0f;         // normalized state time, in cycles
    float previousTime = 0.0f; // the same at the previous evaluation
    int32_t targetIndex = 0;   // 0 motion frame, 1 body root, 2/3 feet, 4/5 hands (human only)
    float targetTime = 1.0f;   // exactly 1 is the clip end (human only)
    bool reverse = false;
    bool mirror = false;
    float cycleOffset = 0.0f;  // added to the clip's own when the clip loops
};

struct alignas(16) ClipOutput
{
    ClipCurveOutput* curveOutput = nullptr;
    HumanPose pose;
    xform deltaX;
    xform motionX;
    xform motionStartX;
    xform motionStopX;
    xform previousLeftFootX;
    xform previousRightFootX;
    xform targetX;
    float normalizedTime = 0.0f;
};

struct ClipMemory
{
    ClipCurveMemory* curveMemory = nullptr;
    HumanPose* referencePose = nullptr;            // additive humanoid layers only
    SkeletonPose* referenceSkeletonPose = nullptr; // additive layers only
};

// Slots of ClipMuscleConstant::m_IndexArray.
enum
{
    kMotionSlot = 0,
    kRootSlot = 7,
    kGoalSlot = 14,
    kBodyDoFSlot = 42,
    kLeftHandDoFSlot = 94,
    kRightHandDoFSlot = 114,
};

ClipOutput* CreateClipOutput(const ClipMuscleConstant& constant, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);
// Null, with one error logged, when the constant's curve indices reach past its curves.
ClipMemory* CreateClipMemory(const ClipMuscleConstant& constant, bool additiveHuman, const Skeleton* skeleton, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* AllocateClipOutput(memory::Allocator& allocator, size_t alignment);
ClipMemory* AllocateClipMemory(memory::Allocator& allocator, size_t alignment);
void InitClipOutput(ClipOutput& output);

// The normalized clip time n' of a normalized time (loop fraction or clamp, then reverse); the
// loop count of a looping clip goes to loopCount when given.
float ComputeNormalizedClipTime(const ClipMuscleConstant& constant, const ClipInput& input, float time, int32_t* loopCount = nullptr);
float ComputeClipTime(const ClipMuscleConstant& constant, float normalizedClipTime);

xform SampleMotionX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
xform SampleRootX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
xform SampleGoalX(const ClipMuscleConstant& constant, ClipMemory& memory, int32_t goal, float clipTime);
void ReadHumanPoseFromCurves(const ClipMuscleConstant& constant, ClipOutput& output);

void SampleClipValues(const ClipMuscleConstant& constant, const ClipInput& input, ClipOutput& output, ClipMemory& memory);
void ComputeGenericMotion(const ClipMuscleConstant& constant, const ClipInput& input, ClipOutput& output, ClipMemory& memory);
// A humanoid clip: its pose in the motion frame, loop blended with the clip's delta pose, the motion
// delta, the previous feet and the target for target matching; mirrored when asked.
void EvaluateHumanClip(const ClipMuscleConstant& constant, const ClipInput& input, ClipOutput& output, ClipMemory& memory);
} // namespace motivar
