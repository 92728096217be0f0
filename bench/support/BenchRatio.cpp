#include "bench/support/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace halvorn::bench {

namespace {

// The seconds per iteration of one benchmark's repetitions, and which clock they come from.
struct Samples {
    std::vector<double> seconds;
    double aggregateMedian = -1.0;  // when only aggregates were reported
    bool realTime = false;
};

// The console report, plus the seconds per iteration of every plain (non-aggregate) run.
class RecordingReporter final : public benchmark::ConsoleReporter {
public:
    // Plain text: the report usually ends up in a log, where colour codes are noise.
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.error_occurred || run.iterations <= 0) {
                continue;
            }
            // Real-time and manual-time benchmarks spend their cost outside the calling thread
            // (driver threads, child processes), which its CPU time would leave out.
            const bool realTime = run.run_name.time_type == "real_time" || run.run_name.time_type == "manual_time";
            const double accumulated = realTime ? run.real_accumulated_time : run.cpu_accumulated_time;
            const double seconds = accumulated / static_cast<double>(run.iterations);
            Samples& samples = samples_[PairName(run.run_name)];
            samples.realTime = realTime;
            if (run.run_type == Run::RT_Iteration) {
                samples.seconds.push_back(seconds);
            } else if (run.aggregate_name == "median") {
                samples.aggregateMedian = seconds;
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    const Samples* Find(std::string_view name) const {
        const auto found = samples_.find(std::string(name));
        return found != samples_.end() ? &found->second : nullptr;
    }

private:
    // The name pairs are given by: the repetition count and time type are left out, so a pair
    // reads the same however its benchmarks are repeated and timed.
    static std::string PairName(benchmark::BenchmarkName name) {
        name.repetitions.clear();
        name.time_type.clear();
        return name.str();
    }

    std::map<std::string, Samples> samples_;
};

// Median seconds per iteration (one slow repetition, when other work shares the machine, does not
// move it), or a negative value when the benchmark did not run.
double Median(const Samples* samples) {
    if (samples == nullptr) {
        return -1.0;
    }
    if (samples->seconds.empty()) {
        return samples->aggregateMedian;
    }
    std::vector<double> sorted = samples->seconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
}

bool AsksForRepetitions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_repetitions", std::strlen("--benchmark_repetitions")) == 0) {
            return true;
        }
    }
    return false;
}

void PrintRatio(const RatioPair& pair, const Samples& measured, const Samples& baseline) {
    const double ratio = Median(&measured) / Median(&baseline);
    std::printf("ratio %.*s / %.*s: %.2fx", static_cast<int>(pair.measured.size()), pair.measured.data(),
                static_cast<int>(pair.baseline.size()), pair.baseline.data(), ratio);
    if (pair.aim > 0.0) {
        std::printf(" (aim: at most %.1fx%s)", pair.aim, ratio > pair.aim ? ", MISSED" : "");
    }
    if (measured.realTime || baseline.realTime) {
        std::printf(" [real time]");
    }
    const std::size_t fewest = std::min(measured.seconds.size(), baseline.seconds.size());
    if (fewest < static_cast<std::size_t>(kDefaultRepetitions)) {
        std::printf(" [only %zu repetitions]", fewest);
    }
    if (!pair.note.empty()) {
        std::printf(" %.*s", static_cast<int>(pair.note.size()), pair.note.data());
    }
    std::printf("\n");
}

}  // namespace

int RunAndPrintRatios(int argc, char** argv, std::span<const RatioPair> pairs) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(kDefaultRepetitions);
    if (!AsksForRepetitions(argc, argv)) {
        arguments.push_back(repetitions.data());
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const RatioPair& pair : pairs) {
        const Samples* measured = reporter.Find(pair.measured);
        const Samples* baseline = reporter.Find(pair.baseline);
        if (Median(measured) < 0.0 || !(Median(baseline) > 0.0)) {
            continue;
        }
        PrintRatio(pair, *measured, *baseline);
    }
    return 0;
}

}  // namespace halvorn::bench
