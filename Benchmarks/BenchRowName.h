// How the benchmark programs' shared main reads a reported row for its ratio table: which workload
// and implementation the row times, and whether it is the row that stands for the workload.
//
// Benchmarks are registered as "<workload>@<implementation>" with arguments after it. A row of a
// single run stands for itself. When a benchmark repeats (its own Repetitions(n), or the
// --benchmark_repetitions flag) the library reports each repetition and the aggregates mean,
// median, stddev and cv; only the median stands for the workload, so every ratio is of two medians
// and never of two spreads.
#pragma once

#include <string>

struct BenchRowName
{
    std::string workload;       // "Name" plus the arguments and thread count that set the work
    std::string implementation; // after the '@'; empty when the name gives none
    bool compared = false;      // the row that stands for its workload in the ratio table
};

// functionName: "Name@impl"; args: "8/16" or empty; threads: "threads:8" or empty; aggregateName
// empty for a run, else "mean", "median", "stddev", "cv" or a user statistic; repetitions: how
// many times the benchmark ran.
inline BenchRowName ReadBenchRowName(const std::string& functionName, const std::string& args, const std::string& threads,
                                     const std::string& aggregateName, long long repetitions)
{
    BenchRowName row;
    const size_t at = functionName.find('@');
    if (at == std::string::npos)
        return row;
    row.implementation = functionName.substr(at + 1);
    row.workload = functionName.substr(0, at);
    if (!args.empty())
        row.workload += "/" + args;
    if (!threads.empty())
        row.workload += "/" + threads;
    row.compared = aggregateName.empty() ? repetitions <= 1 : aggregateName == "median";
    return row;
}
