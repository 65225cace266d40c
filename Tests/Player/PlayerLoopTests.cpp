// The frame: the whole order of one PlayerLoop with every step recorded, the fixed-step loop,
// re-entry, the text-field reset, and real delayed calls and time inside the loop.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Utilities/MainThreadReleaseQueue.h"
#include "Tests/Player/PlayerTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ManualClock.h"

namespace
{
// Runs PlayerLoop with a step table whose entries mostly just record their name, so that a frame
// becomes a list of strings to compare with ExpectedFrame. Steps that return a value answer from
// globals set by the test, such as the fixed steps due or the time scale. The order fixture
// installs that table and resets the globals, then restores the default steps. The last tests use
// the engine's own steps with a manual clock and delayed calls that queue themselves again, to
// show when each mode runs and how time moves.
std::vector<std::string> gCalls;
int gFixedStepsDue = 0;
float gTimeScale = 1.0f;
bool gUsesOnMouseEvents = false;
// The answer to the frame's first question about a text field; gTextFieldAfter answers the later
// ones.
bool gTextFieldBefore = false;
bool gTextFieldAfter = false;
// Has to be cleared before each frame, or the first question already gets the later answer.
bool gTextFieldAsked = false;
// Copied while the present step runs, the last chance to see the frame's count before the loop
// sets it back to zero.
uint32_t gStepsSeenByPresent = 0;
// Runs inside the Update step when set, so a test can act in the middle of a frame.
void (*gInsideUpdate)() = nullptr;

// The step that takes kSlowStepNs of the host clock (null: none), for the phase times.
const char* gSlowStep = nullptr;
// 20 ms is long beside a recorder that just appends a string, so one threshold separates the slow
// step's phase from the rest.
constexpr long long kSlowStepNs = 20000000;

// The monotonic clock does not jump when the wall clock is set, so a difference of two readings is
// a true duration. The ll suffix keeps the multiplication in 64 bits.
long long MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000ll + now.tv_nsec;
}

void Call(const char* name)
{
    gCalls.push_back(name);
    // Compared as a string, since == on two char pointers would compare addresses and not text.
    if (gSlowStep && std::string(gSlowStep) == name)
    {
        // Until the clock has moved on: the wait is on the clock itself, not a guessed sleep.
        const long long start = MonotonicNs();
        while (MonotonicNs() - start < kSlowStepNs)
        {
        }
    }
}

// Needs a variable called steps in scope. The name must be a literal, because the lambda captures
// nothing.
#define RECORD(field, name) steps.field = [] { Call(name); }

