// Shared main of the benchmark programs. Benchmarks are named "<workload>@<implementation>"
// (arguments follow as "/n"); after the usual table this prints, for every workload, how much
// time each other implementation takes relative to ours ("mirel"), since absolute times on a
// shared machine mean little.
//
// A figure is only worth printing when the work it times ran: a benchmark that skipped with an
// error, or during which a script threw (the engine logs a managed exception and carries on, so
// the loop would time the throw), is reported as failed, and so is a row whose name gives no
// implementation or a workload with no "mirel" row to compare with. The program then exits 1,
// naming each failure and the exception's text.
#include "Benchmarks/BenchRowName.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The first exception logged since the last benchmark was reported, and how many there were.
// Scripts may log from the job threads too.
struct ExceptionWatch
{
    std::mutex lock;
    std::string first;
    int count = 0;
};

ExceptionWatch& Watch()
{
    static ExceptionWatch watch;
    return watch;
}

void RecordException(int severity, const char* format, va_list arguments)
{
    if (severity != kLogTypeException)
        return;
    char text[2048];
    std::vsnprintf(text, sizeof(text), format, arguments);
    ExceptionWatch& watch = Watch();
    std::lock_guard<std::mutex> hold(watch.lock);
    if (watch.count++ == 0)
    {
        watch.first = text;
        while (!watch.first.empty() && (watch.first.back() == '\n' || watch.first.back() == ' '))
            watch.first.pop_back();
    }
}

// Empty when nothing was thrown since the last call.
std::string TakeExceptions()
{
    ExceptionWatch& watch = Watch();
    std::lock_guard<std::mutex> hold(watch.lock);
    std::string text;
    if (watch.count > 0)
        text = std::to_string(watch.count) + (watch.count == 1 ? " exception" : " exceptions") +
               " thrown, the first: " + watch.first;
    watch.count = 0;
    watch.first.clear();
    return text;
}

struct Sample
{
    std::string implementation;
    double nanosecondsPerIteration;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reported) override
    {
        std::vector<Run> runs = reported;
        const std::string thrown = TakeExceptions();
        for (Run& run : runs)
        {
            if (!thrown.empty() && !run.error_occurred)
            {
                run.error_occurred = true;
                run.error_message = thrown;
            }
            if (run.error_occurred)
            {
                m_Failures.push_back(run.benchmark_name() + ": " + run.error_message);
                continue;
            }
            if (run.iterations == 0)
                continue;
            const BenchRowName row = ReadBenchRowName(run.run_name.function_name, run.run_name.args, run.run_name.threads,
                                                      run.run_type == Run::RT_Aggregate ? run.aggregate_name : std::string(),
                                                      run.repetitions);
            if (row.implementation.empty())
            {
                m_Failures.push_back(run.benchmark_name() + ": the name gives no \"@<implementation>\" to compare");
                continue;
            }
            // Under repetitions the single runs and the other aggregates are shown in the table
            // above but compared only through their median.
            if (!row.compared)
                continue;
            const std::string& implementation = row.implementation;
            const std::string& workload = row.workload;
            double perIteration = run.GetAdjustedRealTime();
            m_Groups[workload].push_back({implementation, perIteration});
            if (std::find(m_Order.begin(), m_Order.end(), workload) == m_Order.end())
                m_Order.push_back(workload);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (other implementation's time / mirel's time; above 1 means mirel is faster)\n");
        for (const std::string& workload : m_Order)
        {
            const std::vector<Sample>& samples = m_Groups[workload];
            const Sample* ours = nullptr;
            for (const Sample& s : samples)
                if (s.implementation == "mirel")
                    ours = &s;
            if (!ours)
            {
                std::string others;
                for (const Sample& s : samples)
                    others += (others.empty() ? "" : ", ") + s.implementation;
                m_Failures.push_back(workload + ": no \"mirel\" row to compare " + others + " with");
                continue;
            }
            if (samples.size() == 1)
                std::printf("  %-48s mirel alone, nothing to compare\n", workload.c_str());
            for (const Sample& s : samples)
            {
                if (&s == ours)
                    continue;
                std::printf("  %-48s %-10s / mirel = %6.2f\n", workload.c_str(), s.implementation.c_str(),
                            s.nanosecondsPerIteration / ours->nanosecondsPerIteration);
            }
        }
        for (const std::string& failure : m_Failures)
        {
            std::printf("FAILED %s\n", failure.c_str());
            std::fprintf(stderr, "FAILED %s\n", failure.c_str());
        }
        std::fflush(stdout);
    }

    bool Failed() const { return !m_Failures.empty(); }

private:
    std::map<std::string, std::vector<Sample>> m_Groups;
    std::vector<std::string> m_Order;
    std::vector<std::string> m_Failures;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    AddLogListener(&RecordException);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
