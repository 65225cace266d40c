#include "Runtime/Animation/motivar/ClipEvaluation.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/motivar/Allocator.h"
#include "Runtime/Animation/motivar/VectorMath.h"
#include "Runtime/Utilities/LogAssert.h"

namespace motivar
{
using namespace math;

namespace
{
xform SampleIndexedX(const ClipMuscleConstant& constant, ClipMemory& memory, int firstSlot, float clipTime)
{
    float v[7];
    for (int i = 0; i < 7; ++i)
    {
        const int32_t curve = constant.m_IndexArray[firstSlot + i];
        v[i] = curve == -1 ? (i == 6 ? 1.0f : 0.0f) : SampleClipCurve(*constant.m_Clip, *memory.curveMemory, uint32_t(curve), clipTime);
    }
    xform x;
    x.t = float4(v[0], v[1], v[2], 0.0f);
    x.q = store(normalize4(set(v[3], v[4], v[5], v[6])));
    return x;
}

float CurveValue(const ClipMuscleConstant& constant, const ValueArray& values, int slot, float missing)
{
    const int32_t curve = constant.m_IndexArray[slot];
    return curve >= 0 && uint32_t(curve) < values.m_FloatCount ? values.m_FloatValues[curve] : missing;
}

void ReadIndexedX(const ClipMuscleConstant& constant, const ValueArray& values, int firstSlot, xform& x)
{
    x.t = float4(CurveValue(constant, values, firstSlot, 0.0f), CurveValue(constant, values, firstSlot + 1, 0.0f),
                 CurveValue(constant, values, firstSlot + 2, 0.0f), 0.0f);
    x.q = store(normalize4(set(CurveValue(constant, values, firstSlot + 3, 0.0f), CurveValue(constant, values, firstSlot + 4, 0.0f),
                               CurveValue(constant, values, firstSlot + 5, 0.0f), CurveValue(constant, values, firstSlot + 6, 1.0f))));
}

v4 Twist(v4 q) { return normalize4(_mm_and_ps(q, _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, -1)))); }

// The orientation offset: a turn about Y by m_OrientationOffsetY degrees.
v4 OrientationOffset(const ClipMuscleConstant& constant)
{
    const float a = constant.m_OrientationOffsetY * 0.0174532924f;
    const float sign = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    const float h = std::min(std::max(sign * std::fabs(a) * 0.5f, -1.5707954f), 1.5707954f);
    return normalize4(set(0.0f, std::tan(h), 0.0f, 1.0f));
}

// The clip's motion transform reduced to its ground turn and shaped by the loop and keep options.
X4 MotionFrame(const ClipMuscleConstant& constant, v4 offset, const xform& m)
{
    const xform& start = constant.m_MotionStartX;
    v4 r = Twist(load(m.q));
    if (constant.m_LoopBlendOrientation)
        r = Twist(load(start.q));
    if (constant.m_KeepOriginalOrientation)
        r = quatMul(quatConj(Twist(load(start.q))), r);
    r = normalize4(quatMul(offset, r));
    float4 t = m.t;
    if (constant.m_LoopBlendPositionY)
        t.y = start.t.y;
    if (constant.m_LoopBlendPositionXZ)
        t.x = start.t.x, t.z = start.t.z;
    if (constant.m_KeepOriginalPositionY)
        t.y -= start.t.y;
    if (constant.m_KeepOriginalPositionXZ)
        t.x -= start.t.x, t.z -= start.t.z;
    t.y += constant.m_Level;
    return X4{load(t), r, load(m.s)};
}

// The stored delta always has w >= 0 (w of exactly 0 reads as 0.000001), loop options clear parts.
xform ShapeDelta(const ClipMuscleConstant& constant, const X4& delta)
{
    xform d = store(delta);
    const float w = d.q.w == 0.0f ? 0.000001f : d.q.w;
    d.q = store(normalize4(set(d.q.x / w, d.q.y / w, d.q.z / w, 1.0f)));
    if (constant.m_LoopBlendPositionY)
        d.t.y = 0.0f;
    if (constant.m_LoopBlendPositionXZ)
        d.t.x = d.t.z = 0.0f;
    if (constant.m_LoopBlendOrientation)
        d.q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    d.q = NormalizeQuat(d.q);
    return d;
}
} // namespace

void InitClipOutput(ClipOutput& output)
{
    HumanPoseInit(output.pose);
    output.deltaX = output.motionX = output.motionStartX = output.motionStopX = xform();
    output.previousLeftFootX = output.previousRightFootX = output.targetX = xform();
    output.normalizedTime = 0.0f;
}

ClipOutput* AllocateClipOutput(memory::Allocator& allocator, size_t alignment)
{
    allocator.Trace(sizeof(ClipOutput), 1, alignment, "unknow", nullptr, 0);
    void* block = allocator.Allocate(sizeof(ClipOutput), alignment);
    if (!block)
        return nullptr;
    ClipOutput* output = ::new (block) ClipOutput();
    InitClipOutput(*output);
    return output;
}

ClipMemory* AllocateClipMemory(memory::Allocator& allocator, size_t alignment)
{
    allocator.Trace(sizeof(ClipMemory), 1, alignment, "unknow", nullptr, 0);
    void* block = allocator.Allocate(sizeof(ClipMemory), alignment);
    return block ? ::new (block) ClipMemory() : nullptr;
}

