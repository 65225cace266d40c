/*
 * Steps single animation states by hand and checks how time wraps, weights fade, clips end and
 * events fire. UpdateAnimationState takes an absolute clock time, not a delta: each step is the
 * difference from the previous call, so a test passes rising times. Its result is true on the
 * update that ends the state. The fixture starts a state through Playing and routes events into a
 * log that the callback reaches through a file-level pointer.
 */
#include "Runtime/Animation/AnimationState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Tests/Animation/AnimationTestScene.h"
#include "Tests/TestSupport/LogCapture.h"

using namespace animtest;

namespace
{
// What the event callbacks of a test see and do.
struct EventLog
{
    // Names in the order of firing, so a test can check sequence and repeats as well as presence.
    std::vector<std::string> fired;
    std::string pauseOn; // the event that sets the speed to 0
};
// The dispatcher is a plain function with no room for user data, so the current test's log is
// reached through this pointer. It is set between SetUp and TearDown.
EventLog* s_Events = nullptr;

bool RecordEvent(AnimationEvent& event, AnimationState* state, Animation&)
{
    s_Events->fired.push_back(event.functionName);
    // The speed changes while the state is still inside its update, which is the situation the
    // pause test needs.
    if (event.functionName == s_Events->pauseOn)
        state->SetSpeed(0.0f);
    return true;
}

void AddEvent(AnimationClip& clip, float time, const char* name)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = name;
    clip.AddEvent(event);
}

class AnimationStateTest : public AnimationScene
{
protected:
    void SetUp() override
    {
        AnimationScene::SetUp();
        s_Events = &m_Events;
        AnimationState::SetEventDispatcher(&RecordEvent);
    }
    void TearDown() override
    {
        // The scene goes first, so the callback still has a log should anything fire during the
        // teardown.
        AnimationScene::TearDown();
        s_Events = nullptr;
    }

    // A playing state (weight 1) of a clip of the length and wrap mode.
    AnimationState& Playing(float length, int wrapMode, float fade = 0.0f)
    {
        // The fade length does double duty: it is the time taken to fade in, and a once-clip later
        // uses the same length for its automatic fade-out. With 0 the state has full weight at
        // once.
        AnimationClip* clip = Add(PositionClip("Clip", length, 1.0f, "", wrapMode));
        m_Clip = clip;
        AnimationState* state = m_Animation->GetState("Clip");
        m_Animation->CrossFade(*state, fade, 0, true);
        return *state;
    }

    EventLog m_Events;
    AnimationClip* m_Clip = nullptr;
};
} // namespace

// Looping covers the start but not the stop, so 1.0 maps to 0, and negative times wrap up from
// below: -0.25 becomes 0.75. Ping-pong repeats after two lengths: 1.5 is on the way back at 0.5,
// and 2.25 is on the way out again at 0.25.
TEST(AnimationWrapTime, MapsTimesIntoTheRangeByMode)
{
    struct Case
    {
        float time, start, stop;
        int mode;
        float expected;
    } cases[] = {
        {1.0f, 0.0f, 1.0f, kWrapModeLoop, 0.0f},        // exactly the stop is the start of the next loop
        {2.5f, 0.0f, 1.0f, kWrapModeLoop, 0.5f},
        {-0.25f, 0.0f, 1.0f, kWrapModeLoop, 0.75f},
        {-1.0f, 0.5f, 2.0f, kWrapModeOnce, 0.5f},        // below the start clamps to it
        {3.0f, 0.5f, 2.0f, kWrapModeOnce, 2.0f},
        {3.0f, 0.5f, 2.0f, kWrapModeClampForever, 2.0f},
        {1.5f, 0.0f, 1.0f, kWrapModePingPong, 0.5f},
        {2.25f, 0.0f, 1.0f, kWrapModePingPong, 0.25f},
        {5.0f, 0.0f, 1.0f, kWrapModeDefault, 5.0f},      // default leaves the time alone
        {5.0f, 2.0f, 2.0f, kWrapModeLoop, 2.0f},         // one-instant clip: nothing to wrap over
        {5.0f, 2.0f, 2.0f, kWrapModePingPong, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "t " << c.time << " range " << c.start << "-" << c.stop << " mode " << c.mode);
        EXPECT_NEAR(WrapTime(c.time, c.start, c.stop, c.mode), c.expected, 1e-6f);
    }
}

