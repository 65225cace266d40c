// Coroutines of C# behaviours through the bindings and the real player loop: when each kind of
// yield resumes, nesting, stopping by name and all at once, and the owners' destruction and
// deactivation.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/MainThreadReleaseQueue.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Drives the managed CoroutineRunner script from native code and compares the comma-separated
// events the scripts record with the expected order. SetUp leaves an active object whose runner
// has already been through one frame. A test then starts coroutines, steps time with Frame or
// Frames and reads Events; a read also empties the list, so each expectation covers just what
// happened since the previous read. Refusals and exceptions are checked through LogCapture, or
// through the static field that StaticError reads.
class Coroutines : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        m_Object = &NewGameObject("runner");
        m_Runner = AddScript(*m_Object, "CoroutineRunner");
        // One frame passes and its events are dropped, so that the first read in a test begins
        // with its own coroutine, such as "T0", and not with the runner's start-up.
        Frame();
        Events();
    }

    void StartByName(const char* name)
    {
        // A string is a reference type, so the argument array holds the MonoString pointer itself;
        // a value type such as StartSleeper's float goes in by address.
        void* arguments[] = {mono_string_new(mono_domain_get(), name)};
        CallScript(m_Runner, "StartByName", arguments);
    }

    void StartByNameWith(const char* name, const char* argument)
    {
        void* arguments[] = {mono_string_new(mono_domain_get(), name), mono_string_new(mono_domain_get(), argument)};
        CallScript(m_Runner, "StartByNameWith", arguments);
    }

    void Call(const char* method) { CallScript(m_Runner, method); }

    std::string StaticError()
    {
        MonoClass* runner = TestScriptClass("CoroutineRunner");
        MonoClassField* field = mono_class_get_field_from_name(runner, "s_Error");
        MonoString* text = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), runner), field, &text);
        return text ? ScriptingStringToStdString(text) : std::string("<none>");
    }

    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Runner = nullptr;
};
}

TEST_F(Coroutines, YieldNullResumesAfterUpdateOfEachLaterFrameAndTheFirstStepRunsInsideStart)
{
    StartByNameWith("Ticker", "T");
    EXPECT_EQ(Events(), "T0");
    Frame();
    EXPECT_EQ(Events(), "Update,T1");
    Frame();
    EXPECT_EQ(Events(), "Update,T2");
    Frame();
    EXPECT_EQ(Events(), "Update,T.end");
    // One more frame after the end shows Update alone: the finished coroutine was not queued
    // again.
    Frame();
    EXPECT_EQ(Events(), "Update");
    EXPECT_EQ(m_Runner->GetCoroutineCount(), 0);
}

TEST_F(Coroutines, ACoroutineThatEndsInItsFirstStepGivesNullAndYieldingAFinishedOneResumesAtOnce)
{
    StartByName("WaitsForEnded");
    // All three events come from the one start call, before any frame: the yield on the ended
    // coroutine does not suspend the waiter, which goes straight on to start the ticker.
    EXPECT_EQ(Events(), "Immediate,ended is null,T0");
    Frame();
    EXPECT_EQ(Events(), "Update,T1");
    Frame();
    // WaitsForEnded yields the still running ticker; it resumes in the step where that ends.
    EXPECT_EQ(Events(), "Update,T2");
    Frame();
    EXPECT_EQ(Events(), "Update,T.end,WaitsForEnded.end");
}

TEST_F(Coroutines, ANestedCoroutineResumesItsWaiterInTheStepWhereItEnds)
{
    Call("StartOuter");
    EXPECT_EQ(Events(), "Outer.0,Inner.0");
    Frame();
    EXPECT_EQ(Events(), "Update,Inner.1");
    Frame();
    // The waiter needs no frame of its own. Were it merely queued when Inner ends, Outer.end would
    // come one frame later and the count below would not be zero yet.
    EXPECT_EQ(Events(), "Update,Inner.end,Outer.end");
    EXPECT_EQ(m_Runner->GetCoroutineCount(), 0);
}

