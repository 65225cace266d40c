/*
 * Turns the controller's state machines into one avatar pose, a root-motion delta and a gravity
 * weight. EvaluateStateMachines comes first and leaves left and right states with a blend factor
 * in the controller workspace; EvaluateLayers then has EvaluateLayerMotions blend those states'
 * clips for a layer and merges the result into the output. IntegrateRootMotion comes last, because
 * it consumes the delta and the channel masks that EvaluateLayers leaves behind. The per-node
 * words in m_ChannelMasks tie the steps together: clips set bits in them, and pose completion,
 * layer merging and root motion read them. Transition snapshots, the feet pivot and the avatar
 * transform live in the memory structures and carry over to the next evaluation.
 */
#include "Runtime/Animation/motivar/ControllerEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/motivar/HumanPose.h"
#include "Runtime/Animation/motivar/PoseBlend.h"
#include "Runtime/Animation/motivar/RuntimeNameTable.h"
#include "Runtime/Animation/motivar/StateMachine.h"
#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
namespace
{
using namespace math;

// Channel mask bits: 0-2 translation, 4-7 rotation, 8-10 scale lanes written by the current
// motion's curves; 12-22 the same lanes animated by any motion; 24 in the layer's mask; 25 written
// by the current layer.
const uint32_t kLaneBits = 0x000007F7u;
// The lane bits moved up by 12, so lane 5 is recorded again as bit 17. Lane bits are cleared
// before a clip is applied, while these are cleared once at the start of EvaluateLayers and so
// gather over the layers.
const uint32_t kAnimatedBits = 0x007F7000u;
const uint32_t kLayerMaskBit = 1u << 24;
const uint32_t kLayerWrittenBit = 1u << 25;
const int kGravityWeightName = 43;

// Treats the transform as a flat run of floats starting at t.x, so it depends on translation,
// rotation and scale lying one after another with four floats each: lane 1 is t.y, 4 is q.x, 8 is
// s.x. There is no range check; callers bound the lane themselves.
float& Lane(xform& x, int lane) { return (&x.t.x)[lane]; }
float Lane(const xform& x, int lane) { return (&x.t.x)[lane]; }

// q normalised; a zero quaternion stays zero rather than turning into NaNs.
v4 NormalizeOrZero(v4 q)
{
    return lane0(dot4(q, q)) > 0.0f ? normalize4(q) : zero();
}

// x followed by the delta d in x's frame: the root-motion accumulation.
xform Accumulate(const xform& x, const xform& d)
{
    // The delta's translation is scaled and rotated by x before it is added. With x at (1,0,0),
    // scale 2 and no rotation, a delta of (0,0,3) gives (1,0,6). The product of rotations is
    // normalised because the result is fed back in on later evaluations and rounding errors would
    // otherwise build up.
    const X4 a = load(x), b = load(d);
    X4 r;
    r.t = _mm_add_ps(a.t, quatRotate(a.q, _mm_mul_ps(a.s, b.t)));
    r.q = NormalizeOrZero(quatMul(a.q, b.q));
    r.s = _mm_mul_ps(a.s, b.s);
    return store(r);
}

xform ScaledTranslation(xform x, float scale)
{
    // Rotation, scale and the fourth translation lane pass through unchanged.
    x.t = float4(x.t.x * scale, x.t.y * scale, x.t.z * scale, x.t.w);
    return x;
}

// The float value of the clip's "GravityWeight" curve, or -1 when it has none.
float ClipGravityValue(const ClipMuscleConstant& clip, const ValueArray* values)
{
    // The -1 works as "no curve": AddLeaf takes any value of zero or more as the weight and falls
    // back to a default for the rest, so a curve that is itself negative at this time also ends in
    // the default.
    if (!values || !clip.m_Clip || !clip.m_Clip->m_Binding)
        return -1.0f;
    const ValueArrayConstant& binding = *clip.m_Clip->m_Binding;
    const int32_t position = FindValueIndex(&binding, GetRuntimeNameId(kGravityWeightName));
    if (position < 0)
        return -1.0f;
    // The position found by name is an index into the binding's entries, not a value slot. The
    // slot is the entry's m_Index, which counts among the floats and is checked against their
    // number.
    const ValueConstant& entry = binding.m_ValueArray[uint32_t(position)];
    return entry.m_Type == kFloatType && entry.m_Index < values->m_FloatCount ? values->m_FloatValues[entry.m_Index] : -1.0f;
}

// Foot speeds of one motion: translation change over scale and rotation angles of the change, per second.
void FootSpeed(const xform& previous, const xform& current, float deltaTime, float& translation, float& rotation)
{
    // Divides by deltaTime, so the caller has to rule out zero first, as MeasureFeet does. A foot
    // that moves 0.02 in 0.02 seconds has speed 1 at scale 1 and 0.5 at scale 2.
    const float dx = current.t.x - previous.t.x, dy = current.t.y - previous.t.y, dz = current.t.z - previous.t.z;
    const float scale = current.s.x != 0.0f ? current.s.x : 1.0f;
    translation = std::sqrt(dx * dx + dy * dy + dz * dz) / scale / deltaTime;
    const float4 dq = store(quatMul(quatConj(load(previous.q)), load(current.q)));
    const float w = dq.w != 0.0f ? dq.w : 0.000001f;
    // For a turn about one axis, component over w is the tangent of half the angle. A quarter turn
    // about y has y = w = 0.7071, so atan(1) times 2 gives pi/2. Negating the whole quaternion
    // leaves the ratio as it was, so both signs of the same rotation give the same speed.
    const float ax = 2.0f * std::atan(dq.x / w), ay = 2.0f * std::atan(dq.y / w), az = 2.0f * std::atan(dq.z / w);
    rotation = std::sqrt(ax * ax + ay * ay + az * az) / deltaTime;
}

// Gathers the motions of one layer into parallel arrays, where slot n of every array describes the
// same motion, and then blends them. Add the states or the snapshot first, then call Blend and
// MeasureFeet. The arrays belong to the workspace and a new instance starts again at slot 0, so
// two instances on one workspace must not be in use at the same time.
class LayerMotions
{
public:
    LayerMotions(uint32_t layer, const AvatarConstant& avatar, const AvatarInput& input, AvatarWorkspace& workspace, const ControllerConstant& controller,
                 const AnimatorClipTable& clips, const AnimatorClipMemoryTable& clipMemories)
        : m_Layer(layer), m_Avatar(avatar), m_Input(input), m_Workspace(workspace), m_Controller(controller), m_Clips(clips),
          m_ClipMemories(clipMemories), m_Buffers(*workspace.m_ControllerWorkspace->m_BlendBuffers),
          m_Constant(*controller.m_LayerArray[layer]), m_Human(AvatarHuman(avatar))
    {
        // Used in AddLeaf to choose the gravity weight of a clip that has no curve for it.
        m_RootMotion = m_Human || avatar.m_RootMotionBoneIndex != -1;
    }

