/*
 * Drives a job scheduler from the outside: a group is begun with a maximum job count, jobs go in
 * as a function, a data pointer and an optional result address, and a wait on the group completes
 * the jobs and frees its number for reuse. The tests vary the worker count, down to zero where a
 * job runs inside the submit call, and also try bad group numbers and surplus jobs. Two tests hold
 * the only worker at a chosen point, so that thread timing does not decide which thread runs a
 * job.
 */
#include "Runtime/Utilities/JobScheduler.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
int Square(void* data)
{
    int value = *static_cast<int*>(data);
    return value * value;
}

// Fills the group with `count` squaring jobs and checks every result after the wait.
void RunSquares(JobScheduler& scheduler, int count)
{
    std::vector<int> inputs(count);
    // A square is never negative, so a result still at -1 exposes a job that did not run. Both
    // vectors get their full size here because the jobs hold pointers into them until the wait.
    std::vector<int> results(count, -1);
    for (int i = 0; i < count; ++i)
        inputs[i] = i;
    int group = scheduler.BeginGroup(count);
    ASSERT_NE(-1, group);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(scheduler.SubmitJob(group, &Square, &inputs[i], &results[i]));
    scheduler.WaitForGroup(group);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(i * i, results[i]) << "job " << i;
}

TEST(JobScheduler, WorkerCountIsOneFewerThanProcessorsCappedAt128)
{
    struct Case
    {
        int processors;
        int workers;
    };
    // Expected is processors minus one, held between 0 and 128: 129 just reaches 128, 200 is cut
    // to it, and 0 and -4 end at 0 rather than below.
    const Case cases[] = {{1, 0}, {2, 1}, {8, 7}, {128, 127}, {129, 128}, {200, 128}, {0, 0}, {-4, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.processors);
        EXPECT_EQ(c.workers, JobScheduler::WorkerCountForProcessorCount(c.processors));
    }
}

TEST(JobScheduler, SingleProcessorRunsEachJobBeforeSubmitReturns)
{
    LogCapture log;
    JobScheduler scheduler(JobScheduler::WorkerCountForProcessorCount(1), 4);
    EXPECT_EQ(0, scheduler.GetWorkerCount());
    int group = scheduler.BeginGroup(2);
    ASSERT_EQ(0, group);
    int input = 7;
    int result = 0;
    std::thread::id ranOn;
    ASSERT_TRUE(scheduler.SubmitJob(group, &Square, &input, &result));
    // Checked before any wait: with no workers the submit call itself has already run the job, 7 *
    // 7 = 49.
    EXPECT_EQ(49, result);
    ASSERT_TRUE(scheduler.SubmitJob(
        group,
        [](void* data) {
            *static_cast<std::thread::id*>(data) = std::this_thread::get_id();
            return 0;
        },
        &ranOn, nullptr));
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
    scheduler.WaitForGroup(group);
    // The group is free again: the next batch gets the same one.
    EXPECT_EQ(0, scheduler.BeginGroup(1));
    scheduler.WaitForGroup(0);
    EXPECT_TRUE(log.NothingLogged());
}

TEST(JobScheduler, ResultsAreVisibleAfterWaitForAnyWorkerCount)
{
    // These become 0, 1, 4 and 128 workers, so the same batches run inline, on a single worker and
    // across many threads.
    for (int processors : {1, 2, 5, 200})
    {
        SCOPED_TRACE(processors);
        LogCapture log;
        JobScheduler scheduler(JobScheduler::WorkerCountForProcessorCount(processors), 4);
        EXPECT_EQ(JobScheduler::WorkerCountForProcessorCount(processors), scheduler.GetWorkerCount());
        for (int batch = 0; batch < 3; ++batch)
            RunSquares(scheduler, 1000);
        RunSquares(scheduler, 1);
        EXPECT_TRUE(log.NothingLogged());
    }
}