// Every entry of the table replaced by a recorder, so that the loop's order is all that is seen.
PlayerLoopSteps RecordingSteps()
{
    // Starting from the default table means that an entry without a line below keeps its default.
    PlayerLoopSteps steps = GetDefaultPlayerLoopSteps();
    RECORD(proceduralMaterialUpdate, "procedural materials");
    RECORD(updateCursorInsideWindow, "cursor inside window");
    RECORD(updateTime, "time");
    RECORD(updateWebStreams, "web streams");
    RECORD(updatePreloading, "preloading step");
    RECORD(rendererSceneApplyPendingChanges, "renderer scene pending changes");
    RECORD(temporaryRenderTexturesGarbageCollect, "temporary render textures gc");
    RECORD(textMeshGeneratorGarbageCollect, "text mesh gc");
    RECORD(processInput, "input");
    // The mask goes into the text so that the frame's separate passes over the delayed calls can
    // be told apart.
    steps.updateDelayedCalls = [](int mask) { gCalls.push_back("delayed calls " + std::to_string(mask)); };
    steps.getTimeScale = [] { return gTimeScale; };
    RECORD(physicsSyncScene, "physics sync scene");
    // Compares first and then counts down: from 3 it answers true at 3, 2 and 1 and false at 0,
    // which leaves -1. A later frame gets no fixed step unless the count is set again.
    steps.stepFixedTime = [] { return gFixedStepsDue-- > 0; };
    RECORD(physicsRestoreInterpolatedTransforms, "physics restore interpolated");
    RECORD(audioFixedUpdate, "audio fixed update");
    RECORD(fixedBehaviourUpdate, "FixedUpdate");
    RECORD(animatorFixedUpdateEvaluate, "animator fixed evaluate");
    RECORD(animationManagerUpdate, "animation");
    RECORD(physicsSimulate, "physics simulate");
    RECORD(animatorFixedUpdateApply, "animator fixed apply");
    RECORD(physicsInterpolateTransforms, "physics interpolate");
    steps.getTextFieldInput = [] {
        bool answer = gTextFieldAsked ? gTextFieldAfter : gTextFieldBefore;
        gTextFieldAsked = true;
        return answer;
    };
    RECORD(guiSendQueuedEvents, "gui queued events");
    steps.usesOnMouseEvents = [] { return gUsesOnMouseEvents; };
    // Both numbers go into the text, so "mouse events 1 1" checks the arguments as well as the
    // place in the frame.
    steps.sendMouseEvents = [](int used, int one) {
        gCalls.push_back("mouse events " + std::to_string(used) + " " + std::to_string(one));
    };
    steps.guiLastEventUsed = [] { return true; };
    RECORD(navMeshUpdate, "navigation");
    // The name is recorded before the hook runs, so whatever the hook adds stands right after
    // "Update".
    steps.behaviourUpdate = [] {
        Call("Update");
        if (gInsideUpdate)
            gInsideUpdate();
    };
    RECORD(animatorUpdateEvaluate, "animator evaluate");
    RECORD(animatorUpdateApply, "animator apply");
    RECORD(networkUpdate, "network");
    RECORD(particleSystemBeginUpdateAll, "particles begin");
    RECORD(lateBehaviourUpdate, "LateUpdate");
    RECORD(audioUpdate, "audio");
    RECORD(particleEmitterUpdateAll, "legacy particles");
    RECORD(physicsUpdateCloth, "cloth");
    RECORD(particleSystemEndUpdateAll, "particles end");
    RECORD(particleSystemSyncJobs, "particles sync");
    RECORD(rendererProcessPendingUpdates, "renderer pending updates");
    RECORD(skinnedMeshUpdateAll, "skinned meshes");
    RECORD(nativeMessageQueueDeliverAll, "native messages");
    RECORD(updateManagerUpdate, "update manager");
    // Reports that no graphics frame is open, and the expected order then has the loop begin and
    // end one itself.
    steps.gfxIsInsideFrame = [] { return false; };
    RECORD(gfxBeginFrame, "begin frame");
    RECORD(renderOffscreenCameras, "offscreen cameras");
    RECORD(renderCameras, "cameras");
    RECORD(guiRepaint, "gui repaint");
    RECORD(drawSoftwareCursor, "software cursor");
    RECORD(gfxEndFrame, "end frame");
    steps.gfxPresentFrame = [] {
        Call("present");
        gStepsSeenByPresent = GetFrameTimeCounters()->fixedUpdateCount;
    };
    RECORD(gfxResetFrameStats, "reset frame stats");
    RECORD(clearIntermediateRenderers, "clear intermediate renderers");
    RECORD(screenApplyPendingChanges, "screen pending changes");
    RECORD(inputEndFrame, "input end frame");
    RECORD(resetInputState, "reset input state");
    RECORD(processGameCenterCallbacks, "game center callbacks");
    return steps;
}

// Builds the list for one frame. Each flag adds one optional entry, and fixedSteps repeats a block
// of seven calls, so 3 steps give 21 entries between the restore and the interpolation.
std::vector<std::string> ExpectedFrame(int fixedSteps, bool syncScene, bool mouseEvents, bool resetInput)
{
    std::vector<std::string> frame = {"procedural materials", "cursor inside window", "time", "web streams",
                                      "preloading step", "renderer scene pending changes",
                                      "temporary render textures gc", "text mesh gc", "input", "delayed calls 4"};
    if (syncScene)
        frame.push_back("physics sync scene");
    // Comes once before the whole run of steps and is absent in a frame without any, while the
    // interpolation after the steps is there in both cases.
    if (fixedSteps > 0)
        frame.push_back("physics restore interpolated");
    for (int step = 0; step < fixedSteps; ++step)
        for (const char* call : {"audio fixed update", "FixedUpdate", "animator fixed evaluate", "animation",
                                 "physics simulate", "animator fixed apply", "delayed calls 1"})
            frame.push_back(call);
    frame.push_back("physics interpolate");
    frame.push_back("gui queued events");
    if (mouseEvents)
        frame.push_back("mouse events 1 1");
    // The same delayed-call pass stands twice, after Update and after LateUpdate, so a call queued
    // again in the first can still run in the second.
    for (const char* call :
         {"navigation", "Update", "delayed calls 2", "animator evaluate", "animation", "animator apply", "network",
          "particles begin", "LateUpdate", "delayed calls 2", "audio", "legacy particles", "cloth", "particles end",
          "particles sync", "renderer pending updates", "skinned meshes", "native messages", "update manager",
          "begin frame", "offscreen cameras", "cameras", "gui repaint", "software cursor", "delayed calls 32",
          "end frame", "present", "reset frame stats", "clear intermediate renderers", "screen pending changes",
          "input end frame"})
        frame.push_back(call);
    if (resetInput)
        frame.push_back("reset input state");
    frame.push_back("game center callbacks");
    return frame;
}