    // Every leaf of a state's list whose clip exists, at weight stateWeight x leaf weight.
    void AddState(const StateOutput& state, float stateWeight)
    {
        if (!state.m_MotionLeafList)
            return;
        // One state can hold a list per motion set, and the layer names the one it plays. With a
        // state weight of 0.75 and leaf weights 0.6 and 0.4, the motions enter at 0.45 and 0.3.
        const MotionLeafList& list = state.m_MotionLeafList[m_Constant.m_StateMachineMotionSetIndex];
        for (uint32_t j = 0; j < list.m_Count; ++j)
            AddLeaf(state, list, j, stateWeight * list.m_WeightArray[j]);
    }

    // The frozen pose of an interrupted transition as one motion.
    void AddSnapshot(const BlendingState& snapshot, float weight)
    {
        // A full buffer drops the motion without an error, and its weight is then absent from the
        // blend.
        if (m_Count >= m_Buffers.m_Capacity || !snapshot.m_SkeletonPose)
            return;
        const uint32_t n = m_Count++;
        SkeletonPoseCopy(*snapshot.m_SkeletonPose, *m_Buffers.m_SkeletonPoses[n]);
        const uint32_t nodes = std::min(AvatarNodeCount(m_Avatar), snapshot.data.m_SkeletonPoseMaskCount);
        for (uint32_t i = 0; i < nodes; ++i)
        {
            m_Buffers.m_NodeMasks[n][i] = snapshot.m_SkeletonPoseMask[i];
            // Just the animated and written bits are merged in, so nodes driven by the frozen pose
            // count as written by this layer even when no running clip touches them. The lane bits
            // describe a single clip and the layer-mask bit belongs to the current layer, so
            // neither may come from an old snapshot.
            m_Workspace.m_ChannelMasks[i] |= snapshot.m_SkeletonPoseMask[i] & (kAnimatedBits | kLayerWrittenBit);
        }
        m_Buffers.m_Weights[n] = weight;
        // The snapshot's values were copied from the controller workspace, so they follow the
        // controller's own parameter layout, not that of a clip binding.
        m_Buffers.m_ValueConstants[n] = m_Controller.m_Values.Get();
        m_Buffers.m_Values[n] = snapshot.m_AdditionalValue.Get();
        m_Buffers.m_ValuePositions[n] = snapshot.m_AdditionalValueIndexArray.Get();
        m_Buffers.m_ValueCounts[n] = snapshot.m_AdditionalValueCount;
        // A frozen pose brings no root motion, so its delta is the default transform, the same
        // start value EvaluateLayers gives to the output's delta.
        m_Buffers.m_DX[n] = xform();
        m_Buffers.m_GravityWeights[n] = snapshot.m_GravityWeight;
        // This is a pointer into the snapshot, not a copy, so the snapshot must not be rewritten
        // until Blend and MeasureFeet are done.
        m_Buffers.m_HumanPoses[n] = snapshot.m_Pose.Get();
        m_Buffers.m_TargetX[n] = snapshot.m_TargetX;
        m_Buffers.m_LeftFootX[n] = snapshot.m_PrevLeftFootX;
        m_Buffers.m_RightFootX[n] = snapshot.m_PrevRightFootX;
    }

