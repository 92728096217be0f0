#include "bench/support/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace halvorn::bench {

namespace {

// The seconds per iteration of one benchmark's repetitions, and which clock they come from.
struct Samples {
    std::vector<double> seconds;
    double aggregateMedian = -1.0;  // when only aggregates were reported
    bool realTime = false;
    // The first full run name seen under this name, and whether another full name met it there.
    std::string fullName;
    bool ambiguous = false;
    std::string error;  // the message of a run that stopped with an error
};

// A name part that says how a benchmark is run, not which one it is.
bool IsRunPart(std::string_view part) {
    for (const std::string_view prefix : {"repeats:", "iterations:", "min_time:", "min_warmup_time:"}) {
        if (part.starts_with(prefix)) {
            return true;
        }
    }
    return part == "real_time" || part == "process_time" || part == "manual_time";
}

// The name with its run parts left out ("BM_X/64/repeats:3/process_time/real_time" -> "BM_X/64").
std::string IdentityOf(std::string_view name) {
    std::string identity;
    while (!name.empty()) {
        const std::size_t slash = name.find('/');
        const std::string_view part = name.substr(0, slash);
        if (identity.empty() || !IsRunPart(part)) {
            if (!identity.empty()) {
                identity += '/';
            }
            identity += part;
        }
        name = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
    }
    return identity;
}

// The console report, plus the seconds per iteration of every plain (non-aggregate) run.
class RecordingReporter final : public benchmark::ConsoleReporter {
public:
    // Plain text: the report usually ends up in a log, where colour codes are noise.
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            const std::string fullName = run.run_name.str();
            Samples& samples = samples_[IdentityOf(fullName)];
            if (samples.fullName.empty()) {
                samples.fullName = fullName;
            } else if (samples.fullName != fullName) {
                samples.ambiguous = true;
            }
            if (run.error_occurred) {
                samples.error = run.error_message.empty() ? "stopped with an error" : run.error_message;
                continue;
            }
            if (run.iterations <= 0) {
                continue;
            }
            // Real-time and manual-time benchmarks spend their cost outside the calling thread
            // (driver threads, child processes), which its CPU time would leave out.
            const std::string& timeType = run.run_name.time_type;
            const bool realTime = timeType.find("real_time") != std::string::npos || timeType == "manual_time";
            const double accumulated = realTime ? run.real_accumulated_time : run.cpu_accumulated_time;
            const double seconds = accumulated / static_cast<double>(run.iterations);
            samples.realTime = realTime;
            if (run.run_type == Run::RT_Iteration) {
                samples.seconds.push_back(seconds);
            } else if (run.aggregate_name == "median") {
                samples.aggregateMedian = seconds;
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    const std::map<std::string, Samples>& All() const { return samples_; }

    const Samples* Find(std::string_view name) const {
        const auto found = samples_.find(IdentityOf(name));
        return found != samples_.end() ? &found->second : nullptr;
    }

private:
    std::map<std::string, Samples> samples_;
};

// The seconds per iteration that stand for a benchmark: the given quantile of its repetitions
// (0.5, the median: one slow repetition, when other work shares the machine, does not move it),
// interpolated between neighbours; a negative value when the benchmark did not run.
double Quantile(const Samples* samples, double quantile) {
    if (samples == nullptr) {
        return -1.0;
    }
    if (samples->seconds.empty()) {
        return samples->aggregateMedian;
    }
    std::vector<double> sorted = samples->seconds;
    std::sort(sorted.begin(), sorted.end());
    const double position = quantile * static_cast<double>(sorted.size() - 1);
    const std::size_t below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * weight;
}

double Median(const Samples* samples) { return Quantile(samples, 0.5); }

bool HasOption(int argc, char** argv, const char* option) {
    const std::size_t length = std::strlen(option);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, length) == 0 && (argv[i][length] == '\0' || argv[i][length] == '=')) {
            return true;
        }
    }
    return false;
}

