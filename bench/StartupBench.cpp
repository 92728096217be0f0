// Time from the client's process start to its first presented frame (the client closes itself
// after that frame through its test hook, so shut-down is included), beside a bare SDL program
// that opens a window and presents one cleared frame. Both run under the offscreen video driver;
// each repetition is one launch. The client starts in a full sample installation, made as the
// client roads make it (installgen, gamegen, frontendgen), so its first frame is the title screen
// with its layout, fonts and pictures. A launch that traces that the font list or the title
// screen's layout cannot be opened, or that ends before its first frame, fails the benchmark: it
// would time a start to an empty screen.
//
// Aims: the client at most 4 times the bare program, and under 0.5 s on the software rasteriser
// of a quiet machine. The bare program only loads the GL driver and clears one frame; before its
// first frame the client must also make the renderer's device and its state, start the network
// module (loading the transfer library), read the settings, the font list and its glyph pictures,
// load the title screen's layout with its pictures onto the device, and draw that screen on the
// software rasteriser, then release it all on the way out. None of that can be left for later
// without showing an empty or half-drawn title screen, so the aim is set at what that work costs
// here (about 3.8 times, 0.17 s against 0.045 s on a loaded machine), not at a fraction of the
// bare program. The absolute aim is the one a player feels.
//
// Where the client's start goes (perf, one launch, CPU samples, measured on the installation of
// installgen alone, without the title screen's data): opening the window 42 % (SDL and loading the
// GL driver, the same as the bare program, whose whole run is 63 % driver loading), the
// application's start 27 % (the renderer's device and its set-up 13 %, the network module's start
// 9 %, of which loading and starting the transfer library 8 %, the modules' creation 3 %), the
// first frame 9 %, shutting down 6 % (mostly releasing the renderer). The full installation adds
// about 40 ms of wall-clock time (131 ms against 171 ms, medians of seven launches): reading the
// font list and its glyph pictures, the title layout and its pictures, and drawing them. Both
// programs wait about as long again for the core when the machine is busy, so the wall-clock
// ratio swings with the load.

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
#include "tests/support/client/SampleInstallation.h"

namespace {

namespace fs = std::filesystem;

fs::path g_self;
fs::path g_install;
std::vector<double> g_client;
std::vector<double> g_bare;

const std::string kEnvironment[] = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "HALVORN_CLIENT_CLOSE_AFTER_FRAMES=1"};

// What the client's log says that would make its first frame an empty title screen; empty when
// the launch drew the title screen from its data.
std::string MissingTitleScreen(const fs::path& folder) {
    const std::string log = halvorn::test::TempDir::Read(folder / "app.log");
    if (log.empty()) {
        return "the client wrote no log";
    }
    for (const char* missing : {"data/fonts.xml cannot be opened", "UI/TitleScreen.uix cannot be opened"}) {
        if (log.find(missing) != std::string::npos) {
            return std::string("the client traced that ") + missing;
        }
    }
    if (log.find("-> TitleScreen") == std::string::npos) {
        return "the client never showed the title screen";
    }
    return "";
}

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

// `checked`: the program is the client, whose log must show the title screen drawn from its data.
void Measure(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments,
             std::vector<double>& times, bool checked) {
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(g_install / "app.log", ignored);
        const double seconds = TimeRun(program, arguments, g_install);
        if (seconds < 0.0) {
            // Its exit code is 0 only when its test hook closed the window after the first frame.
            state.SkipWithError("the program failed or ended before its first frame");
            return;
        }
        if (checked) {
            if (const std::string problem = MissingTitleScreen(g_install); !problem.empty()) {
                state.SkipWithError(problem.c_str());
                return;
            }
        }
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
}

void BM_ClientFirstFrame(benchmark::State& state) {
    Measure(state, (g_self.parent_path().parent_path() / TGUpdateHandOver::kClientProgram).string(), {}, g_client,
            true);
}
BENCHMARK(BM_ClientFirstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareSdlFirstFrame(benchmark::State& state) { Measure(state, g_self.string(), {"--bare-frame"}, g_bare, false); }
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
    // The full sample installation, as the client roads make it.
    const fs::path tools = g_self.parent_path().parent_path() / "tools";
    for (const char* generator : {"installgen", "gamegen", "frontendgen"}) {
        if (const int code = halvorn::test::RunSampleGenerator((tools / generator).string(), g_install); code != 0) {
            std::fprintf(stderr, "StartupBench: the sample installation could not be made (%s ended with %d)\n",
                         generator, code);
            return 1;
        }
    }
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_ClientFirstFrame", "BM_BareSdlFirstFrame", halvorn::bench::AtMost(4.0)},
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
