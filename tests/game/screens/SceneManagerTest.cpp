// The screen manager: pushes and pops applied once per frame in their order, the fade to black and
// back with its alphas, switches during a fade, every screen left harmlessly at shut-down, and the
// renderer exchanged under the shown screens.

#include "game/screens/SceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene/SgCamera.h"
#include "game/screens/GameScene.h"
#include "game/screens/KeyEventHandler.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIDraw.h"

namespace scene_manager_test {

namespace {

using halvorn::test::FakeScreenHost;

// A screen that logs its entries, leaves and updates into a shared list.
class LoggingScene : public GameScene {
public:
    LoggingScene(SceneManager& manager, std::int32_t index, std::vector<std::string>& log)
        : GameScene(manager), index_(index), log_(log) {}
    std::int32_t GetSceneIndex() const override { return index_; }
    void Enter(SgCamera* camera) override {
        GameScene::Enter(camera);
        log_.push_back("enter " + std::to_string(index_));
    }
    void Leave() override {
        if (IsActive()) {
            log_.push_back("leave " + std::to_string(index_));
        }
        GameScene::Leave();
    }
    void Update(float seconds) override {
        GameScene::Update(seconds);
        log_.push_back("update " + std::to_string(index_));
    }

private:
    std::int32_t index_;
    std::vector<std::string>& log_;
};

class SceneManagerFixture : public ::testing::Test {
protected:
    halvorn::test::ScopedUIState ui;
    FakeScreenHost host;
    // Before the manager, whose screens log into it until they are destroyed.
    std::vector<std::string> log;
    SceneManager manager{host};

    void SetUp() override {
        KeyEventHandler::RegisterHandlers();
        for (const std::int32_t index : {1, 3, 4, 23}) {
            manager.SetScene(index, std::make_unique<LoggingScene>(manager, index, log));
        }
        host.frameTime = 0.1f;
        manager.Init();  // shows screen 1 at once, fading in
        log.clear();
    }
    // Steps frames of `seconds` each.
    void Step(float seconds, int frames = 1) {
        host.frameTime = seconds;
        for (int i = 0; i < frames; ++i) {
            manager.Update();
        }
    }
};

TEST_F(SceneManagerFixture, InitShowsThePendingScreenFadingIn) {
    EXPECT_EQ(manager.GetTopSceneIndex(), 1);
    EXPECT_EQ(manager.GetFadeDirection(), SceneManager::FADE_IN);
    EXPECT_FLOAT_EQ(manager.GetFadeTime(), 0.5f);
    EXPECT_EQ(manager.GetPendingIndex(), 0);
}

TEST_F(SceneManagerFixture, FadeAlphasFollowTheTimeLeft) {
    // Fading in: alpha = 2 x t.
    Step(0.1f);
    EXPECT_NEAR(manager.GetFadeAlpha(), 0.8f, 1e-5f);
    Step(0.15f);
    EXPECT_NEAR(manager.GetFadeAlpha(), 0.5f, 1e-5f);
    Step(1.0f);
    EXPECT_NEAR(manager.GetFadeAlpha(), 0.0f, 1e-5f);
    // Fading out: alpha = 2 x (0.5 - t).
    manager.SwitchToScene(4);
    Step(0.125f);
    EXPECT_NEAR(manager.GetFadeAlpha(), 0.25f, 1e-5f);
    Step(0.25f);
    EXPECT_NEAR(manager.GetFadeAlpha(), 0.75f, 1e-5f);
}

TEST_F(SceneManagerFixture, SwitchDuringAFadeInDarkensFromWhereItWas) {
    Step(0.2f);  // t = 0.3
    manager.SwitchToScene(4);
    EXPECT_EQ(manager.GetFadeDirection(), SceneManager::FADE_OUT);
    EXPECT_NEAR(manager.GetFadeTime(), 0.2f, 1e-6f);
    EXPECT_TRUE(manager.IsFadeDrawn());
}

TEST_F(SceneManagerFixture, TwoSwitchesInOneFadeOutKeepItAndTheLastWins) {
    Step(1.0f);
    manager.SwitchToScene(4);
    Step(0.2f);
    manager.SwitchToScene(3);
    EXPECT_NEAR(manager.GetFadeTime(), 0.3f, 1e-6f) << "the fade-out is not restarted";
    Step(0.3f);  // reaches black
    EXPECT_EQ(manager.GetTopSceneIndex(), 1);
    Step(0.1f);  // the finished fade-out switches the screens
    EXPECT_EQ(manager.GetTopSceneIndex(), 3);
    EXPECT_EQ(manager.GetFadeDirection(), SceneManager::FADE_IN);
    EXPECT_FALSE(manager.GetScene(4)->IsActive());
    EXPECT_FALSE(manager.GetScene(1)->IsActive());
}

TEST_F(SceneManagerFixture, ScreensGetNoPointerWhileFadingOutButStillUpdate) {
    Step(1.0f);
    manager.SwitchToScene(0);
    EXPECT_TRUE(manager.IsFadingOut());
    log.clear();
    Step(0.1f);
    EXPECT_EQ(log, std::vector<std::string>{"update 1"});
}

TEST_F(SceneManagerFixture, PushAndPopOfOneFrameApplyInTheirOrder) {
    Step(1.0f);
    log.clear();
    EXPECT_TRUE(manager.PushScene(23));
    manager.PopScene();
    EXPECT_FALSE(manager.PushScene(7)) << "no screen at 7";
    EXPECT_FALSE(manager.PushScene(0));
    Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"update 1", "enter 23", "leave 23"}));
    EXPECT_EQ(manager.GetTopSceneIndex(), 1);
    EXPECT_TRUE(manager.GetRequests().empty());
}

