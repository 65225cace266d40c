// TimeManager: the first frames after a reset, the pause step, the maximum timestep, fixed steps,
// clamps of the fixed timestep, refusal of bad time scales, smoothing, the per-frame bound on fixed
// steps, level loads and the transfer, all on a clock the test moves.
#include "Runtime/BaseClasses/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Tests/TestSupport/FieldRecordingTransfer.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ManualClock.h"

namespace
{
// Two tests look for this text in the captured log, so it has to change together with the message
// that TimeManager logs for a refused scale.
const char* const kScaleMessage = "Time.timeScale is out of range. Needs to be between 0.01 and 100.";

// GoogleTest builds a new fixture for each test, so a raised maximum timestep or a changed scale
// cannot leak from one test into the next.
class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Object::Produce returns an Object pointer, hence the cast. The fatal assertion in SetUp
        // keeps the test body from running with a null manager.
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(nullptr, m_Time);
    }
    void TearDown() override { DestroySingleObject(m_Time); }

    // One frame as the player loop runs it: the real clock moves, time updates, fixed steps run.
    int RunFrame(double realSeconds)
    {
        // The clock has to move before Update, because Update measures the real gap since the
        // previous frame. The loop must run until StepFixedTime returns false: that last call also
        // switches the manager back from the fixed clock to the frame clock.
        m_Clock.Advance(realSeconds);
        m_Time->Update();
        int steps = 0;
        while (m_Time->StepFixedTime())
            ++steps;
        return steps;
    }

    // Past the first frame (time unchanged) and the pause step that a reset also requests.
    void StartRunning()
    {
        // Neither of these frames measures real time. The first leaves the time where it was, the
        // second advances it by 0.02 times the scale, so a test that wants measured gaps starts
        // with the third frame.
        RunFrame(0.02);
        RunFrame(0.02);
    }

    // Declared as a member, the clock exists before SetUp produces the manager and is still there
    // when TearDown destroys it.
    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
};

TEST_F(TimeManagerTest, NewManagerHasTheStoredDefaults)
{
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(1.0f / 3.0f, m_Time->GetMaximumTimestep());
    EXPECT_FLOAT_EQ(1.0f, m_Time->GetTimeScale());
    EXPECT_EQ(0, m_Time->GetFrameCount());
    EXPECT_DOUBLE_EQ(0.0, m_Time->GetCurTime());
}

TEST_F(TimeManagerTest, FirstFrameKeepsTimeAndTheFirstFixedStepRunsAtZero)
{
    // The delta is already 0.02 before any frame has run, so its reciprocal is a usable 50 from
    // the start.
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime());
    EXPECT_FLOAT_EQ(50.0f, m_Time->GetInvDeltaTime());

    // Five seconds is far more than the maximum timestep of 1/3, so a first frame that measured
    // the gap would show up as a changed time.
    m_Clock.Advance(5.0);
    m_Time->Update();
    EXPECT_DOUBLE_EQ(0.0, m_Time->GetCurTime());
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime());
    EXPECT_EQ(1, m_Time->GetFrameCount());
    EXPECT_EQ(1, m_Time->GetRenderFrameCount());

    // The fixed clock starts with a step due at time 0, so one step runs although the frame time
    // is still 0. The next would be due at 0.02, which is why the second call returns false.
    EXPECT_TRUE(m_Time->StepFixedTime());
    EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
    EXPECT_DOUBLE_EQ(0.0, m_Time->GetFixedTime());
    EXPECT_DOUBLE_EQ(0.0, m_Time->GetCurTime());
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime()); // the active clock is the fixed clock
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
}

