// The online screens against the scripted test game server (tools/gameserver, its built-in
// script) on 127.0.0.1, on the sample front end's layouts without drawing: a refused password
// shows "AuthenticateFailed", the right one brings the callsign entry, the callsign "taken" shows
// the server's suggestions, another one loads the buddy list; the craft selection shows the won
// award and tells the server the chosen craft; in the lobby a typed buddy is added
// and his row shows the state the server reports; a random launch enters the queue, the waiting
// screen follows and the server's game start starts the mission. Back at the title the session
// ends, so the next sign-in asks for the password again; the start-simulated query's answer and
// the quit request of an online mission reach the server. The server's record shows what it heard.
// With scripts of their own: an invitation accepted in the lobby leads through the waiting screen
// into the game, and a flood of invitations never stacks the invitation screen (another inviter
// is declined); a game start the client is not waiting for (in the lobby, for a declined
// invitation, after the confirmed exit from the queue) starts nothing then or at the next queue
// entry, while one after an acceptance or the player's own invitation but before the queue
// placement still starts the game; a start taken but not yet shown goes with its invitation when
// that is declined, withdrawn or refused, or its connection ends or is made again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/config/TGConfig.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/data/TGStringTable.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/KeyEventHandler.h"
#include "game/screens/SceneManager.h"
#include "game/screens/SettingsSection.h"
#include "game/screens/StatisticsPing.h"
#include "game/screens/craft/SelectCraft.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/mission/QuitMissionDialog.h"
#include "game/screens/online/Authenticate.h"
#include "game/screens/online/BuddyList.h"
#include "game/screens/online/Connecting.h"
#include "game/screens/online/Invite.h"
#include "game/screens/online/Lobby.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/online/QueryStartSimulated.h"
#include "game/screens/online/ServerDisconnect.h"
#include "game/screens/online/UIBuddyButton.h"
#include "game/screens/online/WaitInvite.h"
#include "game/screens/online/Waiting.h"
#include "game/world/Globals.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GameEventIds.h"
#include "net/game/NetHandler.h"
#include "samples/frontend/FrontEndData.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/NetFrontRecorder.h"
#include "tests/support/RoadServerScript.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestGameServer.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIButton.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"
#include "ui/UIString.h"
#include "ui/UITextEntry.h"

