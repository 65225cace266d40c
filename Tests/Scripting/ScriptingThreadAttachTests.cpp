// Worker threads and the four-slot attach table: a thread without a slot never runs managed code.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// Holds a set of threads inside their attachment until released.
class Gate
{
public:
    // Reports the thread and then blocks it until the gate opens. Waiting gives up the mutex, so
    // the others can arrive meanwhile, and a thread that comes after Open passes straight through.
    void Arrive()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++m_Arrived;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Open; });
    }
    void WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_Arrived >= count; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Never set back, so a gate serves for one round only.
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Arrived = 0;
    bool m_Open = false;
};

// Doesn't look at the thread's attachment; a thread without a slot relies on the invocation to
// refuse the call.
void CallCount(ScriptingMethod* count)
{
    ScriptingInvocationNoArgs invocation(count);
    invocation.InvokeIgnoringResult();
}
}

TEST(ScriptingThreadAttach, AFifthThreadGetsNoSlotAndCallsNothing)
{
    MonoClass* probe = TestScriptClass("InvocationProbe");
    WriteStaticInt(probe, "s_Calls", 0);
    ScriptingMethod* count = GetMonoManager().GetScriptingMethodRegistry().GetMethod(probe, "Count", 0);
    ASSERT_NE(count, nullptr);

    Gate gate;
    std::atomic<int> attached{0};
    std::vector<std::thread> holders;
    for (int i = 0; i < kScriptingAttachSlots; ++i)
    {
        holders.emplace_back([&] {
            // Declared before the wait at the gate and destroyed when the lambda ends, so the slot
            // stays taken for as long as the gate is shut.
            ScopedScriptingThreadAttach attach(GetScriptingRootDomain());
            if (attach.IsAttached())
            {
                ++attached;
                CallCount(count);
            }
            // Reached whether or not the attach succeeded; a thread that skipped it would leave
            // WaitFor blocked for good.
            gate.Arrive();
        });
    }
    // Only when all holders have arrived is the table known to be full, so the fifth thread can't
    // win a slot by being early.
    gate.WaitFor(kScriptingAttachSlots);

    LogCapture capture;
    // Both flags start as true, so false can only come from the thread. They are plain bools
    // because they are read after the join.
    bool fifthAttached = true;
    bool fifthDetached = true;
    std::thread fifth([&] {
        ScopedScriptingThreadAttach attach(GetScriptingRootDomain());
        fifthAttached = attach.IsAttached();
        // A caller that ignores the token is still stopped at the invocation.
        CallCount(count);
        fifthDetached = DetachCurrentThreadFromScriptingRuntime();
    });
    // Joined before the gate opens; the other way round, a holder could leave and free a slot for
    // the fifth thread.
    fifth.join();
    gate.Open();
    for (std::thread& holder : holders)
        holder.join();

    EXPECT_EQ(attached.load(), kScriptingAttachSlots);
    EXPECT_FALSE(fifthAttached);
    EXPECT_FALSE(fifthDetached);
    // Four, one call per holder: the fifth thread's call left only the single error counted below.
    EXPECT_EQ(ReadStaticInt(probe, "s_Calls"), kScriptingAttachSlots);
    EXPECT_EQ(capture.CountMatching(kLogTypeError, "Thread is not attached to scripting runtime"), 1u);

    // The slots are free again once their holders left.
    std::thread later([&] {
        ScopedScriptingThreadAttach attach(GetScriptingRootDomain());
        fifthAttached = attach.IsAttached();
        if (attach)
            CallCount(count);
    });
    later.join();
    EXPECT_TRUE(fifthAttached);
    // 4 + 1 = 5, so a reused slot allows real calls and not just an attached state.
    EXPECT_EQ(ReadStaticInt(probe, "s_Calls"), kScriptingAttachSlots + 1);
}

TEST(ScriptingThreadAttach, NestedAttachesShareOneSlot)
{
    // Each flag starts at the opposite of what is expected, so a worker that returned early would
    // fail the checks.
    bool inner = false, detachedOuter = false, detachedAgain = true;
    std::thread worker([&] {
        ASSERT_NE(AttachCurrentThreadToScriptingRuntime(GetScriptingRootDomain()), 0u);
        {
            ScopedScriptingThreadAttach nested(GetScriptingRootDomain());
            inner = nested.IsAttached();
        }
        // Still attached after the nested scope: the count went 2 -> 1.
        detachedOuter = DetachCurrentThreadFromScriptingRuntime();
        // The outer detach took the count from 1 to 0 and returned true; with nothing left to give
        // back, this one returns false.
        detachedAgain = DetachCurrentThreadFromScriptingRuntime();
    });
    worker.join();
    EXPECT_TRUE(inner);
    EXPECT_TRUE(detachedOuter);
    EXPECT_FALSE(detachedAgain);
}

TEST(ScriptingThreadAttach, WithoutARuntimeDomainAThreadAttachesToNothing)
{
    // A host that runs no scripts hands no domain: the loading thread must not reach the runtime.
    ScriptingThreadIdentity identity = 1;
    bool scopedAttached = true;
    std::thread worker([&] {
        identity = AttachCurrentThreadToScriptingRuntime(nullptr);
        // Both ways of attaching are tried with a null domain: the plain function answers identity
        // 0, and the scoped form reports that it isn't attached.
        ScopedScriptingThreadAttach attach(nullptr);
        scopedAttached = attach.IsAttached();
    });
    worker.join();
    EXPECT_EQ(identity, 0u);
    EXPECT_FALSE(scopedAttached);
}
