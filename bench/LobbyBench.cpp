// A lobby frame through the screen manager (pointer, fade, the lobby's update with its 16 buddy
// rows and the high-score pages revealing, blinking and turning, requests, and drawing the screen
// and the pointer) from the sample front end, against the renderer drawing the same number of
// quads already placed, both on the recording device so that CPU work is compared.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "bench/support/ScreenFrames.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/config/TGConfig.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/Lobby.h"
#include "game/screens/OnlineFront.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "samples/frontend/FrontEndData.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "ui/UIClasses.h"
#include "ui/UIDraw.h"
#include "ui/UIDrawModule.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"

namespace {

class BenchHost : public ScreenHost {
public:
    SgRenderer* renderer = nullptr;
    int x = 0;
    SgRenderer* GetRenderer() override { return renderer; }
    float GetFrameTime() override { return 1.0f / 60.0f; }
    float GetTime() override { return 0.0f; }
    void ResyncClock() override {}
    // The pointer sweeps the screen, over the buttons and between them.
    PointerReading ReadPointer() override {
        x = x >= 1000 ? 0 : x + 7;
        PointerReading reading;
        reading.x = x;
        reading.y = x * 3 / 4;
        return reading;
    }
    void ShowSystemCursor(bool) override {}
    void PlaySound(const char*) override {}
    void SetEffectsVolume(float) override {}
    void SetVoiceVolume(float) override {}
    void SetMusicVolume(float) override {}
    void PlayMusic(const char*) override {}
    void Quit() override {}
    void QuitForUpdate() override {}
    void SetPaused(bool) override {}
    bool ResetVideoMode() override { return false; }
    bool LaunchBrowser(const char*) override { return false; }
};

// The recording device at 1024 x 768 and the sample front end in a folder of its own.
struct Setting {
    halvorn::test::TempDir folder;
    std::unique_ptr<halvorn::test::ScopedWorkingDir> inFolder;
    SgPointer<SgDX8Renderer> renderer;
    std::string region;