TEST_F(AnimationStateTest, OnceClipStopsOnTheUpdateThatPassesItsEnd)
{
    AnimationState& state = Playing(1.0f, kWrapModeOnce);
    EXPECT_FALSE(state.UpdateAnimationState(0.5, *m_Animation));
    EXPECT_TRUE(state.UpdateAnimationState(1.2, *m_Animation));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetTime(), 0.0);
    // The time is already back at 0, so the end position is kept apart for the final sample to
    // use.
    EXPECT_FLOAT_EQ(state.GetStopWrappedTime(), 1.0f);
}

TEST_F(AnimationStateTest, AutomaticFadeOutStartsFadeLengthBeforeTheEnd)
{
    // Length 2, cross-faded in over 0.5: the fade-out starts at 1.5 and advances by the overshoot
    // and then by the update's delta.
    AnimationState& state = Playing(2.0f, kWrapModeOnce, 0.5f);
    EXPECT_FALSE(state.UpdateAnimationState(0.6, *m_Animation));
    EXPECT_FLOAT_EQ(state.GetWeight(), 1.0f);
    EXPECT_FALSE(state.UpdateAnimationState(1.4, *m_Animation));
    EXPECT_FALSE(state.IsFading());
    EXPECT_FALSE(state.UpdateAnimationState(1.6, *m_Animation));
    EXPECT_TRUE(state.IsFading());
    // A fade of 0.5 changes the weight by 2 per second. Reaching 1.6 overshoots the start at 1.5
    // by 0.1, costing 0.2, and the update's own delta of 0.2 costs another 0.4, which leaves 0.4.
    EXPECT_NEAR(state.GetWeight(), 1.0f - 2.0f * 0.1f - 2.0f * 0.2f, 1e-5f);
    // The remaining 0.4 lasts 0.2 seconds, so the fade ends the state before the clip reaches its
    // length of 2.
    EXPECT_TRUE(state.UpdateAnimationState(1.9, *m_Animation));
    EXPECT_FALSE(state.GetEnabled());
}

TEST_F(AnimationStateTest, NegativeSpeedStopsAtTheRangeStart)
{
    AnimationState& state = Playing(2.0f, kWrapModeOnce, 0.5f);
    state.UpdateAnimationState(0.6, *m_Animation); // faded in
    state.SetSpeed(-1.0f);
    // Playing backwards swaps the ends of the range, so the stop is now its start and the fade-out
    // begins at 0.5 instead of 1.5.
    EXPECT_EQ(state.GetStopTime(), 0.0f);
    state.SetTime(2.0);
    state.UpdateAnimationState(0.6 + 1.4, *m_Animation); // time 0.6: 0.1 before the mirrored fade start
    EXPECT_FALSE(state.IsFading());
    state.UpdateAnimationState(0.6 + 1.6, *m_Animation); // time 0.4: 0.1 into the fade-out
    EXPECT_TRUE(state.IsFading());
    EXPECT_NEAR(state.GetWeight(), 1.0f - 2.0f * 0.1f - 2.0f * 0.2f, 1e-5f);
}

TEST_F(AnimationStateTest, FadeOfAThousandthOrLessEndsOnTheNextUpdate)
{
    AnimationState& state = Playing(5.0f, kWrapModeLoop);
    state.FadeTo(0.25f, 0.001f, false);
    state.UpdateAnimationState(0.016, *m_Animation);
    EXPECT_FALSE(state.IsFading());
    // The comparison is exact: the weight must land on the target itself, not overshoot it after a
    // step much longer than the fade.
    EXPECT_EQ(state.GetWeight(), 0.25f);
}

TEST_F(AnimationStateTest, EventCallbackThatZeroesTheSpeedPausesOnTheEvent)
{
    AnimationState& state = Playing(1.0f, kWrapModeOnce);
    AddEvent(*m_Clip, 0.5f, "Pause");
    AddEvent(*m_Clip, 0.8f, "Second");
    m_Events.pauseOn = "Pause";
    // The step runs to 0.7, past the event at 0.5. The pause pulls the time back to the event, so
    // the pose matches the moment it fired.
    state.UpdateAnimationState(0.7, *m_Animation);
    EXPECT_EQ(m_Events.fired, std::vector<std::string>({"Pause"}));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.5);
    EXPECT_EQ(state.GetCursorState(), uint32_t(AnimationState::kCursorPaused));

    state.UpdateAnimationState(0.9, *m_Animation); // paused: nothing moves, nothing fires
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);
    state.SetSpeed(1.0f);
    // The paused update at 0.9 still moved the clock reference on, so this step is 0.4 and the
    // time goes from 0.5 to 0.9. Measured from 0.7 it would be 0.6 and run past the clip's end.
    // The first event does not fire again on resuming.
    state.UpdateAnimationState(1.3, *m_Animation); // time 0.9
    EXPECT_EQ(m_Events.fired, std::vector<std::string>({"Pause", "Second"}));
}

