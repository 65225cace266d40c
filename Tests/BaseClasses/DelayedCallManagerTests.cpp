// DelayedCallManager: time order and scheduling order, mode masks and the next-frame gate, calls
// scheduled or cancelled from inside a pass, repeating calls, dead objects, cancelling and clean-up.
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/ManualClock.h"

namespace
{
// Steps a DelayedCallManager through frames by hand and compares the order of entries in the
// shared g_Log. The fixture puts a TimeManager and the manager under test in their manager slots
// and makes one owner object. A test schedules Tag records as user data, moves time with
// NextFrame, then calls Update with a mode mask, and RunTag, OtherRun and Cleanup append what
// happened. The queue holds plain Tag pointers, so a test that leaves calls queued clears them
// before its local tags go out of scope.
typedef DelayedCallManager DCM;

// What the callbacks and clean-ups did, in order ("run A", "cleanup A").
std::vector<std::string> g_Log;

// User data of one scheduled call. It stays an aggregate so that Tag{"late"} can set just the
// name, and it has to outlive both the callback and the clean-up, which read it through a void
// pointer.
struct Tag
{
    std::string name;
    // Runs inside the callback when set.
    void (*action)(Tag&) = nullptr;
    // Filled in by Schedule, because an action is a plain function pointer and can reach the
    // manager and the owner only through its Tag.
    DCM* manager = nullptr;
    Object* object = nullptr;
    Tag* other = nullptr;
};

void RunTag(Object*, void* userData)
{
    Tag& tag = *static_cast<Tag*>(userData);
    // Logged before the action runs, so whatever the action causes, such as the clean-up of a
    // cancelled call, appears after this entry.
    g_Log.push_back("run " + tag.name);
    if (tag.action)
        tag.action(tag);
}

// A second callback address, so that the cancel tests can tell calls apart by function while
// object and user data type stay the same.
void OtherRun(Object*, void* userData)
{
    g_Log.push_back("other " + static_cast<Tag*>(userData)->name);
}

void Cleanup(void* userData)
{
    g_Log.push_back("cleanup " + static_cast<Tag*>(userData)->name);
}

class DelayedCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Log.clear();
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        m_Calls = static_cast<DCM*>(Object::Produce(DCM::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kTimeManager, m_Time);
        SetGameManager(kDelayedCallManager, m_Calls);
        m_Object = NewGameObject("owner");
        // Game time starts at 10, so a call with a positive delay d is due at 10 + d in the tests
        // below.
        NextFrame(10.0);
    }

    void TearDown() override
    {
        // Null when the test has already destroyed the owner itself.
        if (m_Object)
            DestroyObjectHighLevel(m_Object);
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        // Destroying the time manager must also empty its slot, or a dangling pointer would stay
        // behind.
        EXPECT_EQ(nullptr, GetTimeManagerIfExists());
    }

    // A new frame at the given game time.
    void NextFrame(double time)
    {
        m_Time->Update();
        // Set after Update, so that the new frame has exactly the requested time.
        m_Time->SetTime(time);
    }

    void Schedule(Tag& tag, float delay, int mode, float repeatRate = 0.0f, bool withCleanup = true)
    {
        tag.manager = m_Calls;
        tag.object = m_Object;
        m_Calls->CallDelayed(&RunTag, PPtr<Object>(m_Object), delay, &tag, repeatRate, withCleanup ? &Cleanup : nullptr,
                             mode);
    }

    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    DCM* m_Calls = nullptr;
    GameObject* m_Object = nullptr;
};

// Due times are 10.5 for late, 10.2 for first and second, and 15 for future, while the negative
// delay puts early ahead of them. The pass at 11 therefore runs four calls, with first before
// second because it was scheduled earlier, and leaves future queued. Each clean-up directly
// follows its own callback.
TEST_F(DelayedCallTest, DueCallsRunInTimeOrderAndEqualTimesInSchedulingOrder)
{
    Tag late{"late"}, first{"first"}, second{"second"}, early{"early"}, future{"future"};
    Schedule(late, 0.5f, DCM::kRunDynamicFrameRate);
    Schedule(first, 0.2f, DCM::kRunDynamicFrameRate);
    Schedule(second, 0.2f, DCM::kRunDynamicFrameRate);
    Schedule(early, -10.0f, DCM::kRunDynamicFrameRate);
    Schedule(future, 5.0f, DCM::kRunDynamicFrameRate);

    NextFrame(11.0);
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ((std::vector<std::string>{"run early", "cleanup early", "run first", "cleanup first", "run second",
                                        "cleanup second", "run late", "cleanup late"}),
              g_Log);
    ASSERT_EQ(1u, m_Calls->GetCalls().size());
    EXPECT_FLOAT_EQ(15.0f, m_Calls->GetCalls().begin()->time);
    m_Calls->ClearAll(); // before the tags go
}

