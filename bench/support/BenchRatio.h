#pragma once
// Runs a benchmark program's registered benchmarks and then prints, for named pairs, how many
// times the measured benchmark's time per iteration is of its baseline's from the same run, each
// beside its aim. A pair that cannot be matched is an error, so that a renamed benchmark or a new
// suffix in a run's name can never hide a result.

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace halvorn::bench {

// Repetitions every benchmark runs unless it sets its own or the command line asks otherwise:
// a ratio is taken between medians, never between single samples.
constexpr int kDefaultRepetitions = 5;

// What a ratio (or a figure) is hoped to be. A miss is printed ("MISSED"), never turned into an
// exit code: speed depends on the machine and its load.
struct Aim {
    enum class Kind { kAtMost, kAtLeast, kNone };
    Kind kind = Kind::kNone;
    double value = 0.0;
};
constexpr Aim AtMost(double value) { return {Aim::Kind::kAtMost, value}; }
constexpr Aim AtLeast(double value) { return {Aim::Kind::kAtLeast, value}; }
// A side pair that only informs; its note says what it shows.
constexpr Aim Informative() { return {Aim::Kind::kNone, 0.0}; }

struct RatioPair {
    // Run names; any repetition, iteration, minimum-time and time-type parts are ignored on both
    // sides ("BM_New/64/repeats:5/real_time" matches "BM_New/64"). The baseline may be the sum of
    // several benchmarks from the same run, "BM_A + BM_B": the sum of their medians.
    std::string_view measured;
    std::string_view baseline;
    Aim aim;
    std::string_view note = {};  // printed after the ratio; required for an informative pair
};

// True when the environment asks for the short run of the test command (HALVORN_BENCH_SHORT set
// and not "0"): every benchmark once, for a moment, so that a pair that can no longer be matched
// fails there. Programs that fix their own iterations or time pick their short form with ShortOr.
bool ShortRun();
// `full` normally, `brief` in the short run. Usable while benchmarks are registered.
int ShortOr(int full, int brief);
double ShortOr(double full, double brief);

// How RunAndPrintRatios runs a program's benchmarks.
struct RunOptions {
    // Runs the repetitions of all benchmarks in a shuffled order (unless the command line says
    // otherwise), so that a change of the machine's load during the run falls on both sides of a
    // pair alike instead of on whichever ran later.
    bool interleaveRepetitions = false;
    // When set, filled with the median seconds per iteration (on the clock its ratios use; the
    // quantile below when one is set) of every benchmark that ran, by its name without the run
    // parts: for figures set against a budget rather than a baseline.
    std::map<std::string, double, std::less<>>* medians = nullptr;
    // Which of each side's repetitions stands for it: the median, or a lower quantile for a
    // program whose sides only ever lose time to the machine (deterministic work in many short
    // interleaved repetitions: the fastest of them are the least disturbed on both sides, so a
    // busy machine moves the ratio less than it moves a median). The pair's line names it.
    double quantile = 0.5;
};

// Reads Google Benchmark's options from the command line (adding kDefaultRepetitions when it sets
// none; in the short run one repetition and a minimum time of 0.01 s), runs the benchmarks it
// selects, reports them on the console, then prints one line per pair:
// "ratio A / B: N.NNx (aim: at most X)" with ", MISSED" when the aim is missed, taken between the
// medians of the repetitions (or the quantile the options name), in real time for benchmarks that
// report real or manual time (GL frames, whose cost is spent in the driver's threads; child
// processes) and in the main thread's CPU time otherwise. A side with fewer than kDefaultRepetitions samples is flagged on its line.
// A pair whose two sides the filter selects but which did not both run without error is reported
// as an error; so are an informative pair without a note and two benchmarks that share a name
// once their suffixes are left out. Returns the exit code for main: 0, or 1 for such an error or
// unknown options.
int RunAndPrintRatios(int argc, char** argv, std::span<const RatioPair> pairs, const RunOptions& options = {});

// Prints one measured figure beside its aim: "figure WHAT: VALUE UNIT (aim: at least X UNIT)",
// with ", MISSED" when missed. Returns whether the aim is met (true for no aim).
bool PrintFigure(std::string_view what, double value, std::string_view unit, Aim aim, int decimals = 1);

}  // namespace halvorn::bench
