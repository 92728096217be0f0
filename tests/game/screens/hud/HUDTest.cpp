// The HUD on the sample layout, without a world: the life bar and the labels it takes over, the
// names and the partner's panel by the game's partner flag, the alien count of online and test
// missions, quick chat (the cooldown, scrolling, the partner's line), the announcements' order, a
// disconnect with the quit dialog open, the quit key, and camera pictures shown in the panel.

#include "game/screens/hud/HUD.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "framework/config/TGConfig.h"
#include "framework/data/TGStringTable.h"
#include "framework/data/TGStringTableWriter.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/hud/HudChatLink.h"
#include "game/screens/mission/QuitMissionDialog.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/online/ServerDisconnect.h"
#include "game/world/Globals.h"
#include "platform/WindowMessages.h"
#include "samples/ImageEncoders.h"
#include "samples/ImageSamples.h"
#include "tests/support/ScreenTestRig.h"
#include "ui/UIProgressBar.h"
#include "ui/UIString.h"

namespace hud_test {

namespace {

class RecordingChatLink final : public HudChatLink {
public:
    bool IsConnected() const override { return connected; }
    std::u16string GetLocalName() const override { return u"Ace"; }
    std::u16string GetPartnerName() const override { return u"Wing"; }
    void SendQuickChat(std::int32_t number) override { sent.push_back(number); }
    float GetTimeLeft() const override { return timeLeft; }

    bool connected = true;
    float timeLeft = 100.0f;
    std::vector<std::int32_t> sent;
};

// Puts the mission's online and partner flags back as they were.
class RestoredOnlineFlag {
public:
    RestoredOnlineFlag() = default;
    RestoredOnlineFlag(const RestoredOnlineFlag&) = delete;
    RestoredOnlineFlag& operator=(const RestoredOnlineFlag&) = delete;
    ~RestoredOnlineFlag() {
        Globals::Instance().waitForServerSynchronization = online_;
        Globals::Instance().partnered = partnered_;
    }

private:
    bool online_ = Globals::Instance().waitForServerSynchronization;
    bool partnered_ = Globals::Instance().partnered;
};

class HudOnLayout : public halvorn::test::ScreenTestRig {
protected:
    // The layout's pictures are read, so that the HUD's sprites exist.
    HudOnLayout() : ScreenTestRig(Pictures::kRead) {}

    void SetUp() override {
        ScreenTestRig::SetUp();
        auto hud = std::make_unique<HUD>(screens());
        hud_ = hud.get();
        hud_->SetChatLink(&chat);
        screens().SetScene(HUD::kIndex, std::move(hud));
        screens().SetScene(QuitMissionDialog::kIndex, std::make_unique<QuitMissionDialog>(screens()));
        screens().SetScene(ServerDisconnect::kIndex, std::make_unique<ServerDisconnect>(screens()));
        Show<HUD>(HUD::kIndex);
    }

    std::u16string Text(const char* name) const {
        const auto* text = dynamic_cast<const UIString*>(hud_->FindControl(name));
        return text != nullptr ? text->GetText() : u"<none>";
    }