    void Blend(LayerOutput& out, ControllerWorkspace& controllerWorkspace) const
    {
        const uint32_t count = m_Count;
        SkeletonPose& pose = *out.m_SkeletonPose;
        const ValueArrayConstant* parameters = m_Controller.m_Values.Get();
        // With nothing to play, the layer shows the default pose with cleared muscles and no
        // gravity weight. The root-motion delta is not touched and keeps what the caller put
        // there.
        if (count == 0)
        {
            SkeletonPoseCopy(*m_Avatar.m_DefaultPose, pose);
            if (out.m_HumanPose)
                HumanPoseClearMuscles(*out.m_HumanPose);
            out.m_GravityWeight = 0.0f;
            return;
        }
        // A lone motion is copied whole and its weight is ignored: a single leaf at weight 0.3
        // still gives its full pose. The strength of the layer itself is applied later, in
        // EvaluateLayers.
        if (count == 1)
        {
            SkeletonPoseCopy(*m_Buffers.m_SkeletonPoses[0], pose);
            if (parameters && m_Buffers.m_ValueConstants[0] && m_Buffers.m_Values[0])
                CopyValuesById(*m_Buffers.m_ValueConstants[0], *m_Buffers.m_Values[0], m_Buffers.m_ValuePositions[0], m_Buffers.m_ValueCounts[0], *parameters,
                               *controllerWorkspace.m_Values, controllerWorkspace.m_ValueWeightSums);
            out.m_DX = m_Buffers.m_DX[0];
            out.m_GravityWeight = m_Buffers.m_GravityWeights[0];
            if (out.m_HumanPose && m_Buffers.m_HumanPoses[0])
            {
                HumanPoseCopy(*out.m_HumanPose, *m_Buffers.m_HumanPoses[0]);
                out.m_TargetX = m_Buffers.m_TargetX[0];
                out.m_LeftFootX = m_Buffers.m_LeftFootX[0];
                out.m_RightFootX = m_Buffers.m_RightFootX[0];
            }
            return;
        }
        SkeletonPoseBlend(pose, m_Buffers.m_SkeletonPoses, m_Buffers.m_Weights, count);
        if (parameters && m_Controller.m_DefaultValues)
            BlendValuesById(m_Buffers.m_ValueConstants, m_Buffers.m_Values, m_Buffers.m_Weights, count, *parameters, *m_Controller.m_DefaultValues,
                            *controllerWorkspace.m_Values, controllerWorkspace.m_ValueWeightSums);
        out.m_DX = XformBlend(m_Buffers.m_DX, m_Buffers.m_Weights, count);
        // A weighted mean, divided by the sum because dropped leaves can leave the weights below
        // 1. Weights 0.6 and 0.2 with gravity values 1 and 0 give 0.6 / 0.8 = 0.75; a sum of zero
        // gives 0.
        float weightSum = 0.0f, gravity = 0.0f;
        for (uint32_t k = 0; k < count; ++k)
        {
            weightSum += m_Buffers.m_Weights[k];
            gravity += m_Buffers.m_Weights[k] * m_Buffers.m_GravityWeights[k];
        }
        out.m_GravityWeight = weightSum > 0.0f ? gravity / weightSum : 0.0f;
        if (out.m_HumanPose)
        {
            HumanPoseBlend(*out.m_HumanPose, m_Buffers.m_HumanPoses, m_Buffers.m_Weights, count);
            out.m_TargetX = XformBlend(m_Buffers.m_TargetX, m_Buffers.m_Weights, count);
            out.m_LeftFootX = XformBlend(m_Buffers.m_LeftFootX, m_Buffers.m_Weights, count);
            out.m_RightFootX = XformBlend(m_Buffers.m_RightFootX, m_Buffers.m_Weights, count);
        }
    }

