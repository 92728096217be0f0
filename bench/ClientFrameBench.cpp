// The whole client frame in the training mission: the client runs as the program does (RunClient
// from a generated installation), is taken through the title screen and the craft selection into
// the mission by injected mouse clicks, and once the flight has run five seconds every iteration is
// one client frame (input pump, modules, front-end step with the mission flow, the world and the
// HUD's screen manager, then the world and the screens drawn). On the recording device it is
// compared with the renderer alone drawing the same frame's geometry, already packed: the
// geometries the frame's cameras found visible, drawn again pass by pass, and as many screen
// quads as the frame drew. Aim: at most 1.5x. A second run on GL offscreen (llvmpipe) at 1024x768
// prints the frames per second of the whole client frame (aim: 60 on a quiet machine).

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
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/core/sorting/SgAccumulator.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/world/flow/MissionFlow.h"
#include "platform/Clock.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIButton.h"
#include "ui/UIDrawModule.h"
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

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Frames per repetition: five repetitions stay well inside the 60-second ride.
constexpr int kFramesPerRepetition = 240;

fs::path g_tools;
GameApplication* g_application = nullptr;

// One camera pass of the captured frame: the camera as it was and what it found visible.
struct Pass {
    SgPointer<SgCamera> camera;
    SgVector3 location, direction, up, right;
    SgViewFrustum frustum;
    SgViewPort port;
    std::vector<SgPointer<SgGeometry>> geometries;
};
std::vector<Pass> g_passes;
std::size_t g_screenDraws = 0;
std::vector<double> g_glFramesPerSecond;

// Wraps the renderer's accumulator for one frame and notes every geometry offered to it.
class NotingAccumulator final : public SgAccumulator {
public:
    explicit NotingAccumulator(SgAccumulator* inner) : inner_(inner) {}
    bool StartAccumulating(SgCamera* camera) override {
        Pass& pass = g_passes.emplace_back();
        pass.camera = camera;
        pass.location = camera->GetWorldTranslation();
        pass.direction = camera->GetWorldDirection();
        pass.up = camera->GetWorldUp();
        pass.right = camera->GetWorldRight();
        pass.frustum = camera->GetFrustum();
        pass.port = camera->GetViewPort();
        SgAccumulator::StartAccumulating(camera);
        return inner_ == nullptr || inner_->StartAccumulating(camera);
    }
    void FinishAccumulating() override {
        if (inner_) {
            inner_->FinishAccumulating();
        }
        SgAccumulator::FinishAccumulating();
    }
    bool RegisterObject(SgGeometry* geometry) override {
        g_passes.back().geometries.emplace_back(geometry);
        return inner_ && inner_->RegisterObject(geometry);
    }

private:
    SgPointer<SgAccumulator> inner_;
};

std::size_t DrawsInLog() {
    std::size_t draws = 0;
    for (const std::string& line : platform::d3d8::fake::Log()) {
        draws += line.rfind("Draw", 0) == 0 ? 1 : 0;
    }
    return draws;
}

void BM_WholeClientFrame(benchmark::State& state) {
    if (g_application == nullptr || RoadMission() == nullptr) {
        state.SkipWithError("the client is not in the mission");
        return;
    }
    for (auto _ : state) {
        platform::d3d8::fake::Log().clear();
        g_application->OnIdle();
    }
    state.counters["missionTime"] = RoadMission() != nullptr ? RoadMission()->GetMissionTime() : -1.0;
}

