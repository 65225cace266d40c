/*
 * Turns one clip at a given state time into a pose or curve values, plus the root motion since the
 * previous evaluation. A state time becomes a normalized clip time, then a time in the clip's own
 * range, and curves are sampled there through the index array of the constant. Sampled transforms
 * are reduced to ground-level motion frames, and deltas and targets are products of such frames.
 * Generic clips use SampleClipValues and ComputeGenericMotion; human clips use EvaluateHumanClip.
 * CreateClipMemory must have accepted the constant first, because the samplers index through it
 * without further checks.
 */
#include "Runtime/Animation/motivar/ClipEvaluation.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/motivar/Allocator.h"
#include "Runtime/Animation/motivar/PoseBlend.h"
#include "Runtime/Animation/motivar/VectorMath.h"
#include "Runtime/Utilities/LogAssert.h"

namespace motivar
{
using namespace math;

namespace
{
xform SampleIndexedX(const ClipMuscleConstant& constant, ClipMemory& memory, int firstSlot, float clipTime)
{
    // Seven consecutive slots hold translation x, y, z and then quaternion x, y, z, w. A slot of
    // -1 reads as 0, except w, which reads as 1, so a transform with no curves comes out as
    // identity.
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

// Takes a curve's value from an array that has already been sampled, where SampleIndexedX samples
// anew. The count test matters because the array is sized by the clip's binding, while the slot
// was checked against the clip's curve count.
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

// The mask keeps lanes y and w, which leaves the part of the rotation about Y. For example (0.5,
// 0.5, 0.5, 0.5) becomes (0, 0.707, 0, 0.707), a quarter turn.
v4 Twist(v4 q) { return normalize4(_mm_and_ps(q, _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, -1)))); }

// The orientation offset: a turn about Y by m_OrientationOffsetY degrees.
v4 OrientationOffset(const ClipMuscleConstant& constant)
{
    const float a = constant.m_OrientationOffsetY * 0.0174532924f;
    const float sign = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    // The half angle stops just short of a quarter turn so that its tangent stays finite; offsets
    // beyond 180 degrees therefore act as about 180. For 90 degrees h is 0.785 and the tangent 1,
    // which normalizes to (0, 0.707, 0, 0.707).
    const float h = std::min(std::max(sign * std::fabs(a) * 0.5f, -1.5707954f), 1.5707954f);
    return normalize4(set(0.0f, std::tan(h), 0.0f, 1.0f));
}

// The clip's motion transform reduced to its ground turn and shaped by the loop and keep options,
// relative to the start frame start (whose height startY the position options use). A height, when
// given, replaces the transform's own before the options apply.
X4 MotionFrame(const ClipMuscleConstant& constant, v4 offset, const xform& m, const xform& start, float startY, const float* height = nullptr)
{
    // The order of the steps below matters: loop options first replace a part with the start's,
    // then keep options take the start's away, and the offset and level come last. With startY
    // 1.0, height 1.2 and level 0.1, y ends as 1.3 with neither Y option, 1.1 with loop only, 0.3
    // with keep only and 0.1 with both.
    v4 r = Twist(load(m.q));
    if (constant.m_LoopBlendOrientation)
        r = Twist(load(start.q));
    if (constant.m_KeepOriginalOrientation)
        r = quatMul(quatConj(Twist(load(start.q))), r);
    r = normalize4(quatMul(offset, r));
    float4 t = m.t;
    if (height)
        t.y = *height;
    if (constant.m_LoopBlendPositionY)
        t.y = startY;
    if (constant.m_LoopBlendPositionXZ)
        t.x = start.t.x, t.z = start.t.z;
    if (constant.m_KeepOriginalPositionY)
        t.y -= startY;
    if (constant.m_KeepOriginalPositionXZ)
        t.x -= start.t.x, t.z -= start.t.z;
    t.y += constant.m_Level;
    return X4{load(t), r, load(m.s)};
}

X4 GenericFrame(const ClipMuscleConstant& constant, v4 offset, const xform& m)
{
    // Generic motion is measured against the start of the motion curves, where human clips use the
    // body root's start.
    return MotionFrame(constant, offset, m, constant.m_MotionStartX, constant.m_MotionStartX.t.y);
}

// The delta between two frames of one evaluation: the wrap test on the normalized clip times, the
// plain inverse product otherwise, identity for equal times.
X4 FrameDelta(const ClipMuscleConstant& constant, const ClipInput& input, float np, float nc, const X4& pp, const X4& pc, const X4& ps, const X4& pe)
{
    // Without looping there is no wrap to detect. The raw state times are compared here, and once
    // both are clamped to the same clip time the two frames coincide.
    if (!constant.m_LoopBlend)
        return input.previousTime != input.time ? invMul(pp, pc) : identity();
    // A jump of more than half a cycle is taken as a wrap. Going from 0.9 to 0.1 joins the motion
    // from previous to end with that from start to current; going from 0.1 to 0.9 runs the other
    // way, back to the start and then from the end.
    if (std::fabs(nc - np) > 0.5f)
        return nc < np ? mul(invMul(pp, pe), invMul(ps, pc)) : mul(invMul(pp, ps), invMul(pe, pc));
    return nc != np ? invMul(pp, pc) : identity();
}

// The stored delta always has w >= 0 (w of exactly 0 reads as 0.000001), loop options clear parts.
xform ShapeDelta(const ClipMuscleConstant& constant, const X4& delta)
{
    xform d = store(delta);
    // Dividing by w and putting 1 in its place flips a quaternion with negative w to its equal
    // with positive w: (0, -0.6, 0, -0.8) becomes (0, 0.75, 0, 1) and normalizes to (0, 0.6, 0,
    // 0.8). The small substitute avoids a division by zero at a half turn.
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

// Resets the results but leaves curveOutput alone, so an output can be reset without losing its
// value array.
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

// Returns either a complete output or null; when the curve output cannot be made, the block
// already obtained goes back to the allocator.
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
    // The curve output goes first because its pointer lives in the block freed next. The allocator
    // has to be the one the output was created with.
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
    // The three parts are requested before any is tested. A null counts as failure only for a part
    // that was asked for, and DestroyClipMemory then gives back what was made.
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
        // A time of 2.25 with no offsets gives 0.25 and a loop count of 2. A time of exactly 1
        // gives 0 with a count of 1, so the end of a cycle reads as the start of the next.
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
    // Reversal comes after the wrap or clamp, so 0.25 becomes 0.75 while the loop count stays as
    // it was.
    return input.reverse ? 1.0f - n : n;
}

// Maps 0 to the start time and 1 to the stop time; with a range of 2 to 5, 0.5 gives 3.5.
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
    // Goal 1 starts at slot 21, and goal 3 ends at slot 41, just before the body values. The goal
    // must be 0 to 3, since a larger one would read body values as a transform.
    return SampleIndexedX(constant, memory, kGoalSlot + 7 * goal, clipTime);
}