    RecordingChatLink chat;
    HUD* hud_ = nullptr;
};

TEST_F(HudOnLayout, ShownWithAFullLifeBarItsLabelsTakenAndNames) {
    ASSERT_TRUE(hud_->IsActive());
    ASSERT_NE(hud_->GetLifeBar(), nullptr);
    EXPECT_FLOAT_EQ(hud_->GetLifeBar()->GetFraction(), 1.0f);
    EXPECT_EQ(hud_->FindControl("LifeBar"), hud_->GetLifeBar());
    for (const char* label : {"SaveUsString", "GrabMorvString", "FloatingScoreString"}) {
        EXPECT_EQ(hud_->FindControl(label), nullptr) << label;
    }
    EXPECT_EQ(Text("Player1Name"), u"Ace:");
    EXPECT_EQ(Text("Player1BatteryScore"), u"0 \\ 0");
    // A training ride has no partner, whatever partner name the connection still knows.
    EXPECT_TRUE(hud_->FindControl("Player2Name")->IsHidden());
    EXPECT_TRUE(hud_->FindControl("Player2Score")->IsHidden());
    // The score sits 15 pixels right of its caption.
    const auto* name = dynamic_cast<const UIString*>(hud_->FindControl("Player1Name"));
    EXPECT_EQ(hud_->FindControl("Player1Score")->GetX(), name->GetX() + name->GetTextWidth() + 15);
}

TEST_F(HudOnLayout, QuickChatKeySendsOnceASecondAndAFourthLineScrolls) {
    EXPECT_TRUE(hud_->HandleWindowMessage(platform::WM_CHAR, '1'));
    EXPECT_TRUE(hud_->HandleWindowMessage(platform::WM_CHAR, '1'));
    EXPECT_EQ(chat.sent, std::vector<std::int32_t>{1});
    EXPECT_EQ(hud_->GetQuickChatText(0), u"Ace: Cover me!");
    Frames(10);
    hud_->HandleWindowMessage(platform::WM_CHAR, '2');
    Frames(10);
    hud_->HandleWindowMessage(platform::WM_CHAR, '3');
    EXPECT_EQ(chat.sent, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(hud_->GetQuickChatText(2), u"Ace: Thanks, partner!");
    // The partner's fourth line: the top one scrolls away and the bottom takes it.
    hud_->ShowQuickChatMessage(4, false);
    EXPECT_EQ(hud_->GetQuickChatText(0), u"Ace: Going after the big one.");
    EXPECT_EQ(hud_->GetQuickChatText(1), u"Ace: Thanks, partner!");
    EXPECT_EQ(hud_->GetQuickChatText(2), u"Wing: Watch out!");
    // Without a connection nothing shows and nothing is sent.
    chat.connected = false;
    Frames(20);
    hud_->HandleWindowMessage(platform::WM_CHAR, '4');
    EXPECT_EQ(chat.sent.size(), 4u);
    EXPECT_EQ(hud_->GetQuickChatText(2), u"Wing: Watch out!");
}

TEST_F(HudOnLayout, ThePartnersQuickChatFromTheServerShowsUnderThePartnersName) {
    TGConfig config;
    OnlineFront front(screens(), config);
    front.ShowQuickChat(2);
    EXPECT_EQ(hud_->GetQuickChatText(0), u"Wing: Going after the big one.");
    EXPECT_TRUE(chat.sent.empty()) << "a received line is not sent back";
}

TEST_F(HudOnLayout, AliensReleasedShowBeforeQueuedCountsAndMissingCountsDoNotStall) {
    hud_->QueueAnnouncement(3);
    EXPECT_EQ(Text("SpecialTargetPara"), u"Three special targets left");
    hud_->QueueAnnouncement(2);
    hud_->QueueAnnouncement(-1);
    // No text for 40 targets left: it is passed over.
    hud_->QueueAnnouncement(40);
    hud_->QueueAnnouncement(1);
    std::vector<std::u16string> shown{Text("SpecialTargetPara")};
    for (int i = 0; i < 200 && hud_->GetAnnouncements().IsShowing(); ++i) {
        Frames(1);
        if (Text("SpecialTargetPara") != shown.back()) {
            shown.push_back(Text("SpecialTargetPara"));
        }
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Three special targets left", u"Aliens sighted!",
                                                  u"Two special targets left", u"One special target left"}));
}

TEST_F(HudOnLayout, ASpecialTargetWithNoneLeftIsAnnouncedAsTriggered) {
    hud_->QueueAnnouncement(0);
    EXPECT_EQ(Text("SpecialTargetPara"), u"All special targets destroyed!");
}

TEST_F(HudOnLayout, DisconnectWithTheQuitDialogOpenClosesItAndShowsTheDisconnectOnce) {
    EXPECT_TRUE(hud_->HandleWindowMessage(platform::WM_CHAR, 'q'));
    Frames(2);
    ASSERT_TRUE(screens().IsShown(QuitMissionDialog::kIndex));
    hud_->HandleDisconnect();
    Frames(2);
    hud_->HandleDisconnect();
    Frames(2);
    EXPECT_FALSE(screens().IsShown(QuitMissionDialog::kIndex));
    EXPECT_TRUE(screens().IsShown(ServerDisconnect::kIndex));
    int disconnects = 0;
    for (const GameScene* scene : screens().GetShown()) {
        disconnects += scene->GetSceneIndex() == ServerDisconnect::kIndex ? 1 : 0;
    }
    EXPECT_EQ(disconnects, 1);
}

// The mouse steers in flight, so no pointer shows there; over the dialogs of a mission and on the
// screens after it the game draws its pointer (the system's stays hidden throughout).
TEST_F(HudOnLayout, ThePointerShowsOverTheMissionsDialogsAndAfterTheMissionButNotInFlight) {
    screens().CreateScreens();  // the pointer, and the screens the mission leaves to
    ASSERT_NE(screens().GetCursor(), nullptr);
    MouseCursor& cursor = *screens().GetCursor();
    const auto drawn = [&cursor] { return !cursor.IsSpriteHidden() && !cursor.IsSystemCursorShown(); };
    ASSERT_TRUE(screens().HandleWindowMessage(platform::WM_CHAR, 'q'));
    Frames(2);
    ASSERT_TRUE(screens().IsShown(QuitMissionDialog::kIndex));
    EXPECT_TRUE(drawn()) << "over the quit dialog";
    ASSERT_TRUE(screens().HandleWindowMessage(platform::WM_CHAR, ' '));
    Frames(2);
    ASSERT_EQ(screens().GetTopSceneIndex(), HUD::kIndex);
    EXPECT_FALSE(drawn()) << "flying on";

    hud_->HandleDisconnect();
    Frames(2);
    ASSERT_TRUE(screens().IsShown(ServerDisconnect::kIndex));
    EXPECT_TRUE(drawn()) << "over the lost connection";
    dynamic_cast<ServerDisconnect*>(screens().GetScene(ServerDisconnect::kIndex))->Back();
    Frames(20);
    ASSERT_FALSE(screens().IsShown(HUD::kIndex));
    EXPECT_TRUE(drawn()) << "after the mission";
}

TEST_F(HudOnLayout, QuitKeyPausesAnOfflineMissionUntilTheDialogContinuesAndLeavesAnOnlineOneRunning) {
    const RestoredOnlineFlag restored;
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        Globals::Instance().waitForServerSynchronization = online;
        host.pauses = 0;
        // The window's character for Escape (10), "q" and "Q", as the screen manager passes them on.
        const std::uint32_t key = online ? 10 : 'Q';
        ASSERT_EQ(screens().GetShown().back(), hud_);
        EXPECT_TRUE(screens().HandleWindowMessage(platform::WM_CHAR, key));
        Frames(2);
        ASSERT_TRUE(screens().IsShown(QuitMissionDialog::kIndex));
        EXPECT_EQ(host.pauses, online ? 0 : 1);
        // Any key continues: the dialog resumes the game and closes.
        EXPECT_TRUE(screens().HandleWindowMessage(platform::WM_CHAR, ' '));
        Frames(2);
        EXPECT_FALSE(screens().IsShown(QuitMissionDialog::kIndex));
        if (!online) {
            EXPECT_EQ(host.pauses, 0);
        }
    }
}

