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
// descriptor, where a polling sleep would round every launch up by its step). While it runs, its
// threads' waits for a core are read every 5 ms from their schedstat files (a thread's figures go
// with it, so its last reading stands for it), its main thread's once it has ended, before it is
// collected; the output gives those waits, both sides' CPU time, the client's time beyond the bare
// program's and the load.
//
// Where the client's start goes on the full installation (timestamps at each step of a launch,
// medians of eleven launches pinned to two cores at load 4; 323 ms in all, 364 ms before the cuts
// below; the bare program 0.16 to 0.19 s):
//    21 ms  the process's start: loading its libraries
//    96 ms  the window: SDL and the GL driver, the bare program's own work
//    10 ms  the modules' creation (input, sound: the audio library looks for an output)
//    25 ms  the renderer's device: the GL probe's hidden window and context, which read the
//           driver's limits, 15; that context handed to the device and first bound to the game's
//           window, and the device's set-up, 10
//     7 ms  the modules' start (the front end's: the font list and its twelve font files)
//     3 ms  the input manager's second start
//    17 ms  waiting for the first frame: the frame clock starts at the loop's first turn, and the
//           first frame is due one frame later
//    16 ms  the pointer's picture: ui.tga (1 MB), made once for its three screen sizes
//    26 ms  the title screen: its layout and pictures 24 (ui.tga again: a layout keeps textures
//           of its own), the glyph textures 2
//    50 ms  drawing and showing the first frame (the driver compiles its shaders, uploads textures)
//    45 ms  shutting down: the application and the renderer 35 (the rasteriser's threads finishing
//           the first frame), the process's exit 9
// Taken off the first frame's way (41 ms here): the pointer's picture made for each of its screen
// sizes (three times, 15 ms more), a context of the device's own beside the probe's (9 ms more; the
// other half of its cost is the first binding to the game's window, which stays), the transfer
// library loaded and started by the network module's start (21 ms; now by the first transfer).
// What the first frame still does without is another subsystem's order of work: the wait for it
// (the frame clock's), the title layout's own ui.tga (a layout's textures), the shut-down.
// Kernel page faults are about two fifths of both programs' CPU time on the virtual machine
// measured here: every fresh buffer costs more than its copying.
//
// Aims: the client's start less its threads' waits for cores under 0.5 s, and its wall clock at
// most 5.5 times the bare program's.
// The absolute aim is the one a player feels, judged without what the machine's load took from the
// start (the part of a launch lost to its threads' waits for cores: the main thread's wait and the
// longest of another thread's, as LostToWaiting counts it); the wall clock stands beside it. Less
// those waits the start took 0.31 to 0.35 s here (medians of nine launches, load 4), 0.41 to 0.48 s
// at load 8 to 9, and 0.33 to 0.42 s with four or eight busy loops on its two cores (wall clock
// 0.57 to 0.98 s): under contention the CPU time itself grows by up to a third, which no wait
// explains, so the aim keeps a fifth to spare there, and a start that grows by half misses it on a
// quiet machine. An overloaded machine slows the cores themselves, which no wait shows: at load 9
// to 13 on this virtual machine both programs' CPU time grew 2 to 3 times (a page fault, two fifths
// of their work, took 22 to 48 us at load 8 to 14) and the start less its waits took 0.67 to
// 1.02 s, while the client's start stayed 1.8 to 2.0 times the bare program's, as on a quiet
// machine. So a miss is laid to the machine, and the aim not judged ("SLOWED by the machine"), when
// more threads wanted the machine's cores than it has (the runnable threads, read at every step of
// the launches) and the client kept its pace against the bare program run beside it (their starts
// less waits within the ratio's aim); any other miss is the client's. Only while the machine is
// overloaded can a start that grew but kept within that ratio pass unjudged.
// The ratio belongs to the machine: the client does what the bare program does and 0.15 to 0.2 s
// more wherever it was measured, while the bare program (the GL driver's loading, mostly page
// faults and relocations of its libraries) takes 0.16 to 0.2 s here and about 0.05 s where page
// faults are cheap. Here its medians after the cuts above are 1.9 to 2.0 times at load 4 to 10,
// and lower on starved cores (1.1 to 1.4 times: the client raises its main thread's priority, the
// bare program does not). Where the driver loads in 0.05 s they were 3.9 to 5.5 times at load 10
// to 28 before the cuts, which take about 0.04 s off the client's start, about 0.8 of the ratio
// there (against a bare program of 0.05 s): about 4.7 times at most after them. 5.5 times is that
// and a sixth more, so that it holds on a busy machine of either kind; a start 0.04 s longer
// misses it where the driver loads fast, and here the absolute aim is the one a regression meets
// first.

#include <benchmark/benchmark.h>

#include <fcntl.h>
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
#include <map>
#include <optional>
#include <string>
#include <utility>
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
constexpr double kAimRatio = 5.5;
constexpr double kAimSeconds = 0.5;

