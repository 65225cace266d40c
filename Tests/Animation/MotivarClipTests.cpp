// Clip curve sampling (streamed and dense), clip time mapping, transforms from indexed curves and
// the generic clip evaluation's root motion.
#include <gtest/gtest.h>

#include <cmath>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/Animation/motivar/ClipSampling.h"
#include "Tests/TestSupport/LogCapture.h"

using namespace motivar;
typedef MotivarConstantBuilder::StreamFrame Frame;

namespace
{
// Size of one stream frame in bytes: 8 for the time and the key count, then 20 for a key's curve
// index and four coefficients. Two keys make 48, one key 28.
uint32_t FrameBytes(size_t keys) { return uint32_t(8 + 20 * keys); }
} // namespace

// The cache remembers how far the stream has been read and for what time. Later times continue
// from there, the same time reads nothing more, and an earlier time starts over.
TEST(MotivarClipSampling, StreamReadsForwardOnceAndRestartsWhenTimeGoesBack)
{
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    // Curve 0 linear from each frame; curve 1 only keyed at 0.
    ClipMuscleConstant* constant = builder.StreamedClip(
        {Frame{0.0f, {{0, {0, 0, 1, 0}}, {1, {0, 0, 0, 5}}}}, Frame{0.15f, {{0, {0, 0, 2, 0.15f}}}}, Frame{0.5f, {{0, {0, 0, 0, 9}}}}}, 2);
    const Clip& clip = *constant->m_Clip;
    ClipCurveMemory* memory = CreateClipCurveMemory(clip, allocator);
    StreamedClipCache& cache = memory->m_Cache;

    // The offset points behind the last frame whose time has been reached: 48 at 0.1, 76 at 0.2,
    // 104 at 0.9, and 48 again at 0.12. Coefficients run from the cubic term to the constant and
    // take the time since their frame, so curve 0 at 0.2 is 2 * 0.05 + 0.15 = 0.25.
    const struct { float time; uint32_t offset; float curve0; } steps[] = {
        {0.1f, FrameBytes(2), 0.1f},
        {0.2f, FrameBytes(2) + FrameBytes(1), 0.15f + 2 * 0.05f},
        {0.2f, FrameBytes(2) + FrameBytes(1), 0.15f + 2 * 0.05f},
        {0.9f, FrameBytes(2) + 2 * FrameBytes(1), 9.0f},
        {0.12f, FrameBytes(2), 0.12f}, // back in time: restarted from the first frame
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.time);
        EXPECT_NEAR(SampleClipCurve(clip, *memory, 0, s.time), s.curve0, 1e-6f);
        EXPECT_EQ(cache.m_Offset, s.offset);
        EXPECT_EQ(cache.m_LastTime, s.time);
        // Frames carry just the curves that change. Curve 1 keeps its constant 5 from the first
        // frame, also after the restart.
        EXPECT_EQ(SampleClipCurve(clip, *memory, 1, s.time), 5.0f);
    }
    DestroyClipCurveMemory(memory, allocator);
}

TEST(MotivarClipSampling, TruncatedOrWrongStreamsReadOnlyWhatFits)
{
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    // A key for curve 7 of a one-curve clip, then a frame claiming more keys than the stream holds.
    ClipMuscleConstant* constant = builder.StreamedClip({Frame{0.0f, {{7, {1, 1, 1, 1}}, {0, {0, 0, 0, 3}}}}, Frame{0.1f, {{0, {0, 0, 0, 4}}}}}, 1);
    Clip& clip = *constant->m_Clip;
    // Counted in 32-bit words: 2 for the first frame's header, 10 for its two keys, 1 for the
    // second frame's time, so its key count is word 13.
    clip.m_StreamedClip.data[2 + 10 + 1] = 1000; // the second frame's key count
    ClipCurveMemory* memory = CreateClipCurveMemory(clip, allocator);
    // The result 3 shows two things: the key for curve 7 was skipped without disturbing the one
    // after it, and the frame with the impossible count was not applied, as that would have given
    // 4.
    EXPECT_EQ(SampleClipCurve(clip, *memory, 0, 0.5f), 3.0f);
    // A curve index beyond the clip's single curve reads as 0.
    EXPECT_EQ(SampleClipCurve(clip, *memory, 5, 0.5f), 0.0f);
    DestroyClipCurveMemory(memory, allocator);
}

