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
// then misses (18.6 ms at 800 x 600, 16 frames over).
// A GL frame that never comes, or a client that does not reach the mission, fails the benchmark;
// a slow machine only misses the aim.
//
// Before, the whole frame was compared on the recording device with its drawing alone; that
// device only counts calls, so the ratio (about 2.5 times) weighed the world's update against a
// device that does no work of its own, which no player's frame does. MissionFrameBench keeps the update's own budget per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "bench/support/BenchRatio.h"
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
// Every timed frame's work, in seconds, of the size being measured.
std::vector<double> g_frameSeconds;

// One frame of the game's loop: sleeps until the frame is due, handling the messages that arrive
// meanwhile, then runs the frame. Answers the frame's work in seconds, or a negative value when no
// frame came (the loop got the quit message, or the frame counter did not move).
double NextFrame(GameApplication& application) {
    int exitCode = 0;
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
        const std::uint32_t before = application.GetFrameCounter();
        const std::uint64_t start = platform::MonotonicNanoseconds();
        application.OnIdle();
        const std::uint64_t end = platform::MonotonicNanoseconds();
        if (application.GetFrameCounter() != before) {
            return static_cast<double>(end - start) / 1e9;
        }
    }
    return -1.0;
}

void BM_ClientFrameGL(benchmark::State& state) {
    if (g_application == nullptr || RoadMission() == nullptr) {
        state.SkipWithError("the client is not in the mission");
        return;
    }
    for (auto _ : state) {
        const double seconds = NextFrame(*g_application);
        if (seconds < 0.0) {
            state.SkipWithError("the client's loop gave no frame");
            return;
        }
        g_frameSeconds.push_back(seconds);
        state.SetIterationTime(seconds);
    }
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

// Prints the frames' work at the 99th percentile against the frame, and the frames over it.
void PrintFrames(int width, int height, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    const std::size_t count = seconds.size();
    const std::size_t index = std::min(count - 1, (count * 99 + 99) / 100 - 1);
    const auto over =
        static_cast<std::size_t>(seconds.end() - std::upper_bound(seconds.begin(), seconds.end(), kFrameSeconds));
    char what[160];
    std::snprintf(what, sizeof what, "client frame's work on GL at %dx%d, 99th percentile of %zu (median %.2f ms)",
                  width, height, count, seconds[count / 2] * 1000.0);
    halvorn::bench::PrintFigure(what, seconds[index] * 1000.0, "ms", halvorn::bench::AtMost(kFrameSeconds * 1000.0), 2);
    std::snprintf(what, sizeof what, "client frames on GL at %dx%d over %.1f ms", width, height,
                  kFrameSeconds * 1000.0);
    char unit[48];
    std::snprintf(unit, sizeof unit, "of %zu frames", count);
    halvorn::bench::PrintFigure(what, static_cast<double>(over), unit, halvorn::bench::Informative(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    g_tools = fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools";
    constexpr int kSizes[][2] = {{1024, 768}, {800, 600}};
    int result = 0;
    for (const auto& [width, height] : kSizes) {
        g_frameSeconds.clear();
        const int run = RunInMission(width, height, [&](GameApplication&) {
            if (halvorn::bench::RunAndPrintRatios(argc, argv, {}) != 0) {
                result = 1;
            }
        });
        if (run != 0) {
            result = 1;
        }
        if (g_frameSeconds.size() != static_cast<std::size_t>(kFrames)) {
            std::fprintf(stderr, "ClientFrameBench: %zu of %d frames came at %dx%d\n", g_frameSeconds.size(), kFrames,
                         width, height);
            result = 1;
            continue;
        }
        PrintFrames(width, height, g_frameSeconds);
    }
    return result;
}