// The developer keys act only with the developer switch; pause and time scale only offline.
TEST_F(HudOnLayout, DeveloperKeysPauseAndScaleTimeOfflineOnlyWithTheSwitch) {
    const RestoredOnlineFlag restored;
    const bool debugBefore = Globals::Instance().debug;
    struct Case {
        bool debug;
        bool online;
        std::uint32_t key;
        float scaleBefore;
        bool taken;
        int pauses;
        float scaleAfter;
    };
    const Case cases[] = {
        {false, false, 'p', 1.0f, false, 0, 1.0f}, {false, false, 's', 1.0f, false, 0, 1.0f},
        {true, false, 'p', 1.0f, true, 1, 1.0f},   {true, false, 's', 1.0f, true, 0, 0.01f},
        {true, false, 's', 0.01f, true, 0, 1.0f},  {true, false, 't', 1.0f, true, 0, 2.0f},
        {true, false, 't', 2.0f, true, 0, 10.0f},  {true, false, 't', 10.0f, true, 0, 1.0f},
        {true, false, 't', 0.01f, true, 0, 1.0f},  {true, true, 'p', 1.0f, true, 0, 1.0f},
        {true, true, 's', 1.0f, true, 0, 1.0f},    {true, true, 't', 2.0f, true, 0, 2.0f},
        {true, false, 'f', 1.0f, true, 0, 1.0f},   {true, false, 'x', 1.0f, false, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + (c.debug ? " debug" : "") +
                     (c.online ? " online" : ""));
        Globals::Instance().debug = c.debug;
        Globals::Instance().waitForServerSynchronization = c.online;
        host.pauses = 0;
        host.timeScale = c.scaleBefore;
        EXPECT_EQ(hud_->HandleWindowMessage(platform::WM_CHAR, c.key), c.taken);
        EXPECT_EQ(host.pauses, c.pauses);
        EXPECT_FLOAT_EQ(host.timeScale, c.scaleAfter);
    }
    // "p" again resumes.
    Globals::Instance().debug = true;
    Globals::Instance().waitForServerSynchronization = false;
    host.pauses = 0;
    hud_->HandleWindowMessage(platform::WM_CHAR, 'p');
    hud_->HandleWindowMessage(platform::WM_CHAR, 'p');
    EXPECT_EQ(host.pauses, 0);
    Globals::Instance().debug = debugBefore;
}