    // The largest foot speeds over the motions, for the feet pivot.
    void MeasureFeet() const
    {
        // FootSpeed divides by the time step, so a paused evaluation adds nothing and the speeds
        // stay as they are.
        if (!m_Human || m_Input.m_DeltaTime == 0.0f)
            return;
        // x and y hold the left foot's translation and rotation speed, z and w the right foot's.
        // EvaluateLayers zeroes them once, so the maxima run over the layers as well; blend
        // weights play no part.
        float4& speeds = m_Workspace.m_FootSpeedMax;
        for (uint32_t k = 0; k < m_Count; ++k)
        {
            if (!m_Buffers.m_HumanPoses[k])
                continue;
            float t = 0.0f, r = 0.0f;
            // The motion's previous foot transform is compared with the foot goal in its current
            // pose: goal 0 is the left foot, goal 1 the right.
            FootSpeed(m_Buffers.m_LeftFootX[k], m_Buffers.m_HumanPoses[k]->m_GoalArray[0].m_X, m_Input.m_DeltaTime, t, r);
            speeds.x = std::max(speeds.x, t), speeds.y = std::max(speeds.y, r);
            FootSpeed(m_Buffers.m_RightFootX[k], m_Buffers.m_HumanPoses[k]->m_GoalArray[1].m_X, m_Input.m_DeltaTime, t, r);
            speeds.z = std::max(speeds.z, t), speeds.w = std::max(speeds.w, r);
        }
    }

private:
    void AddLeaf(const StateOutput& state, const MotionLeafList& list, uint32_t j, float weight)
    {
        // A negative index is a leaf without a clip. These tests, and the ones for missing clip
        // data below, come before a slot is taken, so a skipped leaf leaves no hole in the arrays.
        const int32_t motion = list.m_MotionIndexArray[j];
        if (motion < 0 || m_Count >= m_Buffers.m_Capacity || m_Layer >= m_Clips.m_LayerCount || !m_Clips.m_Layers[m_Layer])
            return;
        const ClipMuscleConstant* clip = m_Clips.m_Layers[m_Layer][motion].m_Constant;
        ClipMemory* clipMemory = m_ClipMemories.m_Layers[m_Layer] ? m_ClipMemories.m_Layers[m_Layer][motion] : nullptr;
        ClipOutput* clipOutput = m_Workspace.m_ControllerWorkspace->m_LayerClipOutputs[m_Layer][motion];
        if (!clip || !clipMemory || !clipOutput || !clip->m_Clip)
            return;

        ClipInput clipInput;
        clipInput.time = state.m_Time;
        clipInput.previousTime = state.m_PreviousTime;
        // Clamps to 0 to 5: -1 becomes 0 and 9 becomes 5.
        clipInput.targetIndex = std::min(std::max(m_Input.m_TargetIndex, 0), 5);
        clipInput.targetTime = m_Input.m_TargetNormalizedTime;
        clipInput.reverse = list.m_ReverseArray[j];
        clipInput.mirror = list.m_MirrorArray[j];
        clipInput.cycleOffset = list.m_CycleOffsetArray[j];
        if (m_Human)
            EvaluateHumanClip(*clip, clipInput, *clipOutput, *clipMemory);
        else
            ComputeGenericMotion(*clip, clipInput, *clipOutput, *clipMemory);
        // Sampling has to precede ApplyGenericClipToSkeleton, which reads the curve values from
        // this clip output, along with its motion transforms.
        SampleClipValues(*clip, clipInput, *clipOutput, *clipMemory);

        const uint32_t n = m_Count++;
        const uint32_t nodes = AvatarNodeCount(m_Avatar);
        // Clears the lanes of the motion before. A stale bit would tell ApplyGenericClipToSkeleton
        // that this clip wrote the lane, and whatever the pooled pose held there would survive
        // instead of the default.
        for (uint32_t i = 0; i < nodes; ++i)
            m_Workspace.m_ChannelMasks[i] &= ~kLaneBits;
        SkeletonPose& pose = *m_Buffers.m_SkeletonPoses[n];
        // Body poses 1 and 2 serve as scratch for the loop's start and stop. Pose 0 must not be
        // passed here, since EvaluateLayers uses it for the layer's result.
        ApplyGenericClipToSkeleton(m_Avatar, pose, *m_Avatar.m_DefaultPose, m_Workspace.m_ChannelMasks, *clip, *clipOutput, *clipMemory,
                                   m_Workspace.m_BodySkeletonPose[1], m_Workspace.m_BodySkeletonPose[2]);
        // The masks are saved per motion because the next leaf clears the lane bits again.
        if (nodes)
            std::memcpy(m_Buffers.m_NodeMasks[n], m_Workspace.m_ChannelMasks, sizeof(uint32_t) * nodes);

        m_Buffers.m_Weights[n] = weight;
        const ValueArray* values = clipOutput->curveOutput ? clipOutput->curveOutput->m_Values : nullptr;
        m_Buffers.m_ValueConstants[n] = clip->m_Clip->m_Binding.Get();
        m_Buffers.m_Values[n] = values;
        m_Buffers.m_ValuePositions[n] = clip->m_AdditionalCurveIndexArray.Get();
        m_Buffers.m_ValueCounts[n] = clip->m_AdditionalCurveIndexCount;
        m_Buffers.m_DX[n] = clipOutput->deltaX;

        // An additive layer works with differences: the reference pose is taken away here and
        // EvaluateLayers adds the rest, weighted, to the layers below. Without a reference the
        // pose goes in unreduced. The subtraction is in place and has to follow the completion
        // from the default pose, so that every node has a full transform.
        if (m_Constant.m_LayerBlendingMode == kLayerBlendingAdditive)
        {
            if (clipMemory->referenceSkeletonPose)
                SkeletonPoseSub(pose, pose, *clipMemory->referenceSkeletonPose);
            if (m_Human && clipMemory->referencePose)
                HumanPoseSub(clipOutput->pose, clipOutput->pose, *clipMemory->referencePose);
        }

        const float gravity = ClipGravityValue(*clip, values);
        // The clip's own curve wins. Otherwise the weight is 1 if the avatar has root motion and
        // the clip sets m_LoopBlendPositionY, and 0 in the other cases.
        m_Buffers.m_GravityWeights[n] = gravity >= 0.0f ? gravity : (m_RootMotion && clip->m_LoopBlendPositionY ? 1.0f : 0.0f);

        // Null marks a motion without a human pose; MeasureFeet skips such slots and Blend tests
        // for it when there is a single motion.
        m_Buffers.m_HumanPoses[n] = m_Human ? &clipOutput->pose : nullptr;
        m_Buffers.m_TargetX[n] = clipOutput->targetX;
        m_Buffers.m_LeftFootX[n] = clipOutput->previousLeftFootX;
        m_Buffers.m_RightFootX[n] = clipOutput->previousRightFootX;
    }

