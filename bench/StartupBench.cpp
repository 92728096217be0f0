// Time from the client's process start to its first presented frame (the client closes itself
// after that frame through its test hook, so shut-down is included: the software rasteriser draws
// the frame in its own threads, and the client's end waits for them), beside a bare SDL program
// that opens a window and presents one cleared frame. Both run under the offscreen video driver;
// each repetition is one launch, nine of each side in a shuffled order, so that a change of the
// machine's load falls on both. The client starts in a full sample installation, made as the
// client roads make it (installgen, gamegen, frontendgen), so its first frame is the title screen
// with its layout, fonts and pictures. A launch that traces that the font list or the title
// screen's layout cannot be opened, or that ends before its first frame, fails the benchmark: it
// would time a start to an empty screen. A launch's end is seen the moment it comes (a process
// descriptor, where a polling sleep would round every launch up by its step), and before the
// launch is collected its main thread's wait for a core is read from its schedstat; the output
// gives those waits, both sides' CPU time, the client's time beyond the bare program's and the load.
//
// Where the client's start goes on the full installation (timestamps at each step of a launch,
// medians of eleven launches pinned to two cores at load 6; 415 ms in all, the bare program
// 0.18 to 0.21 s):
//    42 ms  the process's start: loading its libraries (35 against the bare program's 16)
//   102 ms  the window: SDL and the GL driver, the bare program's own work
//    10 ms  the modules' creation (input 3, sound 7: the audio library looks for an output)
//    43 ms  the renderer's device: the GL probe's hidden window and context that read the
//           driver's limits 19, the device's own context 22
//    22 ms  the network module's start: loading and starting the transfer library
//     6 ms  the front end's start: the font list and its twelve font files 4
//     3 ms  the input manager's second start
//    17 ms  waiting for the first frame: the frame clock starts at the loop's first turn, and the
//           first frame is due one frame later
//    38 ms  the pointer's pictures: ui.tga (1 MB) made once for each screen size listed, three
//    20 ms  the title screen: its layout and pictures 14, the glyph textures of the fonts' 1.6
//           copies (its scale at 1024 x 768) 6; the base fonts' glyph textures 2 more
//    44 ms  drawing and showing the first frame (the driver compiles its shaders, uploads textures)
//    54 ms  shutting down: releasing the renderer 29 (the rasteriser's threads finishing the
//           first frame), the application 8, the process's exit 11
// What the first frame does not need among them: two of the pointer's three pictures (about
// 15 ms), the probe's context beside the device's (19 ms), the transfer library before anything
// is fetched (22 ms), the base fonts' glyph textures at the 1.6 scale (2 ms) and the wait for the
// first frame (17 ms). Each is its own subsystem's order of work (the pointer's records, the
// OpenGL layer's probe, the modules' start, the screen manager's font textures, the frame clock),
// not the start-up's; the start-up itself runs nothing its first frame does without.
// Kernel page faults are about two fifths of both programs' CPU time on the virtual machine
// measured here: every fresh buffer (the 1 MB pointer picture three times over) costs more than
// its copying.
//
// Aims: the client at most 6 times the bare program, and under 0.5 s. The client does what the
// bare program does and about 0.2 s more on the software rasteriser (above). That 0.2 s is about
// the same where the GL driver loads in 0.05 s as where it takes 0.2 s, so the ratio depends on
// the machine more than on the client: 3.9 to 5.5 times (medians of five launches) where the
// driver loads fast, at load 10 to 28, 1.8 to 3.3 times where it loads slowly, at load 5 to 11.
// The earlier aim, 4 times, was the first fast machine's measure with nothing to spare. 6 times is
// the highest of those medians and a tenth more, so that it holds on a busy machine, and a start
// that grows by a tenth of a second still misses it where the driver loads fast (about 2 times
// more), and the absolute figure where it loads slowly. The absolute aim is the one a player
// feels: start to first frame on the software rasteriser; 0.23 to 0.29 s where the driver loads
// fast, 0.37 to 0.43 s at load 5 where it loads slowly. At load 8 there the client's main thread
// waited for a core 0.4 to 0.6 s a launch and the start took 0.94 to 1.12 s, 0.49 to 0.50 s
// without those waits: on that machine the aim holds only while it is not starved, and the
// output says when it is (the main thread's wait explains the miss).

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "bench/support/MachineLoad.h"
#include "framework/platform/TGUpdateHandOver.h"
#include "platform/BareFrame.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/client/SampleInstallation.h"