TEST_F(TimeManagerTest, PauseStepAdvancesByExactlyTwoHundredthsTimesScaleWhateverRealTimePassed)
{
    const float scales[] = {1.0f, 0.5f, 3.0f};
    for (float scale : scales)
    {
        SCOPED_TRACE(scale);
        m_Time->SetTimeScale(scale);
        StartRunning();
        RunFrame(0.05);
        double before = m_Time->GetCurTime();
        // DidPause marks the next frame as a pause step. With scale 3 that frame advances by 0.06,
        // not by 30 real seconds times 3 and not by the maximum timestep.
        m_Time->DidPause();
        RunFrame(30.0); // the application sat in the background
        EXPECT_NEAR(0.02 * scale, m_Time->GetCurTime() - before, 1e-6);
        // The pause step restarts smoothing: the smoothed delta equals the delta again next frame.
        RunFrame(0.04);
        // The pause step had a delta of 0.02 times the scale and this frame has 0.04 times the
        // scale. They differ, so equality here shows that no older delta is mixed in.
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), m_Time->GetSmoothDeltaTime());
        m_Time->ResetTime();
    }
}

TEST_F(TimeManagerTest, FrameAdvanceFollowsTheRealGapWithinItsLimits)
{
    struct Case
    {
        const char* what;
        float scale;
        double realGap;
        double expectedAdvance;
    };
    // The limits apply to the real gap before the scale does. A stall of 2 s is cut to 1/3 and
    // then doubled to 2/3 under scale 2, and a gap of 0 is raised to 1e-5. Scale 0 gives exactly
    // no advance, even though the gap itself has a minimum.
    const Case cases[] = {
        {"scale 1 follows real time", 1.0f, 0.05, 0.05},
        {"scale 2 doubles the gap", 2.0f, 0.05, 0.1},
        {"scale 0.25", 0.25f, 0.04, 0.01},
        {"a stall advances by the maximum timestep", 1.0f, 2.0, 1.0 / 3.0},
        {"a stall under scale 2", 2.0f, 2.0, 2.0 / 3.0},
        {"no real time passed: the minimum step", 1.0f, 0.0, 1e-5},
        {"scale 0 stops time", 0.0f, 0.05, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Time->ResetTime();
        m_Time->SetTimeScale(c.scale);
        StartRunning();
        // One ordinary frame separates the pause step from the measured one, so the advance below
        // comes from the real gap alone.
        RunFrame(0.03);
        double before = m_Time->GetCurTime();
        RunFrame(c.realGap);
        EXPECT_NEAR(c.expectedAdvance, m_Time->GetCurTime() - before, 1e-6);
        EXPECT_NEAR(c.expectedAdvance, m_Time->GetDeltaTime(), 1e-6);
    }
}

TEST_F(TimeManagerTest, ScaleOneMeasuresEachFrameFromTheSameOrigin)
{
    StartRunning();
    double start = m_Time->GetCurTime();
    for (int i = 0; i < 10; ++i)
        RunFrame(0.016);
    // Ten gaps of 0.016 add up to 0.16. The tolerance of 1e-9 leaves hardly any room for rounding
    // errors that pile up frame by frame, which is what measuring from one origin avoids.
    EXPECT_NEAR(start + 0.16, m_Time->GetCurTime(), 1e-9);
}

TEST_F(TimeManagerTest, AStallRunsSixteenOrSeventeenFixedSteps)
{
    StartRunning();
    RunFrame(0.02);
    // The 2 s gap is cut to 1/3 s, and 1/3 divided by 0.02 is 16.67. Whether 16 or 17 steps fit
    // depends on how far the fixed clock was behind when the frame began.
    int steps = RunFrame(2.0);
    EXPECT_GE(steps, 16);
    EXPECT_LE(steps, 17);
    // After the loop the fixed clock may trail the frame time by less than one step, but it must
    // not run ahead of it.
    double lag = m_Time->GetFrameTime() - m_Time->GetFixedTime();
    EXPECT_GE(lag, 0.0);
    EXPECT_LT(lag, m_Time->GetFixedDeltaTime());
}

TEST_F(TimeManagerTest, FixedStepsPerFrameMatchTheTimeBehind)
{
    StartRunning();
    int total = 0;
    for (int i = 0; i < 50; ++i)
        total += RunFrame(0.05);
    // 2.5 s more of game time at 0.02 s a step, give or take the partial step at each end.
    EXPECT_NEAR(125, total, 1);
    double lag = m_Time->GetFrameTime() - m_Time->GetFixedTime();
    EXPECT_GE(lag, 0.0);
    EXPECT_LT(lag, m_Time->GetFixedDeltaTime());
}

TEST_F(TimeManagerTest, ZeroTimeScaleMakesNoFixedStepDue)
{
    StartRunning();
    // RunFrame has run all the steps due by now. At scale 0 the frame time stands still, so the
    // next fixed step never comes within reach.
    RunFrame(0.05);
    m_Time->SetTimeScale(0.0f);
    int steps = 0;
    for (int i = 0; i < 10; ++i)
        steps += RunFrame(0.05);
    EXPECT_EQ(0, steps);
    EXPECT_FLOAT_EQ(0.0f, m_Time->GetDeltaTime());
}

// A huge time scale asks for hundreds of physics steps per frame; the loop stops at the number a
// maximum timestep needs at scale 1 and drops the backlog instead of carrying it into later frames.
TEST_F(TimeManagerTest, HugeTimeScaleIsBoundedPerFrameAndLeavesNoBacklog)
{
    StartRunning();
    m_Time->SetTimeScale(99.0f);
    // The cap does not grow with the scale: it is read after the scale was set to 99 and is still
    // 18, from 16.67 rounded up to 17 plus 1.
    const int cap = m_Time->GetMaximumFixedStepsPerFrame();
    EXPECT_EQ(18, cap); // ceil((1/3) / 0.02) + 1
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        // The gap is cut to 1/3 s and multiplied by 99, which gives 33 s of game time, or 1650
        // steps of 0.02. Of these 18 run.
        int steps = RunFrame(2.0);
        EXPECT_EQ(cap, steps);
        // The lag is below one step even though over 1600 steps were skipped, so the fixed clock
        // was moved forward. Otherwise the next frame would start with the backlog.
        double lag = m_Time->GetFrameTime() - m_Time->GetFixedTime();
        EXPECT_GE(lag, 0.0);
        EXPECT_LT(lag, m_Time->GetFixedDeltaTime());
        EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
    }
}

