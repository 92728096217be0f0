// The client runs in-process from a generated sample installation under the offscreen video driver
// and is sent into the training mission the way the title screen's "Training" entry sends it: the
// settings of a lone run without server, then the craft selection, whose confirm button is pressed.
// The menus fade out, the loading screen loads the training world, and once the flight starts the
// mission runs five seconds of mission time on a stepped clock. The world is checked by pixels
// (neither the title screen nor black) and kept as <build>/screenshots/client-training.png.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "game/app/ClientStartup.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/screens/SelectCraft.h"
#include "game/screens/TitleScreen.h"
#include "game/world/Globals.h"
#include "game/world/PlayerObj.h"
#include "game/world/Region.h"
#include "game/world/flow/MissionFlow.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ThreadPriority.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "ui/UIButton.h"

namespace client_training_run_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::kSanitized;
using halvorn::test::Rgb;
using halvorn::test::SurfacePicture;
using halvorn::test::TempDir;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Mission time the run flies before its picture.
constexpr float kFlightSeconds = 5.0f;
// Several times the frames the whole run needs; past them the script gives up and closes the window.
constexpr int kMaxFrames = 3000;

// A performance counter (1 MHz) that moves 2 ms at every reading, so frames pass without any real
// waiting and the run takes the same steps on any machine.
class TrainingSteppedCounter final : public platform::PerformanceCounterSource {
public:
    TrainingSteppedCounter() { previous_ = platform::SetPerformanceCounterSource(this); }
    ~TrainingSteppedCounter() override { platform::SetPerformanceCounterSource(previous_); }
    std::int64_t Frequency() const override { return 1'000'000; }
    std::int64_t Count() const override { return count_ += 2000; }

private:
    mutable std::int64_t count_ = 1'000'000;
    platform::PerformanceCounterSource* previous_ = nullptr;
};

int RunGenerator(const std::string& program, const fs::path& folder) {
    const std::vector<std::string> arguments{folder.string()};
    const platform::ProcessId id = platform::StartProcess(program, arguments, folder.c_str(), {});
    if (id == 0) {
        return -2;
    }
    int exitCode = -1;
    if (!platform::WaitForProcess(id, 60000, &exitCode)) {
        platform::KillProcess(id);
        platform::WaitForProcess(id, -1, &exitCode);
        return -1;
    }
    return exitCode;
}

void ReplaceElement(std::string& xml, const std::string& element, const std::string& value) {
    const std::string open = "<" + element + ">";
    const std::size_t start = xml.find(open);
    const std::size_t end = xml.find("</" + element + ">");
    ASSERT_NE(start, std::string::npos) << element;
    ASSERT_NE(end, std::string::npos) << element;
    xml.replace(start + open.size(), end - start - open.size(), value);
}

FrontEndModule& FrontEnd() { return ClientHooks::GetFrontEnd(); }
SceneManager& Screens() { return FrontEnd().GetScreens(); }

MissionFlow* Mission() { return dynamic_cast<MissionFlow*>(FrontEnd().GetState(FrontEndModule::kMissionState)); }

// The HUD's part at the start of a flight, for as long as the client has no HUD screen of its own:
// shown after the loading screen, it starts the flight. It draws nothing, so the picture is the
// world alone.
class FlightStartScreen final : public GameScene {
public:
    explicit FlightStartScreen(SceneManager& manager) : GameScene(manager) {}
    std::int32_t GetSceneIndex() const override { return SceneManager::HUD; }
    void Enter(SgCamera* camera) override {
        GameScene::Enter(camera);
        if (MissionFlow* flow = Mission()) {
            flow->BeginFlight();
        }
    }
};

// What the run saw, for the checks after it.
struct TrainingRun {
    SurfacePicture title;
    SurfacePicture world;
    bool titleShot = false;
    bool worldShot = false;
    bool missionEntered = false;
    bool craftShown = false;
    std::int32_t chosenCraft = -1;
    std::int32_t flownCraft = -1;
    std::int32_t kind = -1;
    std::int32_t topScreen = -1;
    bool titleShown = true;
    bool hasPlayer = false;
    float missionTime = 0.0f;
    int missionFrames = 0;
    std::string failedAt;
};

// The client's own hooks, with the training script run after every frame.
class TrainingHooks final : public ClientHooks {
public:
    explicit TrainingHooks(TrainingRun& run) : run_(run) {}