namespace online_screens_game_server_test {

namespace {

using halvorn::test::FakeScreenHost;
using halvorn::test::NetFrontRecorder;
using halvorn::test::TempDir;
using halvorn::test::TestGameServer;

#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kGameServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kGameServer = nullptr;
#endif

std::string RecordLine(const char* verb, std::int32_t eventId) {
    char text[32];
    std::snprintf(text, sizeof text, "%s 0x%x", verb, static_cast<unsigned>(eventId));
    return text;
}

std::u16string LocalText(const GameScene& scene, const char* key) {
    const TGStringTable* table = scene.GetStringTable();
    if (table == nullptr) {
        return {};
    }
    const TGString& text = table->Lookup(key).text;
    return text.GetBuffer() != nullptr ? std::u16string(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()))
                                       : std::u16string();
}

std::u16string ShownText(const GameScene& scene, const char* name) {
    const auto* text = dynamic_cast<const UIString*>(scene.FindControl(name));
    return text != nullptr ? text->GetText() : u"<none>";
}

void SetEntry(GameScene& scene, const char* name, const std::u16string& text) {
    auto* entry = dynamic_cast<UITextEntry*>(scene.FindControl(name));
    ASSERT_NE(entry, nullptr) << name;
    entry->SetText(text);
}

class OnlineScreensGameServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (kGameServer == nullptr) {
            return;
        }
        layouts_ = new TempDir;
        std::string error;
        ASSERT_TRUE(halvorn::samples::frontend::WriteFileSet(layouts_->Path().string(),
                                                             halvorn::samples::frontend::BuildFrontEndData({}), &error))
            << error;
        KeyEventHandler::RegisterHandlers();
    }
    static void TearDownTestSuite() {
        delete layouts_;
        layouts_ = nullptr;
    }

    void SetUp() override {
        if (kGameServer == nullptr) {
            GTEST_SKIP() << "the test game server is not built here";
        }
        RegisterEventClasses();
        RegisterGameEventClasses();
        GameConnection::registerClasses();
        StartServer();
        inFolder_ = std::make_unique<halvorn::test::ScopedWorkingDir>(layouts_->Path());
        TGArchiveManager::Instance().MountArchives();
        region_ = TGPlatform::Instance().GetRegionFolder();
        TGPlatform::Instance().SetRegionFolder("USA");
        UIFontManager::Instance().RemoveAll();
        UILoadFontList();
        SceneManager& screens = module_.GetScreens();
        screens.SetScene(Authenticate::kIndex, std::make_unique<Authenticate>(screens));
        screens.SetScene(Connecting::kIndex, std::make_unique<Connecting>(screens));
        screens.SetScene(Lobby::kIndex, std::make_unique<Lobby>(screens));
        screens.SetScene(SelectCraft::kIndex, std::make_unique<SelectCraft>(screens));
        screens.SetScene(Waiting::kIndex, std::make_unique<Waiting>(screens));
        screens.SetScene(Invite::kIndex, std::make_unique<Invite>(screens));
        screens.SetScene(WaitInvite::kIndex, std::make_unique<WaitInvite>(screens));
        screens.SetScene(ServerDisconnect::kIndex, std::make_unique<ServerDisconnect>(screens));
        NetHandler::Hooks hooks;
        hooks.screens = &online_;
        hooks.buddies = &online_.GetBuddies();
        hooks.highScores = &module_.GetHighScores();
        hooks.game = &game_;
        net_ = std::make_unique<NetHandler>(hooks);
        online_.SetNetHandler(net_.get());
        screens.SetOnline(&online_);
        host_.frameTime = 0.02f;
        synchronizationBefore_ = Globals::Instance().waitForServerSynchronization;
    }
    void TearDown() override {
        if (kGameServer == nullptr) {
            return;
        }
        module_.GetScreens().DestroyScreens();
        net_.reset();
        module_.GetScreens().SetOnline(nullptr);
        TGEventManager::Instance().EmptyQueue();
        UIFontManager::Instance().RemoveAll();
        TGPlatform::Instance().SetRegionFolder(region_.c_str());
        inFolder_.reset();
        Globals::Instance().waitForServerSynchronization = synchronizationBefore_;
    }

    void StartServer() {
        const std::string script = Script() != nullptr ? Script() : halvorn::test::RoadServerScript(kGameStartOnCue);
        const std::vector<std::string> args = {"--run-time", "120", "--script",
                                               server_.WriteFile("screens.script", script)};
        ASSERT_TRUE(server_.Start(kGameServer, args)) << server_.Record();
        game_.serverKey = server_.PublicKey();
        game_.serverAddress = server_.Address();
    }

    // The server's script; null: its built-in one without timed invitations, the game starting when
    // the test asks (StartGameNow).
    virtual const char* Script() const { return nullptr; }

    // The cue for a game start that the scripts of these tests wait for: a quick chat no player
    // sends outside a game.
    static constexpr const char* kGameStartOnCue =
        "on EnterQueue: send EnterQueue buffer u8 echo; send WaitTime buffer f32 30 f32 45\n"
        "on QuickChat int 9: send StartingGame buffer u8 1 u8 3 tgstring \"Bolt\"\n";
    // Asks the server for the game start and waits for it to reach the game.
    bool StartGameNow() {
        Globals::Instance().waitForServerSynchronization = false;
        net_->SendQuickChat(9);
        return Pump([&] { return Globals::Instance().waitForServerSynchronization; });
    }

    // Frames of the screens and the front (a few milliseconds apart) until `done`; bounded.
    bool Pump(const std::function<bool()>& done, int maxMs = 20000) {
        for (int waited = 0; waited < maxMs; waited += 5) {
            if (net_ != nullptr) {
                net_->Service();
                module_.GetScreens().Update();
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool RecordHas(std::initializer_list<std::string> parts) const {
        const std::string text = server_.Record();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end;
            const std::string line = text.substr(start, end - start);
            bool all = true;
            for (const std::string& part : parts) {
                all = all && line.find(part) != std::string::npos;
            }
            if (all) {
                return true;
            }
            start = end + 1;
        }
        return false;
    }
    // Signs in as "pilot" on the shown login screen with the password; true once the server asks
    // for the callsign (the right password) or the login screen shows its error again.
    bool SignIn(const std::u16string& password) {
        SceneManager& screens = module_.GetScreens();
        auto& login = ScreenOf<Authenticate>(Authenticate::kIndex);
        SetEntry(login, "UserNameEntry", u"pilot");
        SetEntry(login, "PasswordEntry", password);
        login.Login();
        return Pump([&] { return screens.IsShown(Connecting::kIndex); }) &&
               Pump([&] { return !screens.IsShown(Connecting::kIndex) && screens.GetRequests().empty(); });
    }
    template <typename Screen>
    Screen& ScreenOf(std::int32_t index) {
        return *static_cast<Screen*>(module_.GetScreens().GetScene(index));
    }
    bool Settled(std::int32_t index) {
        const SceneManager& screens = module_.GetScreens();
        return screens.GetTopSceneIndex() == index && screens.GetFadeTime() <= 0.0f && screens.GetRequests().empty();
    }

    static TempDir* layouts_;
    TestGameServer server_;
    std::unique_ptr<halvorn::test::ScopedWorkingDir> inFolder_;
    halvorn::test::ScopedUIState ui_;
    std::string region_;
    FakeScreenHost host_;
    TGConfig config_;
    FrontEndModule module_{host_, config_};
    OnlineFront online_{module_.GetScreens(), config_};
    NetFrontRecorder game_;
    std::unique_ptr<NetHandler> net_;
    bool synchronizationBefore_ = false;
};

TempDir* OnlineScreensGameServer::layouts_ = nullptr;

TEST_F(OnlineScreensGameServer, FromLoginThroughTheLobbyToTheGameStart) {
    SceneManager& screens = module_.GetScreens();
    // The callsign has won the second award in an earlier game.
    config_.SetInt(SettingsSectionName(TGString("Maverick")).c_str(), "WonAward2", 1);
    config_.SetInt(SettingsSectionName(TGString("Maverick")).c_str(), "WonAward4", 0);
    screens.SetNextScene(Authenticate::kIndex);
    screens.Init();
    ASSERT_TRUE(Pump([&] { return Settled(Authenticate::kIndex); }));
    auto& login = ScreenOf<Authenticate>(Authenticate::kIndex);

    // A wrong password.
    SetEntry(login, "UserNameEntry", u"pilot");
    SetEntry(login, "PasswordEntry", u"wrong");
    login.Login();
    ASSERT_TRUE(Pump([&] { return screens.IsShown(Connecting::kIndex); }));
    ASSERT_TRUE(Pump([&] { return Settled(Authenticate::kIndex); }));
    EXPECT_EQ(ShownText(login, "ErrorString"), LocalText(login, "AuthenticateFailed"));

    // The right one, over the standing connection: the server asks for a callsign.
    SetEntry(login, "PasswordEntry", u"secret");
    login.Login();
    ASSERT_TRUE(Pump([&] { return net_->IsCallsignRequested() && Settled(Authenticate::kIndex); })) << server_.Record();

    // A callsign already taken: the server's suggestions.
    SetEntry(login, "CallsignEntry", u"taken");
    login.VerifyCallsign();
    ASSERT_TRUE(Pump([&] { return ShownText(login, "Alt1String") == u"taken1" && Settled(Authenticate::kIndex); }))
        << server_.Record();
    EXPECT_EQ(ShownText(login, "ErrorString"), LocalText(login, "CallsignError"));

    // Another: the buddy list of that callsign is loaded.
    SetEntry(login, "CallsignEntry", u"Maverick");
    login.VerifyCallsign();
    ASSERT_TRUE(Pump([&] { return online_.GetBuddies().GetOwner() == TGString("Maverick"); })) << server_.Record();

    // The craft selection follows: the award the callsign has won shows, and the choice goes to
    // the server on the way to the lobby.
    ASSERT_TRUE(Pump([&] { return Settled(SelectCraft::kIndex); })) << server_.Record();
    auto& craft = ScreenOf<SelectCraft>(SelectCraft::kIndex);
    for (int a = 1; a <= SelectCraft::kAwardCount; ++a) {
        const UIControl* award = craft.FindControl("Award" + std::to_string(a) + "Icon");
        ASSERT_NE(award, nullptr);
        EXPECT_EQ(award->IsHidden(), a != 2) << a;
    }
    const auto* confirm = dynamic_cast<const UIButton*>(craft.FindControl("ToLobbyButton"));
    ASSERT_TRUE(confirm != nullptr && confirm->GetTextChild() != nullptr);
    EXPECT_EQ(confirm->GetTextChild()->GetText(), LocalText(craft, "scToLobby"));
    craft.Scroll(1);
    craft.SelectVisible(2);
    ASSERT_EQ(craft.GetSelectedRow(), 3);
    craft.Confirm();

    // The lobby: "Bolt" typed and added; his row shows the state the server reports (1: busy).
    ASSERT_TRUE(Pump([&] { return Settled(Lobby::kIndex); }));
    EXPECT_EQ(online_.GetOwnCraft(), 3);
    auto& lobby = ScreenOf<Lobby>(Lobby::kIndex);
    for (const char16_t c : std::u16string(u"Bolt\r")) {
        screens.HandleWindowMessage(0, c);
    }
    ASSERT_EQ(online_.GetBuddies().GetCount(), 1);
    ASSERT_TRUE(Pump([&] {
        return online_.GetBuddies().GetEntry(0)->state == 1 && lobby.GetRow(0) != nullptr &&
               lobby.GetRow(0)->GetCurrentIcon() == BuddyList::ICON_BUSY;
    })) << server_.Record();

    // A random partner: the queue, the waiting screen, then the server starts the game.
    lobby.SetLaunchMode(Lobby::LAUNCH_RANDOM);
    lobby.Launch();
    ASSERT_TRUE(Pump([&] { return Settled(Waiting::kIndex); })) << server_.Record();
    ASSERT_TRUE(StartGameNow()) << server_.Record();

    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kLogin), "\"pilot\"", "\"secret\""}));
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kCallsign), "\"taken\""}));
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kCallsign), "\"Maverick\""}));
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kBuddyListStart)}));
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kCraftType), "int 3"}));
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kAddBuddy), "\"Bolt\""}));
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kEnterQueue)}));
}

