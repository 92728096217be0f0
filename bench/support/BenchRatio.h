#pragma once
// Runs a benchmark program's registered benchmarks and then prints, for named pairs, how many
// times the measured benchmark's time per iteration is of its baseline's from the same run.

#include <span>
#include <string_view>

namespace halvorn::bench {

struct RatioPair {
    std::string_view measured;  // full run name, arguments included ("BM_New/64")
    std::string_view baseline;
    double aim = 0.0;  // highest ratio hoped for; 0 prints none
};

// Reads Google Benchmark's options from the command line, runs the benchmarks it selects, reports
// them on the console, then prints one ratio line per pair whose two sides both ran (CPU time per
// iteration, the median over repetitions). Returns the exit code for main: 0, or 1 for unknown options.
int RunAndPrintRatios(int argc, char** argv, std::span<const RatioPair> pairs);

}  // namespace halvorn::bench
