// A mission frame's update against the frame it must fit in: the training mission of the generated
// installation, flown by the mission flow on a stepped clock at 60 frames a second (the flow's
// input and libraries, the world with its rig, broad phase, objects and players). Its CPU time per
// frame is printed as a share of the 16.7 ms frame of the game's 60 a second. Aim: at most 1 ms a
// frame (6 % of the frame). The rest of the frame belongs to what the player sees: on the software
// rasteriser the whole client frame (ClientFrameBench) takes about 7 ms at the 99th percentile, most
// of it drawing, and the update must leave that room even on a slower machine than this one, where
// drawing grows with the fill rate and the update does not shrink.
//
// Beside it, for reference only, the renderer's CPU work to draw one frame of the mission (sky
// box, scene, craft, grapple; the screens draw nothing) on the recording device. That device only
// counts its calls, so the pair says how the simulation compares with handing a frame to a device
// that does no work; it is no aim: the update's time, not that ratio, decides whether a frame fits.
//
// Where the update's time goes (perf, one core, the measured frames only): the world's scene-graph
// update about 45 % (world transforms 21 %, of which composing transforms 17 %; controllers and
// property walks 11 %; bound merges 9 %), the local player's update 23 % (its space dust 15 % of
// the frame), the broad phase 11 %, object look-ups by id 8 %, target and range searches 8 %.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/ScreenFrames.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgObjectNET.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/trace/TGTrace.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/StandInScreens.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "samples/game/GameContent.h"
#include "tests/support/FakeFlowHost.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The mission starts again before its ride ends, so every measured frame is one of a ride.
constexpr float kRestartAt = 50.0f;

// The generated installation, made once per run in a folder of its own, which main removes at the
// end.
std::optional<halvorn::test::TempDir> g_installation;
std::optional<halvorn::test::ScopedWorkingDir> g_inInstallation;

void EnterInstallation() {
    if (g_installation.has_value()) {
        return;
    }
    halvorn::samples::WriteGameContent(g_installation.emplace().Path().string());
    g_inInstallation.emplace(g_installation->Path());
    TGPlatform::Instance().RefreshBaseDirectory();
    TGArchiveManager::Instance().MountArchives();
}

struct Mission {
    halvorn::test::FakeFlowHost host;
    StandInScreens screens;
    MissionFlow flow{host, screens, Globals::Instance()};
    SgPointer<SgDX8Renderer> renderer;

    Mission() {
        TGTrace::Shutdown();
        RegisterEngineClasses();
        RegisterWorldClasses();
        EnterInstallation();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
        SgProperty::CreateDefaults();
        SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        platform::d3d8::fake::ResetFake();
        platform::d3d8::SelectBackend(&platform::d3d8::fake::FakeBackend());
        renderer = SgDX8Renderer::Create({.width = 1024, .height = 768}).renderer;
        if (renderer) {
            renderer->SetAccumulator(new SgAlphaAccumulator);
        }
        host.renderer = renderer.Get();
        host.width = 1024;
        host.height = 768;
        screens.SetMissionFlow(&flow);
        flow.LoadData();
        Start();
    }
    ~Mission() {
        flow.UnloadData();
        renderer = nullptr;
        platform::d3d8::SelectBackend(nullptr);
        SgImageLoader::SetCurrent(nullptr);
    }
    void Start() {
        flow.Enter();
        for (int frame = 0; frame < 3 && !flow.IsFlightStarted(); ++frame) {
            Step();
        }
    }
    void Step() {
        host.Step(kFrame);
        flow.Update();
    }
    bool Running() const { return flow.GetWorld() != nullptr && flow.IsFlightStarted(); }
};

void BM_MissionFrameUpdate(benchmark::State& state) {
    Mission mission;
    if (!mission.Running()) {
        state.SkipWithError("the training mission does not load");
        return;
    }
    for (auto _ : state) {
        mission.Step();
        if (mission.flow.GetMissionTime() > kRestartAt) {
            state.PauseTiming();
            mission.flow.Leave();
            mission.Start();
            state.ResumeTiming();
        }
    }
}

void BM_MissionFrameDraw(benchmark::State& state) {
    Mission mission;
    if (!mission.Running() || !mission.renderer) {
        state.SkipWithError("no mission or no renderer on the recording device");
        return;
    }
    // Ten seconds into the ride, with the scene's objects around.
    while (mission.flow.GetMissionTime() < 10.0f) {
        mission.Step();
    }
    // The device only counts its calls: formatting them as text is no part of the renderer's work.
    halvorn::bench::TimeFrames(state, [&] { mission.flow.Render(); });
}

BENCHMARK(BM_MissionFrameUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissionFrameDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

// The frame of the game's 60 a second, and the update's share of it.
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kUpdateBudgetSeconds = 0.001;

int main(int argc, char** argv) {
    const halvorn::bench::RatioPair pairs[] = {
        {"BM_MissionFrameUpdate", "BM_MissionFrameDraw", halvorn::bench::Informative(),
         "(the update against drawing on a device that only counts calls; the budget below is the aim)"},
    };
    std::map<std::string, double, std::less<>> medians;
    const int result = halvorn::bench::RunAndPrintRatios(argc, argv, pairs, {.medians = &medians});
    if (const auto update = medians.find("BM_MissionFrameUpdate"); update != medians.end()) {
        char what[128];
        std::snprintf(what, sizeof what, "mission update per frame (%.1f %% of the %.1f ms frame)",
                      100.0 * update->second / kFrameSeconds, kFrameSeconds * 1000.0);
        halvorn::bench::PrintFigure(what, update->second * 1000.0, "ms",
                                    halvorn::bench::AtMost(kUpdateBudgetSeconds * 1000.0), 3);
    }
    g_inInstallation.reset();
    g_installation.reset();
    return result;
}