// A screen already shown, or already on its way, is never pushed again: entering it a second time
// would load its layout over the one it shows, and a message repeated by the server would stack it
// without bound.
TEST_F(SceneManagerFixture, AScreenAlreadyShownOrQueuedIsNeverPushedAgain) {
    Step(1.0f);
    EXPECT_FALSE(manager.PushScene(1)) << "the bottom screen is shown";
    EXPECT_TRUE(manager.PushScene(23));
    EXPECT_FALSE(manager.PushScene(23)) << "queued already";
    Step(0.1f);
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(manager.PushScene(23));
        EXPECT_FALSE(manager.PushScene(1));
        Step(0.01f);
    }
    EXPECT_EQ(manager.GetShown().size(), 2u);
    EXPECT_TRUE(manager.GetRequests().empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "enter 23"), 1);

    // Once its pop is queued it may come back: it leaves and enters again, once.
    log.clear();
    manager.PopScene();
    EXPECT_TRUE(manager.PushScene(23));
    EXPECT_FALSE(manager.PushScene(23));
    Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"update 23", "leave 23", "enter 23"}));
    EXPECT_EQ(manager.GetShown().size(), 2u);
    EXPECT_TRUE(manager.WillBeShown(23));
    EXPECT_FALSE(manager.WillBeShown(3));
    EXPECT_FALSE(manager.WillBeShown(7)) << "no screen at 7";
}

TEST_F(SceneManagerFixture, OnlyTheTopScreenUpdatesAndAPopOfNothingDoesNothing) {
    Step(1.0f);
    manager.PushScene(23);
    Step(0.1f);
    log.clear();
    Step(0.1f);
    EXPECT_EQ(log, std::vector<std::string>{"update 23"});
    manager.PopScene();
    manager.PopScene();
    manager.PopScene();
    Step(0.1f);
    EXPECT_EQ(manager.GetTopSceneIndex(), 0);
    EXPECT_FALSE(manager.HandleWindowMessage(0x102, 'a'));
}

TEST_F(SceneManagerFixture, SwitchToAScreenThatDoesNotExistIsIgnored) {
    Step(1.0f);
    manager.SwitchToScene(9);
    EXPECT_FALSE(manager.IsFadingOut());
    EXPECT_EQ(manager.GetPendingIndex(), 0);
}

// A person reading a run's trace sees every change of the top screen as one line, however it came
// (a switch through a fade, a push, a pop, the shut-down); frames without a change add nothing.
TEST_F(SceneManagerFixture, EachChangeOfTheTopScreenIsOneTraceLine) {
    Step(1.0f);
    halvorn::test::TempDir folder;
    halvorn::test::ScopedWorkingDir inFolder(folder.Path());
    std::string traced;
    halvorn::test::ScopedDebugOutput capture([&traced](std::string_view text) {
        if (text.starts_with("Screens:")) {
            traced.append(text);
        }
    });
    halvorn::test::ScopedTraceState trace;
    manager.SwitchToScene(3);
    Step(0.1f, 12);
    manager.PushScene(23);
    Step(0.1f, 3);
    manager.PushScene(4);
    manager.PopScene();
    Step(0.1f, 3);
    manager.PopScene();
    Step(0.1f, 3);
    manager.PushScene(4);
    Step(0.1f);
    manager.Shutdown();
    EXPECT_EQ(traced,
              "Screens: TitleScreen (1) -> Instruction (3)\n"
              "Screens: Instruction (3) -> MessageDialog (23)\n"
              "Screens: MessageDialog (23) -> Instruction (3)\n"
              "Screens: Instruction (3) -> Options (4)\n"
              "Screens: Options (4) -> none (0)\n");
    EXPECT_STREQ(SceneManager::GetSceneName(SceneManager::QUIT_MISSION_DIALOG), "QuitMissionDialog");
    EXPECT_STREQ(SceneManager::GetSceneName(SceneManager::MOUSE_CURSOR), "none");
    EXPECT_STREQ(SceneManager::GetSceneName(-1), "none");
}