// Whether the benchmark library's filter (a POSIX extended expression searched in the name; a
// leading '-' negates it; empty or "all" selects everything) selects a benchmark of this name.
class Filter {
public:
    explicit Filter(std::string pattern) {
        if (pattern.empty() || pattern == "all") {
            pattern = ".";
        }
        negative_ = pattern.front() == '-';
        if (negative_) {
            pattern.erase(0, 1);
        }
        try {
            expression_ = std::regex(pattern, std::regex::extended);
            valid_ = true;
        } catch (const std::regex_error&) {
            valid_ = false;
        }
    }
    bool Selects(std::string_view name) const {
        if (!valid_) {
            return false;
        }
        const std::string text(name);
        const std::string identity = IdentityOf(name);
        const bool found = std::regex_search(text, expression_) || std::regex_search(identity, expression_);
        return found != negative_;
    }

private:
    std::regex expression_;
    bool negative_ = false;
    bool valid_ = false;
};

// " (aim: at most 4x, MISSED)" and the like; empty for no aim.
std::string AimText(const Aim& aim, double value, std::string_view unit) {
    if (aim.kind == Aim::Kind::kNone) {
        return {};
    }
    const bool missed = aim.kind == Aim::Kind::kAtMost ? !(value <= aim.value) : !(value >= aim.value);
    char text[96];
    std::snprintf(text, sizeof text, " (aim: %s %g%.*s%s)", aim.kind == Aim::Kind::kAtMost ? "at most" : "at least",
                  aim.value, static_cast<int>(unit.size()), unit.data(), missed ? ", MISSED" : "");
    return text;
}

// The parts of a baseline that is a sum of benchmarks ("BM_A + BM_B"); one part otherwise.
std::vector<std::string_view> BaselineParts(std::string_view baseline) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t plus = baseline.find(" + ");
        parts.push_back(baseline.substr(0, plus));
        if (plus == std::string_view::npos) {
            return parts;
        }
        baseline.remove_prefix(plus + 3);
    }
}

void PrintRatio(const RatioPair& pair, const Samples& measured, const std::vector<const Samples*>& baseline,
                double quantile) {
    double baselineSeconds = 0.0;
    bool realTime = measured.realTime;
    std::size_t fewest = measured.seconds.size();
    for (const Samples* part : baseline) {
        baselineSeconds += Quantile(part, quantile);
        realTime = realTime || part->realTime;
        fewest = std::min(fewest, part->seconds.size());
    }
    const double ratio = Quantile(&measured, quantile) / baselineSeconds;
    std::printf("ratio %.*s / %.*s: %.2fx", static_cast<int>(pair.measured.size()), pair.measured.data(),
                static_cast<int>(pair.baseline.size()), pair.baseline.data(), ratio);
    if (pair.aim.kind == Aim::Kind::kNone) {
        std::printf(" (informative, no aim)");
    } else {
        std::printf("%s", AimText(pair.aim, ratio, "x").c_str());
    }
    if (realTime) {
        std::printf(" [real time]");
    }
    if (fewest < static_cast<std::size_t>(kDefaultRepetitions)) {
        std::printf(" [only %zu repetitions]", fewest);
    } else if (quantile != 0.5) {
        std::printf(" [%g%% quantile of %zu repetitions]", quantile * 100.0, fewest);
    }
    if (!pair.note.empty()) {
        std::printf(" %.*s", static_cast<int>(pair.note.size()), pair.note.data());
    }
    std::printf("\n");
}

// Why a side that was selected gave no figure; empty when it gave one.
std::string Failure(std::string_view name, const Samples* samples) {
    std::string side(name);
    if (samples == nullptr) {
        return side + " did not run (no benchmark of that name ran)";
    }
    if (samples->ambiguous) {
        return side + " names two benchmarks (" + samples->fullName + " and another)";
    }
    if (!samples->error.empty()) {
        return side + " stopped: " + samples->error;
    }
    if (!(Median(samples) > 0.0)) {
        return side + " reported no time";
    }
    return {};
}

