// The ratio table compares one row per workload and implementation: a single run as it is, and
// under repetitions only the median, whatever the arguments, threads and timing parts of the name.
#include "Benchmarks/BenchRowName.h"

#include <gtest/gtest.h>

namespace
{
struct RowCase
{
    const char* function;
    const char* args;
    const char* threads;
    const char* aggregate;
    long long repetitions;
    const char* workload;
    const char* implementation;
    bool compared;
};

TEST(BenchRowNameTest, NamesEachRowAndComparesOnlySingleRunsAndMedians)
{
    const RowCase cases[] = {
        // A single run, with and without arguments and threads.
        {"Fill@mirel", "", "", "", 1, "Fill", "mirel", true},
        {"Fill@glm", "256/4", "", "", 1, "Fill/256/4", "glm", true},
        {"Alloc@mimalloc", "64", "threads:8", "", 1, "Alloc/64/threads:8", "mimalloc", true},
        // Repeated (Repetitions(3) or --benchmark_repetitions=5): the runs and the spreads are
        // not compared, the median is, under the same workload as a single run would be.
        {"Fill@mirel", "256", "", "", 3, "Fill/256", "mirel", false},
        {"Fill@mirel", "256", "", "mean", 3, "Fill/256", "mirel", false},
        {"Fill@mirel", "256", "", "median", 3, "Fill/256", "mirel", true},
        {"Fill@mirel", "256", "", "stddev", 3, "Fill/256", "mirel", false},
        {"Fill@mirel", "256", "", "cv", 3, "Fill/256", "mirel", false},
        {"Step@mirel", "", "", "median", 5, "Step", "mirel", true},
        // No implementation in the name.
        {"Fill", "256", "", "", 1, "", "", false},
    };
    for (const RowCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.function) + " args '" + c.args + "' aggregate '" + c.aggregate + "'");
        const BenchRowName row = ReadBenchRowName(c.function, c.args, c.threads, c.aggregate, c.repetitions);
        EXPECT_EQ(row.workload, c.workload);
        EXPECT_EQ(row.implementation, c.implementation);
        EXPECT_EQ(row.compared, c.compared);
    }
}
} // namespace