// The lobby is shown and the connection made at once: these scripts ask for no login.
class OnlineScreensScriptedServer : public OnlineScreensGameServer {
protected:
    Lobby& ShowLobbyOnline() {
        SceneManager& screens = module_.GetScreens();
        screens.SetNextScene(Lobby::kIndex);
        screens.Init();
        EXPECT_TRUE(online_.StartNetwork());
        EXPECT_TRUE(Pump([&] { return screens.IsShown(Lobby::kIndex) && online_.IsConnected(); })) << server_.Record();
        return ScreenOf<Lobby>(Lobby::kIndex);
    }
    std::size_t InvitesShown() {
        const std::vector<GameScene*>& shown = module_.GetScreens().GetShown();
        return static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), [](const GameScene* scene) {
            return scene->GetSceneIndex() == Invite::kIndex;
        }));
    }
};

class AcceptedInvitation : public OnlineScreensScriptedServer {
protected:
    // Bolt invites; an acceptance is placed in the queue and the game starts when the test asks.
    const char* Script() const override {
        return "on established: after 300 send Invite wstring \"Bolt\"\n"
               "on AcceptInvite: send EnterQueue buffer u8 0\n"
               "on QuickChat int 9: send StartingGame buffer u8 1 u8 2 tgstring \"Bolt\"\n";
    }
};

