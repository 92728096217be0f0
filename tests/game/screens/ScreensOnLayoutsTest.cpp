// The screens on the sample front end's layouts, without drawing: the message dialog's text and
// answers, the options' volumes, saved heights and cancel, the title menu's choices, the browser
// dialog's addresses, the way out through the promotion pictures, and every screen left twice
// after the screen manager's shut-down.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/config/TGConfig.h"
#include "framework/data/TGStringTable.h"
#include "game/screens/SceneManager.h"
#include "game/screens/front/BrowserDialog.h"
#include "game/screens/front/MessageDialog.h"
#include "game/screens/front/Options.h"
#include "game/screens/front/QuitPromo.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/mission/Loading.h"
#include "game/screens/online/LobbyHelpEventHandler.h"
#include "game/screens/online/ServerDisconnect.h"
#include "game/world/Globals.h"
#include "tests/support/ScreenTestRig.h"
#include "ui/UIControl.h"
#include "ui/UIString.h"

namespace screens_on_layouts_test {

namespace {

// Returns the string table's text for the key as UTF-16 by copying GetLength() code units from its
// buffer. A scene without a table, or an entry whose buffer is null, gives an empty string instead
// of failing, so callers can test for emptiness.
std::u16string TableText(const GameScene& scene, const char* key) {
    const TGStringTable* table = scene.GetStringTable();
    if (table == nullptr) {
        return {};
    }
    const TGString& text = table->Lookup(key).text;
    return text.GetBuffer() != nullptr ? std::u16string(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()))
                                       : std::u16string();
}

// Keeps every answer the dialog delivers, in order, with its message kind and yes or no, so a test
// can count how many answers arrived.
class Answers : public MessageDialogListener {
public:
    void OnMessageAnswer(UpdateMessage kind, bool yes) override { heard.emplace_back(kind, yes); }
    std::vector<std::pair<UpdateMessage, bool>> heard;
};

// The sample front end in a folder of its own, made once for the file.
class ScreensOnLayouts : public halvorn::test::ScreenTestRig {
protected:
    // Runs once for the whole suite, after the rig's own suite setup, so the lobby help handlers
    // are registered once for every test in the file.
    static void SetUpTestSuite() {
        ScreenTestRig::SetUpTestSuite();
        LobbyHelpEventHandler::RegisterHandlers();
    }