TEST_F(Coroutines, WaitForSecondsResumesOnTheScaledClock)
{
    struct Case
    {
        float timeScale;
        float seconds;
        int framesOfATenth; // frame in which the coroutine resumes
    };
    // Each frame adds 0.1 s times the scale. At scale 1 the clock passes 0.35 s in frame 4 (0.3,
    // then 0.4), at scale 2 in frame 2 (0.2, 0.4), and at scale 0.5 it passes 0.17 s in frame 4
    // (0.15, 0.20). A wait of 0 s still takes one frame. No wait ends exactly on a frame, so
    // rounding cannot move the result.
    const Case cases[] = {{1.0f, 0.35f, 4}, {2.0f, 0.35f, 2}, {1.0f, 0.0f, 1}, {0.5f, 0.17f, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << ", " << c.seconds << " s");
        m_Time->SetTimeScale(c.timeScale);
        void* arguments[] = {const_cast<float*>(&c.seconds)};
        CallScript(m_Runner, "StartSleeper", arguments);
        EXPECT_EQ(Events(), "Sleeper.0");
        int resumedIn = 0;
        // Zero means not resumed yet, and it fails the check if 8 frames go by. Every pass empties
        // the event list, so the next case can expect exactly "Sleeper.0".
        for (int frame = 1; frame <= 8 && !resumedIn; ++frame)
        {
            Frame(0.1);
            if (Events().find("Sleeper.1") != std::string::npos)
                resumedIn = frame;
        }
        EXPECT_EQ(resumedIn, c.framesOfATenth);
    }
}

TEST_F(Coroutines, FixedUpdateAndEndOfFrameWaitsResumeAtTheirPointsOfTheFrame)
{
    // The recorder on the same object marks FixedUpdate, Update and LateUpdate, the points the
    // resumed steps are measured against.
    AddRecorder(*m_Object, "A");
    Frame();
    Events();
    StartByName("Fixed");
    StartByName("EndOfFrame");
    EXPECT_EQ(Events(), "Fixed.0,EndOfFrame.0");
    Frame();
    const std::string frame = Events();
    const size_t fixedUpdate = frame.find("A.FixedUpdate");
    const size_t fixedResumed = frame.find("Fixed.1");
    const size_t lateUpdate = frame.find("A.LateUpdate");
    const size_t endResumed = frame.find("EndOfFrame.1");
    // npos is the largest size_t, so a missing "Fixed.1" would satisfy fixedUpdate < fixedResumed.
    // Both resumptions must therefore be found before positions are compared.
    ASSERT_NE(fixedResumed, std::string::npos) << frame;
    ASSERT_NE(endResumed, std::string::npos) << frame;
    EXPECT_LT(fixedUpdate, fixedResumed) << frame;
    EXPECT_LT(fixedResumed, frame.find("A.Update")) << frame;
    EXPECT_LT(lateUpdate, endResumed) << frame;
}

TEST_F(Coroutines, StopCoroutineByNameStopsOnlyQueuedCoroutinesOfThatMethod)
{
    StartByNameWith("Ticker", "T");
    Call("StartOuter");
    Events();
    void* arguments[] = {mono_string_new(mono_domain_get(), "Ticker")};
    CallScript(m_Runner, "Stop", arguments);
    // Outer ends in the second frame after its start, so three frames show both that it finishes
    // and that the ticker stays silent.
    Frames(3);
    const std::string events = Events();
    EXPECT_EQ(events.find("T1"), std::string::npos) << events;
    // Outer was started from an enumerator: untouched.
    EXPECT_NE(events.find("Outer.end"), std::string::npos) << events;

    // A coroutine that waits for another one is not in the queue, so stopping it by name misses.
    StartByName("Outer");
    Events();
    void* outer[] = {mono_string_new(mono_domain_get(), "Outer")};
    CallScript(m_Runner, "Stop", outer);
    // Two frames are just enough: Inner, the queued one, ends in the second and resumes Outer in
    // the same step.
    Frames(2);
    EXPECT_NE(Events().find("Outer.end"), std::string::npos);
}

