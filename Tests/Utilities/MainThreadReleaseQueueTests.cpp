// The main-thread release queue: releases queued from other threads run only when the main thread
// runs the queue, each once, including those that a release queues itself.
#include "Runtime/Utilities/MainThreadReleaseQueue.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// A record that notes on which thread it was freed.
struct Probe
{
    static std::atomic<int> freed;
    static std::atomic<int> freedOffMainThread;
    ~Probe()
    {
        ++freed;
        if (!CurrentThreadIsMainThread())
            ++freedOffMainThread;
    }
};
std::atomic<int> Probe::freed{0};
std::atomic<int> Probe::freedOffMainThread{0};

class MainThreadReleaseQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Thread::InitializeMainThreadID();
        RunQueuedMainThreadReleases();
        Probe::freed = 0;
        Probe::freedOffMainThread = 0;
    }
};

TEST_F(MainThreadReleaseQueue, RecordsQueuedOnOtherThreadsAreFreedWhenTheMainThreadRunsTheQueue)
{
    const int kThreads = 4;
    const int kEach = 2500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kEach; ++i)
                QueueMainThreadDelete(new Probe());
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, Probe::freed.load());
    EXPECT_EQ(size_t(kThreads * kEach), GetQueuedMainThreadReleaseCount());

    EXPECT_EQ(size_t(kThreads * kEach), RunQueuedMainThreadReleases());
    EXPECT_EQ(kThreads * kEach, Probe::freed.load());
    EXPECT_EQ(0, Probe::freedOffMainThread.load());
    EXPECT_EQ(0u, GetQueuedMainThreadReleaseCount());
    EXPECT_EQ(0u, RunQueuedMainThreadReleases());  // each ran once
}

TEST_F(MainThreadReleaseQueue, ReleasesQueuedByAReleaseRunInTheSameCall)
{
    // A record that owns another, as a finalised object may.
    static Probe* owned = nullptr;
    owned = new Probe();
    int outer = 0;
    QueueMainThreadRelease(&outer, [](void* record) {
        ++*static_cast<int*>(record);
        QueueMainThreadDelete(owned);
    });
    EXPECT_EQ(2u, RunQueuedMainThreadReleases());
    EXPECT_EQ(1, outer);
    EXPECT_EQ(1, Probe::freed.load());
}

TEST_F(MainThreadReleaseQueue, OffTheMainThreadNothingRunsAndAnErrorIsLogged)
{
    QueueMainThreadDelete(new Probe());
    QueueMainThreadDelete(static_cast<Probe*>(nullptr));  // nothing to queue
    ASSERT_EQ(1u, GetQueuedMainThreadReleaseCount());
    LogCapture log;
    size_t ran = 99;
    std::thread([&] { ran = RunQueuedMainThreadReleases(); }).join();
    EXPECT_EQ(0u, ran);
    EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "RunQueuedMainThreadReleases: called off the main thread"));
    EXPECT_EQ(0, Probe::freed.load());
    EXPECT_EQ(1u, RunQueuedMainThreadReleases());
    EXPECT_EQ(1, Probe::freed.load());
}
} // namespace