TEST_F(DelayedCallTest, ZeroDelayIsDueInTheNextPassOfItsMode)
{
    Tag tag{"zero"};
    Schedule(tag, 0.0f, DCM::kRunDynamicFrameRate);
    EXPECT_FLOAT_EQ(9.0f, m_Calls->GetCalls().begin()->time); // one second in the past

    // The call's time has already passed, so only the mode mask can hold it back here and in the
    // fixed pass below.
    m_Calls->Update(DCM::kRunStartupFrame); // scheduled before this frame's start pass, wrong mode
    EXPECT_TRUE(g_Log.empty());
    m_Calls->Update(DCM::kRunFixedFrameRate);
    EXPECT_TRUE(g_Log.empty());
    m_Calls->Update(DCM::kRunDynamicFrameRate); // same frame, after Update
    EXPECT_EQ((std::vector<std::string>{"run zero", "cleanup zero"}), g_Log);
}

TEST_F(DelayedCallTest, CallScheduledInsideAPassWaitsForTheNextPass)
{
    // Static because the lambda captures nothing, as conversion to a function pointer requires,
    // and so cannot reach a local of the test.
    static Tag inner{"inner"};
    Tag outer{"outer"};
    outer.action = [](Tag& self) {
        inner.manager = self.manager;
        self.manager->CallDelayed(&RunTag, PPtr<Object>(self.object), 0.0f, &inner, 0.0f, &Cleanup,
                                  DCM::kRunDynamicFrameRate);
    };
    Schedule(outer, 0.0f, DCM::kRunDynamicFrameRate);

    m_Calls->Update(DCM::kRunDynamicFrameRate); // after Update
    EXPECT_EQ((std::vector<std::string>{"run outer", "cleanup outer"}), g_Log);
    // The inner call was already due when it was queued, yet the running pass left it alone. The
    // next pass picks it up without a new frame.
    m_Calls->Update(DCM::kRunDynamicFrameRate); // after LateUpdate, same frame
    EXPECT_EQ((std::vector<std::string>{"run outer", "cleanup outer", "run inner", "cleanup inner"}), g_Log);
}

TEST_F(DelayedCallTest, NextFrameGateHoldsACallUntilTheFollowingFrame)
{
    Tag tag{"gated"};
    // The delay of -100 rules out time as the reason for waiting, which leaves the gate bit alone
    // to hold the call through both passes.
    Schedule(tag, -100.0f, DCM::kRunDynamicFrameRate | DCM::kWaitForNextFrame);
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    EXPECT_TRUE(g_Log.empty());
    // One millisecond is enough, since what opens the gate is the new frame and not the time that
    // went by.
    NextFrame(10.001);
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ((std::vector<std::string>{"run gated", "cleanup gated"}), g_Log);
}

TEST_F(DelayedCallTest, DelayedStartRunsInTheFirstMatchingPassAfterScheduling)
{
    const int masks[] = {DCM::kRunFixedFrameRate, DCM::kRunDynamicFrameRate, DCM::kRunStartupFrame};
    for (int mask : masks)
    {
        SCOPED_TRACE(mask);
        g_Log.clear();
        Tag start{"start"}, ordinary{"ordinary"};
        Schedule(ordinary, 0.0f, DCM::kRunFixedFrameRate | DCM::kRunDynamicFrameRate | DCM::kRunStartupFrame);
        // Scheduled second but with the earlier time, so it runs before ordinary. Without a
        // clean-up it leaves a single log entry.
        Schedule(start, -10.0f, DCM::kRunFixedFrameRate | DCM::kRunDynamicFrameRate | DCM::kRunStartupFrame, 0.0f,
                 false);
        m_Calls->Update(DCM::kEndOfFrame);
        EXPECT_TRUE(g_Log.empty());
        // One shared bit between the pass and the call's three-bit mask is enough to run it, and
        // the queue is then empty for the next mask.
        m_Calls->Update(mask);
        EXPECT_EQ((std::vector<std::string>{"run start", "run ordinary", "cleanup ordinary"}), g_Log);
        EXPECT_TRUE(m_Calls->GetCalls().empty());
    }
}