    // After the rig's per-test setup, each test gets new instances of the seven screens at their
    // kIndex slots. State one test leaves on a screen, such as a dialog's listener, therefore
    // never reaches the next test.
    void SetUp() override {
        ScreenTestRig::SetUp();
        screens().SetScene(MessageDialog::kIndex, std::make_unique<MessageDialog>(screens()));
        screens().SetScene(Options::kIndex, std::make_unique<Options>(screens()));
        screens().SetScene(TitleScreen::kIndex, std::make_unique<TitleScreen>(screens()));
        screens().SetScene(QuitPromo::kIndex, std::make_unique<QuitPromo>(screens()));
        screens().SetScene(BrowserDialog::kIndex, std::make_unique<BrowserDialog>(screens()));
        screens().SetScene(ServerDisconnect::kIndex, std::make_unique<ServerDisconnect>(screens()));
        screens().SetScene(Loading::kIndex, std::make_unique<Loading>(screens()));
    }
};

TEST_F(ScreensOnLayouts, TheMessageDialogShowsItsKindLoadsOnceAndAnswersOnce) {
    // The dialog goes on top of the title screen. Its kind and listener are set before the push
    // and the Update that enters it.
    Show<TitleScreen>(TitleScreen::kIndex);
    auto& dialog = *static_cast<MessageDialog*>(screens().GetScene(MessageDialog::kIndex));
    Answers answers;
    dialog.SetMessage(UpdateMessage::kUpdateError, &answers);
    ASSERT_TRUE(screens().PushScene(MessageDialog::kIndex));
    // The push only takes effect on Update; until then the dialog is not active and its layout
    // controls cannot be found.
    screens().Update();
    ASSERT_TRUE(dialog.IsActive());
    const UIString* text = dynamic_cast<const UIString*>(dialog.FindControl("MessageString"));
    ASSERT_NE(text, nullptr);
    // Without this check, a missing key would make both sides of the next comparison empty, and
    // the comparison would pass by accident.
    EXPECT_FALSE(TableText(dialog, "mdUpdateError").empty());
    EXPECT_EQ(text->GetText(), TableText(dialog, "mdUpdateError"));

    // Shown again while shown: the layout is not read again.
    const UIControl* before = dialog.FindControl("MessageString");
    // Entering again while already shown must keep the same control object; a new pointer would
    // mean the layout had been read again.
    dialog.Enter(screens().GetCamera());
    EXPECT_EQ(dialog.FindControl("MessageString"), before);

    // The second Answer has no effect: the listener hears one answer and the manager holds one
    // request.
    dialog.Answer(true);
    dialog.Answer(true);
    ASSERT_EQ(answers.heard.size(), 1u);
    EXPECT_EQ(answers.heard[0].first, UpdateMessage::kUpdateError);
    EXPECT_TRUE(answers.heard[0].second);
    ASSERT_EQ(screens().GetRequests().size(), 1u);
    EXPECT_EQ(screens().GetRequests().front().kind, 0);
}

TEST_F(ScreensOnLayouts, TheCancelWarningShowsYesAndNo) {
    Show<TitleScreen>(TitleScreen::kIndex);
    auto& dialog = *static_cast<MessageDialog*>(screens().GetScene(MessageDialog::kIndex));
    Answers answers;
    dialog.SetMessage(UpdateMessage::kCancelWarning, &answers);
    screens().PushScene(MessageDialog::kIndex);
    screens().Update();
    // For this kind the yes button is part of the dialog and must be visible; the no answer then
    // reaches the listener as false.
    const UIControl* yes = dialog.FindControl("YesButton");
    ASSERT_NE(yes, nullptr);
    EXPECT_FALSE(yes->IsHidden());
    dialog.Answer(false);
    ASSERT_EQ(answers.heard.size(), 1u);
    EXPECT_FALSE(answers.heard[0].second);
}

TEST_F(ScreensOnLayouts, AVolumeClickedAtItsFarLeftIsSilenceAndCancelRestoresTheSavedOne) {
    // The saved volume is on a 0..10 scale; the host receives it divided by ten, so 7 becomes the
    // 0.7 checked after cancel.
    config.SetInt("Sound", "SFXVolume", 7);
    auto& options = Show<Options>(Options::kIndex);
    EXPECT_EQ(options.GetSetting(Options::EFFECTS_VOLUME), 7);
    const UIControl* button = options.FindControl("SoundEffectVolumeButton");
    ASSERT_NE(button, nullptr);
    constexpr std::int32_t kEffectsEntry = 5;

    // A click at the button's left edge gives volume 0, and the host's effects volume follows at
    // once.
    options.SetVolumeAt(kEffectsEntry, button->GetX());
    EXPECT_EQ(options.GetSetting(Options::EFFECTS_VOLUME), 0);
    EXPECT_FLOAT_EQ(host.effectsVolume, 0.0f);
    // At volume 0, only the first pip of the Pip2- row is shown, and each other pip is hidden.
    for (int pip = 0; pip < Options::kPipCount; ++pip) {
        const UIControl* shown = options.FindControl("Pip2-" + std::to_string(pip));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->IsHidden(), pip != 0) << pip;
    }
    // Past either end the value is held to 0..10.
    options.SetVolumeAt(kEffectsEntry, button->GetX() + 10000);
    // Clicks 10000 pixels beyond either end are held to 10 and to 0.
    EXPECT_EQ(options.GetSetting(Options::EFFECTS_VOLUME), 10);
    options.SetVolumeAt(kEffectsEntry, button->GetX() - 10000);
    EXPECT_EQ(options.GetSetting(Options::EFFECTS_VOLUME), 0);

    // Close(false) cancels. The host volume returns to 7 / 10 = 0.7, the config keeps 7, and the
    // title screen becomes the pending screen.
    options.Close(false);
    EXPECT_NEAR(host.effectsVolume, 0.7f, 1e-6f);
    EXPECT_EQ(config.GetInt("Sound", "SFXVolume"), 7);
    EXPECT_EQ(screens().GetPendingIndex(), TitleScreen::kIndex);
}

TEST_F(ScreensOnLayouts, SavingWritesTheHeightOfTheWidth) {
    struct Case {
        int entry;  // -1: the width left as read
        std::int32_t width;
        std::int32_t height;
    };
    // No "Video" keys: width 2, which matches no button.
    const Case cases[] = {{-1, 2, 768}, {2, 1024, 768}, {0, 640, 480}, {1, 800, 600}};
    // Each case removes FlightWidth so that Options starts from the config's default. An entry of
    // -1 skips Choose, so width 2 is saved as read, with the 768 that HeightForWidth also gives
    // for 2. Entries 0, 1 and 2 choose 640, 800 and 1024, with heights 480, 600 and 768.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        config.RemoveKey("Video", "FlightWidth");
        auto& options = Show<Options>(Options::kIndex);
        if (c.entry >= 0) {
            options.Choose(c.entry);
        }
        options.Close(true);
        EXPECT_EQ(config.GetInt("Video", "FlightWidth"), c.width);
        EXPECT_EQ(config.GetInt("Video", "FlightHeight"), c.height);
        EXPECT_EQ(Options::HeightForWidth(c.width), c.height);
        // Shutting down between cases makes the next Show enter Options again from scratch.
        screens().Shutdown();
    }
    // There is one reset for each of the three cases that chose a width, and none for the case
    // left as read.
    EXPECT_EQ(host.videoResets, 3) << "a changed width remakes the renderer";
}

