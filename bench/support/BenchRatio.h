#pragma once
// Runs a benchmark program's registered benchmarks and then prints, for named pairs, how many
// times the measured benchmark's time per iteration is of its baseline's from the same run.

#include <span>
#include <string_view>

namespace halvorn::bench {

// Repetitions every benchmark runs unless it sets its own or the command line asks otherwise:
// a ratio is taken between medians, never between single samples.
constexpr int kDefaultRepetitions = 5;

struct RatioPair {
    // Run names without their repetition and time-type parts ("BM_New/64", not
    // "BM_New/64/repeats:5/real_time").
    std::string_view measured;
    std::string_view baseline;
    double aim = 0.0;            // highest ratio hoped for; 0 prints none
    std::string_view note = {};  // printed after the ratio when not empty
};

// Reads Google Benchmark's options from the command line (adding kDefaultRepetitions when it sets
// none), runs the benchmarks it selects, reports them on the console, then prints one line
// "ratio A / B: N.NNx" per pair whose two sides both ran: the median time per iteration over the
// repetitions, in real time for benchmarks that report real or manual time (GL frames, whose cost
// is spent in the driver's threads; child processes) and in the main thread's CPU time otherwise.
// A side with fewer than kDefaultRepetitions samples is flagged on its line. Returns the exit code
// for main: 0, or 1 for unknown options.
int RunAndPrintRatios(int argc, char** argv, std::span<const RatioPair> pairs);

}  // namespace halvorn::bench