TEST_F(DelayedCallTest, RepeatingCallAloneRunsOncePerPassHoweverLate)
{
    Tag tag{"repeat"};
    Schedule(tag, 0.1f, DCM::kRunDynamicFrameRate, 0.1f);
    NextFrame(20.0); // ten seconds late
    // The call was due at 10.1 and about a hundred periods have gone by, but a pass runs it once
    // and moves it on by one period to 10.2.
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ((std::vector<std::string>{"run repeat"}), g_Log);
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(2u, g_Log.size());
    ASSERT_EQ(1u, m_Calls->GetCalls().size());
    // Two passes move the due time from 10.1 to 10.3. It counts from the previous due time and not
    // from the current time of 20, so the call is still late.
    EXPECT_NEAR(10.3f, m_Calls->GetCalls().begin()->time, 1e-4);
    m_Calls->ClearAll();
}

TEST_F(DelayedCallTest, RepeatingCallInterleavesWithTheCallAfterIt)
{
    // Repeat of rate 0.1 due at t, a single call due at t + 0.05, a pass at t + 0.35.
    Tag repeat{"repeat"}, single{"single"};
    Schedule(repeat, 1.0f, DCM::kRunDynamicFrameRate, 0.1f);
    Schedule(single, 1.05f, DCM::kRunDynamicFrameRate);
    NextFrame(11.35);
    // The repeat runs for 11.0 and is requeued at 11.1, behind the single call at 11.05. Once that
    // has run, the repeat gets another turn and moves to 11.2. This is still before 11.35, but
    // with no other call in between it waits for the next pass.
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ((std::vector<std::string>{"run repeat", "run single", "cleanup single", "run repeat"}), g_Log);
    ASSERT_EQ(1u, m_Calls->GetCalls().size());
    EXPECT_NEAR(11.2f, m_Calls->GetCalls().begin()->time, 1e-4);
    m_Calls->ClearAll();
}

TEST_F(DelayedCallTest, NegativeRateWithTheGatePollsOncePerFrame)
{
    Tag poll{"poll"};
    // A negative rate keeps the call queued after it runs, and the gate bit is what limits it to
    // one run per frame. The second Update in the loop checks that limit.
    Schedule(poll, 0.0f, DCM::kRunDynamicFrameRate | DCM::kWaitForNextFrame, -1.0f);
    for (int frame = 1; frame <= 3; ++frame)
    {
        NextFrame(10.0 + frame * 0.02);
        m_Calls->Update(DCM::kRunDynamicFrameRate);
        m_Calls->Update(DCM::kRunDynamicFrameRate);
        EXPECT_EQ(size_t(frame), g_Log.size());
    }
    // The clean-up is first logged here, because the runs before it kept the user data in use.
    m_Calls->CancelCallDelayed(PPtr<Object>(m_Object), &RunTag);
    EXPECT_EQ("cleanup poll", g_Log.back());
    EXPECT_TRUE(m_Calls->GetCalls().empty());
}

TEST_F(DelayedCallTest, CallOfADestroyedObjectIsDroppedWithItsCleanupInAMatchingPass)
{
    Tag tag{"orphan"};
    Schedule(tag, 0.0f, DCM::kRunDynamicFrameRate);
    // Destroying the owner does not touch the queue. The call is found to be orphaned when a pass
    // with its mode reaches it, and then its clean-up runs without the callback.
    DestroyObjectHighLevel(m_Object);
    m_Object = nullptr;

    m_Calls->Update(DCM::kEndOfFrame); // not its mode: still queued
    EXPECT_TRUE(g_Log.empty());
    EXPECT_EQ(1u, m_Calls->GetCalls().size());
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ((std::vector<std::string>{"cleanup orphan"}), g_Log);
    EXPECT_TRUE(m_Calls->GetCalls().empty());
}

TEST_F(DelayedCallTest, CancellingTheNextCallFromInsideACallbackKeepsThePassGoing)
{
    static Tag victim{"victim"};
    Tag killer{"killer"}, last{"last"};
    // Cancels by OtherRun, so killer and last, which use RunTag on the same object, do not match.
    killer.action = [](Tag& self) { self.manager->CancelCallDelayed(PPtr<Object>(self.object), &OtherRun); };
    Schedule(killer, 0.1f, DCM::kRunDynamicFrameRate);
    victim.manager = m_Calls;
    m_Calls->CallDelayed(&OtherRun, PPtr<Object>(m_Object), 0.2f, &victim, 0.0f, &Cleanup, DCM::kRunDynamicFrameRate);
    Schedule(last, 0.3f, DCM::kRunDynamicFrameRate);

    NextFrame(11.0);
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    // The victim's clean-up comes first because the cancel happens inside killer's callback, and
    // killer's own clean-up waits until that callback returns. The run of last shows that the pass
    // survives losing the entry it would have visited next.
    EXPECT_EQ((std::vector<std::string>{"run killer", "cleanup victim", "cleanup killer", "run last", "cleanup last"}),
              g_Log);
    EXPECT_TRUE(m_Calls->GetCalls().empty());
}

