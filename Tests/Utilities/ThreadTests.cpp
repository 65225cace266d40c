/*
 * Exercises the locks, the semaphore, the Thread class and the processor count with real threads.
 * Tests that depend on order stamp steps from an atomic counter instead of trusting the clock, and
 * results held in plain variables are read only after the writing thread has been joined. Signal
 * handling and CPU affinity are changed for real, so those tests save the old state and restore it
 * at their end.
 */
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/LightweightLock.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Semaphore.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
TEST(Mutex, IsRecursiveForItsHolder)
{
    Mutex mutex;
    mutex.Lock();
    // The holder may lock again, and each successful TryLock needs its own Unlock. Two holds are
    // open here, hence the two calls below.
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    mutex.Unlock();
    // Fully released: another thread can take it.
    bool taken = false;
    std::thread other([&] {
        // Has to run on another thread: on this one TryLock would succeed even if a hold were left
        // over.
        taken = mutex.TryLock();
        if (taken)
            mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
}

TEST(Mutex, IsLockedAnswersOnlyForOtherHolders)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    {
        Mutex::AutoLock lock(mutex);
        // IsLocked therefore cannot serve to check that the calling thread holds the mutex.
        EXPECT_FALSE(mutex.IsLocked()) << "the holder itself must get false";
        bool lockedSeenFromOther = false;
        std::thread other([&] { lockedSeenFromOther = mutex.IsLocked(); });
        other.join();
        EXPECT_TRUE(lockedSeenFromOther);
    }
    // AutoLock released it at the end of its scope.
    bool lockedAfterScope = true;
    std::thread other([&] { lockedAfterScope = mutex.IsLocked(); });
    other.join();
    EXPECT_FALSE(lockedAfterScope);
}

TEST(LightweightLock, SecondLockerWaitsForTheUnlock)
{
    // Each side stamps its step from one counter: the second locker's acquisition must come after
    // the holder's release, however the two threads are scheduled.
    LightweightLock lock;
    std::atomic<int> steps{0};
    std::atomic<bool> trying{false};
    int acquiredAt = 0, releasedAt = 0;
    lock.Lock();
    std::thread second([&] {
        // Raised just before the attempt, so the holder releases only when this thread is about to
        // lock or already waiting.
        trying = true;
        lock.Lock();
        acquiredAt = ++steps;
        lock.Unlock();
    });
    while (!trying)
        std::this_thread::yield();
    // Stamped while the lock is still held. After the unlock the second thread could take its step
    // first and the numbers would swap.
    releasedAt = ++steps;
    lock.Unlock();
    second.join();
    EXPECT_EQ(1, releasedAt);
    EXPECT_EQ(2, acquiredAt) << "the second locker got the lock while it was held";
}

TEST(LightweightLock, KeepsAPlainCounterConsistentUnderContention)
{
    LightweightLock lock;
    // Deliberately not atomic: if two threads were ever inside the lock together, increments could
    // be lost and the sum would fall short of 4 x 20000 = 80000.
    long counter = 0;
    const int kThreads = 4;
    const int kIncrements = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ((long)kThreads * kIncrements, counter);
}

TEST(Semaphore, CountsPostsAcrossThreads)
{
    Semaphore semaphore;
    // Posts made while nobody waits are counted, so the two waits below return at once. A
    // semaphore that forgot them would hang here.
    semaphore.Post();
    semaphore.Post();
    semaphore.Wait();
    semaphore.Wait();

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            semaphore.Wait();
            ++woken;
        });
    for (int i = 0; i < 3; ++i)
        semaphore.Post();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(3, woken.load());
}

std::atomic<int> gSignalsDelivered{0};
// Does no more than raise an atomic counter, since little else may be done inside a signal
// handler.
void CountSignal(int) { ++gSignalsDelivered; }

TEST(Semaphore, WaitSurvivesInterruptingSignals)
{
    // Without SA_RESTART a signal makes sem_wait fail with EINTR; Wait must keep waiting silently.
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = &CountSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, so that the system call really is interrupted.
    action.sa_flags = 0;
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
    gSignalsDelivered = 0;

    LogCapture log;
    Semaphore semaphore;
    std::atomic<bool> started{false};
    std::atomic<int> steps{0};
    std::atomic<int> returnedAt{0};
    std::thread waiter([&] {
        started = true;
        semaphore.Wait();
        returnedAt = ++steps;
    });
    while (!started)
        std::this_thread::yield();
    // Each signal is sent once the one before has been handled. The pause before each only gives
    // the waiter time to be inside the wait, so that the signals interrupt it.
    for (int i = 1; i <= 5 && returnedAt == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Aimed at the waiter's thread; a signal sent to the whole process could be handled by
        // another thread and would interrupt nothing.
        pthread_kill(waiter.native_handle(), SIGUSR1);
        // The limit keeps a lost signal from hanging the test; the check below then reports it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (gSignalsDelivered.load() < i && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(i, gSignalsDelivered.load()) << "the waiter no longer takes signals: it left the wait";
    }
    // Stamped before the post, because the waiter may return and take its own step as soon as Post
    // is called.
    const int postedAt = ++steps;
    semaphore.Post();
    waiter.join();
    EXPECT_EQ(5, gSignalsDelivered.load());
    EXPECT_LT(postedAt, returnedAt.load()) << "a signal ended the wait before the post";
    EXPECT_TRUE(log.NothingLogged());
    // Restored only after the join, when the waiter can no longer be hit by a signal.
    sigaction(SIGUSR1, &previous, nullptr);
}