    uint32_t m_Layer;
    const AvatarConstant& m_Avatar;
    const AvatarInput& m_Input;
    AvatarWorkspace& m_Workspace;
    const ControllerConstant& m_Controller;
    const AnimatorClipTable& m_Clips;
    const AnimatorClipMemoryTable& m_ClipMemories;
    // Borrowed from the workspace; instances for later layers overwrite the same slots.
    MotionBlendBuffers& m_Buffers;
    const LayerConstant& m_Constant;
    // Null for an avatar that is not human, which selects the generic evaluation in AddLeaf.
    const Human* m_Human;
    bool m_RootMotion = false;
    // Number of filled slots, kept at or below m_Capacity by the checks in AddLeaf and
    // AddSnapshot.
    uint32_t m_Count = 0;
};

// Keeps the layer's result for a later interruption to blend from.
void StoreSnapshot(BlendingState& snapshot, const LayerOutput& out, const AvatarWorkspace& workspace, uint32_t nodes, const ControllerConstant& controller)
{
    if (snapshot.m_SkeletonPose)
        SkeletonPoseCopy(*out.m_SkeletonPose, *snapshot.m_SkeletonPose);
    // The whole mask word is stored, including bits that mean nothing later; AddSnapshot picks out
    // those it may merge.
    const uint32_t maskCount = std::min(nodes, snapshot.data.m_SkeletonPoseMaskCount);
    for (uint32_t i = 0; i < maskCount; ++i)
        snapshot.m_SkeletonPoseMask[i] = workspace.m_ChannelMasks[i];
    const ControllerWorkspace& controllerWorkspace = *workspace.m_ControllerWorkspace;
    uint32_t kept = 0;
    if (snapshot.m_AdditionalValue && controllerWorkspace.m_Values)
    {
        CopyValueArray(*controllerWorkspace.m_Values, *snapshot.m_AdditionalValue);
        // Packs the indices of the parameters that received weight. Weight sums of 0, 0.5, 0 and 1
        // give the indices 1, 3, -1, -1 and a count of 2. The index array must have room for as
        // many entries as the controller has parameters.
        const uint32_t parameters = controller.m_Values ? controller.m_Values->m_Count : 0;
        // The positive ones first, so that a copy of the first m_AdditionalValueCount brings them back.
        for (uint32_t i = 0; i < parameters; ++i)
            if (controllerWorkspace.m_ValueWeightSums[i] > 0.0f)
                snapshot.m_AdditionalValueIndexArray[kept++] = int32_t(i);
        for (uint32_t i = kept; i < parameters; ++i)
            snapshot.m_AdditionalValueIndexArray[i] = -1;
    }
    // Also written when no values were stored, so a count from an earlier snapshot cannot outlive
    // its data.
    snapshot.m_AdditionalValueCount = kept;
    snapshot.m_GravityWeight = out.m_GravityWeight;
    if (out.m_HumanPose && snapshot.m_Pose)
    {
        HumanPoseCopy(*snapshot.m_Pose, *out.m_HumanPose);
        snapshot.m_TargetX = out.m_TargetX;
        snapshot.m_PrevLeftFootX = out.m_LeftFootX;
        snapshot.m_PrevRightFootX = out.m_RightFootX;
    }
}

// The mask is taken by value, so the layer constant stays as it is. A hand the avatar lacks is
// switched off even if the layer's mask asks for it.
HumanPoseMask HandsOfAvatar(HumanPoseMask mask, const Human& human)
{
    if (!human.m_HasLeftHand)
        mask.Set(kMaskLeftHandBit, false);
    if (!human.m_HasRightHand)
        mask.Set(kMaskRightHandBit, false);
    return mask;
}

// Every lane no curve wrote (and the fourth lanes of translation and scale) from the default pose;
// the rotation normalised.
void CompleteFromDefault(SkeletonPose& pose, const SkeletonPose& defaultPose, const uint32_t* channelMasks, uint32_t nodes)
{
    // Works lane by lane, so a rotation with curves on some of its lanes mixes curve values with
    // default ones; the result is seldom of unit length, which is why it is normalised afterwards.
    // The arrays must hold at least the given number of nodes.
    for (uint32_t i = 0; i < nodes; ++i)
    {
        xform& x = pose.m_X[i];
        const xform& d = defaultPose.m_X[i];
        for (int lane = 0; lane < 11; ++lane)
            if (lane == 3 || !(channelMasks[i] & (1u << lane)))
                Lane(x, lane) = Lane(d, lane);
        x.s.w = d.s.w;
        x.q = store(NormalizeOrZero(load(x.q)));
    }
}

// Node 0 takes the motion transform while the root-motion node keeps its place in the world.
void PlaceRootMotionChain(const Skeleton& skeleton, SkeletonPose& pose, int32_t rootMotionNode, const xform& motion)
{
    // The chain is first made global, then node 0 is replaced, then the chain is made local again;
    // swapping the first two steps would drag the root-motion node along. For a direct child at
    // local 4 under a node 0 at 1, the global place is 5; with motion at 3 the new local offset is
    // 2, and 3 + 2 is still 5. The pose is source and destination at once.
    SkeletonPoseComputeGlobalChain(skeleton, pose, pose, rootMotionNode, 0);
    pose.m_X[0] = motion;
    SkeletonPoseComputeLocalChain(skeleton, pose, pose, rootMotionNode, 0);
}
} // namespace

void ApplyGenericClipToSkeleton(const AvatarConstant& avatar, SkeletonPose& pose, const SkeletonPose& defaultPose, uint32_t* channelMasks,
                                const ClipMuscleConstant& clip, const ClipOutput& clipOutput, const ClipMemory& clipMemory, SkeletonPose* startPose,
                                SkeletonPose* stopPose)
{
    // The smaller count bounds every node access below, so a pose and a default pose of different
    // sizes can be combined.
    const uint32_t nodes = std::min(pose.m_Count, defaultPose.m_Count);
    // The loop's ends are only kept for a looping clip, and only into poses as large as the motion pose.
    const bool loopPoses = clip.m_LoopBlend && startPose && stopPose && startPose->m_Count >= nodes && stopPose->m_Count >= nodes;
    const ValueArray* values = clipOutput.curveOutput ? clipOutput.curveOutput->m_Values : nullptr;
    const uint32_t curves = clip.m_Clip ? clip.m_Clip->GetCurveCount() : 0;
    if (values && clipMemory.curveMemory)
        for (uint32_t k = 0; k < curves && k < values->m_FloatCount; ++k)
        {
            // Curve k, value slot k and binding k belong together. Unbound curves are skipped
            // here, as are nodes outside the pose and channel 3, the fourth translation lane,
            // which holds no animation.
            const CurveBinding& binding = clipMemory.curveMemory->m_Bindings[k];
            if (binding.m_Node < 0 || uint32_t(binding.m_Node) >= nodes || binding.m_Channel < 0 || binding.m_Channel > 10 || binding.m_Channel == 3)
                continue;
            const int channel = binding.m_Channel;
            const uint32_t node = uint32_t(binding.m_Node);
            const float value = values->m_FloatValues[k];
            // Channel 5 sets bit 5 for this clip, bit 17 for the evaluation and bit 25 for the
            // layer.
            channelMasks[node] |= (1u << channel) | (1u << (channel + 12)) | kLayerWrittenBit;
            Lane(pose.m_X[node], channel) = value;
            if (loopPoses)
            {
                // A curve without a start and stop entry holds its current value at both ends
                // rather than leaving a lane of an earlier clip behind.
                const bool hasDelta = k < clip.m_ValueArrayDeltaCount && clip.m_ValueArrayDelta;
                Lane(startPose->m_X[node], channel) = hasDelta ? clip.m_ValueArrayDelta[k].m_Start : value;
                Lane(stopPose->m_X[node], channel) = hasDelta ? clip.m_ValueArrayDelta[k].m_Stop : value;
            }
        }

    // An index of -1 or 0 makes the loop below run zero times. For index 2, nodes 0 and 1 lose
    // their lane bits and so get default values in the completion, but their animated bits stay
    // set.
    const int32_t rootMotionNode = avatar.m_RootMotionBoneIndex;
    // Nodes above the root-motion node carry no animation of their own: root motion moves them.
    for (int32_t i = 0; i < rootMotionNode && uint32_t(i) < nodes; ++i)
        channelMasks[i] &= ~kLaneBits;
    CompleteFromDefault(pose, defaultPose, channelMasks, nodes);
    if (loopPoses)
    {
        CompleteFromDefault(*startPose, defaultPose, channelMasks, nodes);
        CompleteFromDefault(*stopPose, defaultPose, channelMasks, nodes);
    }

    // Index 0 has no chain above it to correct, so the completed pose stands. The chain can be
    // placed only after completion, since it needs full transforms on the way up to node 0.
    if (rootMotionNode > 0 && uint32_t(rootMotionNode) < nodes && avatar.m_AvatarSkeleton)
    {
        const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
        PlaceRootMotionChain(skeleton, pose, rootMotionNode, clipOutput.motionX);
        if (loopPoses)
        {
            PlaceRootMotionChain(skeleton, *startPose, rootMotionNode, clipOutput.motionStartX);
            PlaceRootMotionChain(skeleton, *stopPose, rootMotionNode, clipOutput.motionStopX);
        }
    }
}