TEST(JobScheduler, GroupsInFlightTogetherKeepTheirOwnResults)
{
    JobScheduler scheduler(3, 4);
    const int kJobs = 300;
    std::vector<int> inputs(kJobs);
    std::vector<int> first(kJobs, -1);
    std::vector<int> second(kJobs, -1);
    for (int i = 0; i < kJobs; ++i)
        inputs[i] = i;
    int a = scheduler.BeginGroup(kJobs);
    int b = scheduler.BeginGroup(kJobs);
    ASSERT_NE(a, b);
    for (int i = 0; i < kJobs; ++i)
    {
        ASSERT_TRUE(scheduler.SubmitJob(a, &Square, &inputs[i], &first[i]));
        // Negation differs from the square for each input but 0 (input 3 gives 9 in one group and
        // -3 in the other), so a result stored for the wrong group shows up.
        ASSERT_TRUE(scheduler.SubmitJob(b, [](void* data) { return -*static_cast<int*>(data); }, &inputs[i], &second[i]));
    }
    scheduler.WaitForGroup(b);
    scheduler.WaitForGroup(a);
    for (int i = 0; i < kJobs; ++i)
    {
        ASSERT_EQ(i * i, first[i]);
        ASSERT_EQ(-i, second[i]);
    }
}

TEST(JobScheduler, FifthGroupOfFourIsRefusedAndItsJobsToo)
{
    for (int workers : {0, 2})
    {
        SCOPED_TRACE(workers);
        JobScheduler scheduler(workers, 4);
        // The lowest free number is handed out first, so a fresh scheduler gives 0 to 3. The 10 is
        // only an upper limit; these groups get no jobs.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(i, scheduler.BeginGroup(10));
        {
            LogCapture log;
            EXPECT_EQ(-1, scheduler.BeginGroup(10));
            EXPECT_TRUE(log.ExactlyOneError("JobScheduler: too many job groups"));
        }
        if (workers > 0)
        {
            LogCapture log;
            int input = 3;
            int result = 0;
            EXPECT_FALSE(scheduler.SubmitJob(-1, &Square, &input, &result));
            EXPECT_EQ(0, result) << "a refused job must not run";
            EXPECT_TRUE(log.ExactlyOneError("Invalid job group ID"));
        }
        for (int i = 0; i < 4; ++i)
            scheduler.WaitForGroup(i);
        // Every group was freed by its wait.
        EXPECT_EQ(0, scheduler.BeginGroup(10));
        scheduler.WaitForGroup(0);
    }
}

TEST(JobScheduler, BadGroupNumbersAreRefusedWithOneError)
{
    JobScheduler scheduler(2, 4);
    int input = 2;
    for (int group : {-1, 4, 1000, 1 /* in range but not begun */})
    {
        SCOPED_TRACE(group);
        {
            LogCapture log;
            int result = 0;
            EXPECT_FALSE(scheduler.SubmitJob(group, &Square, &input, &result));
            EXPECT_EQ(0, result);
            EXPECT_TRUE(log.ExactlyOneError("Invalid job group ID"));
        }
        {
            LogCapture log;
            scheduler.WaitForGroup(group);
            EXPECT_TRUE(log.ExactlyOneError("Invalid job group ID"));
        }
    }
    // A wait on a group that was not begun left it usable.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, scheduler.BeginGroup(1));
    for (int i = 0; i < 4; ++i)
        scheduler.WaitForGroup(i);
}

TEST(JobScheduler, GroupWithoutJobsIsFreedByItsWait)
{
    LogCapture log;
    JobScheduler scheduler(2, 4);
    // Five is a maximum, not a promise: the wait must not block for jobs that were never
    // submitted.
    int group = scheduler.BeginGroup(5);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(group, scheduler.BeginGroup(5));
    scheduler.WaitForGroup(group);
    EXPECT_TRUE(log.NothingLogged());
}

