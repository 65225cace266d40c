// The Animator recorder's ring of avatar memory copies and target matching's root-motion correction.
#include <gtest/gtest.h>

#include <cmath>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/AnimatorRecorder.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/Animation/motivar/TargetMatching.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/TestSupport/LogCapture.h"

using namespace motivar;

namespace
{
// A one-layer controller's avatar memory tree; frames are told apart by m_AvatarX.t.x.
class RecorderFixture : public ::testing::Test
{
protected:
    // The builder supplies the constants and the allocator the two memory trees. Linking them lets
    // a recorded frame include the controller's memory.
    void SetUp() override
    {
        avatar = builder.MakeAvatar(builder.MakeSkeleton({-1, 0}));
        controller = builder.MakeController({builder.Layer(0)}, {builder.StateMachine({builder.State(nullptr, 0, {})})});
        memory = CreateAvatarMemory(*avatar, allocator);
        controllerMemory = CreateControllerMemory(*controller, *avatar, allocator);
        memory->m_ControllerMemory = controllerMemory;
    }
    // The avatar memory doesn't own the controller memory attached to it, so both are destroyed
    // here, before the allocator member's destructor looks for live blocks.
    void TearDown() override
    {
        DestroyControllerMemory(controllerMemory, allocator);
        DestroyAvatarMemory(memory, allocator);
    }
    // The same tree is changed and recorded again each time. This works because a frame is a copy,
    // so a later marker leaves the earlier frames as they were.
    void Record(AnimatorRecorder& recorder, float marker, float deltaTime)
    {
        memory->m_AvatarX.t.x = marker;
        recorder.RecordFrame(deltaTime, *memory);
    }

    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    AvatarConstant* avatar = nullptr;
    ControllerConstant* controller = nullptr;
    AvatarMemory* memory = nullptr;
    ControllerMemory* controllerMemory = nullptr;
};
} // namespace

TEST_F(RecorderFixture, RingOfThreeDropsTheOldestFrame)
{
    AnimatorRecorder recorder(allocator);
    recorder.SetFrameCapacity(3);
    // Markers 0, 1 and 2 fill slots 0 to 2, then marker 3 wraps round to slot 0. The oldest frame
    // left is marker 1 in slot 1, hence a first index of 1 and a last index of 0.
    for (int frame = 0; frame < 4; ++frame)
        Record(recorder, float(frame), 0.1f);
    EXPECT_EQ(recorder.GetFirstFrameIndex(), 1);
    EXPECT_EQ(recorder.GetLastFrameIndex(), 0);
    EXPECT_EQ(recorder.GetCurrentFrameIndex(), 0);
    EXPECT_EQ(recorder.GetLiveFrameCount(), 3u);
    float time = 0.0f;
    // A time past the end yields the newest frame, and the second argument receives that frame's
    // own time.
    const RecorderFrame* newest = recorder.FindFrame(10.0f, time);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->m_Block->m_AvatarX.t.x, 3.0f) << "the fourth frame took the first one's slot";
    // The first frame stands at time 0, so the fourth is three steps of 0.1 on.
    EXPECT_NEAR(time, 0.3f, 1e-6f);
    EXPECT_EQ(newest->m_Block->m_ControllerMemory->m_HumanLayerCount, 1u) << "a frame is a whole packed block";
}

TEST_F(RecorderFixture, FindFrameTakesTheLastFrameNotLater)
{
    AnimatorRecorder recorder(allocator);
    float time = 0.0f;
    // -1 means that there is no current time, as 0 is the time of a first frame.
    EXPECT_EQ(recorder.GetCurrentTime(), -1.0f);
    // A capacity of 0 does not mean that nothing is kept: the three frames recorded below can all
    // be found.
    recorder.SetFrameCapacity(0);
    EXPECT_EQ(recorder.FindFrame(0.0f, time), nullptr);
    for (int frame = 0; frame < 3; ++frame)
        Record(recorder, float(frame), 0.5f);
    struct Case
    {
        float t, found;
    };
    // The frames stand at 0, 0.5 and 1. A time of 0.7 falls back to 0.5, one before the start is
    // held at the first frame, one past the end at the last, and an exact hit counts as not later.
    const Case cases[] = {{0.7f, 0.5f}, {-1.0f, 0.0f}, {5.0f, 1.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        const RecorderFrame* frame = recorder.FindFrame(c.t, time);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(time, c.found);
        // Markers rise by 1 for every 0.5 of time, so the marker is twice the time found. These
        // values are exact in binary, so equality is fine.
        EXPECT_EQ(frame->m_Block->m_AvatarX.t.x, c.found * 2.0f);
        // The lookup also moves the recorder's current time to the frame it found.
        EXPECT_EQ(recorder.GetCurrentTime(), c.found);
    }
}

TEST_F(RecorderFixture, RecordingWithoutStorageWarnsAndKeepsNothing)
{
    AnimatorRecorder recorder(allocator);
    // The capture has to exist before the recording that logs. No capacity was set on this
    // recorder, so it has no storage.
    LogCapture log;
    Record(recorder, 1.0f, 0.1f);
    EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "Could not record Animator. Frame allocation has failed."));
    EXPECT_EQ(recorder.GetCurrentTime(), -1.0f);
    EXPECT_EQ(recorder.GetLiveFrameCount(), 0u);
}