void EvaluateLayerMotions(uint32_t layer, const AvatarConstant& avatar, const AvatarInput& input, LayerOutput& layerOutput, AvatarMemory& memory,
                          AvatarWorkspace& workspace, const ControllerConstant& controller, const AnimatorClipTable& clips,
                          const AnimatorClipMemoryTable& clipMemories)
{
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    // On this and the next early return the layer output is left as the caller prepared it.
    if (layer >= controller.m_LayerCount || !controllerMemory || !controllerWorkspace || !avatar.m_DefaultPose || !layerOutput.m_SkeletonPose)
        return;
    const LayerConstant& constant = *controller.m_LayerArray[layer];
    const uint32_t machineIndex = constant.m_StateMachineIndex;
    if (machineIndex >= controller.m_StateMachineCount || !controllerMemory->m_StateMachineMemory[machineIndex])
        return;
    const StateMachineConstant& machine = *controller.m_StateMachineArray[machineIndex];
    const StateMachineMemory& machineMemory = *controllerMemory->m_StateMachineMemory[machineIndex];
    const StateMachineOutput& machineOutput = *controllerWorkspace->m_StateMachineOutput[machineIndex];
    // The left state gets 1 - b and the right state b: with b = 0.25 they enter at 0.75 and 0.25.
    const float b = machineOutput.m_BlendFactor;
    BlendingState& snapshot = controllerMemory->m_InteruptedTransitionsBlendingStateArray[layer];

    LayerMotions motions(layer, avatar, input, workspace, controller, clips, clipMemories);
    // After an interruption the frozen pose takes the left state's place and weight, so the new
    // transition starts from what was last shown.
    if (machineMemory.m_InInterruptedTransition)
        motions.AddSnapshot(snapshot, 1.0f - b);
    else
        motions.AddState(machineOutput.m_Left, 1.0f - b);
    if (machineMemory.m_InTransition)
        motions.AddState(machineOutput.m_Right, b);
    motions.Blend(layerOutput, *controllerWorkspace);
    motions.MeasureFeet();

    // The snapshot is rewritten only now because the blend buffers may still point into it;
    // storing before Blend or MeasureFeet would change their input. During an interrupted
    // transition it thus takes in the newly blended result, ready for another interruption. An
    // atomic transition needs no snapshot.
    if (machineMemory.m_InTransition && !IsCurrentTransitionAtomic(machine, machineMemory))
        StoreSnapshot(snapshot, layerOutput, workspace, AvatarNodeCount(avatar), controller);
}

void EvaluateStateMachines(const AvatarConstant&, const AvatarInput& input, AvatarOutput&, AvatarMemory& memory, AvatarWorkspace& workspace,
                           const ControllerConstant& controller)
{
    // Reset before the early return, then raised if the left or right state of any machine asks
    // for it.
    workspace.m_IKOnFeet = 0;
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    if (!controllerMemory || !controllerWorkspace || !controllerMemory->m_StateMachineMemory)
        return;
    const uint32_t count = std::min(controller.m_StateMachineCount, controllerMemory->m_StateMachineCount);
    for (uint32_t i = 0; i < count; ++i)
    {
        StateMachineMemory* machineMemory = controllerMemory->m_StateMachineMemory[i].Get();
        StateMachineOutput* output = controllerWorkspace->m_StateMachineOutput[i];
        StateMachineWorkspace* machineWorkspace = controllerWorkspace->m_StateMachineWorkspace[i];
        if (!machineMemory || !output || !machineWorkspace)
            continue;
        StateMachineInput machineInput;
        machineInput.m_DeltaTime = input.m_DeltaTime;
        machineInput.m_Values = controllerMemory->m_Values.Get();
        // A request to jump to a normalised time reaches the first state machine alone; the others
        // run on as usual.
        machineInput.m_SetTime = i == 0 && input.m_SetNormalizedTime;
        machineInput.m_Time = input.m_NormalizedTime;
        // Has to be set before the call, which gets the parameter layout through its workspace.
        machineWorkspace->m_ValuesConstant = controller.m_Values.Get();
        EvaluateStateMachine(*controller.m_StateMachineArray[i], machineInput, *output, *machineMemory, *machineWorkspace);
        if (output->m_Left.m_IKOnFeet || output->m_Right.m_IKOnFeet)
            workspace.m_IKOnFeet = 1;
    }
}