TEST(ThreadPriority, LevelsMapOntoThePolicyRange)
{
    struct Case
    {
        int level;
        int start;
        int minimum;
        int maximum;
        int expected;
    };
    const Case cases[] = {
        {1, 31, 15, 47, 23}, // halfway between minimum and start
        {1, 30, 15, 47, 22}, // rounded towards zero
        {2, 31, 15, 47, 31}, // normal is the start priority
        {4, 31, 15, 47, 47}, // high is the maximum
        {0, 31, 15, 47, 15}, // low is the minimum
        {3, 31, 15, 47, 15}, // an unknown level behaves like low
        {-1, 31, 15, 47, 15},
        {1, 0, 0, 0, 0},     // SCHED_OTHER: every level collapses to 0
        {4, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " start " << c.start);
        // Level 1 is (15 + 31) / 2 = 23, and with start 30 the 22.5 is cut to 22.
        EXPECT_EQ(c.expected, Thread::PriorityForLevel(c.level, c.start, c.minimum, c.maximum));
    }
}

TEST(ThreadSleep, IntervalIsWholeSecondsPlusMicroseconds)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long nanoseconds;
    };
    const Case cases[] = {
        {1.5, 1, 500000000}, {0.25, 0, 250000000}, {2.0000004, 2, 0}, {0.0000015, 0, 1000}, {0.0, 0, 0}, {-3.0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        // Fractions are cut to whole microseconds: 0.0000015 s is 1.5 microseconds and gives 1000
        // ns, while the 0.4 microseconds in 2.0000004 vanish. A negative time becomes a zero
        // interval.
        timespec interval = Thread::SleepInterval(c.seconds);
        EXPECT_EQ(c.wholeSeconds, (long)interval.tv_sec);
        EXPECT_EQ(c.nanoseconds, interval.tv_nsec);
    }
}

// State shared between a test and its polling thread. It must stay alive until that thread has
// been joined.
struct Worker
{
    // Set before Run, because the loop reads it at once to ask for the quit signal.
    Thread* thread = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<int> loops{0};
};

void* LoopUntilQuitOrStop(void* data)
{
    Worker* worker = static_cast<Worker*>(data);
    while (!worker->thread->IsQuitSignaled() && !worker->stop)
    {
        ++worker->loops;
        // Keeps the loop from spinning and bounds the delay before a stop request is noticed to
        // about a millisecond plus scheduling.
        Thread::Sleep(0.001);
    }
    return reinterpret_cast<void*>(static_cast<intptr_t>(worker->loops.load()));
}

TEST(Thread, WaitForExitWithQuitStopsAPollingLoop)
{
    LogCapture log;
    Thread thread;
    Worker worker;
    worker.thread = &thread;
    thread.Run(&LoopUntilQuitOrStop, &worker);
    EXPECT_TRUE(thread.IsRunning());
    // `true` raises the quit signal before joining. The loop has no other reason to end here, as
    // `stop` stays false.
    thread.WaitForExit(true);
    // The quit signal remains readable after the join; only the running state is cleared.
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(log.NothingLogged());
}

TEST(Thread, WaitForExitWithoutQuitJoinsButDoesNotRequestQuit)
{
    LogCapture log;
    Thread thread;
    Worker worker;
    worker.thread = &thread;
    thread.Run(&LoopUntilQuitOrStop, &worker);
    // With WaitForExit(false) nobody signals quit, so a helper has to end the loop while this
    // thread is blocked in the join.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        worker.stop = true;
    });
    thread.WaitForExit(false);
    stopper.join();
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(worker.stop.load());
    EXPECT_TRUE(log.NothingLogged());
}

TEST(Thread, CanRunAgainAfterJoiningWithCustomStackSize)
{
    Thread thread;
    std::atomic<int> runs{0};
    // The same object starts a thread three times, first with stack size 0 and then with 256 KB.
    // Each round joins before the next Run.
    for (int i = 0; i < 3; ++i)
    {
        thread.Run(
            [](void* data) -> void* {
                ++*static_cast<std::atomic<int>*>(data);
                return nullptr;
            },
            &runs, i == 0 ? 0 : 256 * 1024, 3);
        thread.WaitForExit(true);
    }
    EXPECT_EQ(3, runs.load());
    // The last argument of Run is kept and reported back as given, which says nothing about where
    // the thread really ran.
    EXPECT_EQ(3, thread.GetProcessor());
}

