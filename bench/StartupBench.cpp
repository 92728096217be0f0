// Time from the client's process start to its first presented frame (the client closes itself
// after that frame through its test hook, so shut-down is included), beside a bare SDL program
// that opens a window and presents one cleared frame. Both run under the offscreen video driver;
// each repetition is one launch. Aim: the client at most 1.5 times the bare program (and under
// 0.5 s on the software rasteriser of a quiet machine).
//
// Where the client's start goes (perf, one launch, CPU samples): opening the window 42 % (SDL and
// loading the GL driver, the same as the bare program, whose whole run is 63 % driver loading),
// the application's start 27 % (the renderer's device and its set-up 13 %, the network module's
// start 9 %, of which loading and starting the transfer library 8 %, the modules' creation 3 %),
// the first frame 9 % (drawing the title screen on the software rasteriser, where the bare program
// only clears), shutting down 6 % (mostly releasing the renderer). In CPU time the client costs
// about 1.4 times the bare program (0.48 s against 0.35 s on a loaded machine): the renderer, the
// network module, the title screen and the shut-down are the client's own work, which the bare
// program does not do. Both wait about as long again for the core when the machine is busy, so the
// wall-clock ratio swings between 1.4 and 1.9 times with the load.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "framework/platform/TGUpdateHandOver.h"
#include "platform/BareFrame.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

fs::path g_self;
fs::path g_install;
std::vector<double> g_client;
std::vector<double> g_bare;

const std::string kEnvironment[] = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "HALVORN_CLIENT_CLOSE_AFTER_FRAMES=1"};

// Seconds from start to exit of one run; negative when it failed.
double TimeRun(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    const platform::ProcessId id = platform::StartProcess(program, arguments, folder.c_str(), kEnvironment);
    int exitCode = -1;
    if (id == 0 || !platform::WaitForProcess(id, 60000, &exitCode) || exitCode != 0) {
        return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Measure(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments,
             std::vector<double>& times) {
    for (auto _ : state) {
        const double seconds = TimeRun(program, arguments, g_install);
        if (seconds < 0.0) {
            state.SkipWithError("the program failed");
            return;
        }
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
}

void BM_ClientFirstFrame(benchmark::State& state) {
    Measure(state, (g_self.parent_path().parent_path() / TGUpdateHandOver::kClientProgram).string(), {}, g_client);
}
BENCHMARK(BM_ClientFirstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareSdlFirstFrame(benchmark::State& state) { Measure(state, g_self.string(), {"--bare-frame"}, g_bare); }
BENCHMARK(BM_BareSdlFirstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--bare-frame") == 0) {
        return platform::PresentOneClearedFrame(1024, 768) ? 0 : 1;
    }
    g_self = fs::canonical("/proc/self/exe");
    halvorn::test::TempDir install;
    g_install = install.Path();
    const std::string installgen = (g_self.parent_path().parent_path() / "tools" / "installgen").string();
    if (TimeRun(installgen, {g_install.string()}, g_install) < 0.0) {
        std::fprintf(stderr, "StartupBench: the sample installation could not be made\n");
        return 1;
    }
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_ClientFirstFrame", "BM_BareSdlFirstFrame", halvorn::bench::AtMost(1.5)},
    }};
    const int result = halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
    const double client = Median(g_client);
    const double bare = Median(g_bare);
    if (client > 0.0 && bare > 0.0) {
        const std::string launches = " (median of " + std::to_string(g_client.size()) + " launches)";
        halvorn::bench::PrintFigure("client start to first frame" + launches, client, "s", halvorn::bench::AtMost(0.5),
                                    3);
        halvorn::bench::PrintFigure("bare SDL program to first frame", bare, "s", halvorn::bench::Informative(), 3);
    }
    return result;
}
