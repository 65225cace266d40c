// Shared main of the benchmark programs. Benchmarks are named "<workload>@<implementation>"
// (arguments follow as "/n"); after the usual table this prints, for every workload, how much
// time each other implementation takes relative to ours ("mirel"), since absolute times on a
// shared machine mean little.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
struct Sample
{
    std::string implementation;
    double nanosecondsPerIteration;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.iterations == 0)
                continue;
            std::string name = run.benchmark_name();
            size_t at = name.find('@');
            if (at == std::string::npos)
                continue;
            size_t slash = name.find('/', at);
            std::string implementation = name.substr(at + 1, slash == std::string::npos ? std::string::npos : slash - at - 1);
            std::string workload = name.substr(0, at) + (slash == std::string::npos ? "" : name.substr(slash));
            double perIteration = run.GetAdjustedRealTime();
            m_Groups[workload].push_back({implementation, perIteration});
            if (std::find(m_Order.begin(), m_Order.end(), workload) == m_Order.end())
                m_Order.push_back(workload);
        }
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
                continue;
            for (const Sample& s : samples)
            {
                if (&s == ours)
                    continue;
                std::printf("  %-48s %-10s / mirel = %6.2f\n", workload.c_str(), s.implementation.c_str(),
                            s.nanosecondsPerIteration / ours->nanosecondsPerIteration);
            }
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<Sample>> m_Groups;
    std::vector<std::string> m_Order;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