// The values must already have been sampled for the wanted time. The slots read here run from 7 to
// 133, the end of the index array. Look-at data, goal weights and the other hand fields keep what
// they held.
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

// Samples the whole value array at the current time only; the previous time matters just for
// motion, which ComputeGenericMotion samples curve by curve.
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
    // The first motion slot stands for all seven. Without it the delta and motion stay identity,
    // and the start and stop frames are left untouched.
    if (constant.m_IndexArray[kMotionSlot] == -1)
        return;
    const float np = ComputeNormalizedClipTime(constant, input, input.previousTime);
    const float nc = ComputeNormalizedClipTime(constant, input, input.time);
    // The previous time is sampled before the current one, so when playing forward within a cycle
    // a streamed clip's cache only moves ahead instead of restarting.
    const xform mp = SampleMotionX(constant, memory, ComputeClipTime(constant, np));
    const xform mc = SampleMotionX(constant, memory, ComputeClipTime(constant, nc));
    const v4 offset = OrientationOffset(constant);
    const X4 pp = GenericFrame(constant, offset, mp), pc = GenericFrame(constant, offset, mc);
    const X4 ps = GenericFrame(constant, offset, constant.m_MotionStartX), pt = GenericFrame(constant, offset, constant.m_MotionStopX);
    output.motionX = store(pc);
    output.motionStartX = store(ps);
    output.motionStopX = store(pt);
    // The stop frame serves as the cycle's end when the step wraps.
    output.deltaX = ShapeDelta(constant, FrameDelta(constant, input, np, nc, pp, pc, ps, pt));
}
namespace
{
X4 Weighted(const xform& x, float w) { return load(XformWeight(x, w)); }

// Lowest of a root and its two feet (given relative to it).
float FeetHeight(const X4& root, const X4& left, const X4& right)
{
    // The feet are relative to the root, so they are multiplied by it before their y is compared.
    // With an unturned, unscaled root at y 1.0 and feet at -0.9 and -0.95, the result is 0.05.
    return std::min(lane0(swizzle<1, 1, 1, 1>(root.t)), std::min(lane0(swizzle<1, 1, 1, 1>(mul(root, left).t)), lane0(swizzle<1, 1, 1, 1>(mul(root, right).t))));
}

// Reflection through x = 0; goals turn their axis with it (turn null for the root and deltas).
xform MirrorX(const xform& x, const float4* turn)
{
    xform out = x;
    // Reflecting x negates the translation's x and the quaternion's y and z: turns about Y and Z
    // reverse, while a turn about X keeps its sense.
    out.t.x = -x.t.x;
    v4 q = set(x.q.x, -x.q.y, -x.q.z, x.q.w);
    if (turn)
        q = quatMul(q, load(*turn));
    out.q = store(q);
    return out;
}
} // namespace

