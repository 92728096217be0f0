// A lobby frame through the screen manager (pointer, fade, the lobby's update with its 16 buddy
// rows and the high-score pages revealing, blinking and turning, requests, and drawing the screen
// and the pointer) from the sample front end, against the renderer drawing the same number of
// quads already placed, both on the recording device so that CPU work is compared.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/BenchRatio.h"
#include "bench/support/ScreenFrames.h"
#include "bench/support/ScreenSettings.h"
#include "framework/config/TGConfig.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/screens/online/Lobby.h"
#include "game/screens/online/OnlineFront.h"

namespace {

// The lobby's frame and its baseline: the draws of a lobby frame, averaged over the timed frames.
halvorn::bench::ScreenFramePair lobbyFrames("the lobby frame");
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
    halvorn::bench::FrontEndSetting setting;
    if (setting.renderer == nullptr) {
        state.SkipWithError("no renderer on the recording device");
        return;
    }
    halvorn::bench::SweepingScreenHost host;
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
        // The draws change as rows are revealed and pages turn: the baseline takes their mean over
        // the timed frames.
        lobbyFrames.TimeScreenAveraged(state, halvorn::bench::ScreenManagerFrame(screens));
        const auto* lobby = static_cast<const Lobby*>(screens.GetScene(Lobby::kIndex));
        state.counters["rows"] = lobby->GetRow(15) != nullptr ? 16.0 : 0.0;
        screens.Shutdown();
        screens.DestroyScreens();
        screens.SetOnline(nullptr);
    }
}

void BM_LobbyPrebuiltQuads(benchmark::State& state) {
    halvorn::bench::FrontEndSetting setting;
    lobbyFrames.TimeQuadFrames(state, setting.renderer.Get());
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