    Setting() {
        TGTrace::Shutdown();
        RegisterUIClasses();
        SgProperty::CreateDefaults();
        platform::d3d8::fake::ResetFake();
        platform::d3d8::SelectBackend(&platform::d3d8::fake::FakeBackend());
        renderer = SgDX8Renderer::Create({.width = 1024, .height = 768}).renderer;
        std::string error;
        halvorn::samples::frontend::WriteFileSet(folder.Path().string(),
                                                 halvorn::samples::frontend::BuildFrontEndData({}), &error);
        inFolder = std::make_unique<halvorn::test::ScopedWorkingDir>(folder.Path());
        TGArchiveManager::Instance().MountArchives();
        region = TGPlatform::Instance().GetRegionFolder();
        TGPlatform::Instance().SetRegionFolder("USA");
        UIFontManager::Instance().RemoveAll();
        UILoadFontList();
    }
    ~Setting() {
        UIFontManager::Instance().RemoveAll();
        UIDraw::Reset();
        TGPlatform::Instance().SetRegionFolder(region.c_str());
        inFolder.reset();
        renderer = nullptr;
        platform::d3d8::SelectBackend(nullptr);
    }
};

// The draws of a lobby frame, averaged over the timed frames; the baseline draws as many.
halvorn::bench::FrameDraws lobbyDraws;
// One high-score page from its first row to its turn, at 60 frames a second: the frames measured.
constexpr std::size_t kPageFrames = 600;

// Sixteen buddies in every state and six full high-score pages, some entries marked new.
void FillLobby(FrontEndModule& module, OnlineFront& online) {
    BuddyList& buddies = online.GetBuddies();
    buddies.Load(TGString("Ace"));
    for (int i = 0; i < 16; ++i) {
        const std::string name = "Pilot" + std::to_string(i);
        buddies.Add(TGString(name.c_str()));
        buddies.SetState(TGString(name.c_str()), i % 4);
    }
    for (int t = 0; t < 6; ++t) {
        for (int e = 0; e < 10; ++e) {
            const std::string name = "Rider" + std::to_string(t * 10 + e);
            module.GetHighScores().Insert(t, TGString(name.c_str()), 90000 - 7000 * e, e % 3 == 0);
        }
    }
}

void BM_LobbyFrame(benchmark::State& state) {
    Setting setting;
    if (setting.renderer == nullptr) {
        state.SkipWithError("no renderer on the recording device");
        return;
    }
    BenchHost host;
    host.renderer = setting.renderer.Get();
    {
        TGConfig config;
        FrontEndModule module(host, config);
        SceneManager& screens = module.GetScreens();
        OnlineFront online(screens, config);
        screens.SetFrontEnd(&module);
        screens.SetOnline(&online);
        FillLobby(module, online);
        screens.SetScene(Lobby::kIndex, std::make_unique<Lobby>(screens));
        screens.SetNextScene(Lobby::kIndex);
        screens.Init();
        // Past the fade-in, so the frame is the screen's own; the rows reveal and blink as the
        // frames go on, and the pages turn every ten seconds.
        for (int i = 0; i < 60; ++i) {
            screens.Update();
        }
        const auto frame = [&] {
            screens.Update();
            screens.GetCamera()->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
            screens.Render();
        };
        // The draws change as rows are revealed and pages turn: the baseline takes their mean over
        // the timed frames.
        const halvorn::bench::FrameDraws all = halvorn::bench::TimeFrames(state, frame);
        const std::uint64_t frames = std::max<std::uint64_t>(state.iterations(), 1);
        const std::uint64_t draws = (all.draws + frames / 2) / frames;
        // Primitives in the frames' own proportion to draws, so that quads stay two triangles each.
        lobbyDraws = {draws, all.draws != 0 ? (all.primitives * draws + all.draws / 2) / all.draws : 0};
        state.counters["draws"] = static_cast<double>(lobbyDraws.draws);
        const auto* lobby = static_cast<const Lobby*>(screens.GetScene(Lobby::kIndex));
        state.counters["rows"] = lobby->GetRow(15) != nullptr ? 16.0 : 0.0;
        screens.Shutdown();
        screens.DestroyScreens();
        screens.SetOnline(nullptr);
    }
}

void BM_LobbyPrebuiltQuads(benchmark::State& state) {
    Setting setting;
    if (setting.renderer == nullptr || lobbyDraws.draws == 0) {
        state.SkipWithError("the lobby frame did not run first");
        return;
    }
    SgPointer<SgCamera> camera(new SgCamera);
    camera->SetRenderer(setting.renderer.Get());
    camera->SetFrustum(SgViewFrustum{-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 1000.0f});
    SgPointer<SgPixelData> pixels = SgPixelData::Create(256, 256, SgPixelLayout::RGBA32, 1);
    SgPointer<SgSourceTexture> texture =
        SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
    const halvorn::bench::PrebuiltQuads quads(lobbyDraws.draws, [&](std::size_t) { return texture.Get(); });
    const auto frame = [&] { quads.DrawFrame(*camera, *setting.renderer); };
    if (halvorn::bench::CheckSameDraws(state, lobbyDraws, halvorn::bench::CountDraws(frame))) {
        halvorn::bench::TimeFrames(state, frame);
        state.counters["draws"] = static_cast<double>(quads.GetCount());
    }
    camera->SetRenderer(nullptr);
}

BENCHMARK(BM_LobbyFrame)->Iterations(halvorn::bench::ShortOr(static_cast<int>(kPageFrames), 2));
BENCHMARK(BM_LobbyPrebuiltQuads);

}  // namespace

int main(int argc, char** argv) {
    const halvorn::bench::RatioPair pairs[] = {
        {"BM_LobbyFrame", "BM_LobbyPrebuiltQuads", halvorn::bench::AtMost(2.0)},
    };
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