TEST_F(Coroutines, StopAllCoroutinesInsideAStepEndsThatCoroutineAfterTheStep)
{
    StartByName("StopsAllInside");
    EXPECT_EQ(Events(), "StopsAll.0");
    // The stop arrives while the step is still running. The yield that closes the step must not
    // queue the coroutine again, or the count would be one here.
    EXPECT_EQ(m_Runner->GetCoroutineCount(), 0);
    Frames(2);
    EXPECT_EQ(Events(), "Update,Update");
}

TEST_F(Coroutines, ACoroutineOfADestroyedOrDeactivatedObjectNeverRunsAgain)
{
    StartByNameWith("Ticker", "T");
    Events();
    m_Object->Deactivate(kDefaultDeactivate);
    EXPECT_EQ(m_Runner->GetCoroutineCount(), 0);
    // Frames run both while the object is inactive and after it is active again, and their events
    // are read together: activation does not bring the dropped ticker back.
    Frames(2);
    m_Object->Activate();
    Frames(2);
    EXPECT_EQ(Events().find("T1"), std::string::npos);

    StartByNameWith("Ticker", "U");
    EXPECT_EQ(Events(), "U0");
    // Opened only now, so it covers the destruction and the frames after it.
    LogCapture capture;
    Destroy(*m_Object);
    Frames(3);
    EXPECT_EQ(Events(), "");
    EXPECT_TRUE(capture.NothingLogged());
}

TEST_F(Coroutines, AnExceptionInMoveNextEndsTheCoroutineAndItsWaiterIsNeverResumed)
{
    StartByName("WaitsForThrower");
    EXPECT_EQ(Events(), "Throws.0");
    LogCapture capture;
    Frame();
    // The exception comes from the resumed step, not from the start call, so the capture opens
    // just before the frame.
    EXPECT_EQ(capture.CountMatching(kLogTypeException, "coroutine fails"), 1u);
    Frames(2);
    EXPECT_EQ(Events().find("resumed"), std::string::npos);
    // The waiter is dropped together with the coroutine that threw; it does not stay behind as a
    // live one.
    EXPECT_EQ(m_Runner->GetCoroutineCount(), 0);
}

TEST_F(Coroutines, ASecondCoroutineWaitingForTheSameCoroutineIsRefusedAndEnds)
{
    LogCapture capture;
    Call("StartTwoWaitersOn");
    // The refusal is a plain log message, not an error, and it comes during the start call.
    EXPECT_EQ(capture.CountMatching(kLogTypeLog, "Another coroutine is already waiting for this coroutine!"), 1u);
    Frames(3);
    const std::string events = Events();
    EXPECT_NE(events.find("W1.resumed"), std::string::npos) << events;
    EXPECT_EQ(events.find("W2.resumed"), std::string::npos) << events;
}

TEST_F(Coroutines, StartingIsRefusedForANullRoutineAnUnknownMethodAndAnInactiveObject)
{
    Call("TryStartNullRoutine");
    EXPECT_EQ(StaticError(), "(null)");

    {
        // The block closes this capture before the next one opens, so each sees exactly one error.
        LogCapture capture;
        EXPECT_EQ(m_Runner->StartCoroutineByName("NoSuchMethod", nullptr), nullptr);
        EXPECT_TRUE(capture.ExactlyOneError("Coroutine 'NoSuchMethod' couldn't be started!"));
    }
    m_Object->Deactivate(kDefaultDeactivate);
    LogCapture capture;
    EXPECT_EQ(m_Runner->StartCoroutineByName("Immediate", nullptr), nullptr);
    EXPECT_TRUE(capture.ExactlyOneError(
        "Coroutine 'Immediate' couldn't be started because the the game object 'runner' is inactive!"));
    // Immediate records an event in its first step, so an empty list proves that the refused start
    // ran no step at all.
    EXPECT_EQ(Events(), "");
}