namespace {

namespace fs = std::filesystem;

// The aims (see above).
constexpr double kAimRatio = 6.0;
constexpr double kAimSeconds = 0.5;

// One launch: seconds from start to exit, the CPU time of all its threads, and how long its main
// thread stood in a run queue waiting for a core (negative when it could not be read).
struct Launch {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    double mainWaitSeconds = -1.0;
};

// Launches, each side in turn: the benchmark interleaves its repetitions.
const int kLaunches = halvorn::bench::ShortOr(9, 1);

fs::path g_self;
fs::path g_install;
std::vector<Launch> g_client;
std::vector<Launch> g_bare;
double g_loadBefore = -1.0;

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

double CpuSecondsOfChildren() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Waits up to a minute for the child to end without collecting it, so that its main thread's
// schedstat can still be read; the wait ends the moment the child does (a process descriptor, not
// a polling sleep, which would round every launch up by its step). Whether it ended; empty on a
// system without process descriptors.
std::optional<bool> AwaitEnd(platform::ProcessId id) {
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, id, 0));
    if (handle < 0) {
        return std::nullopt;
    }
    pollfd ended{handle, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&ended, 1, 60000);
    } while (ready < 0 && errno == EINTR);
    ::close(handle);
    return ready > 0;
}

// One run, measured; empty when it failed (its exit code is 0 only when its test hook closed the
// window after the first frame).
std::optional<Launch> TimeRun(const std::string& program, const std::vector<std::string>& arguments,
                              const fs::path& folder) {
    const double cpuBefore = CpuSecondsOfChildren();
    const auto start = std::chrono::steady_clock::now();
    const platform::ProcessId id = platform::StartProcess(program, arguments, folder.c_str(), kEnvironment);
    if (id == 0) {
        return std::nullopt;
    }
    Launch launch;
    const std::optional<bool> ended = AwaitEnd(id);
    if (ended == false) {
        platform::KillProcess(id);
        platform::WaitForProcess(id, 60000, nullptr);
        return std::nullopt;
    }
    if (ended == true) {
        launch.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (const auto times = halvorn::bench::ReadCoreTimes("/proc/" + std::to_string(id) + "/schedstat")) {
            launch.mainWaitSeconds = static_cast<double>(times->waiting) / 1e9;
        }
    }
    int exitCode = -1;
    if (!platform::WaitForProcess(id, 60000, &exitCode) || exitCode != 0) {
        return std::nullopt;
    }
    if (!ended) {
        launch.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    launch.cpuSeconds = CpuSecondsOfChildren() - cpuBefore;
    return launch;
}

// `checked`: the program is the client, whose log must show the title screen drawn from its data.
void Measure(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments,
             std::vector<Launch>& launches, bool checked) {
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(g_install / "app.log", ignored);
        const std::optional<Launch> launch = TimeRun(program, arguments, g_install);
        if (!launch) {
            state.SkipWithError("the program failed or ended before its first frame");
            return;
        }
        if (checked) {
            if (const std::string problem = MissingTitleScreen(g_install); !problem.empty()) {
                state.SkipWithError(problem.c_str());
                return;
            }
        }
        launches.push_back(*launch);
        state.SetIterationTime(launch->seconds);
    }
}