TEST_F(ScreensOnLayouts, TheMenuSwitchesScreensAndHidesTheTestMission) {
    // Debug is turned off before the title is shown, because the test mission button's visibility
    // is decided on entry.
    Globals::Instance().debug = false;
    auto& title = Show<TitleScreen>(TitleScreen::kIndex);
    const UIControl* test = title.FindControl("TestMissionButton");
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->IsHidden());
    EXPECT_EQ(host.music, std::vector<std::string>{TitleScreen::kMusic});
    struct Case {
        std::int32_t entry;
        std::int32_t screen;
    };
    const Case cases[] = {{TitleScreen::OPTIONS, Options::kIndex}, {TitleScreen::QUIT, QuitPromo::kIndex}};
    for (const Case& c : cases) {
        // Each choice is checked through the pending index alone, before any Update could switch
        // screens.
        title.Choose(c.entry);
        EXPECT_EQ(screens().GetPendingIndex(), c.screen);
    }
    EXPECT_FALSE(TitleScreen::IsTestMission());
}

TEST_F(ScreensOnLayouts, TheBrowserOpensOnlyWebAddresses) {
    const struct {
        const char* address;
        bool opened;
    } cases[] = {{"https://example.org/register", true},
                 {"http://example.org/", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"", false},
                 {"ftp://example.org", false}};
    // Each address is copied into the global buffer, and snprintf cuts it to the buffer's size.
    // Only the two web addresses in the table lead to a browse call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        std::snprintf(Globals::Instance().authenticateURL, sizeof Globals::Instance().authenticateURL, "%s", c.address);
        host.browsed.clear();
        auto& dialog = Show<BrowserDialog>(BrowserDialog::kIndex);
        dialog.Open();
        EXPECT_EQ(host.browsed.size(), c.opened ? 1u : 0u);
        screens().Shutdown();
    }
    // The global address is cleared so no later test sees the last case's address.
    Globals::Instance().authenticateURL[0] = '\0';
}

TEST_F(ScreensOnLayouts, ThePromotionPicturesEndTheProgramAfterTheLast) {
    auto& promo = Show<QuitPromo>(QuitPromo::kIndex);
    // Pictures are numbered from 1, and showing the screen starts at picture 1.
    ASSERT_GE(promo.GetPictureCount(), 1);
    EXPECT_EQ(promo.GetPicture(), 1);
    for (int picture = 2; picture <= promo.GetPictureCount(); ++picture) {
        promo.ShowPicture(picture);
        EXPECT_EQ(host.quits, 0);
    }
    // Asking for the picture after the last ends the program exactly once; pictures 2 up to the
    // count did not.
    promo.ShowPicture(promo.GetPictureCount() + 1);
    EXPECT_EQ(host.quits, 1);
}

TEST_F(ScreensOnLayouts, LoadingWithoutAMissionFlowGoesBackToTheTitleAfterItsBeat) {
    auto& loading = Show<Loading>(Loading::kIndex);
    EXPECT_EQ(host.music, std::vector<std::string>{Loading::kMusic});
    EXPECT_FALSE(loading.IsLoaded());
    // Right after showing, the pending index is still 0, so no screen is pending yet.
    EXPECT_EQ(screens().GetPendingIndex(), 0) << "not before the fade-in and a beat";
    // Ten seconds of host time pass the fade-in and the beat in one Update. With no mission flow
    // nothing loads, and the title becomes pending.
    host.time = 10.0f;
    screens().Update();
    EXPECT_FALSE(loading.IsLoaded());
    EXPECT_EQ(screens().GetPendingIndex(), TitleScreen::kIndex);
}

TEST_F(ScreensOnLayouts, EveryScreenLeavesTwiceAfterTheShutdownHarmlessly) {
    // All screens are created, including those at SceneManager's own indexes, so that the six
    // dialogs below can be pushed.
    screens().CreateScreens();
    Show<TitleScreen>(TitleScreen::kIndex);
    const std::int32_t dialogs[] = {MessageDialog::kIndex,
                                    BrowserDialog::kIndex,
                                    ServerDisconnect::kIndex,
                                    SceneManager::LOBBY_HELP,
                                    SceneManager::QUIT_MISSION_DIALOG,
                                    SceneManager::QUERY_START_SIMULATED};
    for (const std::int32_t index : dialogs) {
        screens().PushScene(index);
    }
    screens().Update();
    // Shutdown must deactivate every screen that was pushed. The loop runs over 1..kScreenCount
    // inclusive and skips empty slots. Each screen is then left twice, which must change nothing.
    screens().Shutdown();
    for (std::int32_t index = 1; index <= SceneManager::kScreenCount; ++index) {
        if (GameScene* scene = screens().GetScene(index); scene != nullptr) {
            EXPECT_FALSE(scene->IsActive()) << index;
            scene->Leave();
            scene->Leave();
        }
    }
    // Destroys the screens that CreateScreens made, before the fixture's own teardown.
    screens().DestroyScreens();
}

}  // namespace

}  // namespace screens_on_layouts_test