// One launch: seconds from start to exit, the CPU time of all its threads, and how long its
// threads stood in a run queue waiting for a core: the main thread's wait, and the part of the
// launch lost to waiting (the main thread's wait plus the longest wait of another thread, as
// LostToWaiting counts it). Waits are negative when they could not be read.
struct Launch {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    double mainWaitSeconds = -1.0;
    double lostSeconds = -1.0;
    // The launch without what it lost to waiting.
    double OwnSeconds() const { return seconds - std::max(0.0, lostSeconds); }
};

// Launches, each side in turn: the benchmark interleaves its repetitions.
const int kLaunches = halvorn::bench::ShortOr(9, 1);

fs::path g_self;
fs::path g_install;
std::vector<Launch> g_client;
std::vector<Launch> g_bare;
double g_loadBefore = -1.0;
// The machine's runnable threads, read at every step of every launch: their sum and the readings.
double g_runnableSum = 0.0;
int g_runnableReadings = 0;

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

// The waits for cores of a running child's threads. A thread's schedstat goes with the thread, so
// each is read at short steps while the child runs and its last reading stands for it (a thread
// that ends loses at most one step of its waits); the main thread's is read once the child has
// ended, before it is collected.
class ChildWaits {
public:
    explicit ChildWaits(platform::ProcessId id) : id_(id), tasks_("/proc/" + std::to_string(id) + "/task") {}
    ~ChildWaits() {
        for (const auto& [thread, seen] : threads_) {
            ::close(seen.file);
        }
    }
    ChildWaits(const ChildWaits&) = delete;
    ChildWaits& operator=(const ChildWaits&) = delete;

    // Reads every thread other than the main one, opening those that started since the last step.
    void Sample() {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(tasks_, error)) {
            const std::string name = entry.path().filename().string();
            if (name == std::to_string(id_) || threads_.contains(name)) {
                continue;
            }
            const int file = ::open((entry.path() / "schedstat").c_str(), O_RDONLY | O_CLOEXEC);
            if (file >= 0) {
                threads_.emplace(name, Seen{file, 0});
            }
        }
        for (auto& [thread, seen] : threads_) {
            if (const auto times = halvorn::bench::ReadCoreTimes(seen.file)) {
                seen.waiting = times->waiting;
            }
        }
    }

    // After the child ended: its main thread's wait and the part of the launch lost to waiting,
    // in seconds; empty when the main thread's figures cannot be read.
    std::optional<std::pair<double, double>> Finish() const {
        const auto main = halvorn::bench::ReadCoreTimes("/proc/" + std::to_string(id_) + "/schedstat");
        if (!main) {
            return std::nullopt;
        }
        std::vector<halvorn::bench::CoreTimes> after{*main};
        for (const auto& [thread, seen] : threads_) {
            after.push_back({0, seen.waiting});
        }
        const std::vector<halvorn::bench::CoreTimes> before(after.size());
        return std::pair{static_cast<double>(main->waiting) / 1e9,
                         static_cast<double>(halvorn::bench::LostToWaiting(before, after)) / 1e9};
    }

private:
    struct Seen {
        int file;
        std::uint64_t waiting;
    };
    platform::ProcessId id_;
    fs::path tasks_;
    std::map<std::string, Seen> threads_;
};

// How often a running child's threads are read: often enough that a thread which ends loses
// little of its waits, seldom enough that the reading takes next to nothing from the child's cores.
constexpr int kSampleMs = 5;

