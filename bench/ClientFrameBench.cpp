// The client's frame as a player gets it: the client runs as the program does (RunClient from a
// generated installation) on GL offscreen (llvmpipe, the software rasteriser) on the real clock,
// paced by the game's own frame limiter (60 a second), is taken through the title screen and the
// craft selection into the training mission by injected mouse clicks, and once the flight has run
// five seconds, 1,200 frames (20 seconds) are timed at 1024 x 768 and again at 800 x 600. The
// benchmark runs the game's loop itself: it sleeps until the next frame is due, handling the
// messages that arrive, as the program's loop does, and times each frame's work alone (input
// pump, modules, the front end's step with the mission flow, the world and the HUD, the world and
// the screens drawn and the frame shown), never the limiter's sleep.
//
// Aim: the frame's work at the 99th percentile under 16.7 ms, the frame of the game's 60 a
// second, so that the limiter, not the work, sets the pace; the frames over 16.7 ms are counted
// beside it. A mean or a rate would hide the few long frames a player sees as a stutter. Measured
// here with other builds beside it (load 9 to 13, two cores): the median frame about 1.3 ms, the
// 99th percentile 6 to 9 ms at either size, 0 to 4 frames in 1,200 over; the long frames come
// when the software rasteriser's threads wait for a core, and at a load near 13 a run now and
// then misses (18.6 ms at 800 x 600, 16 frames over; 51.5 ms once at a load above the cores).
// A GL frame that never comes, or a client that does not reach the mission, fails the benchmark;
// a slow machine only misses the aim.
//
// The output says how much of that the machine took: around each timed frame the benchmark reads
// how long the client's threads have waited in the kernel's run queues (their schedstat), and
// takes as the frame's loss to the machine the main thread's wait plus the longest wait of another
// thread (the main thread waits for the rasteriser's threads at most as long as for the slowest of
// them). A figure gives the 99th percentile without those losses, a note the load and the waits
// against the time timed; when the percentile without the losses meets the aim, the miss is
// marked "STARVED by the machine" on its line.
//
// Before, the whole frame was compared on the recording device with its drawing alone; that
// device only counts calls, so the ratio (about 2.5 times) weighed the world's update against a
// device that does no work of its own, which no player's frame does. MissionFrameBench keeps the update's own budget per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/MachineLoad.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/world/flow/MissionFlow.h"
#include "platform/Clock.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIButton.h"
#include "ui/UIListBox.h"

namespace {

namespace fs = std::filesystem;
using halvorn::test::ClientRoad;
using halvorn::test::ClientRoadOptions;
using halvorn::test::RoadClock;
using halvorn::test::RoadMission;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;

// The frame of the game's 60 a second (16.67 ms), as the aim is printed.
constexpr double kFrameSeconds = 0.0167;
// Frames timed at each size: 20 seconds of the ride.
const int kFrames = halvorn::bench::ShortOr(1200, 30);
// How long the flight runs before the frames are timed (the short run only needs a mission).
const float kSecondsFlown = static_cast<float>(halvorn::bench::ShortOr(5.0, 0.5));

fs::path g_tools;
GameApplication* g_application = nullptr;

// What the timed frames of one size gave: each frame's work, and the part of it the frame lost
// waiting for cores, in seconds; the load and the threads' waits over the whole stretch.
struct TimedFrames {
    std::vector<double> seconds;
    std::vector<double> lost;
    double loadBefore = -1.0;
    double loadAfter = -1.0;
    double wallSeconds = 0.0;
    // The waits of all the client's threads added up, and the main thread's own.
    double waitedSeconds = 0.0;
    double mainWaitedSeconds = 0.0;
    std::size_t threads = 0;
};
TimedFrames g_frames;

// One frame of the game's loop: sleeps until the frame is due, handling the messages that arrive
// meanwhile, then runs the frame. Answers the frame's work in seconds, or a negative value when no
// frame came (the loop got the quit message, or the frame counter did not move); `lost` gets the
// part of it spent waiting for cores (read around the frame, outside the time taken).
double NextFrame(GameApplication& application, halvorn::bench::ThreadCoreTimes& threads, double& lost) {
    int exitCode = 0;
    std::vector<halvorn::bench::CoreTimes> before;
    std::vector<halvorn::bench::CoreTimes> after;
    // A frame due is run by the first turn that finds no message; a sleep ends at the next frame
    // or at a message, which is handled before the frame.
    for (int turns = 0; turns < 1000; ++turns) {
        const double wait = application.GetTimeToNextFrame();
        if (wait > 0.0) {
            if (application.WaitForMessage(wait) && !application.PumpMessage(exitCode)) {
                return -1.0;
            }
            continue;
        }
        const std::uint32_t frame = application.GetFrameCounter();
        threads.Read(before);
        const std::uint64_t start = platform::MonotonicNanoseconds();
        application.OnIdle();
        const std::uint64_t end = platform::MonotonicNanoseconds();
        threads.Read(after);
        if (application.GetFrameCounter() != frame) {
            lost = static_cast<double>(halvorn::bench::LostToWaiting(before, after)) / 1e9;
            return static_cast<double>(end - start) / 1e9;
        }
    }
    return -1.0;
}

// All the threads' waits added up, and the first one's, between two readings.
void AddWaits(const std::vector<halvorn::bench::CoreTimes>& before, const std::vector<halvorn::bench::CoreTimes>& after,
              TimedFrames& frames) {
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        const std::uint64_t nanoseconds =
            after[i].waiting > before[i].waiting ? after[i].waiting - before[i].waiting : 0;
        const double waited = static_cast<double>(nanoseconds) / 1e9;
        frames.waitedSeconds += waited;
        if (i == 0) {
            frames.mainWaitedSeconds += waited;
        }
    }
}