TEST_F(Coroutines, WithoutADelayedCallManagerACoroutineRunsItsFirstStepAndEndsWithAnError)
{
    // The slot is empty only during the start call. The first step still runs and records T0; the
    // missing manager matters once the yield has to be queued.
    SetGameManager(kDelayedCallManager, nullptr);
    {
        LogCapture capture;
        StartByNameWith("Ticker", "T");
        EXPECT_TRUE(capture.ExactlyOneError("Coroutine can't be continued: there is no DelayedCallManager"));
    }
    SetGameManager(kDelayedCallManager, m_Calls);
    EXPECT_EQ(Events(), "T0");
    EXPECT_EQ(m_Runner->GetCoroutineCount(), 0);
    Frames(2);
    EXPECT_EQ(Events(), "Update,Update");
}

TEST_F(Coroutines, BindingsCheckTheirArgumentsBeforeTheBehaviourAndRefuseADestroyedOne)
{
    Call("DisableAndRead");
    EXPECT_EQ(StaticError(), "enabled=False");
    EXPECT_FALSE(m_Runner->GetEnabled());
    m_Runner->SetEnabled(true);

    // The script instance outlives its destroyed behaviour on this native stack.
    MonoObject* instance = m_Runner->GetInstance();
    // The lambda below keeps a raw pointer, so the pinned handle must hold the instance alive and
    // in place from before the destruction until the last call.
    const uint32_t keep = mono_gchandle_new(instance, true);
    Destroy(*m_Object);
    // Invokes through the instance's class, since the behaviour that CallScript takes is gone. No
    // exception may escape: the script methods leave what went wrong in s_Error.
    auto call = [instance](const char* method) {
        MonoMethod* target = mono_class_get_method_from_name(mono_object_get_class(instance), method, 0);
        MonoObject* exception = nullptr;
        mono_runtime_invoke(target, instance, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
    };
    // The same text as with a living behaviour: the null routine is noticed first. Starting by
    // name passes the argument check and meets the destroyed behaviour.
    call("TryStartNullRoutine");
    EXPECT_EQ(StaticError(), "(null)");
    call("TryStartByName");
    EXPECT_EQ(StaticError(), "NullReferenceException()");
    call("DisableAndRead");
    EXPECT_EQ(StaticError(), "NullReferenceException()");
    mono_gchandle_free(keep);
}

namespace
{
// Collects until the finalisers of unreachable Coroutine handles have run and their records are
// released, or until the count stops at target.
void CollectCoroutineHandles(int target)
{
    for (int attempt = 0; attempt < 50 && GetLiveCoroutineRecordCount() != target; ++attempt)
    {
        // The order matters: the collection finds the dead handles, mono's finaliser thread is
        // woken and given time by the sleep, and then the main thread carries out the releases
        // queued for it.
        mono_gc_collect(mono_gc_max_generation());
        mono_gc_finalize_notify();
        Thread::Sleep(0.01);
        RunQueuedMainThreadReleases();
    }
}
}

TEST_F(Coroutines, ARecordHeldByAManagedHandleIsFreedByTheHandlesFinaliser)
{
    // Handles of earlier tests are unreachable by now.
    CollectCoroutineHandles(0);
    // The helper gives up after 50 rounds, so the count may not have reached zero; everything
    // below is measured against this value.
    const int before = GetLiveCoroutineRecordCount();
    StartByNameWith("Ticker", "T");
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before + 1);
    // The ticker ends in its third frame, so four are enough.
    Frames(4);
    // Ended, but the script still holds its Coroutine handle.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before + 1);
    MonoObject* handle = nullptr;
    MonoClassField* last = mono_class_get_field_from_name(TestScriptClass("CoroutineRunner"), "m_Last");
    // For a reference field mono takes the object pointer itself as the value, so a null handle
    // clears m_Last and leaves the handle unreachable for the collector.
    mono_field_set_value(m_Runner->GetInstance(), last, handle);
    CollectCoroutineHandles(before);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before);
}