// Connected while playing a training mission: the time left in the queue shows beside its caption,
// 100 s as "1 minute 45 seconds" (the seconds rounded up to a quarter minute after adding 15).
TEST_F(HudOnLayout, TheTimeLeftShowsBesideItsCaptionWhileConnected) {
    const UIControl* caption = hud_->FindControl("TimeLeftString");
    const auto* time = dynamic_cast<const UIString*>(hud_->FindControl("TimeString"));
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(time, nullptr);
    EXPECT_FALSE(caption->IsHidden());
    EXPECT_FALSE(time->IsHidden());
    EXPECT_EQ(time->GetText(), u"1 minute 45 seconds");
    EXPECT_GT(time->GetX(), caption->GetX());
}

TEST_F(HudOnLayout, APictureShowsAtItsSizeAndOneWithoutPixelsAt160By120) {
    const std::vector<std::uint8_t> jpeg =
        halvorn::samples::EncodeJpeg(halvorn::samples::MakeSmoothPattern(128, 96), 90);
    hud_->ShowPicture(jpeg);
    EXPECT_TRUE(hud_->IsWebCamShown());
    const UIControl* panel = hud_->FindControl("WebCam");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetWidth(), 128);
    EXPECT_EQ(panel->GetHeight(), 96);
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + 30);
    hud_->ShowPicture(cut);
    EXPECT_EQ(panel->GetWidth(), 160);
    EXPECT_EQ(panel->GetHeight(), 120);
}

// A voice line of a talking head through the HUD's panel: it plays and its head talks; the
// subtitle shows only while subtitles are on, and closing the panel stops the head.
TEST_F(HudOnLayout, SubtitlesOffHideTheTextWhileTheLinePlaysAndTheHeadTalks) {
    TGConfig::Instance().SetInt("Sound", "VoiceVolume", 0);
    VoiceLine::RegisterHandlers();
    VoiceManager::RegisterHandlers();
    TGStringTableWriter writer(0);
    writer.AddEntry("PilotHello", u"Stay on my wing.", "", 0);
    TGStringTable table;
    ASSERT_TRUE(table.LoadBytes(writer.Build(), "voice.tgl"));
    PopupDesc head;
    head.name = "Pilot";
    head.cellWidth = 32.0f;
    head.cellHeight = 32.0f;
    head.chinDegrees = {0.0f, 4.0f, 8.0f};
    head.mappings = {0, 1, 2};
    hud_->GetPopups().AddSets({head});
    for (const bool subtitles : {true, false}) {
        VoiceManager voices;
        voices.SetStringTable(&table);
        voices.SetHooks(hud_);
        hud_->SetVoiceManager(&voices);
        hud_->SetSubtitlesShown(subtitles);
        auto* line = new VoiceLine();
        line->Set("PilotHello", 0.0f, 3.0f, 1, "Pilot", true);
        voices.AddVoiceSet("Hello", 0.0f, {line});
        voices.TriggerVoiceSet("Hello", 0.0f, nullptr, false);
        voices.Update(0.0f);
        voices.Update(0.1f);
        // The panel slides in, then the line starts and the head talks.
        Frames(10);
        EXPECT_EQ(voices.GetCurrentLine(), line) << subtitles;
        EXPECT_TRUE(hud_->IsTalkingHeadVisible()) << subtitles;
        ASSERT_NE(hud_->GetPopups().GetCurrent(), nullptr) << subtitles;
        EXPECT_EQ(hud_->GetPopups().GetCurrent()->desc.name, "Pilot");
        const UIControl* para = hud_->FindControl("SubtitlePara");
        ASSERT_NE(para, nullptr);
        EXPECT_EQ(para->IsHidden(), !subtitles) << subtitles;
        hud_->CloseVoicePanel(true);
        Frames(10);
        EXPECT_FALSE(hud_->IsTalkingHeadVisible());
        EXPECT_EQ(hud_->GetPopups().GetCurrent(), nullptr);
        EXPECT_FALSE(voices.IsPanelOpen());
        voices.Clear();
        hud_->SetVoiceManager(nullptr);
    }
    TGConfig::Instance().RemoveKey("Sound", "VoiceVolume");
}

