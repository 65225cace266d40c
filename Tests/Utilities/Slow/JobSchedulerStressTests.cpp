/*
 * Floods a JobScheduler with tiny jobs from four threads at once and checks that each job wrote
 * its own result. A submitter begins a group, submits a batch into it, waits for the group and
 * then compares its private result array; failures meet in one atomic counter. The whole run is
 * repeated for several worker counts.
 */
#include "Runtime/Utilities/JobScheduler.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
int AddIndex(void* data)
{
    // The mask keeps the result within 0 to 0x7fffffff, so a job can never return the -1 that
    // marks an unwritten slot.
    return (int)(reinterpret_cast<intptr_t>(data) & 0x7fffffff);
}

// Several threads each run batches of tiny jobs in their own group at the same time, so that
// workers keep moving between groups while groups are begun and freed.
TEST(JobSchedulerStress, ManyTinyJobsFromConcurrentSubmitters)
{
    for (int workers : {1, 3, 7})
    {
        SCOPED_TRACE(workers);
        LogCapture log;
        JobScheduler scheduler(workers, 4);
        const int kSubmitters = 4;
        const int kBatches = 50;
        const int kJobsPerBatch = 500; // 4 x 50 x 500 = 100,000 jobs per worker count
        // Atomic because the submitters may add to it at the same time.
        std::atomic<int> badBatches{0};
        std::vector<std::thread> submitters;
        for (int s = 0; s < kSubmitters; ++s)
            submitters.emplace_back([&] {
                // One array per submitter, reused for each batch. Jobs write straight into it, so
                // it must not be read, refilled or freed before WaitForGroup returns.
                std::vector<int> results(kJobsPerBatch);
                for (int batch = 0; batch < kBatches; ++batch)
                {
                    int group = scheduler.BeginGroup(kJobsPerBatch);
                    // A negative number means no group was given; the batch counts as bad and no
                    // job is submitted.
                    if (group < 0)
                    {
                        ++badBatches;
                        continue;
                    }
                    std::fill(results.begin(), results.end(), -1);
                    for (int i = 0; i < kJobsPerBatch; ++i)
                        scheduler.SubmitJob(group, &AddIndex, reinterpret_cast<void*>((intptr_t)(i + batch)),
                                            &results[i]);
                    scheduler.WaitForGroup(group);
                    for (int i = 0; i < kJobsPerBatch; ++i)
                        if (results[i] != i + batch)
                        {
                            ++badBatches;
                            break;
                        }
                }
            });
        for (std::thread& submitter : submitters)
            submitter.join();
        EXPECT_EQ(0, badBatches.load());
        EXPECT_TRUE(log.NothingLogged());
    }
}
} // namespace