TEST_F(AcceptedInvitation, LeadsThroughTheWaitingScreenForThatBuddyIntoTheGame) {
    SceneManager& screens = module_.GetScreens();
    ShowLobbyOnline();
    ASSERT_TRUE(Pump([&] { return Settled(Invite::kIndex); })) << server_.Record();
    auto& invite = ScreenOf<Invite>(Invite::kIndex);
    EXPECT_EQ(ShownText(invite, "InviteFromString"), u"Bolt");
    invite.Accept();
    auto& waiting = ScreenOf<Waiting>(Waiting::kIndex);
    ASSERT_TRUE(Pump([&] { return screens.IsShown(Waiting::kIndex); })) << server_.Record();
    EXPECT_FALSE(screens.IsShown(Invite::kIndex));
    // Waiting for the buddy of the invitation, not for any partner of the queue.
    EXPECT_FALSE(waiting.GetQueueMode());
    EXPECT_EQ(ShownText(waiting, "PartnerString"), LocalText(waiting, "WtBuddyPartner"));
    ASSERT_TRUE(StartGameNow()) << server_.Record();
    EXPECT_EQ(net_->GetPartnerName(), TGString("Bolt"));
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kAcceptInvite), "\"Bolt\""}));
}

class InvitationFlood : public OnlineScreensScriptedServer {
protected:
    // Bolt invites every 10 ms; Ace once, a little later.
    const char* Script() const override {
        return "on established: every 10 send Invite wstring \"Bolt\"; after 400 send Invite wstring \"Ace\"\n";
    }
};

TEST_F(InvitationFlood, ShowsOneInvitationAndDeclinesAnotherInviter) {
    SceneManager& screens = module_.GetScreens();
    ShowLobbyOnline();
    ASSERT_TRUE(Pump([&] { return Settled(Invite::kIndex); })) << server_.Record();
    auto& invite = ScreenOf<Invite>(Invite::kIndex);
    const std::size_t controls = invite.GetControls().size();
    ASSERT_TRUE(Pump([&] {
        return RecordHas({RecordLine("recv", GameEventId::kRejectInvite), "\"Ace\""});
    })) << server_.Record();
    // A second more of Bolt's invitations.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    Pump([&] { return std::chrono::steady_clock::now() > end; });
    EXPECT_EQ(InvitesShown(), 1u);
    EXPECT_EQ(screens.GetShown().size(), 2u);
    EXPECT_TRUE(screens.GetRequests().empty());
    EXPECT_EQ(invite.GetControls().size(), controls) << "entered once: its layout was loaded once";
    EXPECT_EQ(ShownText(invite, "InviteFromString"), u"Bolt");
    EXPECT_FALSE(RecordHas({RecordLine("recv", GameEventId::kRejectInvite), "\"Bolt\""}))
        << "the shown invitation is not turned down";

    // Declined: the next of Bolt's invitations shows it again, once.
    invite.Decline();
    ASSERT_TRUE(RecordHas({RecordLine("recv", GameEventId::kRejectInvite), "\"Ace\""}));
    ASSERT_TRUE(Pump([&] {
        return RecordHas({RecordLine("recv", GameEventId::kRejectInvite), "\"Bolt\""});
    })) << server_.Record();
    ASSERT_TRUE(Pump([&] { return Settled(Invite::kIndex); }));
    EXPECT_EQ(InvitesShown(), 1u);
    EXPECT_EQ(invite.GetControls().size(), controls);
}