// Phase timing is a global switch, so TearDown turns it off even if a test stopped before doing so
// itself.
class PlayerLoopOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetPlayerLoopSteps() = RecordingSteps();
        gCalls.clear();
        gFixedStepsDue = 0;
        gTimeScale = 1.0f;
        gUsesOnMouseEvents = false;
        gTextFieldBefore = gTextFieldAfter = gTextFieldAsked = false;
        gInsideUpdate = nullptr;
        gSlowStep = nullptr;
    }
    void TearDown() override
    {
        gSlowStep = nullptr;
        SetFramePhaseTiming(false);
        ResetPlayerLoopSteps();
    }
};
} // namespace

TEST_F(PlayerLoopOrderTest, OneFrameRunsEveryStepInOrder)
{
    struct Case
    {
        int fixedSteps;
        float timeScale;
        bool usesOnMouseEvents;
        // Expected when the time scale is zero or below, so the tiny negative scale counts as
        // standing still and 0.5 does not.
        bool syncScene;
    } cases[] = {
        {0, 1.0f, false, false},
        {3, 1.0f, true, false},
        {0, 0.0f, false, true},  // time stands still: physics sees scene changes anyway
        {1, 0.5f, false, false},
        {0, -0.0000001f, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("fixed steps " + std::to_string(c.fixedSteps) + ", time scale " + std::to_string(c.timeScale));
        gCalls.clear();
        // The loop counts this down, so each case has to set it afresh.
        gFixedStepsDue = c.fixedSteps;
        gTimeScale = c.timeScale;
        gUsesOnMouseEvents = c.usesOnMouseEvents;
        gTextFieldAsked = false;
        // Read before the loop, because the check is for a step of exactly one per frame and not
        // for an absolute number.
        uint32_t frameNumber = GetTextCachingFrameNumber();
        EXPECT_TRUE(PlayerLoop());
        EXPECT_EQ(ExpectedFrame(c.fixedSteps, c.syncScene, c.usesOnMouseEvents, false), gCalls);
        EXPECT_EQ(uint32_t(c.fixedSteps), gStepsSeenByPresent);
        EXPECT_EQ(0u, GetFrameTimeCounters()->fixedUpdateCount); // zeroed right after the present
        EXPECT_EQ(frameNumber + 1, GetTextCachingFrameNumber());
        EXPECT_FALSE(IsPresentPending());
    }
}

// Each step's time lands in its own phase and in no other; a frame starts its phases from zero.
TEST_F(PlayerLoopOrderTest, EachPhaseHoldsTheTimeOfItsOwnSteps)
{
    using Phase = uint64_t FramePhaseTimes::*;
    // Pointers to members let the test walk the phases in a loop. A phase that is not in this list
    // is not checked for stray time.
    const Phase all[] = {&FramePhaseTimes::present,   &FramePhaseTimes::gui,          &FramePhaseTimes::guiRepaint,
                         &FramePhaseTimes::animation, &FramePhaseTimes::particles,    &FramePhaseTimes::audio,
                         &FramePhaseTimes::transforms, &FramePhaseTimes::input,       &FramePhaseTimes::housekeeping};
    struct Case
    {
        const char* step;
        Phase phase;
    } cases[] = {
        {"present", &FramePhaseTimes::present},
        {"gui queued events", &FramePhaseTimes::gui},
        {"gui repaint", &FramePhaseTimes::guiRepaint},
        {"animator fixed evaluate", &FramePhaseTimes::animation},
        {"skinned meshes", &FramePhaseTimes::animation},
        {"particles begin", &FramePhaseTimes::particles},
        {"legacy particles", &FramePhaseTimes::particles},
        {"audio fixed update", &FramePhaseTimes::audio},
        {"audio", &FramePhaseTimes::audio},
        {"physics interpolate", &FramePhaseTimes::transforms},
        {"renderer pending updates", &FramePhaseTimes::transforms},
        {"input", &FramePhaseTimes::input},
        {"input end frame", &FramePhaseTimes::input},
        {"time", &FramePhaseTimes::housekeeping},
        {"native messages", &FramePhaseTimes::housekeeping},
    };
    // Must be on before the first frame, since without it the phases stay at zero.
    SetFramePhaseTiming(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        gSlowStep = c.step;
        // Without a fixed step, "animator fixed evaluate" and "audio fixed update" would not run
        // and their rows would measure nothing. The last loop used the count up, so it is set each
        // time.
        gFixedStepsDue = 1;
        PlayerLoop();
        const FramePhaseTimes& phases = GetFramePhaseTimes();
        // A lower bound is all that can be asked: the wait ends at or after 20 ms, and other steps
        // may add to the same phase.
        EXPECT_GE(phases.*c.phase, uint64_t(kSlowStepNs));
        for (const Phase other : all)
        {
            if (other != c.phase)
            {
                EXPECT_LT(phases.*other, uint64_t(kSlowStepNs)) << "the step's time is in one phase only";
            }
        }
    }
    gSlowStep = nullptr;
    // The frame before this one put at least 20 ms into housekeeping, so a sum carried over from
    // it would fail the check.
    PlayerLoop();
    for (const Phase phase : all)
        EXPECT_LT(GetFramePhaseTimes().*phase, uint64_t(kSlowStepNs)) << "the last frame's times are gone";
    // Not asked for, nothing is timed: not even a slow step shows.
    SetFramePhaseTiming(false);
    gSlowStep = "present";
    PlayerLoop();
    // Exactly zero, not just small: the times of the last timed frame must be gone as well.
    for (const Phase phase : all)
        EXPECT_EQ(GetFramePhaseTimes().*phase, 0u);
}

TEST_F(PlayerLoopOrderTest, MissingOptionalStepsAreSkippedWithoutChangingTheOrder)
{
    // A reference to the live table, so the nulls below take effect in the next PlayerLoop.
    PlayerLoopSteps& steps = GetPlayerLoopSteps();
    steps.physicsSyncScene = nullptr;
    steps.physicsRestoreInterpolatedTransforms = nullptr;
    steps.physicsSimulate = nullptr;
    steps.animatorFixedUpdateEvaluate = nullptr;
    steps.navMeshUpdate = nullptr;
    steps.gfxBeginFrame = nullptr;
    gFixedStepsDue = 2;
    // A scale of zero would call for the scene sync, but that step is null here, so the expected
    // frame is built without it.
    gTimeScale = 0.0f;
    PlayerLoop();
    std::vector<std::string> expected = ExpectedFrame(2, false, false, false);
    // Removes all matches of each name, since "physics simulate" and "animator fixed evaluate"
    // stand once in each of the two fixed steps.
    for (const char* gone : {"physics restore interpolated", "physics simulate", "animator fixed evaluate", "navigation",
                             "begin frame"})
        expected.erase(std::remove(expected.begin(), expected.end(), std::string(gone)), expected.end());
    EXPECT_EQ(expected, gCalls);
}

TEST_F(PlayerLoopOrderTest, NestedCallIsRefusedWithAnErrorAndTouchesNothing)
{
    // The two marks enclose the inner call, so any step that it ran would be recorded between
    // them.
    gInsideUpdate = [] {
        gCalls.push_back("nested start");
        // The refused call also returns true, so the return value does not tell it from a frame
        // that ran; the logged error does.
        EXPECT_TRUE(PlayerLoop());
        gCalls.push_back("nested end");
    };
    LogCapture capture;
    PlayerLoop();
    EXPECT_TRUE(capture.ExactlyOneError("PlayerLoop called recursively!"));
    std::vector<std::string>::iterator update = std::find(gCalls.begin(), gCalls.end(), "Update");
    ASSERT_NE(gCalls.end(), update);
    // Both marks must be there before they are read below.
    ASSERT_LT(update + 2, gCalls.end());
    EXPECT_EQ("nested start", *(update + 1));
    EXPECT_EQ("nested end", *(update + 2));  // the refused call ran no step
    // A step from the start of the frame is seen once, so a single frame was run.
    EXPECT_EQ(1, std::count(gCalls.begin(), gCalls.end(), "time"));

    // The guard is released: the next frame runs normally.
    gInsideUpdate = nullptr;
    gCalls.clear();
    LogCapture quiet;
    PlayerLoop();
    EXPECT_TRUE(quiet.NothingLogged());
    EXPECT_EQ(ExpectedFrame(0, false, false, false), gCalls);
}

// What finalisers queued since the last frame is freed before the frame's first step; what a
// step queues waits for the next frame, so nothing is freed under a step that may still use it.
TEST_F(PlayerLoopOrderTest, QueuedReleasesRunBeforeTheFramesFirstStepAndLaterOnesWaitForTheNextFrame)
{
    // Static because the hook captures nothing, and because the texts must live until the frame
    // that releases them, which for the second one is a later frame.
    static const auto record = [](void* name) { gCalls.push_back(static_cast<const char*>(name)); };
    static char beforeFrame[] = "release queued before the frame";
    static char inUpdate[] = "release queued in Update";
    QueueMainThreadRelease(beforeFrame, record);
    gInsideUpdate = [] { QueueMainThreadRelease(inUpdate, record); };
    PlayerLoop();
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(std::string(beforeFrame), gCalls.front());
    // The rest of the list is a plain frame, so the release queued in Update has not run yet; the
    // count below shows it still waiting.
    EXPECT_EQ(ExpectedFrame(0, false, false, false), std::vector<std::string>(gCalls.begin() + 1, gCalls.end()));
    EXPECT_EQ(1u, GetQueuedMainThreadReleaseCount());

    // If the hook stayed, the next Update would queue another release and the final count would be
    // 1.
    gInsideUpdate = nullptr;
    gCalls.clear();
    PlayerLoop();
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(std::string(inUpdate), gCalls.front());
    EXPECT_EQ(0u, GetQueuedMainThreadReleaseCount());
}

TEST_F(PlayerLoopOrderTest, InputIsResetOnlyWhenATextFieldGainsFocusDuringTheFrame)
{
    struct Case
    {
        // Of the four combinations, only the change from false to true resets. The first answer is
        // then false and a later one true, and "reset input state" follows "input end frame".
        bool before, after, reset;
    } cases[] = {{false, true, true}, {true, true, false}, {true, false, false}, {false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
        gCalls.clear();
        gTextFieldBefore = c.before;
        gTextFieldAfter = c.after;
        gTextFieldAsked = false;
        PlayerLoop();
        EXPECT_EQ(ExpectedFrame(0, false, false, c.reset), gCalls);
    }
}

// With the engine's own steps: the time manager, the delayed-call manager and the behaviour
// managers of the slots, driven by a manual clock.
namespace
{
std::vector<std::string> gDelayedRuns;

// Runs once per pass of its mode: it queues itself again, and a call queued during a pass waits
// for the next pass, as a coroutine's wait does.
void RecordDelayed(Object* owner, void* userData)
{
    gDelayedRuns.push_back(static_cast<const char*>(userData));
    // The label is all that the callback knows about its mode. A label other than these three is
    // taken as an end-of-frame call.
    int mode = gDelayedRuns.back() == "start" ? DelayedCallManager::kRunStartupFrame
             : gDelayedRuns.back() == "fixed" ? DelayedCallManager::kRunFixedFrameRate
             : gDelayedRuns.back() == "dynamic" ? DelayedCallManager::kRunDynamicFrameRate
                                                : DelayedCallManager::kEndOfFrame;
    // Uses the same arguments as Schedule, so a call queued again behaves like the first one.
    static_cast<DelayedCallManager*>(GetDelayedCallManagerIfExists())
        ->CallDelayed(&RecordDelayed, PPtr<Object>(owner), -1.0f, userData, 0.0f, nullptr, mode);
}

class PlayerLoopTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlayerLoopSteps();
        gDelayedRuns.clear();
        m_Time = static_cast<TimeManager*>(GetTimeManagerIfExists());
        m_Calls = static_cast<DelayedCallManager*>(GetDelayedCallManagerIfExists());
        ASSERT_TRUE(m_Time && m_Calls);
        m_Calls->ClearAll();
        m_Time->SetTimeScale(1.0f);
        // The advances in the tests are worked out against this step of 0.02 seconds.
        m_Time->SetFixedDeltaTime(0.02f);
        m_Time->ResetTime();
    }
    void TearDown() override
    {
        // The calls queue themselves again without end, so they would run on into later tests if
        // they were not cleared.
        m_Calls->ClearAll();
        m_Time->SetTimeScale(1.0f);
    }
    // The label must match the mode, because RecordDelayed picks the next mode from the label. Its
    // pointer is kept as user data, so it has to outlive the test's frames, as a literal does.
    void Schedule(const char* label, int mode)
    {
        m_Calls->CallDelayed(&RecordDelayed, PPtr<Object>(m_Time), -1.0f, (void*)label, 0.0f, nullptr, mode);
    }
    // Frames until the time manager has left its first frames after the reset.
    void WarmUp()
    {
        for (int frame = 0; frame < 3; ++frame)
        {
            m_Clock.Advance(0.02);
            PlayerLoop();
        }
        // Drops what the warm-up frames recorded, but the calls themselves stay queued for the
        // frames under test.
        gDelayedRuns.clear();
    }

    // As a member, the clock is constructed before SetUp, so it exists when the time is reset
    // there.
    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};
} // namespace