void BM_ClientFrameGL(benchmark::State& state) {
    if (g_application == nullptr || RoadMission() == nullptr) {
        state.SkipWithError("the client is not in the mission");
        return;
    }
    // Every thread the client runs by now: its own, the rasteriser's, sound and network.
    halvorn::bench::ThreadCoreTimes threads;
    std::vector<halvorn::bench::CoreTimes> first;
    std::vector<halvorn::bench::CoreTimes> last;
    g_frames.threads = threads.GetCount();
    g_frames.loadBefore = halvorn::bench::LoadAverage();
    threads.Read(first);
    const std::uint64_t begun = platform::MonotonicNanoseconds();
    for (auto _ : state) {
        double lost = 0.0;
        const double seconds = NextFrame(*g_application, threads, lost);
        if (seconds < 0.0) {
            state.SkipWithError("the client's loop gave no frame");
            return;
        }
        g_frames.seconds.push_back(seconds);
        g_frames.lost.push_back(lost);
        state.SetIterationTime(seconds);
    }
    g_frames.wallSeconds = static_cast<double>(platform::MonotonicNanoseconds() - begun) / 1e9;
    threads.Read(last);
    AddWaits(first, last, g_frames);
    g_frames.loadAfter = halvorn::bench::LoadAverage();
    state.counters["missionTime"] = RoadMission() != nullptr ? RoadMission()->GetMissionTime() : -1.0;
}
// One repetition: the frames of a repetition are the sample, read by their percentile.
BENCHMARK(BM_ClientFrameGL)->Iterations(kFrames)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);

const UIControl* TitleEntry(const char* name) {
    GameScene* title = RoadScreens().GetScene(SceneManager::TITLE_SCREEN);
    auto* menu = title != nullptr ? dynamic_cast<UIListBox*>(title->FindControl("MainMenu")) : nullptr;
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

const UIControl* TopControl(const char* name) { return RoadTop() != nullptr ? RoadTop()->FindControl(name) : nullptr; }

// Runs the client at the size into the mission and, five seconds into the flight, `measure` inside
// it.
int RunInMission(int width, int height, const std::function<void(GameApplication&)>& measure) {
    ClientRoadOptions options;
    options.width = width;
    options.height = height;
    options.glDevice = true;
    options.clock = RoadClock::kReal;
    options.generators = g_tools;
    ClientRoad road(options);
    if (const std::string problem = road.Install(); !problem.empty()) {
        std::fprintf(stderr, "ClientFrameBench: %s\n", problem.c_str());
        return 1;
    }
    road.ClickControl(
        "menu Training", [] { return RoadSettled(SceneManager::TITLE_SCREEN); }, [] { return TitleEntry("Training"); });
    road.ClickControl(
        "medium craft", [] { return RoadSettled(SceneManager::SELECT_CRAFT); },
        [] { return TopControl("MediumShipButton"); });
    road.ClickControl(
        "begin mission", [] { return RoadSettled(SceneManager::SELECT_CRAFT); },
        [] { return TopControl("ToLobbyButton"); });
    bool measured = false;
    road.Then(
        "five seconds flown",
        [] {
            return RoadMission() != nullptr && RoadMission()->IsFlightStarted() &&
                   RoadScreens().GetTopSceneIndex() == SceneManager::HUD &&
                   RoadMission()->GetMissionTime() >= kSecondsFlown;
        },
        [&](GameApplication& application) {
            g_application = &application;
            measure(application);
            g_application = nullptr;
            measured = true;
        });
    road.CloseWindow("done", [] { return true; });
    const int exitCode = road.Run();
    if (!measured || exitCode != 0) {
        std::fprintf(stderr, "ClientFrameBench: the client did not reach the mission (%s, exit %d)\n",
                     road.FailedAt().c_str(), exitCode);
        return 1;
    }
    return 0;
}

// The 99th percentile of sorted values.
double Percentile99(const std::vector<double>& sorted) {
    const std::size_t count = sorted.size();
    return sorted[std::min(count - 1, (count * 99 + 99) / 100 - 1)];
}

std::size_t CountOver(const std::vector<double>& sorted, double limit) {
    return static_cast<std::size_t>(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), limit));
}

