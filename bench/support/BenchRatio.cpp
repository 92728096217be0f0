#include "bench/support/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace halvorn::bench {

namespace {

// The console report, plus the CPU seconds per iteration of every plain (non-aggregate) run.
class RecordingReporter final : public benchmark::ConsoleReporter {
public:
    // Plain text: the report usually ends up in a log, where colour codes are noise.
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.error_occurred || run.iterations <= 0) {
                continue;
            }
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            if (run.run_type == Run::RT_Iteration) {
                samples_[run.run_name.str()].push_back(seconds);
            } else if (run.aggregate_name == "median") {
                // Only aggregates are reported when repetitions are asked for that way.
                medians_[run.run_name.str()] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    // Median seconds per iteration over the repetitions (one slow repetition, when other work
    // shares the machine, does not move it), or a negative value when the benchmark did not run.
    double SecondsPerIteration(std::string_view name) const {
        const std::string key(name);
        if (const auto found = samples_.find(key); found != samples_.end()) {
            std::vector<double> sorted = found->second;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t middle = sorted.size() / 2;
            return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
        }
        const auto median = medians_.find(key);
        return median == medians_.end() ? -1.0 : median->second;
    }

private:
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> medians_;
};

}  // namespace

int RunAndPrintRatios(int argc, char** argv, std::span<const RatioPair> pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const RatioPair& pair : pairs) {
        const double measured = reporter.SecondsPerIteration(pair.measured);
        const double baseline = reporter.SecondsPerIteration(pair.baseline);
        if (measured < 0.0 || baseline <= 0.0) {
            continue;
        }
        const double ratio = measured / baseline;
        std::printf("ratio %.*s / %.*s: %.2fx", static_cast<int>(pair.measured.size()), pair.measured.data(),
                    static_cast<int>(pair.baseline.size()), pair.baseline.data(), ratio);
        if (pair.aim > 0.0) {
            std::printf(" (aim: at most %.1fx%s)", pair.aim, ratio > pair.aim ? ", MISSED" : "");
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace halvorn::bench