TEST(JobScheduler, GroupRoomGrowsInStepsOf256AndIsReused)
{
    struct Case
    {
        int maximumJobs;
        int room;
    };
    // Room is the maximum rounded up to a multiple of 256: 256 stays 256, while 513 needs a third
    // step and gives 768. The 300 comes first so that group 0 owns 512 for the reuse check below.
    const Case cases[] = {{300, 512}, {1, 256}, {256, 256}, {513, 768}};
    JobScheduler scheduler(1, 4);
    // Hold every group so each case lands in a fresh one.
    int groups[4];
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(cases[i].maximumJobs);
        groups[i] = scheduler.BeginGroup(cases[i].maximumJobs);
        ASSERT_EQ(i, groups[i]);
        EXPECT_EQ(cases[i].room, scheduler.GetJobCapacity(groups[i]));
    }
    for (int group : groups)
        scheduler.WaitForGroup(group);
    // A smaller batch keeps the larger array.
    EXPECT_EQ(0, scheduler.BeginGroup(10));
    // A new array for 10 jobs would have room for 256; seeing 512 means the one from the 300-job
    // batch was kept.
    EXPECT_EQ(512, scheduler.GetJobCapacity(0));
    scheduler.WaitForGroup(0);
}

TEST(JobScheduler, MoreJobsThanTheGroupWasBegunWithAreRefused)
{
    JobScheduler scheduler(1, 4);
    int inputs[3] = {1, 2, 3};
    int results[3] = {0, 0, 0};
    int group = scheduler.BeginGroup(2);
    EXPECT_TRUE(scheduler.SubmitJob(group, &Square, &inputs[0], &results[0]));
    EXPECT_TRUE(scheduler.SubmitJob(group, &Square, &inputs[1], &results[1]));
    {
        LogCapture log;
        // A group begun with 2 has room for 256, so the refusal has to compare against the begun
        // count and not the array size.
        EXPECT_FALSE(scheduler.SubmitJob(group, &Square, &inputs[2], &results[2]));
        EXPECT_TRUE(log.ExactlyOneError("more jobs submitted than the group was begun with"));
    }
    scheduler.WaitForGroup(group);
    EXPECT_EQ(1, results[0]);
    EXPECT_EQ(4, results[1]);
    EXPECT_EQ(0, results[2]);
}

// Job bodies for the helping-waiter test.
struct HelpState
{
    // The flags are atomic because threads spin on them. The thread ids are plain: each is written
    // by one job and read only after the group wait.
    std::atomic<bool> blockerStarted{false};
    std::atomic<bool> releaseBlocker{false};
    std::thread::id helperThreads[2];
};

TEST(JobScheduler, WaiterRunsTheGroupsJobsWhileTheWorkerIsBusy)
{
    JobScheduler scheduler(1, 4);
    HelpState state;
    int group = scheduler.BeginGroup(3);
    // Ties up the only worker until the third job sets the release flag. If the waiter did not run
    // jobs itself, the flag would stay false and the test would hang.
    ASSERT_TRUE(scheduler.SubmitJob(
        group,
        [](void* data) {
            HelpState* s = static_cast<HelpState*>(data);
            s->blockerStarted = true;
            while (!s->releaseBlocker)
                std::this_thread::yield();
            return 0;
        },
        &state, nullptr));
    // The only worker is now stuck in the first job.
    while (!state.blockerStarted)
        std::this_thread::yield();
    // Submitted only once the blocker is known to be running; otherwise the waiting thread could
    // pick up the blocker itself and spin in it.
    ASSERT_TRUE(scheduler.SubmitJob(
        group,
        [](void* data) {
            static_cast<HelpState*>(data)->helperThreads[0] = std::this_thread::get_id();
            return 0;
        },
        &state, nullptr));
    ASSERT_TRUE(scheduler.SubmitJob(
        group,
        [](void* data) {
            HelpState* s = static_cast<HelpState*>(data);
            s->helperThreads[1] = std::this_thread::get_id();
            // The release sits in the last job. Were it to run before the second one, the freed
            // worker could take that job and the check on the first thread id would fail.
            s->releaseBlocker = true;
            return 0;
        },
        &state, nullptr));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(std::this_thread::get_id(), state.helperThreads[0]);
    EXPECT_EQ(std::this_thread::get_id(), state.helperThreads[1]);
}