TEST_F(PlayerLoopTimeTest, DelayedCallsRunAtTheirPlacesInTheFrame)
{
    // Queued in the reverse of the order in which they should run, so the result shows the loop's
    // order and not the queue's.
    Schedule("end", DelayedCallManager::kEndOfFrame);
    Schedule("dynamic", DelayedCallManager::kRunDynamicFrameRate);
    Schedule("fixed", DelayedCallManager::kRunFixedFrameRate);
    Schedule("start", DelayedCallManager::kRunStartupFrame);
    WarmUp();

    struct Case
    {
        // The remainder carries over. From a step boundary, 0.061 gives 3 steps and leaves 0.001;
        // 0.005 brings that to 0.006 and gives none; 0.015 brings it to 0.021 and gives 1.
        double advance;
        int fixedSteps;
    } cases[] = {{0.061, 3}, {0.005, 0}, {0.015, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("advance " + std::to_string(c.advance));
        gDelayedRuns.clear();
        const int framesBefore = m_Time->GetFrameCount();
        m_Clock.Advance(c.advance);
        PlayerLoop();
        std::vector<std::string> expected = {"start"};
        expected.insert(expected.end(), size_t(c.fixedSteps), "fixed");
        // The dynamic call appears twice because it runs after Update, queues itself again, and
        // runs once more in the pass after LateUpdate.
        for (const char* call : {"dynamic", "dynamic", "end"})
            expected.push_back(call);
        EXPECT_EQ(expected, gDelayedRuns);
        EXPECT_EQ(framesBefore + 1, m_Time->GetFrameCount());
        EXPECT_NEAR(m_Time->GetFrameTime(), m_Time->GetCurTime(), 1e-6); // the frame clock is active again
    }
}

TEST_F(PlayerLoopTimeTest, TimeScaleZeroRunsNoFixedStepAndNoFixedCall)
{
    Schedule("fixed", DelayedCallManager::kRunFixedFrameRate);
    // Runs once in each frame whatever the time scale, which proves that the frames took place.
    Schedule("start", DelayedCallManager::kRunStartupFrame);
    WarmUp();
    // Set after the warm-up, so the manager has left its first frames at normal speed before time
    // stops.
    m_Time->SetTimeScale(0.0f);
    const double fixedBefore = m_Time->GetFixedTime();
    for (int frame = 0; frame < 3; ++frame)
    {
        // At normal speed 0.1 seconds would be five fixed steps of 0.02, so over three frames a
        // wrong step could not go unnoticed.
        m_Clock.Advance(0.1);
        PlayerLoop();
    }
    // Three start calls for three frames, with no "fixed" among them although that call is still
    // queued.
    EXPECT_EQ(std::vector<std::string>(3, "start"), gDelayedRuns);
    // Exact equality holds because the fixed time must not be touched at all, not merely stay
    // close.
    EXPECT_DOUBLE_EQ(fixedBefore, m_Time->GetFixedTime());
    EXPECT_FLOAT_EQ(0.0f, m_Time->GetDeltaTime());
}