// The partner's name and score panel show in an online or test game whose partner flag is set,
// and only then: a practice ride or a game without a partner after a partnered one shows none.
TEST_F(HudOnLayout, ThePartnersPanelFollowsThePartnerFlagOfTheGame) {
    const RestoredOnlineFlag restored;
    struct Case {
        bool online;
        bool partnered;
        bool shown;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.online ? "online" : "training") + (c.partnered ? " partnered" : ""));
        Globals::Instance().waitForServerSynchronization = c.online;
        Globals::Instance().partnered = c.partnered;
        hud_->Leave();
        hud_->Enter(screens().GetCamera());
        for (const char* name : {"Player2Name", "Player2Score", "Player2BatteryScore", "RightPanel"}) {
            EXPECT_EQ(!hud_->FindControl(name)->IsHidden(), c.shown) << name;
        }
        if (c.shown) {
            EXPECT_EQ(Text("Player2Name"), u"Wing:");
        }
    }
}

// The alien count shows in online games and in the test mission, not in training.
TEST_F(HudOnLayout, ATestMissionShowsTheAlienCountAsAnOnlineGameDoes) {
    const RestoredOnlineFlag restored;
    Globals::Instance().waitForServerSynchronization = false;
    TitleScreen title(screens());
    struct Case {
        std::int32_t choice;
        bool shown;
    };
    for (const Case c : {Case{TitleScreen::TEST_MISSION, true}, Case{TitleScreen::TRAINING, false}}) {
        SCOPED_TRACE(c.choice);
        title.Choose(c.choice);
        Globals::Instance().waitForServerSynchronization = false;
        hud_->Leave();
        hud_->Enter(screens().GetCamera());
        EXPECT_EQ(!hud_->FindControl("Player1MoteScore")->IsHidden(), c.shown);
        EXPECT_EQ(!hud_->FindControl("Player1MoteIcon")->IsHidden(), c.shown);
    }
}

// A callsign of sixteen characters stays on one line, with its score beside it inside the panel.
TEST_F(HudOnLayout, ASixteenCharacterCallsignFitsItsPanelOnOneLine) {
    const RestoredOnlineFlag restored;
    class LongNames final : public HudChatLink {
    public:
        bool IsConnected() const override { return true; }
        std::u16string GetLocalName() const override { return u"Maverick-Goose16"; }
        std::u16string GetPartnerName() const override { return u"Wingman-Iceman16"; }
        void SendQuickChat(std::int32_t) override {}
        float GetTimeLeft() const override { return 0.0f; }
    } names;
    hud_->SetChatLink(&names);
    Globals::Instance().waitForServerSynchronization = true;
    Globals::Instance().partnered = true;
    hud_->Leave();
    hud_->Enter(screens().GetCamera());
    for (const char* player : {"Player1", "Player2"}) {
        SCOPED_TRACE(player);
        const auto* name = dynamic_cast<const UIString*>(hud_->FindControl(std::string(player) + "Name"));
        const UIControl* score = hud_->FindControl(std::string(player) + "Score");
        const UIControl* panel = hud_->FindControl(std::string(player) == "Player1" ? "LeftPanel" : "RightPanel");
        ASSERT_TRUE(name != nullptr && score != nullptr && panel != nullptr);
        EXPECT_LE(name->GetTextWidth(), name->GetWidth()) << "one line";
        EXPECT_LE(score->GetX() + score->GetWidth(), panel->GetX() + panel->GetWidth());
    }
    hud_->SetChatLink(&chat);
}

}  // namespace

}  // namespace hud_test
