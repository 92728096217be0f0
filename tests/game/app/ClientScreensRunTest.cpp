// The client's menus run in-process from a generated sample installation under the offscreen video
// driver, driven by mouse events pushed through the platform's pump and checked on the screens it
// shows: the title screen with its version and the lasers beside the selected entry, Options (a
// volume set to nothing and cancelled), the instruction pages wrapping after the last, and Quit
// through both promotion pictures to exit code 0; then a relaunch after a failed update shows
// its message. At 640x480, 800x600 and 1024x768; every screen shown is kept as
// <build>/screenshots/screen-<Name>-<width>.png.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/EngineApplication.h"
#include "app/GameApplication.h"
#include "audio/sound/TGSoundManager.h"
#include "framework/data/TGStringTable.h"
#include "game/app/ClientStartup.h"
#include "game/screens/FrontEndData.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/screens/front/Instruction.h"
#include "game/screens/front/MessageDialog.h"
#include "game/screens/front/QuitPromo.h"
#include "game/screens/front/TitleScreen.h"
#include "game/world/Globals.h"
#include "platform/Window.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIDraw.h"
#include "ui/UIFontManager.h"
#include "ui/UIListBox.h"
#include "ui/UIString.h"

namespace client_screens_run_test {

namespace {

using halvorn::test::ClientRoad;
using halvorn::test::ClientRoadOptions;
using halvorn::test::kSanitized;
using halvorn::test::RoadNarrow;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;
using halvorn::test::TempDir;

SceneManager& Screens() { return RoadScreens(); }
GameScene* Top() { return RoadTop(); }
bool Settled(std::int32_t index) { return RoadSettled(index); }
std::string Narrow(const std::u16string& text) { return RoadNarrow(text); }

// Builds the run options for a 4:3 window of the given width, so 640, 800 and 1024 give heights of
// 480, 600 and 768; the game content flag is turned off.
ClientRoadOptions MenusAt(int width) {
    ClientRoadOptions options;
    options.width = width;
    options.height = width * 3 / 4;
    options.gameContent = false;
    return options;
}

// The parameter is the window width; each test runs once per width given in
// INSTANTIATE_TEST_SUITE_P.
class ClientScreensRunTest : public ::testing::TestWithParam<int> {
protected:
    // The skip comes before any installation, so a sanitised run creates no ClientRoad; the test
    // stops if Install reports anything.
    void SetUp() override {
        if (kSanitized) {
            GTEST_SKIP() << "the menus draw on the software rasteriser, run in the unsanitised build";
        }
        road_ = std::make_unique<ClientRoad>(MenusAt(GetParam()));
        ASSERT_EQ(road_->Install(), "");
    }

    int Width() const { return GetParam(); }
    int Height() const { return GetParam() * 3 / 4; }
    // Control positions are multiplied by this to get window pixels for ClickAt, e.g. at 800 wide
    // the factor is 1.25, so a control at x 100 is clicked near pixel 125.
    float Scale() const { return static_cast<float>(Width()) / 640.0f; }

    // Draws the shown screens again without showing the frame, reads the picture back and keeps
    // it as screen-<name>-<width>.png.
    halvorn::test::SurfacePicture Shoot(GameApplication& application, const std::string& name) {
        halvorn::test::SurfacePicture picture;
        // A failed draw is recorded as a test failure, but the picture is still kept and returned.
        EXPECT_TRUE(road_->Draw(application, picture));
        road_->Keep("screen-" + name + "-" + std::to_string(Width()), picture);
        return picture;
    }