// Prints the frames' work at the 99th percentile against the frame and the frames over it, then
// what the machine took of them: the same without the waits for cores, and whether the machine
// starved the client into a miss.
void PrintFrames(int width, int height, const TimedFrames& frames) {
    std::vector<double> seconds = frames.seconds;
    std::sort(seconds.begin(), seconds.end());
    std::vector<double> own(frames.seconds.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        own[i] = std::max(0.0, frames.seconds[i] - frames.lost[i]);
    }
    std::sort(own.begin(), own.end());
    const std::size_t count = seconds.size();
    const double p99 = Percentile99(seconds);
    const double ownP99 = Percentile99(own);
    const std::size_t over = CountOver(seconds, kFrameSeconds);
    const std::size_t ownOver = CountOver(own, kFrameSeconds);

    // A miss that the waits for cores explain says so on its own line.
    const bool starved = p99 > kFrameSeconds && ownP99 <= kFrameSeconds;
    char what[200];
    std::snprintf(what, sizeof what, "client frame's work on GL at %dx%d, 99th percentile of %zu (median %.2f ms%s)",
                  width, height, count, seconds[count / 2] * 1000.0, starved ? ", STARVED by the machine" : "");
    halvorn::bench::PrintFigure(what, p99 * 1000.0, "ms", halvorn::bench::AtMost(kFrameSeconds * 1000.0), 2);
    std::snprintf(what, sizeof what, "client frames on GL at %dx%d over %.1f ms", width, height,
                  kFrameSeconds * 1000.0);
    char unit[48];
    std::snprintf(unit, sizeof unit, "of %zu frames", count);
    halvorn::bench::PrintFigure(what, static_cast<double>(over), unit, halvorn::bench::Informative(), 0);
    std::snprintf(what, sizeof what,
                  "client frame's work on GL at %dx%d less its waits for cores, 99th percentile (%zu over %.1f ms)",
                  width, height, ownOver, kFrameSeconds * 1000.0);
    halvorn::bench::PrintFigure(what, ownP99 * 1000.0, "ms", halvorn::bench::Informative(), 2);

    const std::string load = halvorn::bench::DescribeLoad(frames.loadBefore, frames.loadAfter);
    const double share = frames.wallSeconds > 0.0 ? frames.mainWaitedSeconds / frames.wallSeconds * 100.0 : 0.0;
    std::printf(
        "note: at %dx%d the main thread waited for a core %.2f s of the %.1f s its frames were timed "
        "(%.0f %%), its %zu threads %.2f s together; %s.\n",
        width, height, frames.mainWaitedSeconds, frames.wallSeconds, share, frames.threads, frames.waitedSeconds,
        load.c_str());
    if (p99 <= kFrameSeconds) {
        return;
    }
    if (starved) {
        std::printf(
            "note: STARVED: the machine starved the client at %dx%d; without the time its frames waited for "
            "cores the 99th percentile is %.2f ms and %zu of the %zu frames over %.1f ms stay over: the miss "
            "above is the machine's, not the client's.\n",
            width, height, ownP99 * 1000.0, ownOver, over, kFrameSeconds * 1000.0);
    } else {
        std::printf(
            "note: the waits for cores do not explain the miss at %dx%d: without them the 99th percentile is "
            "still %.2f ms.\n",
            width, height, ownP99 * 1000.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_tools = fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools";
    constexpr int kSizes[][2] = {{1024, 768}, {800, 600}};
    int result = 0;
    for (const auto& [width, height] : kSizes) {
        g_frames = TimedFrames{};
        const int run = RunInMission(width, height, [&](GameApplication&) {
            if (halvorn::bench::RunAndPrintRatios(argc, argv, {}) != 0) {
                result = 1;
            }
        });
        if (run != 0) {
            result = 1;
        }
        if (g_frames.seconds.size() != static_cast<std::size_t>(kFrames)) {
            std::fprintf(stderr, "ClientFrameBench: %zu of %d frames came at %dx%d\n", g_frames.seconds.size(), kFrames,
                         width, height);
            result = 1;
            continue;
        }
        PrintFrames(width, height, g_frames);
    }
    return result;
}