// Receives the call's user data first and the pointer given to the cancel second. Comparing
// addresses picks out a single Tag.
bool MatchesCancelData(void* userData, void* cancelData)
{
    return userData == cancelData;
}

TEST_F(DelayedCallTest, CancelMatchesObjectCallbackAndPredicate)
{
    GameObject* stranger = NewGameObject("stranger");
    Tag a{"a"}, b{"b"}, c{"c"}, d{"d"};
    Schedule(a, 1.0f, DCM::kRunDynamicFrameRate);
    Schedule(b, 2.0f, DCM::kRunDynamicFrameRate);
    m_Calls->CallDelayed(&OtherRun, PPtr<Object>(m_Object), 3.0f, &c, 0.0f, &Cleanup, DCM::kRunDynamicFrameRate);
    m_Calls->CallDelayed(&RunTag, PPtr<Object>(stranger), 4.0f, &d, 0.0f, &Cleanup, DCM::kRunDynamicFrameRate);

    // Both a and b match by object and callback, and the predicate narrows the choice to b.
    m_Calls->CancelCallDelayed(PPtr<Object>(m_Object), &RunTag, &MatchesCancelData, &b);
    EXPECT_EQ((std::vector<std::string>{"cleanup b"}), g_Log);
    EXPECT_EQ(3u, m_Calls->GetCalls().size());

    // Takes a through RunTag and c through OtherRun. The call of d also uses RunTag but stays,
    // because its object is stranger.
    m_Calls->CancelCallDelayedEither(PPtr<Object>(m_Object), &RunTag, &OtherRun);
    EXPECT_EQ((std::vector<std::string>{"cleanup b", "cleanup a", "cleanup c"}), g_Log);
    ASSERT_EQ(1u, m_Calls->GetCalls().size());
    EXPECT_EQ(stranger->GetInstanceID(), m_Calls->GetCalls().begin()->object);
    DestroyObjectHighLevel(stranger);
    m_Calls->ClearAll();
}

TEST_F(DelayedCallTest, CleanupRunsOnlyWithBothCleanupAndUserData)
{
    Tag withBoth{"both"}, noCleanup{"none"};
    Schedule(withBoth, 0.0f, DCM::kRunDynamicFrameRate);
    Schedule(noCleanup, 0.0f, DCM::kRunDynamicFrameRate, 0.0f, false);
    // Clean-up given but no user data: nothing to release.
    m_Calls->CallDelayed([](Object*, void*) { g_Log.push_back("run anonymous"); }, PPtr<Object>(m_Object), 0.0f,
                         nullptr, 0.0f, &Cleanup, DCM::kRunDynamicFrameRate);
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ((std::vector<std::string>{"run both", "cleanup both", "run none", "run anonymous"}), g_Log);
}

TEST_F(DelayedCallTest, ClearAllAndDestructionCleanUpWithoutRunning)
{
    Tag a{"a"}, b{"b"};
    Schedule(a, 1.0f, DCM::kRunDynamicFrameRate);
    Schedule(b, 2.0f, DCM::kRunDynamicFrameRate, 0.5f);
    m_Calls->ClearAll();
    EXPECT_EQ((std::vector<std::string>{"cleanup a", "cleanup b"}), g_Log);
    EXPECT_TRUE(m_Calls->GetCalls().empty());

    g_Log.clear();
    // This manager is not put in the slot, so the fixture's own manager stays registered while
    // this one is destroyed with a call still queued.
    DCM* other = static_cast<DCM*>(Object::Produce(DCM::kClassID, 0, kMemManager, kCreateObjectDefault));
    other->CallDelayed(&RunTag, PPtr<Object>(m_Object), 1.0f, &a, 0.0f, &Cleanup, DCM::kRunDynamicFrameRate);
    DestroySingleObject(other);
    EXPECT_EQ((std::vector<std::string>{"cleanup a"}), g_Log);
}

TEST_F(DelayedCallTest, FreeFunctionSchedulesOnTheSlotManager)
{
    Tag tag{"slot"};
    // No manager is passed, so the call can reach m_Calls only through the slot filled in SetUp.
    CallDelayed(&RunTag, PPtr<Object>(m_Object), 0.0f, &tag, 0.0f, nullptr, DCM::kRunDynamicFrameRate);
    EXPECT_EQ(&GetDelayedCallManager(), m_Calls);
    m_Calls->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ((std::vector<std::string>{"run slot"}), g_Log);
}
} // namespace
