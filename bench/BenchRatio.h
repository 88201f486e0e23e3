#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs the registered benchmarks and then prints, per pair (ours, baseline), how many times slower ours
// was than the baseline in the same run (below 1 means faster), in real time and in CPU time. A benchmark
// run in repetitions counts with the median of its repetitions.
namespace bench {

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_nanosPerIteration[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
                m_cpuNanosPerIteration[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const { return find(m_nanosPerIteration, name); }
    double cpuTime(const std::string& name) const { return find(m_cpuNanosPerIteration, name); }

private:
    static double find(const std::map<std::string, std::vector<double>>& times, const std::string& name) {
        // Names carry suffixes such as "/iterations:3/real_time".
        for (const auto& [full, nanos] : times)
            if (full == name || full.rfind(name + "/", 0) == 0)
                return median(nanos);
        return 0;
    }
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    // Per benchmark, each repetition's time per iteration.
    std::map<std::string, std::vector<double>> m_nanosPerIteration;
    std::map<std::string, std::vector<double>> m_cpuNanosPerIteration;
};

// Ours against a baseline, and the ratio aimed for (0: none).
struct RatioPair {
    std::string ours;
    std::string baseline;
    double goal = 0;
};

inline int runWithRatios(int argc, char** argv, const std::vector<RatioPair>& oursAgainstBaseline) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [ours, baseline, goal] : oursAgainstBaseline) {
        const double a = reporter.time(ours), b = reporter.time(baseline);
        const double cpuA = reporter.cpuTime(ours), cpuB = reporter.cpuTime(baseline);
        if (a > 0 && b > 0) {
            std::printf("ratio %s / %s = %.2f (time, lower is better)", ours.c_str(), baseline.c_str(),
                        a / b);
            if (goal > 0)
                std::printf(" goal <= %.2f", goal);
            std::printf("\n");
        }
        if (cpuA > 0 && cpuB > 0)
            std::printf("ratio %s / %s = %.2f (CPU time, lower is better)\n", ours.c_str(), baseline.c_str(),
                        cpuA / cpuB);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