TEST(Thread, PriorityLevelIsKeptBeforeAndAfterRun)
{
    LogCapture log;
    Thread thread;
    EXPECT_EQ(Thread::kNormalPriority, thread.GetPriority());
    // Set before a thread exists, so the level has to be remembered and survive the Run below.
    thread.SetPriority(Thread::kBelowNormalPriority);
    EXPECT_EQ(Thread::kBelowNormalPriority, thread.GetPriority());
    Worker worker;
    worker.thread = &thread;
    thread.Run(&LoopUntilQuitOrStop, &worker);
    EXPECT_EQ(Thread::kBelowNormalPriority, thread.GetPriority());
    thread.SetPriority(Thread::kHighPriority);
    EXPECT_EQ(Thread::kHighPriority, thread.GetPriority());
    thread.WaitForExit(true);
    EXPECT_TRUE(log.NothingLogged());
}

// A stack size no system grants makes creation fail, leaving running set and no handle.
const size_t kImpossibleStackSize = size_t(1) << 62;

void* DoNothing(void*) { return nullptr; }

TEST(Thread, FailedCreationIsReportedByWaitForExit)
{
    LogCapture log;
    Thread thread;
    // No thread starts, so DoNothing never runs; the failure shows only later, when the thread is
    // waited for.
    thread.Run(&DoNothing, nullptr, kImpossibleStackSize);
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_TRUE(log.ExactlyOneError("Thread shouldn't be running anymore"));
    // The wait clears the running state even though there was nothing to join, so the destructor
    // adds no second message.
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, DestroyingAThreadThatWasNotJoinedWarnsWithItsName)
{
    LogCapture log;
    {
        // The inner scope destroys the thread before the log is checked, as the warning comes from
        // the destructor. The failed creation leaves it marked as running without a real thread
        // behind it.
        Thread thread;
        thread.SetName("MirelLoader");
        thread.Run(&DoNothing, nullptr, kImpossibleStackSize);
    }
    EXPECT_TRUE(log.ExactlyOneError("***Thread 'MirelLoader' was not cleaned up!***"));
}

TEST(Thread, MainThreadIdentityIsThreadSpecific)
{
    Thread::InitializeMainThreadID();
    EXPECT_TRUE(CurrentThreadIsMainThread());
    EXPECT_TRUE(Thread::EqualsCurrentThread(Thread::GetCurrentThreadID()));
    // Both flags start at the opposite of the expected answer, so a thread that never wrote them
    // would fail the test.
    bool mainOnOtherThread = true;
    bool ownIdentityOnOtherThread = false;
    std::thread other([&] {
        mainOnOtherThread = CurrentThreadIsMainThread();
        ownIdentityOnOtherThread = Thread::EqualsCurrentThread(Thread::GetCurrentThreadID());
    });
    other.join();
    EXPECT_FALSE(mainOnOtherThread);
    EXPECT_TRUE(ownIdentityOnOtherThread);
}
} // namespace

// The processor count follows the CPU affinity (taskset), not the machine's processors: the job
// scheduler sizes its workers by it.
TEST(ProcessorCount, FollowsTheThreadsCpuAffinity)
{
    cpu_set_t saved;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(saved), &saved));
    const int allowed = CPU_COUNT(&saved);
    EXPECT_EQ(allowed, GetProcessorCount());
    std::vector<int> cpus;
    // Takes the first two allowed processors by number. They need not be 0 and 1, and with a
    // single allowed one the loop below runs just once.
    for (int cpu = 0; cpu < CPU_SETSIZE && int(cpus.size()) < 2; ++cpu)
        if (CPU_ISSET(cpu, &saved))
            cpus.push_back(cpu);
    for (size_t take = 1; take <= cpus.size(); ++take)
    {
        SCOPED_TRACE(take);
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (size_t i = 0; i < take; ++i)
            CPU_SET(cpus[i], &narrowed);
        ASSERT_EQ(0, sched_setaffinity(0, sizeof(narrowed), &narrowed));
        EXPECT_EQ(int(take), GetProcessorCount());
        // One processor is left for the submitting side: 1 gives no workers, 2 gives one.
        EXPECT_EQ(int(take) - 1, JobScheduler::WorkerCountForProcessorCount(GetProcessorCount()));
    }
    // Affinity belongs to the calling thread and is inherited by threads it starts, so the old set
    // is put back for what runs afterwards.
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(saved), &saved));
    EXPECT_EQ(allowed, GetProcessorCount());
}