void EvaluateLayers(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                    const ControllerConstant& controller, const AnimatorClipTable& clips, const AnimatorClipMemoryTable& clipMemories)
{
    // The results are reset ahead of the early returns, so an evaluation that stops there reports
    // no motion instead of the previous one.
    output.m_DX = xform();
    output.m_TargetX = xform();
    output.m_GravityWeight = 0.0f;
    workspace.m_FootSpeedMax = float4(0.0f, 0.0f, 0.0f, 0.0f);
    const uint32_t nodes = AvatarNodeCount(avatar);
    uint32_t* masks = workspace.m_ChannelMasks;
    // The animated bits start empty here and then collect from the layers until
    // IntegrateRootMotion reads them for node 0.
    for (uint32_t i = 0; i < nodes; ++i)
        masks[i] = (masks[i] & ~kAnimatedBits) | kLayerMaskBit;

    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    const ValueArrayConstant* parameters = controller.m_Values.Get();
    // Float parameters flagged as additional start from their defaults, before the layers below
    // blend curve values into them.
    if (controllerMemory && parameters && controller.m_DefaultValues && controllerMemory->m_Values)
        CopyFloatValuesMasked(*controllerMemory->m_Values, *parameters, *controller.m_DefaultValues, controllerMemory->m_IsAdditionalArray.Get());
    if (!controllerMemory || !controllerMemory->m_StateMachineMemory || !controllerWorkspace || !output.m_SkeletonPose)
        return;

    const Human* human = AvatarHuman(avatar);
    xform layer0LeftFoot, layer0RightFoot;
    bool hasLayer0Feet[2] = {false, false};
    HumanPose layerHuman;
    for (uint32_t layer = 0; layer < controller.m_LayerCount && layer < controllerMemory->m_HumanLayerCount; ++layer)
    {
        const LayerConstant& constant = *controller.m_LayerArray[layer];
        if (const SkeletonMask* mask = controllerMemory->m_LayerSkeletonMask[layer].Get())
        {
            for (uint32_t e = 0; e < mask->m_Count; ++e)
            {
                const SkeletonMaskElement& element = mask->m_Data[e];
                if (element.m_Index < 0 || uint32_t(element.m_Index) >= nodes)
                    continue;
                // The mask weight acts as a switch, not a factor: 0.2 and 1.0 both let the node
                // through in full.
                if (element.m_Weight > 0.0f)
                    masks[element.m_Index] |= kLayerMaskBit;
                else
                    masks[element.m_Index] &= ~kLayerMaskBit;
            }
        }
        else
            for (uint32_t i = 0; i < nodes; ++i)
                masks[i] |= kLayerMaskBit;

        // Stays zero when the state machine or its motion set does not exist, which makes a layer
        // above the first drop out below.
        float autoWeight = 0.0f;
        if (constant.m_StateMachineIndex < controllerMemory->m_StateMachineCount)
            if (const StateMachineMemory* machine = controllerMemory->m_StateMachineMemory[constant.m_StateMachineIndex].Get())
                if (constant.m_StateMachineMotionSetIndex < machine->m_MotionSetCount)
                    autoWeight = machine->m_MotionSetAutoWeightArray[constant.m_StateMachineMotionSetIndex];
        // A layer weight of 0.5 and an automatic weight of 0.8 give 0.4.
        const float w = controllerMemory->m_LayerWeights[layer] * autoWeight;
        // Layer 0 is evaluated at any weight, because the layers above need a base pose to blend
        // onto. Skipping the others also leaves their snapshots and the foot speeds alone.
        if (layer > 0 && w <= 0.0f)
            continue;

        // Cleared so that the masked operations below see the nodes of this layer and not those of
        // the one before.
        for (uint32_t i = 0; i < nodes; ++i)
            masks[i] &= ~kLayerWrittenBit;
        LayerOutput layerOutput;
        // The pose is shared scratch, overwritten by the next layer, so it has to be merged into
        // the output within this pass.
        layerOutput.m_SkeletonPose = workspace.m_BodySkeletonPose[0];
        if (human)
        {
            // Reset for every evaluated layer, since EvaluateLayerMotions may return without
            // writing the pose and the last layer's values would remain.
            HumanPoseInit(layerHuman);
            layerOutput.m_HumanPose = &layerHuman;
        }
        EvaluateLayerMotions(layer, avatar, input, layerOutput, memory, workspace, controller, clips, clipMemories);

        if (layer == 0)
        {
            SkeletonPoseCopyMasked(*layerOutput.m_SkeletonPose, *output.m_SkeletonPose, masks);
            if (parameters && controllerMemory->m_Values)
                BlendFloatValues(*parameters, *controllerMemory->m_Values, *controllerWorkspace->m_Values, 1.0f, controllerWorkspace->m_ValueWeightSums,
                                 controllerMemory->m_IsAdditionalArray.Get());
            output.m_DX = layerOutput.m_DX;
            output.m_GravityWeight = layerOutput.m_GravityWeight;
            if (human)
            {
                HumanPoseCopyMasked(output.m_HumanPose, layerHuman, constant.m_BodyMask);
                HumanPoseCopyMasked(output.m_HumanPoseBase, layerHuman, constant.m_BodyMask);
                output.m_TargetX = layerOutput.m_TargetX;
                // Remembers whether layer 0 drives the foot goals, bit 0 for the left and bit 1
                // for the right. The pivot correction after the loop uses zero for a foot it does
                // not drive.
                hasLayer0Feet[0] = constant.m_BodyMask.Test(kMaskGoalStartBit + 0);
                hasLayer0Feet[1] = constant.m_BodyMask.Test(kMaskGoalStartBit + 1);
                layer0LeftFoot = layerOutput.m_LeftFootX;
                layer0RightFoot = layerOutput.m_RightFootX;
            }
            continue;
        }

        if (parameters && controllerMemory->m_Values)
            AddFloatValues(*parameters, *controllerMemory->m_Values, *controllerWorkspace->m_Values, w, controllerWorkspace->m_ValueWeightSums,
                           controllerMemory->m_IsAdditionalArray.Get());
        const float4 weight(w, w, w, w);
        const bool additive = constant.m_LayerBlendingMode == kLayerBlendingAdditive;
        if (additive)
        {
            SkeletonPoseAddMasked(*output.m_SkeletonPose, *layerOutput.m_SkeletonPose, weight, masks);
            output.m_DX = XformAddWeighted(output.m_DX, layerOutput.m_DX, w);
        }
        else
        {
            SkeletonPoseBlendMasked(*output.m_SkeletonPose, *layerOutput.m_SkeletonPose, weight, masks);
            output.m_DX = XformLerp(output.m_DX, layerOutput.m_DX, w);
        }
        if (human)
        {
            const HumanPoseMask mask = HandsOfAvatar(constant.m_BodyMask, *human);
            for (HumanPose* pose : {&output.m_HumanPose, &output.m_HumanPoseBase})
                if (additive)
                    HumanPoseAddMasked(*pose, layerHuman, w, mask);
                else
                    HumanPoseBlendMasked(*pose, layerHuman, w, mask);
        }
        // A plain weighted sum for additive and blended layers alike, so it can go past 1: a base
        // of 1 and a layer value of 0.5 at weight 0.4 give 1.2.
        output.m_GravityWeight += layerOutput.m_GravityWeight * w;
    }

    if (!human)
        return;
    const float4 zero4(0.0f, 0.0f, 0.0f, 0.0f);
    const float4 left = hasLayer0Feet[0] ? layer0LeftFoot.t : zero4;
    const float4 right = hasLayer0Feet[1] ? layer0RightFoot.t : zero4;
    // The first evaluation has no stored pivot to compare with, so it is left uncorrected.
    if (!memory.m_FirstEval)
    {
        // This must be the weight saved with the pivot, which is why the correction comes before
        // both are replaced below. Feet at x 0.2 and 0.6 with weight 0.5 put the point at 0.4; a
        // stored pivot of 0.5 then gives a shift of 0.1 times the correction factor. Height is
        // left out, so the correction moves the avatar on the ground plane alone.
        const float pw = memory.m_PivotWeight;
        const float k = input.m_PivotCorrectionFactor;
        const v4 d = set((memory.m_Pivot.x - (left.x + pw * (right.x - left.x))) * k, 0.0f,
                         (memory.m_Pivot.z - (left.z + pw * (right.z - left.z))) * k, 0.0f);
        const X4 delta = load(output.m_DX);
        // The shift is taken through the delta's own scale and rotation, as if it were a further
        // step made after the motion.
        output.m_DX.t = store(_mm_add_ps(delta.t, quatRotate(delta.q, _mm_mul_ps(delta.s, d))));
    }
    const float L = workspace.m_FootSpeedMax.x, R = workspace.m_FootSpeedMax.z;
    // Leans toward the slower foot, since 0 means the left and 1 the right. Speeds of 2 and 0 give
    // 2.25 / 2.5 = 0.9, close to the right foot; equal speeds give 0.5. The constants keep the
    // division defined when both feet rest.
    memory.m_PivotWeight = std::min(std::max((L + 0.25f) / (L + R + 0.5f), 0.0f), 1.0f);
    const float4& leftGoal = output.m_HumanPoseBase.m_GoalArray[0].m_X.t;
    const float4& rightGoal = output.m_HumanPoseBase.m_GoalArray[1].m_X.t;
    const float pw = memory.m_PivotWeight;
    // Taken from the base pose after the layers are merged, with the new weight, so that pivot and
    // weight match at the next evaluation.
    memory.m_Pivot = float4(leftGoal.x + pw * (rightGoal.x - leftGoal.x), leftGoal.y + pw * (rightGoal.y - leftGoal.y),
                            leftGoal.z + pw * (rightGoal.z - leftGoal.z), 0.0f);
    // The transform the avatar will have after this step. The stored one is not changed here;
    // IntegrateRootMotion does that with the same formula.
    workspace.m_X = Accumulate(memory.m_AvatarX, ScaledTranslation(output.m_DX, human->m_Scale));
}

