#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs the registered benchmarks and then prints, per pair (ours, baseline), how many times slower ours
// was than the baseline in the same run (below 1 means faster).
namespace bench {

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_nanosPerIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const {
        // Names carry suffixes such as "/iterations:3/real_time".
        for (const auto& [full, nanos] : m_nanosPerIteration)
            if (full == name || full.rfind(name + "/", 0) == 0)
                return nanos;
        return 0;
    }

private:
    std::map<std::string, double> m_nanosPerIteration;
};

inline int runWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& oursAgainstBaseline) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [ours, baseline] : oursAgainstBaseline) {
        const double a = reporter.time(ours), b = reporter.time(baseline);
        if (a > 0 && b > 0)
            std::printf("ratio %s / %s = %.2f (time, lower is better)\n", ours.c_str(), baseline.c_str(),
                        a / b);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
