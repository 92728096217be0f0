// A HUD frame over the generated station mission (the HUD's update and its draw: gauges, target
// brackets, rising scores, quick-chat lines and the layout's controls) against the renderer
// drawing the same number of quads already placed, both on the recording device so that CPU work
// is compared. The HUD's clock stands still, so its scores and lines stay up for every frame.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "bench/support/ScreenFrames.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgObjectNET.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/config/TGConfig.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/KeyEventHandler.h"
#include "game/screens/SceneManager.h"
#include "game/screens/hud/HUD.h"
#include "game/screens/hud/HudChatLink.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/KeyframeObj.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "samples/frontend/FrontEndData.h"
#include "samples/game/GameContent.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "ui/UIClasses.h"
#include "ui/UIDraw.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"

namespace {

// Used both as the world's step and as the host's frame time while Prepare flies the mission; each
// frame's world time is frame * kStep, so Prepare(8.0f) runs about 240 frames.
constexpr float kStep = 1.0f / 30.0f;
// The scores form a grid of 8 columns by 4 rows: (i % 8) * 12 - 42 gives sideways offsets from -42
// to 42, and (i / 8) * 10 - 15 gives heights from -15 to 15.
constexpr std::size_t kScores = 32;
// The lines are numbered 1 to 3, and the flag passed with each alternates true, false, true.
constexpr int kChatLines = 3;

// Gives the HUD a link that reports itself connected with fixed names, so quick-chat lines can be
// shown without a partner; sending does nothing and the time left stays zero.
class BenchChatLink final : public HudChatLink {
public:
    bool IsConnected() const override { return true; }
    std::u16string GetLocalName() const override { return u"Ace"; }
    std::u16string GetPartnerName() const override { return u"Wing"; }
    void SendQuickChat(std::int32_t) override {}
    float GetTimeLeft() const override { return 0.0f; }
};

// The generated installation and front end, made once per run in a folder of its own, which main
// removes at the end.
std::optional<halvorn::test::TempDir> g_installation;
// Declared after g_installation, and main resets it first, so the working directory is restored
// before the folder it points into is removed.
std::optional<halvorn::test::ScopedWorkingDir> g_inInstallation;

// Only the first call builds anything; later HudSetting constructions reuse the same folder. The
// working directory must be entered before the base directory is refreshed and the archives are
// mounted, since both are read from the new folder.
void EnterHudInstallation() {
    if (g_installation.has_value()) {
        return;
    }
    const std::string folder = g_installation.emplace().Path().string();
    halvorn::samples::WriteGameContent(folder);
    std::string error;
    halvorn::samples::frontend::WriteFileSet(folder, halvorn::samples::frontend::BuildFrontEndData({}), &error);
    g_inInstallation.emplace(g_installation->Path());
    TGPlatform::Instance().RefreshBaseDirectory();
    TGArchiveManager::Instance().MountArchives();
    TGPlatform::Instance().SetRegionFolder("USA");
}

// Packs x, y, z and the score into four consecutive 4-byte fields in host byte order, which is the
// 16-byte record AddFloatingScore takes; for example, score 100 fills bytes 12 to 15.
std::vector<std::uint8_t> ScoreAt(const SgVector3& at, std::int32_t score) {
    std::vector<std::uint8_t> bytes(16);
    std::memcpy(bytes.data(), &at.x, 4);
    std::memcpy(bytes.data() + 4, &at.y, 4);
    std::memcpy(bytes.data() + 8, &at.z, 4);
    std::memcpy(bytes.data() + 12, &score, 4);
    return bytes;
}

// The recording device at 1024 x 768, the mission flown a few seconds with every object in range
// a target, and the screens showing the HUD over it.
struct HudSetting {
    SgPointer<SgDX8Renderer> renderer;
    Globals globals;
    ModelLibrary models;
    EffectLibrary effects;
    ObjStatsTable types;
    WeaponStatsTable weapons;
    std::unique_ptr<Region> world;
    halvorn::test::FakeScreenHost host;
    TGConfig config;
    std::unique_ptr<FrontEndModule> module;
    BenchChatLink link;
    // Points into the scene that the screens own after SetScene, so it is valid only while module
    // lives.
    HUD* hud = nullptr;
    // True only when LoadMission succeeded, which Ready checks.
    bool loaded = false;