TEST_F(TimeManagerTest, SetFixedDeltaTimeClampsAndRaisesTheMaximumTimestep)
{
    struct Case
    {
        float requested;
        float stored;
        float maximumTimestep;
    };
    // The request is clamped to 0.0001 through 10, with NaN landing on the lower bound. The
    // maximum timestep is then raised if the step exceeds it: 0.5 lifts 1/3 to 0.5, while 0.05
    // leaves it alone.
    const Case cases[] = {
        {0.0f, 0.0001f, 1.0f / 3.0f},
        {-1.0f, 0.0001f, 1.0f / 3.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0001f, 1.0f / 3.0f},
        {0.05f, 0.05f, 1.0f / 3.0f},
        {0.5f, 0.5f, 0.5f},
        {20.0f, 10.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        // A new manager for each case starts again from a maximum timestep of 1/3. On a shared
        // one, a value raised by an earlier case could hide an error in a later one.
        TimeManager* time =
            static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        time->SetFixedDeltaTime(c.requested);
        EXPECT_FLOAT_EQ(c.stored, time->GetFixedDeltaTime());
        EXPECT_FLOAT_EQ(c.maximumTimestep, time->GetMaximumTimestep());
        DestroySingleObject(time);
    }
}

TEST_F(TimeManagerTest, TimeScaleOutsideZeroToHundredIsRefusedWithOneError)
{
    const float refused[] = {100.0f, 150.0f, -1.0f, -0.001f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (float scale : refused)
    {
        SCOPED_TRACE(scale);
        // A known scale is set before the capture starts, so the check below can tell a kept value
        // from one that was reset to 1.
        m_Time->SetTimeScale(2.0f);
        LogCapture capture;
        m_Time->SetTimeScale(scale);
        EXPECT_TRUE(capture.ExactlyOneError(kScaleMessage));
        EXPECT_FLOAT_EQ(2.0f, m_Time->GetTimeScale());
    }
    // The accepted range includes 0 and excludes 100: 99.99 passes here, while 100 is among the
    // refused values above.
    const float accepted[] = {0.0f, 0.005f, 0.01f, 1.0f, 99.99f};
    for (float scale : accepted)
    {
        SCOPED_TRACE(scale);
        LogCapture capture;
        m_Time->SetTimeScale(scale);
        EXPECT_TRUE(capture.NothingLogged());
        EXPECT_FLOAT_EQ(scale, m_Time->GetTimeScale());
    }
}

TEST_F(TimeManagerTest, SmoothedDeltaStartsAtTheDeltaAndThenAveragesWithFactorOneFifth)
{
    StartRunning();
    m_Time->ResetTime();
    m_Time->SetTime(0.1); // weight 0.2, k = 1
    EXPECT_FLOAT_EQ(0.1f, m_Time->GetDeltaTime());
    EXPECT_FLOAT_EQ(0.1f, m_Time->GetSmoothDeltaTime());
    EXPECT_FLOAT_EQ(10.0f, m_Time->GetInvDeltaTime());

    // This repeats the smoothing formula by hand. For the first delta, 0.02, the weight becomes
    // 0.2 * 0.8 + 0.2 = 0.36, k is 0.2 / 0.36 = 0.556 and the smoothed delta is about 0.0556. As
    // the weight nears 1, k settles at 0.2.
    float weight = 0.2f;
    float smooth = 0.1f;
    double now = 0.1;
    const double deltas[] = {0.02, 0.05, 0.01, 0.03};
    for (double delta : deltas)
    {
        now += delta;
        m_Time->SetTime(now);
        weight = weight * 0.8f + 0.2f;
        float k = 0.2f / weight;
        smooth = float(delta) * k + smooth * (1.0f - k);
        EXPECT_NEAR(smooth, m_Time->GetSmoothDeltaTime(), 1e-6);
    }

    // A delta too small to invert gives the reciprocal 1.
    m_Time->SetTime(now + 1e-7);
    EXPECT_FLOAT_EQ(1.0f, m_Time->GetInvDeltaTime());
}

TEST_F(TimeManagerTest, LevelLoadRestartsTimeSinceLevelLoadAndTakesAPauseStep)
{
    StartRunning();
    for (int i = 0; i < 5; ++i)
        RunFrame(0.1);
    double atLoad = m_Time->GetCurTime();
    // A level load asks for the same two special frames as a reset, but it keeps the current time
    // and moves only the origin of the time since the load.
    m_Time->DidFinishLoadingLevel();
    EXPECT_NEAR(0.0, m_Time->GetTimeSinceLevelLoad(), 1e-9);
    RunFrame(3.0); // the load took long: first frame keeps the time
    EXPECT_DOUBLE_EQ(atLoad, m_Time->GetCurTime());
    RunFrame(3.0); // then the pause step
    EXPECT_NEAR(0.02, m_Time->GetTimeSinceLevelLoad(), 1e-6);
}

TEST_F(TimeManagerTest, RealtimeSinceStartupCountsFromTheLastReset)
{
    // No Update runs in this test, so the value is read from the clock directly. After the reset
    // it is 0.75 and not 3.25, because the reset moves the origin.
    m_Clock.Advance(2.5);
    EXPECT_NEAR(2.5, m_Time->GetRealtimeSinceStartup(), 1e-9);
    m_Time->ResetTime();
    m_Clock.Advance(0.75);
    EXPECT_NEAR(0.75, m_Time->GetRealtimeSinceStartup(), 1e-9);
}

TEST_F(TimeManagerTest, TransferVisitsTheThreeSettingsInOrder)
{
    m_Time->SetFixedDeltaTime(0.04f);
    m_Time->SetTimeScale(0.5f);
    FieldRecordingTransfer writer;
    m_Time->Transfer(writer);
    ASSERT_EQ((std::vector<std::string>{"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"}),
              writer.NamesAtDepth(0));
    for (const RecordedField& field : writer.Fields())
        EXPECT_EQ(0x800, field.metaFlags) << field.name;
    EXPECT_NEAR(0.04, writer.Find("Fixed Timestep")->number, 1e-7);
    EXPECT_NEAR(0.5, writer.Find("m_TimeScale")->number, 1e-7);

    TimeManager* loaded =
        static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    // The recorded fields are played back into a second manager, followed by the consistency check
    // and the awake call, in the order of a load.
    FieldRecordingTransfer reader = FieldRecordingTransfer::Reader(writer.Fields());
    loaded->Transfer(reader);
    EXPECT_TRUE(reader.Mismatches().empty());
    loaded->CheckConsistency();
    loaded->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FLOAT_EQ(0.04f, loaded->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(0.5f, loaded->GetTimeScale());
    // The first fixed steps after loading use the loaded timestep.
    loaded->ResetTime();
    // The first Update keeps time 0 and the second takes the pause step. No fixed step was taken
    // in between, so the one due at 0 is still waiting, and the active delta is then 0.04 with
    // reciprocal 25.
    m_Clock.Advance(0.02);
    loaded->Update();
    m_Clock.Advance(0.02);
    loaded->Update();
    EXPECT_TRUE(loaded->StepFixedTime());
    EXPECT_FLOAT_EQ(25.0f, loaded->GetInvDeltaTime());
    DestroySingleObject(loaded);
}

TEST_F(TimeManagerTest, ConsistencyClampsStoredValues)
{
    struct Case
    {
        double fixed, maximum, scale;
        float expectedFixed, expectedMaximum, expectedScale;
        size_t errors;
    };
    // The fixed step is clamped first and the maximum then raised to it: 50 becomes 10 and pulls
    // 0.3 up to 10. A scale out of range is replaced by 1 and logs one error, while the timestep
    // clamps log none of these.
    const Case cases[] = {
        {0.0, 0.3, 1.0, 0.0001f, 0.3f, 1.0f, 0},
        {50.0, 0.3, 1.0, 10.0f, 10.0f, 1.0f, 0},
        {0.1, 0.05, 1.0, 0.1f, 0.1f, 1.0f, 0},
        {0.02, 0.3, -2.0, 0.02f, 0.3f, 1.0f, 1},
        {0.02, 0.3, 500.0, 0.02f, 0.3f, 1.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        // Records made by hand can hold values that the setters would refuse. Their names and
        // order follow those that Transfer visits. All three are given in each case, so the shared
        // manager keeps nothing from the case before.
        std::vector<RecordedField> stored(3);
        const char* names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
        const double values[] = {c.fixed, c.maximum, c.scale};
        for (int i = 0; i < 3; ++i)
        {
            stored[i].kind = RecordedField::kNumber;
            stored[i].name = names[i];
            stored[i].number = values[i];
        }
        FieldRecordingTransfer reader = FieldRecordingTransfer::Reader(stored);
        m_Time->Transfer(reader);
        LogCapture capture;
        m_Time->CheckConsistency();
        EXPECT_EQ(c.errors, capture.CountMatching(kLogTypeError, kScaleMessage));
        EXPECT_FLOAT_EQ(c.expectedFixed, m_Time->GetFixedDeltaTime());
        EXPECT_FLOAT_EQ(c.expectedMaximum, m_Time->GetMaximumTimestep());
        EXPECT_FLOAT_EQ(c.expectedScale, m_Time->GetTimeScale());
    }
}

// This test uses no fixture and so no manual clock. Two calls in a row may return the same value,
// hence the comparison with equality.
TEST(TimeSinceStartup, MonotonicClockNeverGoesBack)
{
    double first = GetTimeSinceStartup();
    double second = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
}
} // namespace