TEST_F(AnimationStateTest, CursorSearchThatFindsNothingFiresNoPassedEvent)
{
    AnimationState& state = Playing(1.0f, kWrapModeOnce);
    AddEvent(*m_Clip, 0.2f, "Early");
    AddEvent(*m_Clip, 0.9f, "Late");
    state.UpdateAnimationState(0.3, *m_Animation); // passes 0.2; the cursor moves on to 0.9
    ASSERT_EQ(m_Events.fired, std::vector<std::string>({"Early"}));
    state.SetTime(0.1);
    state.SetSpeed(-1.0f);
    // Backwards from 0.1 no event lies ahead; the old index (the event at 0.9) must not fire.
    state.UpdateAnimationState(0.35, *m_Animation);
    EXPECT_EQ(m_Events.fired, std::vector<std::string>({"Early"}));
    // -1 marks that no event lies ahead in the current direction.
    EXPECT_EQ(state.GetEventCursor(), -1);
}

TEST_F(AnimationStateTest, LoopFiresEachEventOncePerLap)
{
    AnimationState& state = Playing(1.0f, kWrapModeLoop);
    AddEvent(*m_Clip, 0.25f, "A");
    AddEvent(*m_Clip, 0.75f, "B");
    // The bound of 2.05 leaves room for rounding in the summed steps, so the update near 2.0 is
    // included. The events lie between steps, so rounding cannot decide which update fires them.
    for (double t = 0.1; t < 2.05; t += 0.1)
        state.UpdateAnimationState(t, *m_Animation);
    EXPECT_EQ(m_Events.fired, std::vector<std::string>({"A", "B", "A", "B"}));
}

TEST_F(AnimationStateTest, FinalSampleUsesAWeightJustAboveTheThreshold)
{
    AnimationState& state = Playing(1.0f, kWrapModeOnce);
    state.UpdateAnimationState(1.5, *m_Animation);
    ASSERT_FALSE(state.GetEnabled());
    // The stopped state is switched on for one sample at its end position, with a weight just
    // large enough to count. RestoreAfterFinalSample must follow, or the state would stay enabled.
    state.PrepareFinalSample();
    uint32_t bits = 0;
    const float weight = state.GetWeight();
    std::memcpy(&bits, &weight, sizeof(bits));
    // Comparing bits pins the exact float, which a tolerance could let drift.
    EXPECT_EQ(bits, 0x38D1ECC8u);
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.0f);
    state.RestoreAfterFinalSample();
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.0f);
}

TEST_F(AnimationStateTest, UnknownWrapModeLogsAndLeavesTheTimeUnwrapped)
{
    AnimationState& state = Playing(1.0f, 3);
    // Capturing starts after the setup and before the update, so the one error counted comes from
    // the wrapping.
    LogCapture capture;
    state.UpdateAnimationState(1.5, *m_Animation);
    EXPECT_TRUE(capture.ExactlyOneError("Unknown wrapMode"));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
}

TEST_F(AnimationStateTest, EnablingMeasuresTheFirstStepFromNow)
{
    AnimationState& state = Playing(10.0f, kWrapModeLoop);
    state.Stop();
    // The global clock (no time manager: 0) is where an enabled state's first delta starts.
    state.SetEnabled(true);
    state.UpdateAnimationState(0.25, *m_Animation);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.25f);
}

TEST_F(AnimationStateTest, DestroyedClipLeavesTheStateWithoutClip)
{
    AnimationState& state = Playing(1.0f, kWrapModeLoop);
    // The fixture owns the clips, so clearing the list destroys this one while the state still
    // exists.
    m_Clips.clear();
    EXPECT_EQ(state.GetClip(), nullptr);
    state.UpdateAnimationState(0.5, *m_Animation);
    m_Animation->SampleAnimations(); // nothing to bind: no crash, nothing written
    EXPECT_EQ(m_Root->GetLocalPosition().x, 0.0f);
}