// Back on the lost-connection dialog over a mission screen (the HUD, or an online game's loading):
// the dialog closes, the screens fade out, and the menus' flow takes over before the fade ends:
// its start cuts the fade short and shows the title. Only the title is left shown; the mission
// screen and the dialog have left and the close asked of the dialog pops nothing more.
TEST_F(SceneManagerFixture, AFlowStartingUnderADialogLeavesEveryScreenOfBeforeAndShowsOnlyItsOwn) {
    constexpr std::int32_t kTitle = 1;
    constexpr std::int32_t kDialog = 12;
    for (const std::int32_t mission : {16, 6}) {
        SCOPED_TRACE(mission);
        for (const std::int32_t index : {mission, kDialog}) {
            manager.SetScene(index, std::make_unique<LoggingScene>(manager, index, log));
        }
        manager.SwitchToScene(mission);
        Step(0.1f, 20);
        ASSERT_EQ(manager.GetTopSceneIndex(), mission);
        manager.PushScene(kDialog);
        Step(0.1f);
        ASSERT_EQ(manager.GetTopSceneIndex(), kDialog);
        log.clear();
        // Back: the dialog's close and the fade out, then the next frame's change of flow.
        manager.PopScene();
        manager.SwitchToScene(0);
        manager.ResetTransition();
        manager.SetNextScene(kTitle);
        manager.Reset();
        Step(0.1f, 10);
        ASSERT_EQ(manager.GetShown().size(), 1u);
        EXPECT_EQ(manager.GetTopSceneIndex(), kTitle);
        EXPECT_TRUE(manager.GetScene(kTitle)->IsActive());
        EXPECT_FALSE(manager.GetScene(mission)->IsActive());
        EXPECT_FALSE(manager.GetScene(kDialog)->IsActive());
        for (const std::string& left : {"leave " + std::to_string(mission), std::string("leave 12")}) {
            EXPECT_NE(std::find(log.begin(), log.end(), left), log.end()) << left;
        }
        EXPECT_EQ(std::count(log.begin(), log.end(), "update " + std::to_string(mission)), 0)
            << "a screen under the title is no longer updated";
    }
}

TEST_F(SceneManagerFixture, EveryLeaveRunsTwiceAfterShutdownHarmlessly) {
    manager.PushScene(23);
    Step(0.1f);
    manager.Shutdown();
    EXPECT_TRUE(manager.GetShown().empty());
    for (std::int32_t index = 1; index <= SceneManager::kScreenCount; ++index) {
        if (GameScene* scene = manager.GetScene(index); scene != nullptr) {
            EXPECT_FALSE(scene->IsActive());
            scene->Leave();
            scene->Leave();
        }
    }
    manager.DestroyScreens();
    EXPECT_EQ(manager.GetScene(1), nullptr);
    EXPECT_FLOAT_EQ(manager.GetFadeTime(), -1.0f);
}

TEST_F(SceneManagerFixture, ANewRendererIsTakenUpUnderTheShownScreensMidFade) {
    SgPointer<halvorn::test::RecordingRenderer> first(new halvorn::test::RecordingRenderer);
    SgPointer<halvorn::test::RecordingRenderer> second(new halvorn::test::RecordingRenderer);
    host.renderer = first.Get();
    manager.Shutdown();
    manager.SetNextScene(1);
    manager.Init();
    Step(0.1f);  // fading in, alpha 0.8
    log.clear();

    manager.DetachRenderer();
    EXPECT_EQ(manager.GetCamera()->GetRenderer(), nullptr);
    EXPECT_EQ(UIDraw::GetRenderer(), nullptr);
    EXPECT_EQ(manager.GetFadeQuad(), nullptr);
    EXPECT_EQ(first->GetRefCount(), 1u) << "only the test holds the old renderer";

    host.renderer = second.Get();
    manager.AttachRenderer();
    EXPECT_EQ(manager.GetCamera()->GetRenderer(), second.Get());
    EXPECT_EQ(UIDraw::GetRenderer(), second.Get());
    ASSERT_NE(manager.GetFadeQuad(), nullptr);
    EXPECT_NEAR(manager.GetFadeAlpha(), 0.8f, 1e-5f) << "the fade goes on where it was";
    EXPECT_EQ(manager.GetTopSceneIndex(), 1);
    EXPECT_TRUE(log.empty()) << "no screen left or entered";
    Step(0.1f);
    EXPECT_NEAR(manager.GetFadeAlpha(), 0.6f, 1e-5f);

    // A manager that is not running has no renderer to let go, and takes none up.
    manager.Shutdown();
    manager.DetachRenderer();
    manager.AttachRenderer();
    EXPECT_EQ(manager.GetCamera()->GetRenderer(), nullptr);
}

}  // namespace

}  // namespace scene_manager_test
