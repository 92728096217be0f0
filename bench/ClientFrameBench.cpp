// The whole client frame in the training mission: the client runs as the program does (RunClient
// from a generated installation), is taken through the title screen and the craft selection into
// the mission by injected mouse clicks, and once the flight has run five seconds every iteration is
// one client frame (input pump, modules, front-end step with the mission flow, the world and the
// HUD's screen manager, then the world and the screens drawn). On the recording device it is
// compared with the drawing of that frame alone: the front end's render of the mission (the sky,
// the world and the players' passes through the cameras and the accumulator, the HUD's screens),
// the world standing still, checked before it is timed to hand the device the draws the whole
// frame does. Aim: at most 1.5x. A second run on GL offscreen (llvmpipe) at 1024x768 prints the
// frames per second of the whole client frame (aim: at least 60 on a quiet machine).
//
// Where the whole frame's time goes (perf, one core, the measured frames only): the mission's
// update 47 % (the world's scene-graph update 20 %, the local player 12 % with its space dust 8 %,
// the broad phase and searches; MissionFrameBench times the same update at about 2.5 times its
// drawing), the drawing 41 % (the world 19 %, the HUD's screens 22 %, mostly laying out their text),
// the input pump 6 %. The drawing alone, run frame after frame, also finds its data in the caches
// the update leaves to the whole frame's drawing. The pair meets its aim only when the world's
// update costs half of its drawing; the ratio shows that cost, which the drawing does not have.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/ScreenFrames.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/FrontEndModule.h"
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
using halvorn::test::RoadFrontEnd;
using halvorn::test::RoadMission;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Frames per repetition: five repetitions stay well inside the 60-second ride.
const int kFramesPerRepetition = halvorn::bench::ShortOr(240, 3);
// How long the flight runs before the frames are measured (the short run only needs a mission).
const float kSecondsFlown = static_cast<float>(halvorn::bench::ShortOr(5.0, 0.5));

fs::path g_tools;
GameApplication* g_application = nullptr;

std::vector<double> g_glFramesPerSecond;

void BM_WholeClientFrame(benchmark::State& state) {
    if (g_application == nullptr || RoadMission() == nullptr) {
        state.SkipWithError("the client is not in the mission");
        return;
    }
    const halvorn::bench::FrameDraws drawn = halvorn::bench::TimeFrames(state, [] { g_application->OnIdle(); });
    state.counters["draws"] = static_cast<double>(drawn.draws) / static_cast<double>(state.iterations());
    state.counters["missionTime"] = RoadMission() != nullptr ? RoadMission()->GetMissionTime() : -1.0;
}

// The drawing of the frame alone, the world standing still: what the whole frame draws, drawn the
// way it draws it.
void BM_DrawingAlone(benchmark::State& state) {
    if (g_application == nullptr || RoadMission() == nullptr) {
        state.SkipWithError("the client is not in the mission");
        return;
    }
    FrontEndModule& frontEnd = RoadFrontEnd();
    // A whole frame, then its drawing again: the same world, so the same draws.
    const halvorn::bench::FrameDraws whole = halvorn::bench::CountDraws([] { g_application->OnIdle(); });
    const auto frame = [&] { frontEnd.Render(); };
    if (!halvorn::bench::CheckSameDraws(state, whole, halvorn::bench::CountDraws(frame))) {
        return;
    }
    halvorn::bench::TimeFrames(state, frame);
    state.counters["draws"] = static_cast<double>(whole.draws);
}

// Frames of the whole client on GL, in real time.
void BM_WholeClientFrameGL(benchmark::State& state) {
    if (g_application == nullptr || RoadMission() == nullptr) {
        state.SkipWithError("the client is not in the mission");
        return;
    }
    const std::uint64_t start = platform::MonotonicNanoseconds();
    for (auto _ : state) {
        g_application->OnIdle();
    }
    const double seconds = static_cast<double>(platform::MonotonicNanoseconds() - start) / 1e9;
    if (seconds > 0.0) {
        g_glFramesPerSecond.push_back(static_cast<double>(state.iterations()) / seconds);
    }
}

BENCHMARK(BM_WholeClientFrame)->Iterations(kFramesPerRepetition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawingAlone)->Iterations(kFramesPerRepetition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeClientFrameGL)->Iterations(kFramesPerRepetition)->UseRealTime()->Unit(benchmark::kMillisecond);

const UIControl* TitleEntry(const char* name) {
    GameScene* title = RoadScreens().GetScene(SceneManager::TITLE_SCREEN);
    auto* menu = title != nullptr ? dynamic_cast<UIListBox*>(title->FindControl("MainMenu")) : nullptr;
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

const UIControl* TopControl(const char* name) { return RoadTop() != nullptr ? RoadTop()->FindControl(name) : nullptr; }

// Runs the client into the mission and, five seconds into the flight, `measure` inside it.
int RunInMission(bool glDevice, const std::function<void(GameApplication&)>& measure) {
    ClientRoadOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.glDevice = glDevice;
    options.clock = RoadClock::kStepped;
    options.framesPerSecond = 60;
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

}  // namespace

// The program's own arguments with a benchmark filter added.
std::vector<char*> WithFilter(int argc, char** argv, const char* filter) {
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(const_cast<char*>(filter));
    return arguments;
}

int main(int argc, char** argv) {
    g_tools = fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools";
    const halvorn::bench::RatioPair pairs[] = {
        {"BM_WholeClientFrame", "BM_DrawingAlone", halvorn::bench::AtMost(1.5),
         "(the whole client frame against drawing it alone)"},
    };
    int result = 0;
    // The recording device: the whole frame, then its drawing alone.
    const int recorded = RunInMission(false, [&](GameApplication&) {
        std::vector<char*> arguments =
            WithFilter(argc, argv, "--benchmark_filter=BM_WholeClientFrame/|BM_DrawingAlone");
        result = halvorn::bench::RunAndPrintRatios(static_cast<int>(arguments.size()), arguments.data(), pairs);
    });
    // GL offscreen: frames per second of the whole client frame.
    const int drawn = RunInMission(true, [&](GameApplication&) {
        std::vector<char*> arguments = WithFilter(argc, argv, "--benchmark_filter=BM_WholeClientFrameGL");
        const int glResult =
            halvorn::bench::RunAndPrintRatios(static_cast<int>(arguments.size()), arguments.data(), {});
        result = result != 0 ? result : glResult;
    });
    if (!g_glFramesPerSecond.empty()) {
        std::vector<double> rates = g_glFramesPerSecond;
        std::sort(rates.begin(), rates.end());
        char what[128];
        std::snprintf(what, sizeof what, "whole client frame on GL at %dx%d (median of %zu, range %.1f to %.1f)",
                      kWidth, kHeight, rates.size(), rates.front(), rates.back());
        halvorn::bench::PrintFigure(what, rates[rates.size() / 2], "frames a second", halvorn::bench::AtLeast(60.0));
    }
    return recorded != 0 || drawn != 0 ? 1 : result;
}