TEST(MotivarClipSampling, DenseFramesAndFractions)
{
    MotivarConstantBuilder builder;
    std::vector<std::vector<float> > frames;
    // Frame f holds 10 * f for curve 0 and -f for curve 1, so an expected value shows directly
    // which frames were mixed.
    for (int f = 0; f < 10; ++f)
        frames.push_back({float(f * 10), float(-f)});
    ClipMuscleConstant* constant = builder.DenseClip(frames, 30.0f);
    const DenseClip& dense = constant->m_Clip->m_DenseClip;
    // Time times rate gives the frame: 0.05 * 30 = 1.5 lies halfway between frames 1 and 2, so the
    // value is 15. At 1.0 it would be frame 30, past the last one, and frame 9 is used alone. Half
    // a sample before the start gives fraction -0.5 and the value -5; two samples before, frame 0
    // holds.
    const struct { float time; int32_t first, second; float fraction; float value; } cases[] = {
        {0.05f, 1, 2, 0.5f, 15.0f},
        {1.0f, 9, 9, 0.0f, 90.0f},
        {-0.5f / 30.0f, 0, 1, -0.5f, -5.0f}, // up to a sample before the start extrapolates
        {-2.0f / 30.0f, 0, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        const DenseFramePair pair = DenseClipFramePair(dense, c.time);
        EXPECT_EQ(pair.first, c.first);
        EXPECT_EQ(pair.second, c.second);
        EXPECT_NEAR(pair.fraction, c.fraction, 1e-5f);
        EXPECT_NEAR(SampleDenseClipCurve(dense, 0, c.time), c.value, 1e-4f);
    }
    float out[2];
    // The same time for all curves at once; curve 1 lies between -1 and -2.
    SampleDenseClip(dense, 0.05f, out, 2);
    EXPECT_NEAR(out[1], -1.5f, 1e-5f);
}

// Turns each segment between two legacy keys into one stream frame and compares the two
// evaluations over the whole range.
TEST(MotivarClipSampling, StreamBuiltFromALegacyCurveFollowsIt)
{
    AnimationCurve curve;
    curve.AddKey(AnimationCurve::Keyframe(0.0f, 0.0f, 0.0f, 2.0f));
    curve.AddKey(AnimationCurve::Keyframe(0.4f, 1.0f, 1.0f, -1.0f));
    curve.AddKey(AnimationCurve::Keyframe(1.0f, -0.5f, 3.0f, 0.0f));
    curve.AddKey(AnimationCurve::Keyframe(1.6f, 2.0f, 0.0f, 0.0f));
    std::vector<Frame> frames;
    // Four keys make three segments, so the loop stops one key short of the end.
    for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
    {
        AnimationCurve::Cache segment;
        curve.CalculateCacheData(segment, i, i + 1, 0.0f);
        frames.push_back(Frame{segment.time, {{0, {segment.coeff[0], segment.coeff[1], segment.coeff[2], segment.coeff[3]}}}});
    }
    // The last key opens no segment; a constant frame holds its value from 1.6 on.
    frames.push_back(Frame{1.6f, {{0, {0, 0, 0, 2.0f}}}});
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    ClipMuscleConstant* constant = builder.StreamedClip(frames, 1);
    ClipCurveMemory* memory = CreateClipCurveMemory(*constant->m_Clip, allocator);
    // Time only increases here, so the stream is read through once without a restart.
    for (float t = 0.0f; t < 1.6f; t += 0.013f)
        EXPECT_NEAR(SampleClipCurve(*constant->m_Clip, *memory, 0, t), curve.EvaluateClamp(t), 1e-5f) << t;
    DestroyClipCurveMemory(memory, allocator);
}

TEST(MotivarClipEvaluation, NormalizedClipTimes)
{
    ClipMuscleConstant constant;
    // The clip covers seconds 1 to 3, while the times in the cases are in cycles, where 1 is the
    // whole length.
    constant.m_StartTime = 1.0f;
    constant.m_StopTime = 3.0f;
    constant.m_CycleOffset = 0.5f;
    // Without looping the time is clamped to 0..1 and the constant's cycle offset is left out;
    // reversed, 0.25 becomes 0.75. With looping both offsets are added: -0.5 cancels the
    // constant's 0.5, so 2.25 gives 0.25 after 2 loops. Negative times keep their sign, so -1.25
    // gives -0.25 and -1 loops. The last case is 1 - (0.1 + 0.5) = 0.4.
    const struct { bool loop; bool reverse; float cycleOffset; float time; float n; int32_t loops; } cases[] = {
        {false, false, 0.3f, 1.7f, 1.0f, 0}, {false, false, 0.0f, -0.2f, 0.0f, 0}, {false, true, 0.0f, 0.25f, 0.75f, 0},
        {true, false, -0.5f, 2.25f, 0.25f, 2}, {true, false, -0.5f, -0.25f, -0.25f, 0}, {true, false, -0.5f, -1.25f, -0.25f, -1},
        {true, true, 0.0f, 0.1f, 0.4f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        constant.m_LoopBlend = c.loop;
        ClipInput input;
        input.reverse = c.reverse;
        input.cycleOffset = c.cycleOffset;
        // Starts at a value no case expects, so a loop count that is never written fails.
        int32_t loops = -7;
        const float n = ComputeNormalizedClipTime(constant, input, c.time, &loops);
        EXPECT_NEAR(n, c.n, 1e-6f);
        EXPECT_EQ(loops, c.loops);
    }
    EXPECT_FLOAT_EQ(ComputeClipTime(constant, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(ComputeClipTime(constant, 0.0f), 1.0f);
}

// Builds a two-frame clip and evaluates it without an Animator. Make creates the output and memory
// that Run writes into and TearDown releases.
class MotivarGenericClip : public ::testing::Test
{
protected:
    // Seven motion curves over two frames a second apart: translation and rotation from a to b.
    ClipMuscleConstant* MotionClip(const xform& a, const xform& b)
    {
        // The eighth curve lies behind the seven motion curves and is not mapped to a motion slot.
        ClipMuscleConstant* constant = builder.DenseClip({{a.t.x, a.t.y, a.t.z, a.q.x, a.q.y, a.q.z, a.q.w, 7.0f},
                                                          {b.t.x, b.t.y, b.t.z, b.q.x, b.q.y, b.q.z, b.q.w, 8.0f}}, 1.0f);
        for (int i = 0; i < 7; ++i)
            constant->m_IndexArray[kMotionSlot + i] = i;
        // The end poses are stored beside the curves and have to agree with the two frames,
        // because deltas across a loop are put together from them.
        constant->m_MotionStartX = a;
        constant->m_MotionStopX = b;
        return constant;
    }
    void Make(ClipMuscleConstant* constant)
    {
        output = CreateClipOutput(*constant, allocator);
        memory = CreateClipMemory(*constant, false, nullptr, allocator);
        ASSERT_NE(output, nullptr);
        ASSERT_NE(memory, nullptr);
    }
    void TearDown() override
    {
        DestroyClipOutput(output, allocator);
        DestroyClipMemory(memory, allocator);
    }
    // Evaluates one step from the previous time to the current one and returns the motion between
    // them; the sampled curves stay in output for further checks.
    xform Run(const ClipMuscleConstant& constant, float previous, float time, bool reverse = false)
    {
        ClipInput input;
        input.previousTime = previous;
        input.time = time;
        input.reverse = reverse;
        ComputeGenericMotion(constant, input, *output, *memory);
        SampleClipValues(constant, input, *output, *memory);
        return output->deltaX;
    }
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    ClipOutput* output = nullptr;
    ClipMemory* memory = nullptr;
};

TEST_F(MotivarGenericClip, WithoutMotionCurvesTheDeltaIsIdentityAndCurvesAreStillSampled)
{
    ClipMuscleConstant* constant = builder.DenseClip({{1.0f}, {3.0f}}, 1.0f);
    Make(constant);
    EXPECT_EQ(SampleMotionX(*constant, *memory, 0.5f), xform());
    EXPECT_EQ(Run(*constant, 0.0f, 0.5f), xform());
    EXPECT_FLOAT_EQ(output->curveOutput->m_Values->m_FloatValues[0], 2.0f);
    EXPECT_FLOAT_EQ(output->normalizedTime, 0.5f);
}

TEST_F(MotivarGenericClip, ZeroRotationCurvesGiveTheZeroQuaternion)
{
    // A zero quaternion has no direction to normalise, so it has to come through as zero instead
    // of turning into NaN.
    xform zero;
    zero.q = float4(0, 0, 0, 0);
    ClipMuscleConstant* constant = MotionClip(zero, zero);
    Make(constant);
    EXPECT_EQ(SampleMotionX(*constant, *memory, 0.5f).q, float4(0, 0, 0, 0));
}

TEST_F(MotivarGenericClip, LoopingDeltasChainAcrossTheWrap)
{
    xform a, b;
    b.t = float4(1, 0, 0, 0);
    ClipMuscleConstant* constant = MotionClip(a, b);
    constant->m_LoopBlend = true;
    Make(constant);
    // From 0.9 to 0.1 the motion runs 0.1 to the end and 0.1 from the start, together 0.2. From
    // 0.1 to 0.9 the shorter way leads back across the wrap, hence -0.2. In reverse the times are
    // mirrored first, so 0.9 to 0.1 becomes 0.1 to 0.9 and gives -0.2 too.
    const struct { float previous, time; bool reverse; float dx; } cases[] = {
        {0.9f, 0.1f, false, 0.2f}, {0.1f, 0.9f, false, -0.2f}, {0.4f, 0.6f, false, 0.2f}, {0.9f, 0.1f, true, -0.2f}, {0.3f, 0.3f, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.previous);
        EXPECT_NEAR(Run(*constant, c.previous, c.time, c.reverse).t.x, c.dx, 1e-5f);
    }
    // Without looping the delta is simply the difference of the two samples: equal times give
    // exactly the identity.
    constant->m_LoopBlend = false;
    EXPECT_EQ(Run(*constant, 0.5f, 0.5f), xform());
    EXPECT_NEAR(Run(*constant, 0.25f, 0.5f).t.x, 0.25f, 1e-6f);
}

TEST_F(MotivarGenericClip, HalfTurnDeltaKeepsAPositiveW)
{
    xform a, b;
    // Half a turn about y, whose w is 0; a division by w has to be kept away from zero.
    b.q = float4(0, 1, 0, 0);
    ClipMuscleConstant* constant = MotionClip(a, b);
    Make(constant);
    const xform delta = Run(*constant, 0.0f, 1.0f);
    // The division uses 0.000001 in place of the zero w, giving y = 1000000 beside w = 1. After
    // normalising, w is about 0.000001, so the tolerance of 1e-7 below still tells it from zero.
    const float4 expected = math::NormalizeQuat(float4(0, 1.0f / 0.000001f, 0, 1));
    EXPECT_NEAR(delta.q.y, expected.y, 1e-6f);
    EXPECT_GT(delta.q.w, 0.0f);
    EXPECT_NEAR(delta.q.w, expected.w, 1e-7f);
}

TEST_F(MotivarGenericClip, OrientationOffsetTurnsFramesButNotTheDelta)
{
    xform a, b;
    b.t = float4(0, 0, 1, 0);
    b.q = math::NormalizeQuat(float4(0, 0.2f, 0, 1));
    ClipMuscleConstant* constant = MotionClip(a, b);
    Make(constant);
    const xform plain = Run(*constant, 0.2f, 0.6f);
    // Changed after the records were made, and the next Run already follows it: the offset is read
    // from the constant at evaluation.
    constant->m_OrientationOffsetY = 90.0f;
    const xform turned = Run(*constant, 0.2f, 0.6f);
    // A turn of 90 degrees has the sine of half that angle, 0.7853982 radians, in y. The start
    // pose is turned, but since both frames turn alike, the rotation between them stays as it was.
    EXPECT_NEAR(output->motionStartX.q.y, std::sin(0.7853982f), 1e-5f);
    EXPECT_NEAR(turned.q.y, plain.q.y, 1e-5f);
    EXPECT_NEAR(turned.q.w, plain.q.w, 1e-5f);

    constant->m_OrientationOffsetY = 0.0f;
    constant->m_LoopBlendOrientation = true;
    // With the orientation blended into the pose, no rotation may remain in the delta.
    EXPECT_EQ(Run(*constant, 0.2f, 0.6f).q, float4(0, 0, 0, 1));
}

TEST(MotivarClipMemory, ConstantsWithIndicesPastTheCurvesAreRefused)
{
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    // Each case breaks one index of a clip with two curves, where 0 and 1 are valid. A slot or
    // additional index of -1 and a binding of 0 mean that this part is left alone.
    const struct { const char* what; int slot; int additional; uint32_t binding; } cases[] = {
        {"human curve index", 42, -1, 0}, {"additional curve index", -1, 3, 0}, {"curve binding", -1, -1, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new constant for each case, so an index broken earlier can't cause the error expected
        // now.
        ClipMuscleConstant* constant = builder.DenseClip({{1.0f, 2.0f}}, 1.0f);
        if (c.slot >= 0)
            constant->m_IndexArray[c.slot] = 2;
        if (c.additional >= 0)
        {
            constant->m_AdditionalCurveIndexCount = 1;
            constant->m_AdditionalCurveIndexArray = builder.Array(std::vector<int32_t>{c.additional});
        }
        if (c.binding)
            constant->m_Clip->m_Binding->m_ValueArray[1].m_Index = c.binding;
        LogCapture log;
        EXPECT_EQ(CreateClipMemory(*constant, true, nullptr, allocator), nullptr);
        EXPECT_TRUE(log.ExactlyOneError(c.what));
        // A refusal must also give back whatever had been allocated before the bad index was
        // found.
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }
    ClipMuscleConstant* good = builder.DenseClip({{1.0f, 2.0f}}, 1.0f);
    // Index 1 is the last valid one, so the same slot that was refused with 2 is accepted.
    good->m_IndexArray[42] = 1;
    Skeleton* skeleton = builder.MakeSkeleton({-1, 0});
    // The flag asks for a reference pose, and the skeleton of two nodes adds a skeleton pose of
    // the same size. With the flag off, as below, there is no reference pose.
    ClipMemory* memory = CreateClipMemory(*good, true, skeleton, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_NE(memory->referencePose, nullptr);
    EXPECT_EQ(memory->referenceSkeletonPose->m_Count, 2u);
    DestroyClipMemory(memory, allocator);
    ClipMemory* overrideLayer = CreateClipMemory(*good, false, nullptr, allocator);
    EXPECT_EQ(overrideLayer->referencePose, nullptr);
    DestroyClipMemory(overrideLayer, allocator);
    DestroyClipMemory(nullptr, allocator);
}

TEST(MotivarClipMemory, HumanPoseFromCurvesReadsTheSlotMap)
{
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    // Curves 0..3: root x, a body muscle, a right-hand muscle, goal 1 rotation y.
    ClipMuscleConstant* constant = builder.DenseClip({{0.5f, 0.25f, -0.75f, 1.0f}}, 1.0f);
    constant->m_IndexArray[kRootSlot] = 0;
    constant->m_IndexArray[kBodyDoFSlot + 5] = 1;
    constant->m_IndexArray[kRightHandDoFSlot + 19] = 2;
    // A goal takes seven slots, three for translation and four for rotation, so + 7 reaches goal 1
    // and + 4 its rotation y.
    constant->m_IndexArray[kGoalSlot + 7 + 4] = 3;
    ClipOutput* output = CreateClipOutput(*constant, allocator);
    ClipMemory* memory = CreateClipMemory(*constant, false, nullptr, allocator);
    // No curve carries this weight; it is set beforehand to show that reading the pose leaves it
    // as it was.
    output->pose.m_GoalArray[1].m_WeightT = 0.5f;
    ClipInput input;
    // Has to run first, since the pose is read from the curve values this leaves in the output.
    SampleClipValues(*constant, input, *output, *memory);
    ReadHumanPoseFromCurves(*constant, *output);
    EXPECT_EQ(output->pose.m_RootX.t.x, 0.5f);
    // Slots without a curve get defaults: the identity for a rotation, 0 for a muscle.
    EXPECT_EQ(output->pose.m_RootX.q, float4(0, 0, 0, 1));
    EXPECT_EQ(output->pose.m_DoFArray[5], 0.25f);
    EXPECT_EQ(output->pose.m_DoFArray[4], 0.0f);
    EXPECT_EQ(output->pose.m_RightHandPose.m_DoFArray[19], -0.75f);
    // Only y is driven, to 1, and w keeps its default 1. Normalising (0, 1, 0, 1) gives the square
    // root of 0.5.
    EXPECT_NEAR(output->pose.m_GoalArray[1].m_X.q.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(output->pose.m_GoalArray[1].m_WeightT, 0.5f);
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
}