// The frame's geometry drawn again by the renderer alone: each pass's visible geometries under
// their own states, then the screen quads, on buffers the frame has packed already.
void BM_RendererAlone(benchmark::State& state) {
    SgRenderer* renderer = g_application != nullptr ? g_application->GetRenderer() : nullptr;
    if (renderer == nullptr || g_passes.empty()) {
        state.SkipWithError("no captured frame");
        return;
    }
    SgPointer<SgPixelData> pixels = SgPixelData::Create(256, 256, SgPixelLayout::RGBA32, 1);
    SgPointer<SgSourceTexture> texture =
        SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
    std::vector<SgPointer<SgScreenPolygon>> quads;
    for (std::size_t i = 0; i < g_screenDraws; ++i) {
        SgPointer<SgScreenPolygon> quad = UIDrawModule::CreateScreenQuad(texture.Get());
        SgVector3* p = quad->GetVerticesForWrite();
        const float x = static_cast<float>(i % 50) / 50.0f;
        const float y = static_cast<float>(i / 50) / 40.0f;
        p[0] = SgVector3(x, y, 0);
        p[1] = SgVector3(x + 0.01f, y, 0);
        p[2] = SgVector3(x + 0.01f, y + 0.02f, 0);
        p[3] = SgVector3(x, y + 0.02f, 0);
        quads.push_back(quad);
    }
    for (auto _ : state) {
        platform::d3d8::fake::Log().clear();
        renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
        for (const Pass& pass : g_passes) {
            renderer->SetCameraData(pass.location, pass.direction, pass.up, pass.right, pass.frustum, pass.port);
            renderer->BeginFrame(pass.camera.Get());
            for (const SgPointer<SgGeometry>& geometry : pass.geometries) {
                renderer->RenderImmediate(pass.camera.Get(), geometry.Get());
            }
            renderer->EndFrame();
        }
        renderer->BeginFrame(g_passes.back().camera.Get());
        renderer->BeginScreenSpace();
        for (const auto& quad : quads) {
            quad->Draw(*renderer);
        }
        renderer->EndScreenSpace();
        renderer->EndFrame();
        renderer->DisplayFrame();
    }
    state.counters["draws"] = static_cast<double>(DrawsInLog());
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
BENCHMARK(BM_RendererAlone)->Iterations(kFramesPerRepetition)->Unit(benchmark::kMicrosecond);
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
                   RoadScreens().GetTopSceneIndex() == SceneManager::HUD && RoadMission()->GetMissionTime() >= 5.0f;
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
        {"BM_WholeClientFrame/iterations:240", "BM_RendererAlone/iterations:240", 1.5,
         "the whole client frame against drawing its geometry alone"},
    };
    int result = 0;
    // The recording device: the whole frame, one frame captured, then the renderer alone.
    const int recorded = RunInMission(false, [&](GameApplication& application) {
        SgRenderer* renderer = application.GetRenderer();
        const SgPointer<SgAccumulator> accumulator = renderer->GetAccumulator();
        renderer->SetAccumulator(new NotingAccumulator(accumulator.Get()));
        platform::d3d8::fake::Log().clear();
        application.OnIdle();
        renderer->SetAccumulator(accumulator.Get());
        std::size_t geometries = 0;
        for (const Pass& pass : g_passes) {
            geometries += pass.geometries.size();
        }
        // Every draw of the frame that was not one of the geometries was a screen quad.
        const std::size_t draws = DrawsInLog();
        g_screenDraws = draws > geometries ? draws - geometries : 0;
        std::printf("captured frame: %zu passes, %zu geometries, %zu other draws\n", g_passes.size(), geometries,
                    g_screenDraws);
        std::vector<char*> arguments =
            WithFilter(argc, argv, "--benchmark_filter=BM_WholeClientFrame/|BM_RendererAlone");
        result = halvorn::bench::RunAndPrintRatios(static_cast<int>(arguments.size()), arguments.data(), pairs);
        g_passes.clear();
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
        std::printf(
            "whole client frame on GL at %dx%d: %.1f frames per second (median of %zu, range %.1f to %.1f; "
            "aim 60)\n",
            kWidth, kHeight, rates[rates.size() / 2], rates.size(), rates.front(), rates.back());
    }
    return recorded != 0 || drawn != 0 ? 1 : result;
}