// Prints the pair's line, or says why it has none; false for an error.
bool ReportPair(const RatioPair& pair, const RecordingReporter& reporter, const Filter& filter, double quantile) {
    const auto name = [](std::string_view side) { return std::string(side); };
    if (pair.aim.kind == Aim::Kind::kNone && pair.note.empty()) {
        std::printf("ERROR: pair %s / %s has neither an aim nor a note saying what it shows\n",
                    name(pair.measured).c_str(), name(pair.baseline).c_str());
        return false;
    }
    const Samples* measured = reporter.Find(pair.measured);
    // A side that ran was selected, whatever its name as the pair gives it.
    const auto selected = [&](std::string_view side, const Samples* samples) {
        return samples != nullptr || filter.Selects(side);
    };
    std::string_view leftOut = selected(pair.measured, measured) ? std::string_view() : pair.measured;
    const std::vector<std::string_view> parts = BaselineParts(pair.baseline);
    std::vector<const Samples*> baseline;
    for (const std::string_view part : parts) {
        baseline.push_back(reporter.Find(part));
        if (leftOut.empty() && !selected(part, baseline.back())) {
            leftOut = part;
        }
    }
    if (!leftOut.empty()) {
        std::printf("pair %s / %s not measured: the filter leaves out %s\n", name(pair.measured).c_str(),
                    name(pair.baseline).c_str(), name(leftOut).c_str());
        return true;
    }
    std::string failure = Failure(pair.measured, measured);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (const std::string other = Failure(parts[i], baseline[i]); !other.empty()) {
            failure += (failure.empty() ? "" : "; ") + other;
        }
    }
    if (!failure.empty()) {
        std::printf("ERROR: pair %s / %s: %s\n", name(pair.measured).c_str(), name(pair.baseline).c_str(),
                    failure.c_str());
        std::fprintf(stderr, "ERROR: pair %s / %s: %s\n", name(pair.measured).c_str(), name(pair.baseline).c_str(),
                     failure.c_str());
        return false;
    }
    PrintRatio(pair, *measured, baseline, quantile);
    return true;
}

}  // namespace

bool ShortRun() {
    const char* value = std::getenv("HALVORN_BENCH_SHORT");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

int ShortOr(int full, int brief) { return ShortRun() ? brief : full; }
double ShortOr(double full, double brief) { return ShortRun() ? brief : full; }

int RunAndPrintRatios(int argc, char** argv, std::span<const RatioPair> pairs, const RunOptions& options) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(ShortRun() ? 1 : kDefaultRepetitions);
    std::string minimumTime = "--benchmark_min_time=0.01";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (options.interleaveRepetitions && !HasOption(argc, argv, "--benchmark_enable_random_interleaving")) {
        arguments.push_back(interleave.data());
    }
    if (!HasOption(argc, argv, "--benchmark_repetitions")) {
        arguments.push_back(repetitions.data());
    }
    if (ShortRun() && !HasOption(argc, argv, "--benchmark_min_time")) {
        arguments.push_back(minimumTime.data());
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    const Filter filter(benchmark::GetBenchmarkFilter());
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (HasOption(argc, argv, "--benchmark_list_tests")) {
        return 0;  // nothing ran
    }

    if (options.medians != nullptr) {
        for (const auto& [name, samples] : reporter.All()) {
            if (samples.error.empty() && Median(&samples) > 0.0) {
                (*options.medians)[name] = Quantile(&samples, options.quantile);
            }
        }
    }
    std::printf("\n");
    bool sound = true;
    for (const RatioPair& pair : pairs) {
        sound = ReportPair(pair, reporter, filter, options.quantile) && sound;
    }
    std::fflush(stdout);
    return sound ? 0 : 1;
}

bool PrintFigure(std::string_view what, double value, std::string_view unit, Aim aim, int decimals) {
    const std::string aimText = AimText(aim, value, std::string(" ") + std::string(unit));
    std::printf("figure %.*s: %.*f %.*s%s\n", static_cast<int>(what.size()), what.data(), decimals, value,
                static_cast<int>(unit.size()), unit.data(), aimText.c_str());
    return aimText.find("MISSED") == std::string::npos;
}

}  // namespace halvorn::bench
