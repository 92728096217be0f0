// A frame of the Options screen through the screen manager (pointer, fade, the screen's update,
// requests, and drawing the screen and the pointer) from the sample front end, against the
// renderer drawing the same number of quads already placed, both on the recording device so that
// CPU work is compared.

#include <benchmark/benchmark.h>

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
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/GameScene.h"
#include "game/screens/Options.h"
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

// The draws of one Options frame, counted before it is timed; the baseline draws as many.
halvorn::bench::FrameDraws optionsDraws;

void BM_OptionsFrame(benchmark::State& state) {
    Setting setting;
    if (setting.renderer == nullptr) {
        state.SkipWithError("no renderer on the recording device");
        return;
    }
    BenchHost host;
    host.renderer = setting.renderer.Get();
    {
        SceneManager screens(host);
        screens.SetScene(Options::kIndex, std::make_unique<Options>(screens));
        screens.SetNextScene(Options::kIndex);
        screens.Init();
        // Past the fade-in, so the frame is the screen's own.
        for (int i = 0; i < 60; ++i) {
            screens.Update();
        }
        const auto frame = [&] {
            screens.Update();
            screens.GetCamera()->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
            screens.Render();
        };
        optionsDraws = halvorn::bench::CountDraws(frame);
        halvorn::bench::TimeFrames(state, frame);
        state.counters["draws"] = static_cast<double>(optionsDraws.draws);
        screens.Shutdown();
        screens.DestroyScreens();
    }
}

void BM_OptionsPrebuiltQuads(benchmark::State& state) {
    Setting setting;
    if (setting.renderer == nullptr || optionsDraws.draws == 0) {
        state.SkipWithError("the Options frame did not run first");
        return;
    }
    SgPointer<SgCamera> camera(new SgCamera);
    camera->SetRenderer(setting.renderer.Get());
    camera->SetFrustum(SgViewFrustum{-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 1000.0f});
    SgPointer<SgPixelData> pixels = SgPixelData::Create(256, 256, SgPixelLayout::RGBA32, 1);
    SgPointer<SgSourceTexture> texture =
        SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
    const halvorn::bench::PrebuiltQuads quads(optionsDraws.draws, [&](std::size_t) { return texture.Get(); });
    const auto frame = [&] { quads.DrawFrame(*camera, *setting.renderer); };
    if (halvorn::bench::CheckSameDraws(state, optionsDraws, halvorn::bench::CountDraws(frame))) {
        halvorn::bench::TimeFrames(state, frame);
        state.counters["draws"] = static_cast<double>(quads.GetCount());
    }
    camera->SetRenderer(nullptr);
}

BENCHMARK(BM_OptionsFrame);
BENCHMARK(BM_OptionsPrebuiltQuads);

}  // namespace

int main(int argc, char** argv) {
    const halvorn::bench::RatioPair pairs[] = {
        {"BM_OptionsFrame", "BM_OptionsPrebuiltQuads", halvorn::bench::AtMost(2.0)},
    };
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