TEST_F(RecorderFixture, TargetMatchingCorrectsTheRootMotionDelta)
{
    AvatarInput input;
    input.m_DeltaTime = 0.1f;
    input.m_TargetIndex = 0;
    input.m_TargetNormalizedTime = 1.0f;
    // This is the same memory that the avatar memory points to, so the times set here are what the
    // match step reads.
    StateMachineMemory& machine = *controllerMemory->m_StateMachineMemory[0];
    machine.m_StateMemoryArray[0]->m_PreviousTime = 0.5f;
    machine.m_StateMemoryArray[0]->m_Duration = 1.0f;
    // Sine and cosine of 45 degrees, the half angle of a 90 degree turn.
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        float4 avatarQ;
        float4 expected;
    };
    // The step covers 0.1 of the 0.5 left between time 0.5 and the target time 1, so a fifth of
    // the 1 unit offset is applied: 0.2. The delta is in the avatar's own frame, so after a
    // quarter turn about y the world's x offset shows up on z.
    const Case cases[] = {
        {"identity root", float4(0, 0, 0, 1), float4(0.2f, 0, 0, 0)},
        {"avatar turned 90 degrees about y", float4(0, h, 0, h), float4(0, 0, 0.2f, 0)},
    };
    MotivarTestAllocator outputs;
    AvatarOutput* output = CreateAvatarOutput(*avatar, outputs);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The step adds its correction to this delta, so each case has to start from the identity.
        output->m_DX = xform();
        memory->m_AvatarX = xform();
        memory->m_AvatarX.q = c.avatarQ;
        TargetMatch match;
        match.m_StartTime = 0.0f;
        match.m_Position = float4(1.0f, 0.0f, 0.0f, 0.0f);
        MatchTargetStep(match, false, *avatar, input, *output, *memory, *controller);
        EXPECT_NEAR(output->m_DX.t.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(output->m_DX.t.z, c.expected.z, 1e-5f);
        EXPECT_EQ(match.m_StartTime, 0.0f) << "a fifth of the way: the match goes on";
    }

    // 270 degrees about y on the first frame: all at once, the shorter way round (-90 degrees).
    output->m_DX = xform();
    memory->m_AvatarX = xform();
    TargetMatch match;
    match.m_StartTime = 0.0f;
    match.m_RotationWeight = 1.0f;
    // 2.35619449 is half of 270 degrees in radians. The quaternion is about (0, 0.707, 0, -0.707),
    // and its negative, the same rotation, is the -90 degree turn expected below.
    match.m_Rotation = float4(0.0f, std::sin(2.35619449f), 0.0f, std::cos(2.35619449f));
    MatchTargetStep(match, true, *avatar, input, *output, *memory, *controller);
    EXPECT_NEAR(output->m_DX.q.y, -h, 1e-5f);
    EXPECT_NEAR(output->m_DX.q.w, h, 1e-5f);
    EXPECT_EQ(match.m_StartTime, -1.0f) << "the first match frame ends the match";

    // Before the window nothing happens.
    output->m_DX = xform();
    // The step runs from 0.5 to 0.6, short of this start. Setting it also replaces the -1 that the
    // finished match left behind.
    match.m_StartTime = 0.75f;
    match.m_Position = float4(1.0f, 0.0f, 0.0f, 0.0f);
    MatchTargetStep(match, false, *avatar, input, *output, *memory, *controller);
    EXPECT_EQ(output->m_DX.t.x, 0.0f);
    // The output has to go back to the allocator that made it, before that one leaves scope and
    // checks for live blocks.
    DestroyAvatarOutput(output, outputs);
}