    // Classes, handlers and default properties are registered before anything is loaded. If the
    // renderer cannot be made, construction stops early and leaves world and module null; both
    // Ready and the destructor allow for that.
    HudSetting() {
        TGTrace::Shutdown();
        RegisterEngineClasses();
        RegisterWorldClasses();
        RegisterUIClasses();
        KeyframeObj::RegisterHandlers();
        KeyEventHandler::RegisterHandlers();
        SgProperty::CreateDefaults();
        SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
        EnterHudInstallation();
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        platform::d3d8::fake::ResetFake();
        platform::d3d8::SelectBackend(&platform::d3d8::fake::FakeBackend());
        renderer = SgDX8Renderer::Create({.width = 1024, .height = 768}).renderer;
        if (!renderer) {
            return;
        }
        renderer->SetAccumulator(new SgAlphaAccumulator);
        models.Load("data/kelltimelineassets.xml");
        effects.Load("data/effects.xml");
        types.Load("data/types.xml");
        weapons.Load("data/weapons.xml");
        world = std::make_unique<Region>(globals, &models, &effects, &types, &weapons, nullptr);
        loaded = world->LoadMission("data/kelltimeline.xml", renderer.Get(), 1, 2);
        UIFontManager::Instance().RemoveAll();
        UILoadFontList();
        host.renderer = renderer.Get();
        host.frameTime = kStep;
        module = std::make_unique<FrontEndModule>(host, config);
        SceneManager& screens = module->GetScreens();
        // The raw pointer is taken before the unique_ptr is moved into the screens, so it still
        // refers to the scene they now own.
        auto made = std::make_unique<HUD>(screens);
        hud = made.get();
        hud->SetChatLink(&link);
        screens.SetScene(HUD::kIndex, std::move(made));
        screens.SetMissionWorld(world.get());
        screens.SetNextScene(HUD::kIndex);
        screens.Init();
    }
    // Teardown runs roughly in reverse of the constructor: the screens and module go before fonts
    // and UI drawing are reset, the camera drops its renderer before the world is destroyed, and
    // the renderer is released before the backend and image loader are cleared.
    ~HudSetting() {
        if (module != nullptr) {
            module->GetScreens().DestroyScreens();
            module.reset();
        }
        UIFontManager::Instance().RemoveAll();
        UIDraw::Reset();
        if (world != nullptr && world->GetMainCamera() != nullptr) {
            world->GetMainCamera()->SetRenderer(nullptr);
        }
        world.reset();
        effects.RemoveAll();
        SceneCache::Instance().RemoveAll();
        renderer = nullptr;
        platform::d3d8::SelectBackend(nullptr);
        SgImageLoader::SetCurrent(nullptr);
    }

    // False when the renderer failed, the mission did not load, or the HUD is not active after
    // Init.
    bool Ready() const { return renderer && loaded && hud != nullptr && hud->IsActive(); }

    // Flies the world and the screens to `seconds`, then marks every object in range a target and
    // fills the HUD: rising scores ahead of the camera and the chat lines.
    void Prepare(float seconds) {
        // Frame 0 is updated with a zero step and later frames with kStep; when the loop ends,
        // frame holds the first frame past seconds, and that frame is reused for the update after
        // marking.
        int frame = 0;
        for (; static_cast<float>(frame) * kStep <= seconds; ++frame) {
            world->Update(static_cast<float>(frame) * kStep, frame == 0 ? 0.0f : kStep);
            module->GetScreens().Update();
        }
        for (BaseObj* object : world->GetObjectsInRange()) {
            if (object != nullptr) {
                object->SetHasEffect(true);
            }
        }
        world->Update(static_cast<float>(frame) * kStep, kStep);
        // When there is no rig, the score loop adds nothing, and only the chat lines are filled.
        const Camera* rig = world->GetCameraRig();
        for (std::size_t i = 0; i < kScores && rig != nullptr; ++i) {
            const float side = static_cast<float>(i % 8) * 12.0f - 42.0f;
            const float up = static_cast<float>(i / 8) * 10.0f - 15.0f;
            // Each score is placed 120 units along the rig's view, raised along the active
            // camera's up, and shifted along world x rather than the camera's right. For example,
            // i = 9 gives side -30 and up -5, and since 9 is odd its score is -50; even i gives
            // 100 * (i + 1), so i = 2 gives 300.
            const SgVector3 at = rig->GetWorldPosition() + rig->GetViewDirection() * 120.0f +
                                 world->GetActiveCamera()->GetWorldUp() * up + SgVector3(side, 0.0f, 0.0f);
            hud->AddFloatingScore(ScoreAt(at, static_cast<std::int32_t>(i % 2 == 0 ? 100 * (i + 1) : -50)));
        }
        for (int line = 0; line < kChatLines; ++line) {
            hud->ShowQuickChatMessage(line + 1, line % 2 == 0);
        }
        // The HUD's clock stands still from here: nothing it shows expires during the run.
        host.frameTime = 0.0f;
        // One update at zero frame time takes in the new scores and lines without ageing them.
        module->GetScreens().Update();
    }
};

// The HUD frame and its baseline.
halvorn::bench::ScreenFramePair hudFrames("the HUD frame");

// The brackets and scores are counted after timing; a score counts as rising while its timeLeft is
// above zero.
void BM_HudFrame(benchmark::State& state) {
    HudSetting setting;
    if (!setting.Ready()) {
        state.SkipWithError("no renderer or no mission on the recording device");
        return;
    }
    setting.Prepare(8.0f);
    hudFrames.TimeScreen(state, halvorn::bench::ScreenManagerFrame(setting.module->GetScreens()));
    state.counters["brackets"] = static_cast<double>(setting.hud->GetBrackets().GetEntries().size());
    std::size_t rising = 0;
    for (const FloatingScore& score : setting.hud->GetFloatingScores().GetSlots()) {
        rising += score.timeLeft > 0.0f ? 1 : 0;
    }
    state.counters["scores"] = static_cast<double>(rising);
}

// Does not check Ready and passes the renderer even if it is null. It shares hudFrames with
// BM_HudFrame, which is registered before it.
void BM_HudPrebuiltQuads(benchmark::State& state) {
    HudSetting setting;
    hudFrames.TimeQuadFrames(state, setting.renderer.Get());
}

BENCHMARK(BM_HudFrame);
BENCHMARK(BM_HudPrebuiltQuads);

}  // namespace

// The HUD frame may take at most twice the quad baseline.
int main(int argc, char** argv) {
    const halvorn::bench::RatioPair pairs[] = {
        {"BM_HudFrame", "BM_HudPrebuiltQuads", halvorn::bench::AtMost(2.0)},
    };
    // The result is held so the installation can be removed, working directory first, before main
    // returns.
    const int result = halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
    g_inInstallation.reset();
    g_installation.reset();
    return result;
}
