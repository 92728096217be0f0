// A frame of the Options screen through the screen manager (pointer, fade, the screen's update,
// requests, and drawing the screen and the pointer) from the sample front end, against the
// renderer drawing the same number of quads already placed, both on the recording device so that
// CPU work is compared.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/BenchRatio.h"
#include "bench/support/ScreenFrames.h"
#include "bench/support/ScreenSettings.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/screens/front/Options.h"

namespace {

// The Options frame and its baseline.
halvorn::bench::ScreenFramePair optionsFrames("the Options frame");

void BM_OptionsFrame(benchmark::State& state) {
    halvorn::bench::FrontEndSetting setting;
    if (setting.renderer == nullptr) {
        state.SkipWithError("no renderer on the recording device");
        return;
    }
    halvorn::bench::SweepingScreenHost host;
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
        optionsFrames.TimeScreen(state, halvorn::bench::ScreenManagerFrame(screens));
        screens.Shutdown();
        screens.DestroyScreens();
    }
}

void BM_OptionsPrebuiltQuads(benchmark::State& state) {
    halvorn::bench::FrontEndSetting setting;
    optionsFrames.TimeQuadFrames(state, setting.renderer.Get());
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