    void AfterFrame(GameApplication& application) override {
        ClientHooks::AfterFrame(application);
        if (++frames_ > kMaxFrames) {
            run_.failedAt = stage_ + " (top screen " + std::to_string(Screens().GetTopSceneIndex()) + ")";
            platform::PushWindowClose(application.GetMainWindow());
            return;
        }
        if (stage_ == "title") {
            AtTitle(application);
        } else if (stage_ == "craft") {
            AtCraftSelection();
        } else if (stage_ == "flight") {
            InFlight(application);
        }
    }

private:
    void AtTitle(GameApplication& application) {
        const bool settled = Screens().GetTopSceneIndex() == SceneManager::TITLE_SCREEN &&
                             Screens().GetFadeTime() <= 0.0f && !Screens().GetShown().back()->IsBusy();
        if (!settled) {
            return;
        }
        run_.titleShot = Shoot(application, run_.title, [] {
            Screens().GetCamera()->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
            Screens().Render();
        });
        if (Screens().GetScene(SceneManager::HUD) == nullptr) {
            Screens().SetScene(SceneManager::HUD, std::make_unique<FlightStartScreen>(Screens()));
        }
        // The title screen's "Training" entry: a lone run with no partner and no server to wait
        // for, by way of the craft selection.
        auto* title = dynamic_cast<TitleScreen*>(Screens().GetScene(SceneManager::TITLE_SCREEN));
        if (title == nullptr) {
            run_.failedAt = "no title screen";
            platform::PushWindowClose(application.GetMainWindow());
            return;
        }
        title->Choose(TitleScreen::TRAINING);
        stage_ = "craft";
    }

    // Once the craft selection is shown and settled, its confirm button is pressed with the craft
    // it offers first.
    void AtCraftSelection() {
        const bool settled = Screens().GetTopSceneIndex() == SceneManager::SELECT_CRAFT &&
                             Screens().GetFadeTime() <= 0.0f && !Screens().GetShown().back()->IsBusy();
        if (!settled) {
            return;
        }
        auto* craft = dynamic_cast<SelectCraft*>(Screens().GetScene(SceneManager::SELECT_CRAFT));
        auto* confirm = craft != nullptr ? dynamic_cast<UIButton*>(craft->FindControl("ToLobbyButton")) : nullptr;
        if (confirm == nullptr) {
            return;
        }
        run_.chosenCraft = craft->GetSelectedRow();
        run_.craftShown = true;
        confirm->Click();
        stage_ = "flight";
    }

    void InFlight(GameApplication& application) {
        MissionFlow* flow = Mission();
        if (flow == nullptr || FrontEnd().GetCurrentState() != flow || !flow->IsFlightStarted()) {
            return;
        }
        run_.missionEntered = true;
        ++run_.missionFrames;
        if (flow->GetMissionTime() < kFlightSeconds) {
            return;
        }
        run_.kind = flow->GetKind();
        run_.flownCraft = flow->GetLocalShipType();
        run_.missionTime = flow->GetMissionTime();
        run_.topScreen = Screens().GetTopSceneIndex();
        run_.titleShown = Screens().IsShown(SceneManager::TITLE_SCREEN);
        run_.hasPlayer = flow->GetWorld() != nullptr && flow->GetWorld()->GetLocalPlayer() != nullptr;
        run_.worldShot = Shoot(application, run_.world, [flow] { flow->Draw(); });
        stage_ = "done";
        platform::PushWindowClose(application.GetMainWindow());
    }

    // Draws again without showing the frame and reads the picture back.
    static bool Shoot(GameApplication& application, SurfacePicture& picture, const std::function<void()>& draw) {
        draw();
        auto* renderer = static_cast<SgDX8Renderer*>(application.GetRenderer());
        return picture.Read(renderer->GetBackBuffer().color, kWidth, kHeight);
    }

    TrainingRun& run_;
    std::string stage_ = "title";
    int frames_ = 0;
};

class ClientTrainingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) {
            GTEST_SKIP() << "the mission draws on the software rasteriser, run in the unsanitised build";
        }
        platform::d3d8::SelectBackend(nullptr);
        previousBox_ = platform::SetMessageBoxHandler([](std::string_view, std::string_view) {});
        previousPriority_ = platform::SetThreadPriorityHandler([] {
            platform::ThreadPriorityResult result;
            result.granted = true;
            return result;
        });
        RegisterAllClasses();
        for (const char* generator :
             {HALVORN_INSTALLGEN_PROGRAM, HALVORN_GAMEGEN_PROGRAM, HALVORN_FRONTENDGEN_PROGRAM}) {
            ASSERT_EQ(RunGenerator(generator, install_.Path()), 0) << generator;
        }
        const fs::path globalsPath = install_.Path() / "data" / "globals.xml";
        std::string globals = TempDir::Read(globalsPath);
        ReplaceElement(globals, "UIWidth", std::to_string(kWidth));
        ReplaceElement(globals, "UIHeight", std::to_string(kHeight));
        install_.Write("data/globals.xml", globals);
    }
    void TearDown() override {
        if (!kSanitized) {
            platform::SetThreadPriorityHandler(previousPriority_);
            platform::SetMessageBoxHandler(previousBox_);
        }
    }

    int Run(TrainingHooks& hooks) {
        platform::sound::ScopedSoundLibrary sound(sound_);
        halvorn::test::ScopedWorkingDir inFolder(install_.Path());
        halvorn::test::ScopedTraceState trace;
        Globals::Instance().~Globals();
        new (&Globals::Instance()) Globals;
        GameScene::SetPointerInUse(false);
        TrainingSteppedCounter clock;
        return RunClient("", hooks);
    }

    TempDir install_;
    platform::sound::FakeSoundLibrary sound_;
    platform::MessageBoxHandler previousBox_;
    platform::ThreadPriorityHandler previousPriority_;
};

// Pixels lit above a faint glow.
int LitPixels(const SurfacePicture& picture, int left, int top, int right, int bottom) {
    int lit = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const Rgb p = picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            lit += p.r + p.g + p.b > 60 ? 1 : 0;
        }
    }
    return lit;
}

// Pixels whose colour differs clearly between the two pictures.
int ChangedPixels(const SurfacePicture& a, const SurfacePicture& b) {
    int changed = 0;
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(kHeight); ++y) {
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(kWidth); ++x) {
            const Rgb p = a.At(x, y);
            const Rgb q = b.At(x, y);
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30 ? 1 : 0;
        }
    }
    return changed;
}

TEST_F(ClientTrainingRunTest, TheTrainingEntryFliesTheMissionFromTheSampleInstallation) {
    TrainingRun run;
    TrainingHooks hooks(run);
    EXPECT_EQ(Run(hooks), 0);
    EXPECT_EQ(run.failedAt, "") << "the script stopped waiting";
    ASSERT_TRUE(run.titleShot) << "the title screen was never settled";
    ASSERT_TRUE(run.craftShown) << "the craft selection was never shown";
    ASSERT_TRUE(run.missionEntered) << "the flight never started";
    ASSERT_TRUE(run.worldShot);

    EXPECT_EQ(run.kind, MissionFlow::TRAINING);
    EXPECT_EQ(run.chosenCraft, 0);
    EXPECT_EQ(run.flownCraft, run.chosenCraft);
    EXPECT_GE(run.missionTime, kFlightSeconds);
    EXPECT_GT(run.missionFrames, 1) << "the mission ran no frames of its own";
    EXPECT_EQ(run.topScreen, SceneManager::HUD);
    EXPECT_FALSE(run.titleShown);
    EXPECT_TRUE(run.hasPlayer);

    const int all = kWidth * kHeight;
    // Not a black window: a good part of the view is lit (scenery, stars, craft), though the sky
    // between them is dark.
    EXPECT_GT(LitPixels(run.world, 0, 0, kWidth, kHeight), all / 5) << "the mission view is mostly black";
    // The craft and its cross-hair are drawn in the middle half of the view.
    EXPECT_GT(LitPixels(run.world, kWidth / 4, kHeight / 4, kWidth * 3 / 4, kHeight * 3 / 4), all / 4 / 10)
        << "nothing is drawn in the middle of the view";
    // And it is not the title screen seen through.
    EXPECT_GT(ChangedPixels(run.title, run.world), all / 2) << "the mission view looks like the title screen";

    EXPECT_TRUE(run.title.SavePng("client-training-title"));
    EXPECT_TRUE(run.world.SavePng("client-training"));
}

}  // namespace

}  // namespace client_training_run_test