// Game starts the client is not waiting for. Each script cues the test with a wait time after
// what it sends (the front takes messages in the order sent), and starts a real game when the
// client sends a quick chat, which the test sends once it has seen that no stray start was kept.
class StrayGameStart : public OnlineScreensScriptedServer {
protected:
    // The frames of the screens and the front, a few milliseconds apart.
    void Frames(int count) {
        int frame = 0;
        Pump([&] { return ++frame >= count; });
    }
    bool WaitTimeIs(float seconds) const { return net_->GetWaitTime(0) == seconds; }
    static bool MissionStarted() { return Globals::Instance().waitForServerSynchronization; }
    // A random-partner launch from the shown lobby; true once the waiting screen is settled and
    // the server's cue after the placement arrived.
    bool EnterQueue() {
        auto& lobby = ScreenOf<Lobby>(Lobby::kIndex);
        lobby.SetLaunchMode(Lobby::LAUNCH_RANDOM);
        lobby.Launch();
        return Pump([&] { return Settled(Waiting::kIndex) && WaitTimeIs(21.0f); });
    }
    // The waiting screen, shown for a while, keeps waiting: no start was kept for it.
    void ExpectStillWaiting() {
        Frames(40);
        EXPECT_FALSE(MissionStarted()) << server_.Record();
        EXPECT_TRUE(Settled(Waiting::kIndex));
    }
    // The server's real start, cued by a quick chat, starts the mission from the waiting screen.
    void ExpectARealStartStartsTheMission() {
        net_->SendQuickChat(1);
        EXPECT_TRUE(Pump([&] { return MissionStarted(); })) << server_.Record();
    }
};

class StrayGameStartInTheLobby : public StrayGameStart {
protected:
    const char* Script() const override {
        return "on established: send StartingGame buffer u8 1 u8 2 tgstring \"Bolt\"; send WaitTime buffer f32 11 "
               "f32 12\n"
               "on EnterQueue: send EnterQueue buffer u8 1; send WaitTime buffer f32 21 f32 22\n"
               "on QuickChat: send StartingGame buffer u8 1 u8 3 tgstring \"Bolt\"\n";
    }
};

TEST_F(StrayGameStartInTheLobby, IsDroppedAndTheNextQueueEntryWaits) {
    Globals::Instance().waitForServerSynchronization = false;
    ShowLobbyOnline();
    ASSERT_TRUE(Pump([&] { return WaitTimeIs(11.0f) && Settled(Lobby::kIndex); })) << server_.Record();
    EXPECT_FALSE(MissionStarted());
    ASSERT_TRUE(EnterQueue()) << server_.Record();
    ExpectStillWaiting();
    ExpectARealStartStartsTheMission();
}

class StrayGameStartForADeclinedInvitation : public StrayGameStart {
protected:
    const char* Script() const override {
        return "on established: after 300 send Invite wstring \"Bolt\"\n"
               "on RejectInvite: send StartingGame buffer u8 1 u8 2 tgstring echo; send WaitTime buffer f32 11 f32 12\n"
               "on EnterQueue: send EnterQueue buffer u8 1; send WaitTime buffer f32 21 f32 22\n"
               "on QuickChat: send StartingGame buffer u8 1 u8 3 tgstring \"Bolt\"\n";
    }
};

TEST_F(StrayGameStartForADeclinedInvitation, IsDroppedAndTheNextQueueEntryWaits) {
    Globals::Instance().waitForServerSynchronization = false;
    ShowLobbyOnline();
    ASSERT_TRUE(Pump([&] { return Settled(Invite::kIndex); })) << server_.Record();
    ScreenOf<Invite>(Invite::kIndex).Decline();
    ASSERT_TRUE(Pump([&] { return WaitTimeIs(11.0f) && Settled(Lobby::kIndex); })) << server_.Record();
    EXPECT_FALSE(MissionStarted());
    ASSERT_TRUE(EnterQueue()) << server_.Record();
    ExpectStillWaiting();
    ExpectARealStartStartsTheMission();
}

class StrayGameStartAfterTheExit : public StrayGameStart {
protected:
    // The exit is confirmed at once; a start follows 0.3 s later, then the cue.
    const char* Script() const override {
        return "on EnterQueue: send EnterQueue buffer u8 1; send WaitTime buffer f32 21 f32 22\n"
               "on ExitQueue: send ExitQueue bare; after 300 send StartingGame buffer u8 1 u8 2 tgstring \"Bolt\"; "
               "after 350 send WaitTime buffer f32 31 f32 32\n"
               "on QuickChat: send StartingGame buffer u8 1 u8 3 tgstring \"Bolt\"\n";
    }
};