ClipOutput* CreateClipOutput(const ClipMuscleConstant& constant, memory::Allocator& allocator)
{
    if (constant.m_Clip.IsNull())
        return nullptr;
    ClipOutput* output = AllocateClipOutput(allocator, 16);
    if (!output)
        return nullptr;
    output->curveOutput = CreateClipCurveOutput(*constant.m_Clip, allocator);
    if (!output->curveOutput)
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    DestroyClipCurveOutput(output->curveOutput, allocator);
    allocator.Deallocate(output);
}

ClipMemory* CreateClipMemory(const ClipMuscleConstant& constant, bool additiveHuman, const Skeleton* skeleton, memory::Allocator& allocator)
{
    // The constant comes from a stored file: every index it holds is checked before a sampler
    // reads through it.
    if (const char* fault = FindClipConstantFault(constant))
    {
        ErrorString(std::string("CreateClipMemory: clip constant refused: ") + fault);
        return nullptr;
    }
    ClipMemory* memory = AllocateClipMemory(allocator, 4);
    if (!memory)
        return nullptr;
    memory->curveMemory = CreateClipCurveMemory(*constant.m_Clip, allocator);
    memory->referenceSkeletonPose = skeleton ? CreateSkeletonPose(*skeleton, allocator) : nullptr;
    memory->referencePose = additiveHuman ? CreateHumanPose(allocator) : nullptr;
    if (!memory->curveMemory || (skeleton && !memory->referenceSkeletonPose) || (additiveHuman && !memory->referencePose))
    {
        DestroyClipMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    DestroySkeletonPose(memory->referenceSkeletonPose, allocator);
    allocator.Deallocate(memory->referencePose);
    DestroyClipCurveMemory(memory->curveMemory, allocator);
    allocator.Deallocate(memory);
}

float ComputeNormalizedClipTime(const ClipMuscleConstant& constant, const ClipInput& input, float time, int32_t* loopCount)
{
    float n;
    if (constant.m_LoopBlend)
    {
        const float v = time + constant.m_CycleOffset + input.cycleOffset;
        float integral = 0.0f;
        n = std::modf(v, &integral);
        if (loopCount)
            *loopCount = int32_t(integral);
    }
    else
    {
        n = std::min(std::max(time, 0.0f), 1.0f);
        if (loopCount)
            *loopCount = 0;
    }
    return input.reverse ? 1.0f - n : n;
}

float ComputeClipTime(const ClipMuscleConstant& constant, float normalizedClipTime)
{
    return constant.m_StartTime + normalizedClipTime * (constant.m_StopTime - constant.m_StartTime);
}

xform SampleMotionX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return SampleIndexedX(constant, memory, kMotionSlot, clipTime);
}

xform SampleRootX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return SampleIndexedX(constant, memory, kRootSlot, clipTime);
}

xform SampleGoalX(const ClipMuscleConstant& constant, ClipMemory& memory, int32_t goal, float clipTime)
{
    return SampleIndexedX(constant, memory, kGoalSlot + 7 * goal, clipTime);
}

void ReadHumanPoseFromCurves(const ClipMuscleConstant& constant, ClipOutput& output)
{
    const ValueArray& values = *output.curveOutput->m_Values;
    HumanPose& pose = output.pose;
    ReadIndexedX(constant, values, kRootSlot, pose.m_RootX);
    for (int k = 0; k < HumanPose::kGoalCount; ++k)
        ReadIndexedX(constant, values, kGoalSlot + 7 * k, pose.m_GoalArray[k].m_X);
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        pose.m_DoFArray[i] = CurveValue(constant, values, kBodyDoFSlot + i, 0.0f);
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = CurveValue(constant, values, kLeftHandDoFSlot + i, 0.0f);
        pose.m_RightHandPose.m_DoFArray[i] = CurveValue(constant, values, kRightHandDoFSlot + i, 0.0f);
    }
}

void SampleClipValues(const ClipMuscleConstant& constant, const ClipInput& input, ClipOutput& output, ClipMemory& memory)
{
    const float n = ComputeNormalizedClipTime(constant, input, input.time);
    output.normalizedTime = n;
    SampleClipCurves(*constant.m_Clip, *memory.curveMemory, ComputeClipTime(constant, n), *output.curveOutput->m_Values);
}

void ComputeGenericMotion(const ClipMuscleConstant& constant, const ClipInput& input, ClipOutput& output, ClipMemory& memory)
{
    output.deltaX = xform();
    output.motionX = xform();
    if (constant.m_IndexArray[kMotionSlot] == -1)
        return;
    const float np = ComputeNormalizedClipTime(constant, input, input.previousTime);
    const float nc = ComputeNormalizedClipTime(constant, input, input.time);
    const xform mp = SampleMotionX(constant, memory, ComputeClipTime(constant, np));
    const xform mc = SampleMotionX(constant, memory, ComputeClipTime(constant, nc));
    const v4 offset = OrientationOffset(constant);
    const X4 pp = MotionFrame(constant, offset, mp), pc = MotionFrame(constant, offset, mc);
    const X4 ps = MotionFrame(constant, offset, constant.m_MotionStartX), pt = MotionFrame(constant, offset, constant.m_MotionStopX);
    output.motionX = store(pc);
    output.motionStartX = store(ps);
    output.motionStopX = store(pt);

    X4 delta = identity();
    if (!constant.m_LoopBlend)
    {
        if (input.previousTime != input.time)
            delta = invMul(pp, pc);
    }
    else if (std::fabs(nc - np) > 0.5f)
        delta = nc < np ? mul(invMul(pp, pt), invMul(ps, pc)) : mul(invMul(pp, ps), invMul(pt, pc));
    else if (nc != np)
        delta = invMul(pp, pc);
    output.deltaX = ShapeDelta(constant, delta);
}
} // namespace motivar