    std::unique_ptr<ClientRoad> road_;
};

// Looks up the title screen by its index rather than the top scene, so it works from a step queued
// before the title is on top; it gives null when the menu or entry is missing.
const UIControl* MenuEntry(const char* name) {
    auto* menu = dynamic_cast<UIListBox*>(Screens().GetScene(SceneManager::TITLE_SCREEN)->FindControl("MainMenu"));
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

// Every road call below only queues a named step with a wait condition; nothing runs until
// road.Run, and the checks after it read what the steps stored in seen.
TEST_P(ClientScreensRunTest, TitleOptionsInstructionAndQuit) {
    ClientRoad& road = *road_;
    // The version as the file holds it.
    const std::string versionFile = TempDir::Read(road_->Folder() / "version.xml");
    const std::size_t versionAt = versionFile.find("<Version>");
    const std::size_t versionEnd = versionFile.find("</Version>");
    ASSERT_NE(versionAt, std::string::npos);
    ASSERT_NE(versionEnd, std::string::npos);
    // Nine is the length of "<Version>": if the tag starts at offset 0, the version text starts at
    // offset 9 and runs up to the closing tag.
    const std::string version = versionFile.substr(versionAt + 9, versionEnd - versionAt - 9);
    // The -1 defaults mark values that no step filled in, so a step that never ran fails the
    // checks below instead of passing by chance.
    struct {
        std::string versionText;
        int leftLaserRight = 0, rightLaserLeft = 0, textLeft = 0, textRight = 0, laserY = 0, textY = 0;
        int textHeight = 0, selectedFont = -1;
        float effectsAfterClick = -1.0f, effectsAfterCancel = -1.0f;
        bool onlyPipZero = false;
        int pages = 0;
        std::vector<int> pagesSeen;
        std::vector<int> pictures;
    } seen;

    // The title screen, with the version and the lasers beside the selected entry.
    road.Then(
        "title shown", [] { return Settled(SceneManager::TITLE_SCREEN); },
        [&](GameApplication& application) {
            GameScene* title = Top();
            if (const auto* text = dynamic_cast<UIString*>(title->FindControl("VersionNumberString"))) {
                seen.versionText = Narrow(text->GetText());
            }
            auto* menu = dynamic_cast<UIListBox*>(title->FindControl("MainMenu"));
            const UIControl* left = title->FindControl("LaserLeft");
            const UIControl* right = title->FindControl("LaserRight");
            // If any of these controls is missing, the measurements stay at zero and the laser
            // checks after Run fail.
            if (menu != nullptr && menu->GetSelection() != nullptr && left && right) {
                const UIButton* selected = menu->GetSelection();
                const UIString* text = selected->GetTextChild();
                ASSERT_NE(text, nullptr);
                UIFontManager& fonts = UIFontManager::Instance();
                // The width and line height are measured with base fonts only, and the flag is
                // turned off again before the screenshot is drawn.
                fonts.SetBaseFontsOnly(true);
                const int textWidth = fonts.GetTextWidth(text->GetText(), static_cast<std::int32_t>(text->GetFont()));
                seen.textHeight = fonts.GetLineHeight(static_cast<std::int32_t>(text->GetFont()));
                fonts.SetBaseFontsOnly(false);
                seen.selectedFont = static_cast<int>(text->GetFont());
                // The entry's text is centred in the menu: a menu 200 wide with text 120 wide puts
                // the text 40 pixels in, spanning menu x + 40 to menu x + 160.
                const int centre = (menu->GetWidth() - textWidth) / 2;
                seen.textLeft = menu->GetX() + centre;
                seen.textRight = seen.textLeft + textWidth;
                seen.leftLaserRight = left->GetRight();
                seen.rightLaserLeft = right->GetX();
                // This is the vertical middle of the left laser, compared later with the middle of
                // the text line.
                seen.laserY = left->GetY() + left->GetHeight() / 2;
                seen.textY = selected->GetTextY();
            }
            Shoot(application, "TitleScreen");
        });

    // Options: the effects volume clicked at its far left, then Cancel.
    road.ClickControl(
        "menu Options", [] { return Settled(SceneManager::TITLE_SCREEN); }, [] { return MenuEntry("Options"); });
    road.Then(
        "options shown", [] { return Settled(SceneManager::OPTIONS); },
        [&](GameApplication& application) { Shoot(application, "Options"); });
    // The click lands one pixel inside the button's left edge, after scaling and rounding up, so
    // the volume is set at its lowest: at 800 wide, x 100 becomes 126.
    road.ClickAt(
        "effects volume far left", [] { return true; },
        [this] {
            const UIControl* button = Screens().GetScene(SceneManager::OPTIONS)->FindControl("SoundEffectVolumeButton");
            EXPECT_NE(button, nullptr);
            if (button == nullptr) {
                // An off-window point is returned, so the check above fails and no control is hit.
                return std::pair<int, int>{-1, -1};
            }
            return std::pair<int, int>{
                static_cast<int>(std::ceil(button->GetX() * Scale())) + 1,
                static_cast<int>(std::lround((button->GetY() + button->GetHeight() / 2.0) * Scale()))};
        });
    road.Then(
        "volume read", [] { return true; },
        [&](GameApplication& application) {
            seen.effectsAfterClick = TGSoundManager::Instance().GetEffectsVolume();
            GameScene* options = Screens().GetScene(SceneManager::OPTIONS);
            // This stays true only if pip 0 is shown and pips 1 to 10 are all hidden or absent.
            seen.onlyPipZero = true;
            for (int pip = 0; pip <= 10; ++pip) {
                const UIControl* control = options->FindControl("Pip2-" + std::to_string(pip));
                const bool shown = control != nullptr && !control->IsHidden();
                seen.onlyPipZero = seen.onlyPipZero && shown == (pip == 0);
            }
            Shoot(application, "Options-silent");
        });
    road.ClickControl(
        "options Cancel", [] { return true; },
        [] { return Screens().GetScene(SceneManager::OPTIONS)->FindControl("CancelButton"); });
    // Cancel is expected to undo the click, so the volume read back here is checked against 1.0.
    road.Then(
        "back from options", [] { return Settled(SceneManager::TITLE_SCREEN); },
        [&](GameApplication&) { seen.effectsAfterCancel = TGSoundManager::Instance().GetEffectsVolume(); });

    // Instruction: paging wraps after the last page.
    road.ClickControl(
        "menu Instruction", [] { return true; }, [] { return MenuEntry("Instruction"); });
    road.Then(
        "instruction shown", [] { return Settled(SceneManager::INSTRUCTION); },
        [&](GameApplication& application) {
            GameScene* screen = Top();
            // Counts the pages by probing frames Page0, Page1 and so on until one is missing.
            while (screen->FindFrame("Page" + std::to_string(seen.pages)) != nullptr) {
                ++seen.pages;
            }
            seen.pagesSeen.push_back(static_cast<Instruction*>(screen)->GetPage());
            Shoot(application, "Instruction");
        });
    // There are four Next clicks after the first page; with 3 pages the pages read are 0, 1, 2, 0,
    // 1.
    for (int i = 0; i < 4; ++i) {
        road.ClickControl(
            "next page", [] { return !Top()->IsBusy(); }, [] { return Top()->FindControl("NextButton"); });
        road.Then(
            "page read", [] { return !Top()->IsBusy(); },
            [&](GameApplication&) { seen.pagesSeen.push_back(static_cast<Instruction*>(Top())->GetPage()); });
    }
    road.ClickControl(
        "instruction Back", [] { return true; }, [] { return Top()->FindControl("BackButton"); });

    // Quit: the list shows four entries at a time, so the fifth is brought into view first (as
    // the list's own keys would), then clicked; both promotion pictures follow, then the end.
    road.Then(
        "menu scrolled", [] { return Settled(SceneManager::TITLE_SCREEN); },
        [](GameApplication&) {
            auto* menu = dynamic_cast<UIListBox*>(Top()->FindControl("MainMenu"));
            ASSERT_NE(menu, nullptr);
            menu->Select(menu->FindEntry("Quit"), true);
        });
    road.ClickControl(
        "menu Quit", [] { return true; }, [] { return MenuEntry("Quit"); });
    // The loop variable is captured by value because the lambda runs later, inside Run, after the
    // loop has ended.
    for (int picture = 1; picture <= 2; ++picture) {
        road.Then(
            "promotion picture", [] { return Settled(SceneManager::QUIT_PROMO) && !Top()->IsPointerBlocked(); },
            [&, picture](GameApplication& application) {
                seen.pictures.push_back(static_cast<QuitPromo*>(Top())->GetPicture());
                Shoot(application, picture == 1 ? "QuitPromo" : "QuitPromo2");
            });
        road.ClickAt(
            "promotion click", [] { return true; },
            [this] {
                // The click goes to the window centre, which depends only on the window size and
                // not on any control.
                return std::pair<int, int>{Width() / 2, Height() / 2};
            });
    }

    // Run returns the client's exit code; Quit through both pictures must end it with 0.
    EXPECT_EQ(road.Run(""), 0);
    EXPECT_EQ(road.FailedAt(), "") << "the script stopped waiting";
    EXPECT_TRUE(road.AllStepsRan());

    ASSERT_FALSE(version.empty());
    EXPECT_EQ(seen.versionText, version);
    // The lasers 15 pixels either side of the selected entry's text, at its height.
    EXPECT_EQ(seen.leftLaserRight, seen.textLeft - TitleScreen::kLaserGap);
    EXPECT_EQ(seen.rightLaserLeft, seen.textRight + TitleScreen::kLaserGap);
    EXPECT_GT(seen.textRight, seen.textLeft);
    EXPECT_EQ(seen.selectedFont, 3) << "the selected entry in the highlight font";
    // Centred on the text's line (integer halves).
    EXPECT_NEAR(seen.laserY, seen.textY + seen.textHeight / 2, 1);

    EXPECT_FLOAT_EQ(seen.effectsAfterClick, 0.0f);
    EXPECT_TRUE(seen.onlyPipZero);
    EXPECT_FLOAT_EQ(seen.effectsAfterCancel, 1.0f);

    ASSERT_GE(seen.pages, 2);
    std::vector<int> expectedPages;
    // The expected page is i mod pages for the first page plus the four Next clicks, so the
    // sequence wraps to 0 after the last page.
    for (int i = 0; i <= 4; ++i) {
        expectedPages.push_back(i % seen.pages);
    }
    EXPECT_EQ(seen.pagesSeen, expectedPages);
    EXPECT_EQ(seen.pictures, (std::vector<int>{1, 2}));
}

// Runs the client with the -UpdateFailed argument and expects the message dialog in place of the
// title screen.
TEST_P(ClientScreensRunTest, ARelaunchAfterAFailedUpdateShowsItsMessage) {
    ClientRoad& road = *road_;
    std::string shown;
    std::string expected;
    road.Then(
        "message shown",
        [] { return Screens().GetTopSceneIndex() == MessageDialog::kIndex && Screens().GetFadeTime() <= 0.0f; },
        [&](GameApplication& application) {
            GameScene* dialog = Top();
            if (const auto* text = dynamic_cast<UIString*>(dialog->FindControl("MessageString"))) {
                shown = Narrow(text->GetText());
            }
            // The expected text comes from the dialog's own string table under "mdUpdateError", so
            // the test compares against whatever that table holds rather than a fixed sentence.
            if (const TGStringTable* table = dialog->GetStringTable()) {
                const TGString& text = table->Lookup("mdUpdateError").text;
                expected = Narrow(std::u16string(text.GetBuffer(), text.GetLength()));
            }
            Shoot(application, "MessageDialog");
        });
    road.ClickControl(
        "message OK", [] { return true; }, [] { return Top()->FindControl("BackButton"); });
    // After OK, the title screen must settle before the window is closed; that close is what ends
    // Run with 0.
    road.CloseWindow("back at the menu", [] { return Settled(SceneManager::TITLE_SCREEN); });

    EXPECT_EQ(road.Run("-UpdateFailed"), 0);
    EXPECT_EQ(road.FailedAt(), "");
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(shown, expected);
}

// The test names use the width, e.g.
// Sizes/ClientScreensRunTest.TitleOptionsInstructionAndQuit/800.
INSTANTIATE_TEST_SUITE_P(Sizes, ClientScreensRunTest, ::testing::Values(640, 800, 1024),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace

}  // namespace client_screens_run_test