// Works in a fixed order: sample the previous root and feet, then the current pose, then the
// target; build the motion frames from the unblended roots; apply loop blending; express
// everything relative to the frames; mirror last. motionX is left as identity here.
void EvaluateHumanClip(const ClipMuscleConstant& constant, const ClipInput& input, ClipOutput& output, ClipMemory& memory)
{
    output.deltaX = xform();
    output.motionX = xform();
    const bool loop = constant.m_LoopBlend;
    int32_t kc = 0, kT = 0;
    const float np = ComputeNormalizedClipTime(constant, input, input.previousTime);
    const float nc = ComputeNormalizedClipTime(constant, input, input.time, &kc);
    const float cp = ComputeClipTime(constant, np), cc = ComputeClipTime(constant, nc);
    // The clip's own flag and the request cancel when both are set.
    const bool mirror = input.mirror != constant.m_Mirror;
    const int32_t targetIndex = std::min(std::max(input.targetIndex, 0), 5);

    const X4 rp = load(SampleRootX(constant, memory, cp));
    const X4 lfp = load(SampleGoalX(constant, memory, 0, cp)), rfp = load(SampleGoalX(constant, memory, 1, cp));

    // The full value array is sampled only for the current time. The previous and target times
    // need just a few transforms, which are sampled singly without disturbing this array.
    SampleClipCurves(*constant.m_Clip, *memory.curveMemory, cc, *output.curveOutput->m_Values);
    ReadHumanPoseFromCurves(constant, output);
    HumanPose& pose = output.pose;
    const X4 rc = load(pose.m_RootX);

    const X4 start = load(constant.m_StartX);
    // The body root at the clip end: the start root less the clip's root delta.
    const X4 end = mul(start, invMul(load(constant.m_DeltaPose.m_RootX), identity()));

    // A target time of exactly 1 is kept out of the time mapping, because a looping clip without
    // offsets would wrap it to 0, the start. The end root computed from the delta is used instead,
    // at full loop weight.
    float nT = 1.0f, cT = constant.m_StopTime;
    X4 rt = end;
    if (input.targetTime != 1.0f)
    {
        nT = ComputeNormalizedClipTime(constant, input, input.targetTime, &kT);
        cT = ComputeClipTime(constant, nT);
        rt = load(SampleRootX(constant, memory, cT));
    }
    // Indices 0 and 1 give a negative goal, meaning that no limb is involved.
    int32_t goal = targetIndex - 2;
    if (goal >= 0 && mirror)
        goal ^= 1; // the mirror partner: 0 and 1, 2 and 3
    const X4 gt = goal >= 0 ? load(SampleGoalX(constant, memory, goal, cT)) : identity();

    const v4 offset = OrientationOffset(constant);
    const xform& s = constant.m_StartX;
    X4 pc, pp, ps, pt;
    if (constant.m_HeightFromFeet)
    {
        // The lowest of root and feet replaces the root's height in these four frames, and the
        // start's lowest point becomes the reference height, so a frame follows ground contact
        // rather than the body.
        const X4 lft = load(SampleGoalX(constant, memory, 0, cT)), rft = load(SampleGoalX(constant, memory, 1, cT));
        const float hS = FeetHeight(start, load(constant.m_LeftFootStartX), load(constant.m_RightFootStartX));
        const float hc = FeetHeight(rc, load(pose.m_GoalArray[0].m_X), load(pose.m_GoalArray[1].m_X));
        const float hp = FeetHeight(rp, lfp, rfp), hT = FeetHeight(rt, lft, rft);
        pc = MotionFrame(constant, offset, pose.m_RootX, s, hS, &hc);
        pp = MotionFrame(constant, offset, store(rp), s, hS, &hp);
        ps = MotionFrame(constant, offset, s, s, hS, &hS);
        pt = MotionFrame(constant, offset, store(rt), s, hS, &hT);
    }
    else
    {
        pc = MotionFrame(constant, offset, pose.m_RootX, s, s.t.y);
        pp = MotionFrame(constant, offset, store(rp), s, s.t.y);
        ps = MotionFrame(constant, offset, s, s, s.t.y);
        pt = MotionFrame(constant, offset, store(rt), s, s.t.y);
    }
    const X4 pe = MotionFrame(constant, offset, store(end), s, s.t.y);

    // Without looping these stay the sampled values, so the code after the branch serves both
    // cases.
    X4 rcLooped = rc, rpLooped = rp, rtLooped = rt, lfpLooped = lfp, rfpLooped = rfp, gtLooped = gt;
    if (loop)
    {
        HumanPose weighted;
        HumanPoseInit(weighted);
        // The share of the delta pose grows with the clip time: none at 0, the whole at 1. The
        // pose is changed in place, which is why its root and frame were taken beforehand.
        HumanPoseWeight(weighted, constant.m_DeltaPose, nc);
        HumanPoseAdd(pose, pose, weighted);
        // The drift between start and stop roots, spread over the cycle in the root's own space.
        const xform drift = store(invMul(invMul(pe, end), invMul(ps, start)));
        // At full weight the drift carries the end root, seen from its frame, onto the start root
        // seen from its own, so the body does not jump when the clip wraps. Previous and target
        // roots take the share of their own times.
        rcLooped = mul(rc, Weighted(drift, nc));
        rpLooped = mul(rp, Weighted(drift, np));
        rtLooped = mul(rt, Weighted(drift, nT));
        lfpLooped = mul(lfp, Weighted(constant.m_DeltaPose.m_GoalArray[0].m_X, np));
        rfpLooped = mul(rfp, Weighted(constant.m_DeltaPose.m_GoalArray[1].m_X, np));
        if (goal >= 0)
            gtLooped = mul(gt, Weighted(constant.m_DeltaPose.m_GoalArray[goal].m_X, nT));
    }

    // Goals are stored relative to the body root, so multiplying them by the new root moves them
    // into the motion frame too.
    const X4 root = invMul(pc, rcLooped);
    pose.m_RootX = store(root);
    for (int k = 0; k < HumanPose::kGoalCount; ++k)
        pose.m_GoalArray[k].m_X = store(mul(root, load(pose.m_GoalArray[k].m_X)));
    // The previous feet are expressed in the previous motion frame, not the current one.
    const X4 previousRoot = invMul(pp, rpLooped);
    output.previousLeftFootX = store(mul(previousRoot, lfpLooped));
    output.previousRightFootX = store(mul(previousRoot, rfpLooped));
    output.deltaX = ShapeDelta(constant, FrameDelta(constant, input, np, nc, pp, pc, ps, pe));

    // Whole cycles between now and the target carry the cycle's motion.
    const X4 cycle = invMul(ps, pe);
    X4 targetFrame = pt;
    // With no offsets, a current time of 0.8 and a target time of 2.3 give counts of 0 and 2, so
    // two cycles are added. A target in an earlier cycle adds none.
    for (int32_t k = loop ? std::max(0, kT - kc) : 0; k > 0; --k)
        targetFrame = mul(targetFrame, cycle);
    // The target is built up in layers: the target frame seen from the current one, then the body
    // root within its frame, then the limb relative to the root.
    X4 target = invMul(pc, targetFrame);
    if (targetIndex >= 1)
        target = mul(target, invMul(pt, rtLooped));
    if (targetIndex >= 2)
        target = mul(target, gtLooped);
    output.targetX = store(target);

    if (mirror)
    {
        static const float4 kFootTurn(0.0f, 1.0f, 0.0f, 0.0f), kHandTurn(0.0f, 0.0f, 1.0f, 0.0f);
        HumanPoseMirror(pose);
        output.deltaX = MirrorX(output.deltaX, nullptr);
        // The left foot is saved first because the next line overwrites it. The target needs no
        // such swap, since its goal was already exchanged for the partner before sampling.
        const xform left = output.previousLeftFootX;
        output.previousLeftFootX = MirrorX(output.previousRightFootX, &kFootTurn);
        output.previousRightFootX = MirrorX(left, &kFootTurn);
        output.targetX = MirrorX(output.targetX, targetIndex < 2 ? nullptr : (targetIndex < 4 ? &kFootTurn : &kHandTurn));
    }
    output.normalizedTime = nc;
}
} // namespace motivar
