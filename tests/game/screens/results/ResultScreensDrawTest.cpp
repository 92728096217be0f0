// The debriefing and the award dialog on OpenGL (the offscreen driver) at 640 x 480 from the
// sample front end: an online result with both riders' columns, then awards 2 and 4 shown in turn
// with their medals centred on the medal page. Read back at chosen points and kept as
// <build>/screenshots/debriefing.png and awarddialog.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/config/TGConfig.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/KeyEventHandler.h"
#include "game/screens/SceneManager.h"
#include "game/screens/StatisticsPing.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/results/AwardDialog.h"
#include "game/screens/results/Debriefing.h"
#include "game/world/Globals.h"
#include "net/game/NetHandler.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/frontend/FrontEndData.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"

namespace result_screens_draw_test {

namespace {

using halvorn::test::Rgb;

// The surface the window is created at and the size read back from the back buffer. Every box the
// tests probe, up to x 608 and y 300, lies inside 640 x 480.
constexpr std::uint32_t kDrawWidth = 640;
constexpr std::uint32_t kDrawHeight = 480;
constexpr Rgb kDrawBackground{0, 0, 0};

// A front with a standing connection for the player "Ace".
class DrawnFront : public OnlineFront {
public:
    using OnlineFront::OnlineFront;
    // Always reports a standing connection. Without one, an online debriefing leaves for the title
    // screen instead of showing its results.
    bool IsConnected() const override { return true; }
    // The player's own callsign, shown as the player's name on the debriefing.
    TGString GetOwnCallsign() override { return TGString(u"Ace"); }
};

// Each of the three channels must lie within the tolerance on its own. For example, {255, 206,
// 110} against {230, 190, 140} differs by 25, 16 and 30, so it passes at 40 and fails at 24.
bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Some pixel of the box is near the colour.
bool FoundNear(const halvorn::test::SurfacePicture& picture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
               std::uint32_t height, const Rgb& color, int tolerance) {
    // Scans the half-open box [x, x + width) by [y, y + height), row by row, and stops at the
    // first match. The box 143, 248, 3 x 3 checks the nine pixels 143..145 by 248..250. Callers
    // keep every box inside the picture.
    for (std::uint32_t py = y; py < y + height; ++py) {
        for (std::uint32_t px = x; px < x + width; ++px) {
            if (Near(picture.At(px, py), color, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

// Runs each test in its own temporary install and working folder, which holds the sample front
// end's files. It saves and restores the global state the scenes change.
class ResultScreensDraw : public halvorn::test::EngineTest {
protected:
    // Engine classes and key handlers are registered once for the whole suite, not once per test.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        KeyEventHandler::RegisterHandlers();
    }
    void SetUp() override {
        EngineTest::SetUp();
        // The image loader is installed before the data is written and the archives are mounted.
        // TearDown removes it again.
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        std::string error;
        // Writes the sample front end's file set into the temporary folder. That folder is both
        // the install folder and the working folder, so MountArchives finds the files there. A
        // write error stops the test and reports the message.
        ASSERT_TRUE(halvorn::samples::frontend::WriteFileSet(folder_.Path().string(),
                                                             halvorn::samples::frontend::BuildFrontEndData({}), &error))
            << error;
        TGArchiveManager::Instance().MountArchives();
        // The region folder is saved and then set to "USA". TearDown puts the saved value back.
        region_ = TGPlatform::Instance().GetRegionFolder();
        TGPlatform::Instance().SetRegionFolder("USA");
        // Both globals are saved because ResultScene overwrites them. Restoring them in TearDown
        // keeps later tests from seeing online or partnered mode.
        online_ = Globals::Instance().waitForServerSynchronization;
        partnered_ = Globals::Instance().partnered;
        // Installs a sender that drops every moment, so the debriefing sends no statistics pings
        // from these tests. The previous sender is put back first in TearDown.
        previousPinger_ = statistics_ping::SetSender([](const char*) {});
    }
    // Undoes SetUp in reverse order, leaving EngineTest::TearDown for last.
    void TearDown() override {
        statistics_ping::SetSender(previousPinger_);
        Globals::Instance().waitForServerSynchronization = online_;
        Globals::Instance().partnered = partnered_;
        TGPlatform::Instance().SetRegionFolder(region_.c_str());
        SgImageLoader::SetCurrent(nullptr);
        EngineTest::TearDown();
    }

    // Members initialise in declaration order, so this captures the test's starting folder before
    // inFolder_ switches the working directory. The saved pictures go back to that folder.
    const std::filesystem::path testFolder_ = std::filesystem::current_path();
    // Must be declared before here_ and inFolder_, which are built from its path. Members are
    // destroyed in reverse order, so the working directory is restored before the folder goes
    // away.
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedWorkingDir inFolder_{folder_.Path()};
    halvorn::test::ScopedUIState ui_;
    std::string region_;
    bool online_ = false;
    bool partnered_ = false;
    statistics_ping::Sender previousPinger_;
};

// The renderer and the screens showing the debriefing of one online result.
class ResultScene {
public:
    // Each step needs the one before it. If no window or renderer can be made, the constructor
    // returns early: renderer_ stays null, so Ready() is false, and module_ stays null, which the
    // destructor checks.
    explicit ResultScene(const HighScores::LastResult& result) {
        platform::d3d8::SelectBackend(nullptr);
        window_ = platform::CreateWindow("Halvorn", kDrawWidth, kDrawHeight, true);
        if (window_ == nullptr) {
            return;
        }
        SgDX8Renderer::CreateResult made =
            SgDX8Renderer::Create({.deviceWindow = window_.get(), .focusWindow = window_.get()});
        if (!made) {
            return;
        }
        renderer_ = made.renderer;
        // A black background, the same colour Draw clears to, so the probed colours stand out
        // against black.
        renderer_->SetBackgroundColor(0.0f, 0.0f, 0.0f);
        // The fonts are dropped and reloaded from the mounted data's font list. The destructor
        // drops them again so no font outlives the renderer.
        UIFontManager::Instance().RemoveAll();
        UILoadFontList();
        // The host needs the renderer before the module is constructed from it.
        host_.renderer = renderer_.Get();
        module_ = std::make_unique<FrontEndModule>(host_, config_);
        // Gives the net handler the module's own high scores, so results arriving over the network
        // go into the table the debriefing reads.
        net_.SetHooks(NetHandler::Hooks{nullptr, nullptr, &module_->GetHighScores(), nullptr});
        SceneManager& screens = module_->GetScreens();
        online_ = std::make_unique<DrawnFront>(screens, config_);
        GameStart start;
        start.isStart = true;
        start.partnered = true;
        start.partnerName = TGString("Bolt");
        net_.SendEnterQueue(1);  // the client waits for a game, so that its start counts
        net_.HandleStartingGame(start);
        online_->SetNetHandler(&net_);
        screens.SetFrontEnd(module_.get());
        screens.SetOnline(online_.get());
        screens.SetScene(Debriefing::kIndex, std::make_unique<Debriefing>(screens));
        screens.SetScene(AwardDialog::kIndex, std::make_unique<AwardDialog>(screens));
        // Both globals are set before Init, so the debriefing opens in online, partnered mode and
        // shows the partner's column.
        Globals::Instance().waitForServerSynchronization = true;
        Globals::Instance().partnered = true;
        // Written straight into the module's last result before the debriefing first enters,
        // because entering reads it. It is also after the hooks are set.
        module_->GetHighScores().GetLastResult() = result;
        // Init brings up the queued debriefing. Settle then runs enough updates for a result with
        // awards to open the award dialog over it.
        screens.SetNextScene(Debriefing::kIndex);
        screens.Init();
        Settle();
    }
    // The screens are destroyed and the front is detached before module_ is reset. This happens in
    // the body, so it runs while online_ and net_ still exist. The guard covers a scene whose
    // window or renderer failed.
    ~ResultScene() {
        if (module_ != nullptr) {
            module_->GetScreens().DestroyScreens();
            module_->GetScreens().SetOnline(nullptr);
            module_.reset();
        }
        UIFontManager::Instance().RemoveAll();
    }

    // Screens() dereferences module_, so call it only after Ready() is true.
    bool Ready() const { return renderer_ != nullptr; }
    SceneManager& Screens() { return module_->GetScreens(); }
    // Steps past the fade and the requests.
    void Settle() {
        // A fixed count of twelve updates. The award test relies on it to open the dialog and to
        // carry out each Next.
        for (int i = 0; i < 12; ++i) {
            Screens().Update();
        }
    }
    // Clears colour and depth, renders every shown scene, and reads the back buffer before
    // DisplayFrame presents it. The picture is therefore the frame just rendered, and the result
    // is whether the read succeeded.
    bool Draw(halvorn::test::SurfacePicture& picture) {
        SgCamera* camera = Screens().GetCamera();
        camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        Screens().Render();
        const bool read = picture.Read(renderer_->GetBackBuffer().color, kDrawWidth, kDrawHeight);
        camera->DisplayFrame();
        return read;
    }

private:
    // Declared first, so it is destroyed last, after the renderer that draws into it.
    platform::UniqueWindow window_;
    SgPointer<SgDX8Renderer> renderer_;
    halvorn::test::FakeScreenHost host_;
    TGConfig config_;
    std::unique_ptr<FrontEndModule> module_;
    // Starts with empty hooks. The constructor sets the real ones once module_ exists.
    NetHandler net_{NetHandler::Hooks{}};
    std::unique_ptr<DrawnFront> online_;
};

// Only the team score and the player's alien count vary between calls. Each test's comment names
// the awards its pair earns. ridersPresent is set so both riders' scores are shown on the
// debriefing.
HighScores::LastResult OnlineResult(std::int32_t team, std::int32_t aliens) {
    HighScores::LastResult result;
    result.yourScore = 24350;
    result.buddyScore = 19800;
    result.teamScore = team;
    result.yourBatteries = 14;
    result.buddyBatteries = 11;
    result.batteryTotal = 40;
    result.yourAliens = aliens;
    result.buddyAliens = 6;
    result.alienTotal = 24;
    result.ridersPresent = 1;
    result.rider1Score = 3200;
    result.rider2Score = 2750;
    return result;
}

TEST_F(ResultScreensDraw, TheDebriefingShowsBothRidersResults) {
    // The drawing tests are skipped in sanitised builds.
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    ResultScene scene(OnlineResult(44150, 3));  // no award
    ASSERT_TRUE(scene.Ready());
    // No award is earned, so no dialog opens and the debriefing stays on top.
    ASSERT_EQ(scene.Screens().GetTopSceneIndex(), Debriefing::kIndex);
    halvorn::test::SurfacePicture picture;
    ASSERT_TRUE(scene.Draw(picture));
    {
        // Switches back to the starting folder only while saving, so the PNG lands there. The
        // temporary folder is the working directory again after the brace.
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(picture.SavePng("debriefing"));
    }
    // The team score in the accent colour, the partner's column in the text colour, both riders.
    EXPECT_TRUE(FoundNear(picture, 300, 216, 100, 24, Rgb{255, 206, 110}, 40));
    EXPECT_TRUE(FoundNear(picture, 520, 80, 88, 24, Rgb{255, 206, 110}, 40));   // "Bolt"
    EXPECT_TRUE(FoundNear(picture, 520, 112, 88, 24, Rgb{232, 238, 248}, 40));  // the partner's score
    EXPECT_TRUE(FoundNear(picture, 330, 280, 70, 20, Rgb{160, 176, 198}, 40));  // rider two's score
}

TEST_F(ResultScreensDraw, TheAwardDialogShowsEachMedalCentredOnItsPage) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    ResultScene scene(OnlineResult(150000, 12));  // awards 2 and 4
    ASSERT_TRUE(scene.Ready());
    // The earned awards open the dialog over the debriefing during the constructor's Settle.
    ASSERT_EQ(scene.Screens().GetTopSceneIndex(), AwardDialog::kIndex);
    halvorn::test::SurfacePicture picture;
    ASSERT_TRUE(scene.Draw(picture));
    {
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(picture.SavePng("awarddialog"));
    }
    // The medal (48 x 48) centred on its page (96, 184, 96 x 96): its disc, below the star, in the
    // award's metal: silver for award 2, ice blue for award 4.
    constexpr Rgb kSilver{210, 220, 235};
    constexpr Rgb kIce{120, 220, 255};
    // The page spans 96..192 by 184..280, so its centre is (144, 232). The 48 x 48 medal then
    // covers 120..168 by 208..256, and the box 143..145 by 248..250 lies in its lower part.
    // Finding silver and not ice there shows that award 2 is shown first.
    EXPECT_TRUE(FoundNear(picture, 143, 248, 3, 3, kSilver, 24));
    EXPECT_FALSE(FoundNear(picture, 143, 248, 3, 3, kIce, 24));
    // ResultScene set an AwardDialog at this index, which is what the static_cast relies on.
    auto& dialog = *static_cast<AwardDialog*>(scene.Screens().GetScene(AwardDialog::kIndex));
    // Settle runs the updates that carry out Next before the picture is drawn.
    dialog.Next();
    scene.Settle();
    halvorn::test::SurfacePicture next;
    ASSERT_TRUE(scene.Draw(next));
    {
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(next.SavePng("awarddialog-next"));
    }
    EXPECT_TRUE(FoundNear(next, 143, 248, 3, 3, kIce, 24));
    // Next past the last award closes the dialog, and after the updates the debriefing is on top
    // again.
    dialog.Next();
    scene.Settle();
    EXPECT_EQ(scene.Screens().GetTopSceneIndex(), Debriefing::kIndex);
}

}  // namespace

}  // namespace result_screens_draw_test