TEST_F(StrayGameStartAfterTheExit, IsDroppedInTheLobbyAndAtTheNextQueueEntry) {
    Globals::Instance().waitForServerSynchronization = false;
    ShowLobbyOnline();
    ASSERT_TRUE(EnterQueue()) << server_.Record();
    ScreenOf<Waiting>(Waiting::kIndex).Back();
    ASSERT_TRUE(Pump([&] { return WaitTimeIs(31.0f) && Settled(Lobby::kIndex); })) << server_.Record();
    Frames(40);
    EXPECT_FALSE(MissionStarted()) << server_.Record();
    EXPECT_TRUE(Settled(Lobby::kIndex));
    ASSERT_TRUE(EnterQueue()) << server_.Record();
    ExpectStillWaiting();
    ExpectARealStartStartsTheMission();
}

class GameStartBeforeThePlacement : public StrayGameStart {
protected:
    // The start of an accepted invitation comes before the server places the client in its queue.
    const char* Script() const override {
        return "on established: after 300 send Invite wstring \"Bolt\"\n"
               "on AcceptInvite: send StartingGame buffer u8 1 u8 2 tgstring echo; after 300 send EnterQueue buffer "
               "u8 0\n";
    }
};

TEST_F(GameStartBeforeThePlacement, StartsTheMissionOnceTheWaitingScreenShows) {
    SceneManager& screens = module_.GetScreens();
    Globals::Instance().waitForServerSynchronization = false;
    ShowLobbyOnline();
    ASSERT_TRUE(Pump([&] { return Settled(Invite::kIndex); })) << server_.Record();
    ScreenOf<Invite>(Invite::kIndex).Accept();
    ASSERT_TRUE(Pump([&] { return net_->GetPartnerName() == TGString("Bolt"); })) << server_.Record();
    EXPECT_FALSE(MissionStarted());
    ASSERT_TRUE(Pump([&] { return screens.IsShown(Waiting::kIndex); })) << server_.Record();
    EXPECT_TRUE(Pump([&] { return MissionStarted(); })) << server_.Record();
}

// A start that came before the decline: Bolt invites; the acceptance is answered 1 s later with a
// game start and no placement (a wait time after it cues the test); the player declines; a later
// queue entry is only placed, and a quick chat asks for a real start.
class GameStartOfADeclinedInvitation : public StrayGameStart {
protected:
    const char* Script() const override {
        return "on established: after 300 send Invite wstring \"Bolt\"\n"
               "on AcceptInvite: after 1000 send StartingGame buffer u8 1 u8 2 tgstring echo; "
               "after 1000 send WaitTime buffer f32 11 f32 12\n"
               "on EnterQueue: send EnterQueue buffer u8 1; send WaitTime buffer f32 21 f32 22\n"
               "on QuickChat: send StartingGame buffer u8 1 u8 3 tgstring \"Bolt\"\n";
    }
};

TEST_F(GameStartOfADeclinedInvitation, GoesWithTheInvitationAndTheNextQueueEntryWaits) {
    SceneManager& screens = module_.GetScreens();
    Globals::Instance().waitForServerSynchronization = false;
    ShowLobbyOnline();
    ASSERT_TRUE(Pump([&] { return Settled(Invite::kIndex); })) << server_.Record();
    auto& invite = ScreenOf<Invite>(Invite::kIndex);
    const auto& waiting = ScreenOf<Waiting>(Waiting::kIndex);
    invite.Accept();
    ASSERT_TRUE(Pump([&] { return WaitTimeIs(11.0f); })) << server_.Record();
    // Taken for the accepted invitation while the waiting screen is not shown.
    ASSERT_TRUE(waiting.IsBeginGameSet());
    ASSERT_FALSE(screens.IsShown(Waiting::kIndex));
    invite.Decline();
    EXPECT_FALSE(waiting.IsBeginGameSet());
    ASSERT_TRUE(Pump([&] { return Settled(Lobby::kIndex); }));
    EXPECT_FALSE(MissionStarted());
    ASSERT_TRUE(EnterQueue()) << server_.Record();
    ExpectStillWaiting();
    ExpectARealStartStartsTheMission();
}

// The player's own invitation to Bolt is a wait for a game too: the server may start the game
// before it places him in its queue.
class InvitingABuddy : public StrayGameStart {
protected:
    // Bolt on the buddy list, selected, "with buddy" launched from the shown lobby.
    void InviteBolt() {
        online_.GetBuddies().Add(TGString("Bolt"));
        Lobby& lobby = ShowLobbyOnline();
        lobby.SelectRow(0);
        lobby.SetLaunchMode(Lobby::LAUNCH_BUDDY);
        lobby.Launch();
    }
};

enum class InviterOrder { StartThenPlacement, PlacementThenStart };