// Holds the first worker that finds nothing to do inside the gap between its failed fetch and
// its idle announcement, until the test has submitted a job.
struct IdleGap
{
    std::mutex mutex;
    std::condition_variable changed;
    // True until a worker has been held once; later calls of the hook then return at once instead
    // of blocking.
    bool armed = true;
    bool workerInGap = false;
    bool submitted = false;
};
IdleGap* s_Gap = nullptr;

void HoldWorkerInIdleGap()
{
    IdleGap& gap = *s_Gap;
    std::unique_lock<std::mutex> lock(gap.mutex);
    if (!gap.armed)
        return;
    gap.armed = false;
    gap.workerInGap = true;
    gap.changed.notify_all();
    // Waiting gives up the mutex, which lets the test read workerInGap and set submitted. The
    // predicate covers a flag set before this wait begins.
    gap.changed.wait(lock, [&] { return gap.submitted; });
}

TEST(JobScheduler, WorkerThatWasAboutToIdleStillPicksUpAJobSubmittedMeanwhile)
{
    IdleGap gap;
    s_Gap = &gap;
    // Installed before the scheduler exists, so that the worker's very first idle goes through it.
    JobScheduler::SetWorkerIdleHookForTests(&HoldWorkerInIdleGap);
    {
        JobScheduler scheduler(1, 4);
        {
            std::unique_lock<std::mutex> lock(gap.mutex);
            gap.changed.wait(lock, [&] { return gap.workerInGap; });
        }
        // The worker has not announced itself idle, so this submit wakes nobody.
        std::atomic<bool> ran{false};
        std::thread::id ranOn;
        struct Data
        {
            std::atomic<bool>* ran;
            std::thread::id* ranOn;
        } data{&ran, &ranOn};
        int group = scheduler.BeginGroup(1);
        ASSERT_TRUE(scheduler.SubmitJob(
            group,
            [](void* p) {
                Data* d = static_cast<Data*>(p);
                *d->ranOn = std::this_thread::get_id();
                d->ran->store(true);
                return 0;
            },
            &data, nullptr));
        {
            // Changing the flag under the mutex keeps it from falling between the worker's
            // predicate check and its sleep, where the notification would be lost.
            std::lock_guard<std::mutex> lock(gap.mutex);
            gap.submitted = true;
        }
        gap.changed.notify_all();

        // The worker must run the job on its own, without the waiter's help. The bound only keeps
        // a regression from hanging the suite; a correct scheduler finishes at once.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls instead of waiting on the group, since that wait could run the job on this thread
        // and hide a sleeping worker.
        while (!ran && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(ran.load()) << "the worker slept through a submitted job";
        scheduler.WaitForGroup(group);
        EXPECT_NE(std::this_thread::get_id(), ranOn);
    }
    // Done after the inner scope has destroyed the scheduler; with a live worker, the hook could
    // run while s_Gap is null.
    JobScheduler::SetWorkerIdleHookForTests(nullptr);
    s_Gap = nullptr;
}

TEST(JobScheduler, ProcessWideSchedulerLivesFromCreateToDestroy)
{
    // Relies on no earlier test in the process leaving a process-wide scheduler behind.
    EXPECT_EQ(nullptr, GetJobScheduler());
    CreateJobScheduler();
    ASSERT_NE(nullptr, GetJobScheduler());
    EXPECT_EQ(4, GetJobScheduler()->GetGroupCount());
    EXPECT_LE(GetJobScheduler()->GetWorkerCount(), 128);
    RunSquares(*GetJobScheduler(), 500);
    DestroyJobScheduler();
    EXPECT_EQ(nullptr, GetJobScheduler());
}
} // namespace