void IntegrateRootMotion(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace)
{
    xform d;
    // Call this once per evaluation: the delta is added to the stored transform, so a second call
    // would move the avatar twice. A human delta is multiplied by the avatar's scale, a generic
    // one is used as it is.
    if (const Human* human = AvatarHuman(avatar))
        d = ScaledTranslation(output.m_DX, human->m_Scale);
    else if (avatar.m_RootMotionBoneIndex != -1)
        d = output.m_DX;
    else
    {
        // Without root motion the transform is replaced, not accumulated. It follows node 0 if
        // some curve animated it, takes the default pose on the first evaluation, and otherwise
        // stays where it was.
        const bool rootAnimated = AvatarNodeCount(avatar) > 0 && workspace.m_ChannelMasks && (workspace.m_ChannelMasks[0] & kAnimatedBits);
        if (rootAnimated && output.m_SkeletonPose && output.m_SkeletonPose->m_Count > 0)
            memory.m_AvatarX = output.m_SkeletonPose->m_X[0];
        else if (memory.m_FirstEval && avatar.m_DefaultPose && avatar.m_DefaultPose->m_Count > 0)
            memory.m_AvatarX = avatar.m_DefaultPose->m_X[0];
        return;
    }
    memory.m_AvatarX = Accumulate(memory.m_AvatarX, d);
}
} // namespace motivar