void BM_ClientFirstFrame(benchmark::State& state) {
    Measure(state, (g_self.parent_path().parent_path() / TGUpdateHandOver::kClientProgram).string(), {}, g_client,
            true);
}
BENCHMARK(BM_ClientFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(kLaunches)->Unit(benchmark::kMillisecond);

void BM_BareSdlFirstFrame(benchmark::State& state) { Measure(state, g_self.string(), {"--bare-frame"}, g_bare, false); }
BENCHMARK(BM_BareSdlFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(kLaunches)->Unit(benchmark::kMillisecond);

// The median of one value of the launches; negative when there are none.
template <typename Value>
double Median(const std::vector<Launch>& launches, Value value) {
    std::vector<double> values;
    for (const Launch& launch : launches) {
        values.push_back(value(launch));
    }
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

// The figures of both sides, then what the machine took of them.
void PrintLaunches() {
    const double client = Median(g_client, [](const Launch& l) { return l.seconds; });
    const double bare = Median(g_bare, [](const Launch& l) { return l.seconds; });
    if (client <= 0.0 || bare <= 0.0) {
        return;
    }
    const double clientWait = Median(g_client, [](const Launch& l) { return l.mainWaitSeconds; });
    const double bareWait = Median(g_bare, [](const Launch& l) { return l.mainWaitSeconds; });
    // The start without the time its main thread, the start's one path, stood waiting for a core.
    const double clientOwn =
        Median(g_client, [](const Launch& l) { return l.seconds - std::max(0.0, l.mainWaitSeconds); });
    const bool missed = client > kAimSeconds;
    const bool starved = missed && clientWait > 0.0 && clientOwn <= kAimSeconds;
    const std::string launches = " (median of " + std::to_string(g_client.size()) + " launches" +
                                 (starved ? ", STARVED by the machine" : "") + ")";
    halvorn::bench::PrintFigure("client start to first frame" + launches, client, "s",
                                halvorn::bench::AtMost(kAimSeconds), 3);
    halvorn::bench::PrintFigure("bare SDL program to first frame", bare, "s", halvorn::bench::Informative(), 3);
    halvorn::bench::PrintFigure("client's start beyond the bare program's (difference of the medians)", client - bare,
                                "s", halvorn::bench::Informative(), 3);
    halvorn::bench::PrintFigure("client CPU time per launch, all threads",
                                Median(g_client, [](const Launch& l) { return l.cpuSeconds; }), "s",
                                halvorn::bench::Informative(), 3);
    halvorn::bench::PrintFigure("bare SDL program CPU time per launch, all threads",
                                Median(g_bare, [](const Launch& l) { return l.cpuSeconds; }), "s",
                                halvorn::bench::Informative(), 3);
    const std::string load = halvorn::bench::DescribeLoad(g_loadBefore, halvorn::bench::LoadAverage());
    if (clientWait < 0.0 || bareWait < 0.0) {
        std::printf("note: the launches' waits for cores could not be read; %s.\n", load.c_str());
        return;
    }
    std::printf(
        "note: the main threads waited for a core %.3f s a launch (client) and %.3f s (bare program), "
        "medians; %s.\n",
        clientWait, bareWait, load.c_str());
    if (starved) {
        std::printf(
            "note: STARVED: without the time its main thread waited for a core the client's start took "
            "%.3f s (median): the miss above is the machine's, not the client's.\n",
            clientOwn);
    } else if (missed) {
        std::printf(
            "note: the waits for cores do not explain the miss: without them the client's start took "
            "%.3f s (median).\n",
            clientOwn);
    }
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
        {"BM_ClientFirstFrame", "BM_BareSdlFirstFrame", halvorn::bench::AtMost(kAimRatio)},
    }};
    g_loadBefore = halvorn::bench::LoadAverage();
    const int result = halvorn::bench::RunAndPrintRatios(argc, argv, pairs, {.interleaveRepetitions = true});
    PrintLaunches();
    return result;
}