class InvitersGameStart : public InvitingABuddy, public ::testing::WithParamInterface<InviterOrder> {
protected:
    const char* Script() const override {
        return GetParam() == InviterOrder::StartThenPlacement
                   ? "on Invite: send StartingGame buffer u8 1 u8 2 tgstring echo; after 300 send EnterQueue buffer u8 "
                     "0\n"
                   : "on Invite: send EnterQueue buffer u8 0; after 300 send StartingGame buffer u8 1 u8 2 tgstring "
                     "echo\n";
    }
};

TEST_P(InvitersGameStart, StartsTheMissionFromTheWaitingScreen) {
    Globals::Instance().waitForServerSynchronization = false;
    InviteBolt();
    ASSERT_TRUE(Pump([&] { return net_->GetPartnerName() == TGString("Bolt"); })) << server_.Record();
    // Only the waiting screen starts an online mission.
    EXPECT_TRUE(Pump([&] { return MissionStarted(); })) << server_.Record();
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kInvite), "\"Bolt\""}));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, InvitersGameStart,
                         ::testing::Values(InviterOrder::StartThenPlacement, InviterOrder::PlacementThenStart),
                         [](const ::testing::TestParamInfo<InviterOrder>& info) {
                             return info.param == InviterOrder::StartThenPlacement ? "StartThenPlacement"
                                                                                   : "PlacementThenStart";
                         });

// A start taken for the own invitation, not yet shown, goes when the invitation or its connection
// ends before the placement: the waiting screen shown afterwards starts nothing.
enum class InvitationEnd { Withdrawn, Refused, ServerEndsTheConnection, ConnectionDropped, ConnectionMadeAgain };

std::string EndName(InvitationEnd end) {
    constexpr const char* kNames[] = {"Withdrawn", "Refused", "ServerEndsTheConnection", "ConnectionDropped",
                                      "ConnectionMadeAgain"};
    return kNames[static_cast<int>(end)];
}

class GameStartOfAnEndedInvitation : public InvitingABuddy, public ::testing::WithParamInterface<InvitationEnd> {
protected:
    // The start at once, with no placement (a wait time cues the test); the refusal and the
    // server's end of the connection on quick chats.
    const char* Script() const override {
        return "on Invite: send StartingGame buffer u8 1 u8 2 tgstring echo; send WaitTime buffer f32 11 f32 12\n"
               "on QuickChat int 8: send RejectInvite bare; send WaitTime buffer f32 13 f32 14\n"
               "on QuickChat int 7: disconnect \"ServerDone\"\n";
    }
};

TEST_P(GameStartOfAnEndedInvitation, IsDropped) {
    SceneManager& screens = module_.GetScreens();
    Globals::Instance().waitForServerSynchronization = false;
    InviteBolt();
    const auto& waiting = ScreenOf<Waiting>(Waiting::kIndex);
    ASSERT_TRUE(Pump([&] { return WaitTimeIs(11.0f) && Settled(WaitInvite::kIndex); })) << server_.Record();
    ASSERT_TRUE(waiting.IsBeginGameSet());
    switch (GetParam()) {
        case InvitationEnd::Withdrawn:
            ScreenOf<WaitInvite>(WaitInvite::kIndex).Back();
            break;
        case InvitationEnd::Refused: {
            net_->SendQuickChat(8);
            ASSERT_TRUE(Pump([&] { return WaitTimeIs(13.0f); })) << server_.Record();
            const auto& wait = ScreenOf<WaitInvite>(WaitInvite::kIndex);
            EXPECT_EQ(ShownText(wait, "ConnectString"), LocalText(wait, "iwInviteRejected"));
            break;
        }
        case InvitationEnd::ServerEndsTheConnection:
            net_->SendQuickChat(7);
            ASSERT_TRUE(Pump([&] { return net_->GetConnectionStatus() == NetHandler::StatusEnded; }))
                << server_.Record();
            break;
        case InvitationEnd::ConnectionDropped:
            online_.Disconnect();
            break;
        case InvitationEnd::ConnectionMadeAgain:
            net_->Connect();
            break;
    }
    EXPECT_FALSE(waiting.IsBeginGameSet());
    screens.SwitchToScene(Waiting::kIndex);
    ASSERT_TRUE(Pump([&] { return Settled(Waiting::kIndex); }));
    Frames(40);
    EXPECT_FALSE(MissionStarted()) << server_.Record();
}

INSTANTIATE_TEST_SUITE_P(EachEnd, GameStartOfAnEndedInvitation,
                         ::testing::Values(InvitationEnd::Withdrawn, InvitationEnd::Refused,
                                           InvitationEnd::ServerEndsTheConnection, InvitationEnd::ConnectionDropped,
                                           InvitationEnd::ConnectionMadeAgain),
                         [](const ::testing::TestParamInfo<InvitationEnd>& info) { return EndName(info.param); });