// Waits up to a minute for the child to end without collecting it, reading its threads' waits
// meanwhile; the wait ends the moment the child does (a process descriptor, not a polling sleep,
// which would round every launch up by its step). Whether it ended; empty on a system without
// process descriptors.
std::optional<bool> AwaitEnd(platform::ProcessId id, ChildWaits& waits) {
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, id, 0));
    if (handle < 0) {
        return std::nullopt;
    }
    pollfd ended{handle, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int ready = 0;
    while (ready <= 0 && std::chrono::steady_clock::now() < deadline) {
        ready = ::poll(&ended, 1, kSampleMs);
        if (ready == 0) {
            waits.Sample();
            if (const int runnable = halvorn::bench::RunnableThreads(); runnable >= 0) {
                g_runnableSum += runnable;
                ++g_runnableReadings;
            }
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
    }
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
    ChildWaits waits(id);
    const std::optional<bool> ended = AwaitEnd(id, waits);
    if (ended == false) {
        platform::KillProcess(id);
        platform::WaitForProcess(id, 60000, nullptr);
        return std::nullopt;
    }
    if (ended == true) {
        launch.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (const auto waited = waits.Finish()) {
            launch.mainWaitSeconds = waited->first;
            launch.lostSeconds = waited->second;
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

// Whether every launch of a side has its waits for cores read.
bool WaitsRead(const std::vector<Launch>& launches) {
    return std::all_of(launches.begin(), launches.end(), [](const Launch& l) { return l.lostSeconds >= 0.0; });
}

// The figures of both sides, then what the machine took of them.
void PrintLaunches() {
    const auto wall = [](const Launch& l) { return l.seconds; };
    const auto own = [](const Launch& l) { return l.OwnSeconds(); };
    const auto lost = [](const Launch& l) { return l.lostSeconds; };
    const auto mainWait = [](const Launch& l) { return l.mainWaitSeconds; };
    const auto cpu = [](const Launch& l) { return l.cpuSeconds; };
    const double client = Median(g_client, wall);
    const double bare = Median(g_bare, wall);
    if (client <= 0.0 || bare <= 0.0) {
        return;
    }
    const bool waitsRead = WaitsRead(g_client) && WaitsRead(g_bare);
    const double clientOwn = Median(g_client, own);
    const double bareOwn = Median(g_bare, own);
    const double ownRatio = bareOwn > 0.0 ? clientOwn / bareOwn : 0.0;
    const double loadAfter = halvorn::bench::LoadAverage();
    const double runnable = g_runnableReadings > 0 ? g_runnableSum / g_runnableReadings : -1.0;
    const int cores = halvorn::bench::OnlineCores();
    // More threads wanted the machine's cores than it has while the launches ran (the load
    // average lags a minute behind, and stays high after the work that raised it has ended).
    const bool overloaded = runnable > cores;
    // Work beside the launches also slows the cores themselves (on a virtual machine a page fault,
    // two fifths of both programs' work, costs several times as much while others fault too),
    // which no wait shows. A miss is laid to the machine when it was overloaded and the client kept
    // its pace against the bare program run beside it (their starts less waits within the ratio's
    // aim): the aim is not judged then.
    const bool slowed = waitsRead && clientOwn > kAimSeconds && overloaded && ownRatio <= kAimRatio;
    const std::string launches = " (median of " + std::to_string(g_client.size()) + " launches" +
                                 (slowed ? "; aim 0.5 s not judged: SLOWED by the machine" : "") + ")";
    // The aim is the client's own: what the machine's load took from it (its threads' waits for
    // cores) is left out, and the wall clock stands beside it.
    if (waitsRead) {
        halvorn::bench::PrintFigure("client start to first frame less its threads' waits for cores" + launches,
                                    clientOwn, "s",
                                    slowed ? halvorn::bench::Informative() : halvorn::bench::AtMost(kAimSeconds), 3);
        halvorn::bench::PrintFigure("client start to first frame on the wall clock", client, "s",
                                    halvorn::bench::Informative(), 3);
    } else {
        halvorn::bench::PrintFigure(
            "client start to first frame on the wall clock (its waits for cores unread)" + launches, client, "s",
            halvorn::bench::AtMost(kAimSeconds), 3);
    }
    halvorn::bench::PrintFigure("bare SDL program to first frame", bare, "s", halvorn::bench::Informative(), 3);
    halvorn::bench::PrintFigure("client's start beyond the bare program's (difference of the medians)", client - bare,
                                "s", halvorn::bench::Informative(), 3);
    halvorn::bench::PrintFigure("client CPU time per launch, all threads", Median(g_client, cpu), "s",
                                halvorn::bench::Informative(), 3);
    halvorn::bench::PrintFigure("bare SDL program CPU time per launch, all threads", Median(g_bare, cpu), "s",
                                halvorn::bench::Informative(), 3);
    std::string load = halvorn::bench::DescribeLoad(g_loadBefore, loadAfter);
    if (runnable >= 0.0) {
        char text[96];
        std::snprintf(text, sizeof text, ", %.1f threads runnable on average while the launches ran", runnable);
        load += text;
    }
    if (!waitsRead) {
        std::printf("note: the launches' waits for cores could not be read; %s.\n", load.c_str());
        return;
    }
    std::printf(
        "note: waiting for cores a launch lost %.3f s (client; its main thread waited %.3f s) and %.3f s (bare "
        "program; %.3f s), medians; less those waits the client took %.2f times the bare program's %.3f s; %s.\n",
        Median(g_client, lost), Median(g_client, mainWait), Median(g_bare, lost), Median(g_bare, mainWait), ownRatio,
        bareOwn, load.c_str());
    if (client > kAimSeconds && clientOwn <= kAimSeconds) {
        std::printf(
            "note: STARVED: the wall clock's %.3f s is over %.1f s only through the machine's load; the client's "
            "own start is %.3f s.\n",
            client, kAimSeconds, clientOwn);
    } else if (slowed) {
        std::printf(
            "note: SLOWED: the machine was overloaded and ran both programs slow: less its waits the client's start "
            "is %.3f s, %.2f times the bare program's (within %.1f times); CPU time per launch %.3f s against the bare "
            "program's %.3f s.\n",
            clientOwn, ownRatio, kAimRatio, Median(g_client, cpu), Median(g_bare, cpu));
    } else if (clientOwn > kAimSeconds) {
        std::printf(
            "note: the machine's load does not explain the miss: less its waits the client's start is %.3f s, %.2f "
            "times the bare program's %.3f s; CPU time per launch %.3f s against the bare program's %.3f s.\n",
            clientOwn, ownRatio, bareOwn, Median(g_client, cpu), Median(g_bare, cpu));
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
