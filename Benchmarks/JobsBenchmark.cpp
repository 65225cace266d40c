// Fan-out of 10,000 small independent jobs and a wait for all of them: our JobScheduler (one
// worker per processor but one, the waiter helping) against TBB's task_group and parallel_for
// on its default arena (as many threads as processors).
#include "Runtime/Utilities/JobScheduler.h"

#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
const int kJobCount = 10000;

struct JobData
{
    float seed;
};

// A few hundred nanoseconds of arithmetic, so that dispatch cost dominates but is not alone.
int SmallWork(float seed)
{
    float accumulator = seed;
    for (int i = 0; i < 64; ++i)
        accumulator = std::sqrt(accumulator * accumulator + 1.0f + (float)i);
    return (int)accumulator;
}

int SmallJob(void* data)
{
    return SmallWork(static_cast<JobData*>(data)->seed);
}

struct Inputs
{
    std::vector<JobData> data;
    std::vector<int> results;
    Inputs() : data(kJobCount), results(kJobCount)
    {
        for (int i = 0; i < kJobCount; ++i)
            data[i].seed = (float)i;
    }
};

JobScheduler& SharedScheduler()
{
    static std::unique_ptr<JobScheduler> scheduler(new JobScheduler(
        JobScheduler::WorkerCountForProcessorCount((int)sysconf(_SC_NPROCESSORS_ONLN)), 4));
    return *scheduler;
}

void JobFanOutMirel(benchmark::State& state)
{
    JobScheduler& scheduler = SharedScheduler();
    Inputs inputs;
    for (auto _ : state)
    {
        int group = scheduler.BeginGroup(kJobCount);
        for (int i = 0; i < kJobCount; ++i)
            scheduler.SubmitJob(group, &SmallJob, &inputs.data[i], &inputs.results[i]);
        scheduler.WaitForGroup(group);
        benchmark::DoNotOptimize(inputs.results.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobCount);
}

void JobFanOutTbbTaskGroup(benchmark::State& state)
{
    Inputs inputs;
    for (auto _ : state)
    {
        tbb::task_group group;
        for (int i = 0; i < kJobCount; ++i)
            group.run([&inputs, i] { inputs.results[i] = SmallWork(inputs.data[i].seed); });
        group.wait();
        benchmark::DoNotOptimize(inputs.results.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobCount);
}

void JobFanOutTbbParallelFor(benchmark::State& state)
{
    Inputs inputs;
    for (auto _ : state)
    {
        tbb::parallel_for(0, kJobCount, [&inputs](int i) { inputs.results[i] = SmallWork(inputs.data[i].seed); });
        benchmark::DoNotOptimize(inputs.results.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobCount);
}
} // namespace

BENCHMARK(JobFanOutMirel)->Name("JobFanOut@mirel")->UseRealTime();
BENCHMARK(JobFanOutTbbTaskGroup)->Name("JobFanOut@tbb")->UseRealTime();
BENCHMARK(JobFanOutTbbParallelFor)->Name("JobFanOut@tbb_parallel_for")->UseRealTime();