// The title screen ends a standing session: signing in again after it asks the server for the
// password, so a wrong one is refused (over the old session the stored callsign went through).
TEST_F(OnlineScreensGameServer, BackAtTheTitleTheSessionEndsAndTheNextSignInAsksForThePassword) {
    SceneManager& screens = module_.GetScreens();
    screens.SetScene(TitleScreen::kIndex, std::make_unique<TitleScreen>(screens));
    config_.SetString("pilot", "Callsign", u"Maverick");
    screens.SetNextScene(Authenticate::kIndex);
    screens.Init();
    ASSERT_TRUE(Pump([&] { return Settled(Authenticate::kIndex); }));
    ASSERT_TRUE(SignIn(u"secret"));
    ASSERT_TRUE(Pump([&] { return net_->IsCallsignRequested() && Settled(Authenticate::kIndex); })) << server_.Record();

    screens.SwitchToScene(TitleScreen::kIndex);
    ASSERT_TRUE(Pump([&] { return Settled(TitleScreen::kIndex); }));
    EXPECT_EQ(net_->GetConnectionStatus(), NetHandler::StatusEnded);

    screens.SwitchToScene(Authenticate::kIndex);
    ASSERT_TRUE(Pump([&] { return Settled(Authenticate::kIndex); }));
    ASSERT_TRUE(SignIn(u"wrong"));
    ASSERT_TRUE(Pump([&] {
        auto& login = ScreenOf<Authenticate>(Authenticate::kIndex);
        return Settled(SelectCraft::kIndex) ||
               (Settled(Authenticate::kIndex) && !ShownText(login, "ErrorString").empty());
    })) << server_.Record();
    EXPECT_EQ(screens.GetTopSceneIndex(), Authenticate::kIndex);
    const auto& login = ScreenOf<Authenticate>(Authenticate::kIndex);
    EXPECT_EQ(ShownText(login, "ErrorString"), LocalText(login, "AuthenticateFailed"));
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kLogin), "\"pilot\"", "\"wrong\""})) << server_.Record();
}

// Over a standing connection: "WaitForRideButton" sends nothing, "SimulateButton" sends the answer
// 1; quitting an online mission sends the quit request and reports "QuitGame", and the connection
// ends.
TEST_F(OnlineScreensGameServer, TheQueryAnswerAndTheQuitRequestReachTheServer) {
    SceneManager& screens = module_.GetScreens();
    screens.SetScene(QueryStartSimulated::kIndex, std::make_unique<QueryStartSimulated>(screens));
    screens.SetScene(QuitMissionDialog::kIndex, std::make_unique<QuitMissionDialog>(screens));
    std::vector<std::string> moments;
    const statistics_ping::Sender before =
        statistics_ping::SetSender([&moments](const char* moment) { moments.emplace_back(moment); });
    screens.SetNextScene(Authenticate::kIndex);
    screens.Init();
    ASSERT_TRUE(Pump([&] { return Settled(Authenticate::kIndex); }));
    ASSERT_TRUE(SignIn(u"secret"));
    ASSERT_TRUE(Pump([&] { return net_->IsCallsignRequested() && Settled(Authenticate::kIndex); }));

    for (const bool simulate : {false, true}) {
        ASSERT_TRUE(screens.PushScene(QueryStartSimulated::kIndex));
        ASSERT_TRUE(Pump([&] { return Settled(QueryStartSimulated::kIndex); }));
        ScreenOf<QueryStartSimulated>(QueryStartSimulated::kIndex).Answer(simulate);
        ASSERT_TRUE(Pump([&] { return Settled(Authenticate::kIndex); }));
    }
    ASSERT_TRUE(Pump([&] { return RecordHas({RecordLine("recv", GameEventId::kQuery)}); })) << server_.Record();
    EXPECT_TRUE(RecordHas({RecordLine("recv", GameEventId::kQuery), "int 1"})) << server_.Record();
    EXPECT_FALSE(RecordHas({RecordLine("recv", GameEventId::kQuery), "int 0"})) << server_.Record();

    Globals::Instance().waitForServerSynchronization = true;
    ASSERT_TRUE(screens.PushScene(QuitMissionDialog::kIndex));
    ASSERT_TRUE(Pump([&] { return Settled(QuitMissionDialog::kIndex); }));
    ScreenOf<QuitMissionDialog>(QuitMissionDialog::kIndex).Quit();
    EXPECT_TRUE(Pump([&] { return RecordHas({RecordLine("recv", GameEventId::kQuitGame)}); })) << server_.Record();
    EXPECT_EQ(moments, std::vector<std::string>{"QuitGame"});
    EXPECT_EQ(net_->GetConnectionStatus(), NetHandler::StatusEnded);
    statistics_ping::SetSender(before);
}

}  // namespace

}  // namespace online_screens_game_server_test
