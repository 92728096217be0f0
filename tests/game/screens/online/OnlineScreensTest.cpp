// The online screens on the sample front end's layouts, without a server: the login screen's
// settings (the initials kept for the next login) and saved password with and without a secret
// store, its own keyboard entry with the pointer moving between typed characters, the connecting
// screen's failure and cancel, the callsign suggestions, the lobby's buddy rows, cursor and
// high-score animation (entries of two names included), the waiting screen's texts and game start,
// the start-simulated query, the invitation dialogs, the shared disconnect and its reason, the
// loading screen losing its server, and the lobby help's callsign and way back.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/config/TGConfig.h"
#include "framework/data/TGStringTable.h"
#include "framework/platform/TGPlatform.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenEventHandler.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/mission/Loading.h"
#include "game/screens/online/Authenticate.h"
#include "game/screens/online/Connecting.h"
#include "game/screens/online/Invite.h"
#include "game/screens/online/Lobby.h"
#include "game/screens/online/LobbyHelp.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/online/PasswordStore.h"
#include "game/screens/online/QueryStartSimulated.h"
#include "game/screens/online/ServerDisconnect.h"
#include "game/screens/online/UIBuddyButton.h"
#include "game/screens/online/WaitInvite.h"
#include "game/screens/online/Waiting.h"
#include "game/screens/results/WaitForScore.h"
#include "game/screens/results/WinLoss.h"
#include "game/world/Globals.h"
#include "net/game/NetHandler.h"
#include "tests/support/ScopedState.h"
#include "tests/support/ScreenTestRig.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIButton.h"
#include "ui/UIString.h"
#include "ui/UITextEntry.h"

namespace online_screens_test {

namespace {

// Looks the key up in the scene's own string table and copies exactly GetLength characters of its
// buffer. It returns an empty string when the scene has no table or the text has no buffer, so
// expectations built from it then compare against empty text.
std::u16string KeyText(const GameScene& scene, const char* key) {
    const TGStringTable* table = scene.GetStringTable();
    if (table == nullptr) {
        return {};
    }
    const TGString& text = table->Lookup(key).text;
    return text.GetBuffer() != nullptr ? std::u16string(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()))
                                       : std::u16string();
}

std::u16string StringOf(const GameScene& scene, const char* name) {
    const auto* text = dynamic_cast<const UIString*>(scene.FindControl(name));
    return text != nullptr ? text->GetText() : u"<none>";
}

// A control the layout lacks counts as hidden. Assertions that something is hidden therefore also
// pass when it is absent; only the "not hidden" checks prove that the control exists.
bool IsHiddenControl(const GameScene& scene, const char* name) {
    const UIControl* control = scene.FindControl(name);
    return control == nullptr || control->IsHidden();
}

// Returns 99 when the control is missing or is not a UIButton, instead of any state the button
// reported.
std::uint32_t ButtonState(const GameScene& scene, const char* name) {
    const auto* button = dynamic_cast<const UIButton*>(scene.FindControl(name));
    return button != nullptr ? button->GetState() : 99u;
}

// Sends each UTF-16 unit as its own window message, with 0 as the first argument and the character
// as the second. Tab and return inside the strings therefore reach the scene as typed characters,
// which is how the tests move between entries and submit them.
void Type(GameScene& scene, const std::u16string& text) {
    for (const char16_t c : text) {
        scene.HandleWindowMessage(0, c);
    }
}

// A secret store held in memory.
class MemoryPasswordStore : public PasswordStore {
public:
    // Always available, which is what makes the login screen show its save-password offer in the
    // tests that install this store.
    bool IsAvailable() override { return true; }
    // An unknown user returns false and leaves the caller's password untouched.
    bool Load(const std::u16string& user, std::u16string& password) override {
        const auto it = saved.find(user);
        if (it == saved.end()) {
            return false;
        }
        password = it->second;
        return true;
    }
    // A second store for the same user replaces the first password.
    bool Store(const std::u16string& user, const std::u16string& password) override {
        saved[user] = password;
        return true;
    }
    // Erasing a user that was never stored changes nothing.
    void Forget(const std::u16string& user) override { saved.erase(user); }
    // Public so that tests can read what the screen stored, and check that it is empty, without
    // going through Load.
    std::map<std::u16string, std::u16string> saved;
};

// A network front whose connection and callsign the test sets.
class StandingOnline : public OnlineFront {
public:
    using OnlineFront::OnlineFront;
    // Reports the public flag, so a test can drop the connection between two calls.
    bool IsConnected() const override { return connected; }
    // The fixed callsign that the lobby help test expects to see displayed.
    TGString GetOwnCallsign() override { return TGString("Maverick"); }
    bool connected = true;
};

// Yields nullptr when the control is missing or is not a text entry. Most callers dereference the
// result at once, so a layout without the named entry crashes the test rather than failing it.
UITextEntry* EntryOf(const GameScene& scene, const char* name) {
    return dynamic_cast<UITextEntry*>(scene.FindControl(name));
}

class OnlineScreens : public halvorn::test::ScreenTestRig {
protected:
    // The layout's pictures are read, so that the entries' cursors exist.
    OnlineScreens() : ScreenTestRig(Pictures::kRead) {}

    // Registers one scene per index before any test shows or pushes one, so every GetScene or
    // FindControl in the tests has a scene behind it. Each test then starts with the fixture's own
    // online front installed.
    void SetUp() override {
        ScreenTestRig::SetUp();
        screens().SetScene(TitleScreen::kIndex, std::make_unique<TitleScreen>(screens()));
        screens().SetScene(Authenticate::kIndex, std::make_unique<Authenticate>(screens()));
        screens().SetScene(Connecting::kIndex, std::make_unique<Connecting>(screens()));
        screens().SetScene(Lobby::kIndex, std::make_unique<Lobby>(screens()));
        screens().SetScene(Waiting::kIndex, std::make_unique<Waiting>(screens()));
        screens().SetScene(Invite::kIndex, std::make_unique<Invite>(screens()));
        screens().SetScene(WaitInvite::kIndex, std::make_unique<WaitInvite>(screens()));
        screens().SetScene(ServerDisconnect::kIndex, std::make_unique<ServerDisconnect>(screens()));
        screens().SetScene(WinLoss::kIndex, std::make_unique<WinLoss>(screens()));
        screens().SetScene(WaitForScore::kIndex, std::make_unique<WaitForScore>(screens()));
        screens().SetScene(LobbyHelp::kIndex, std::make_unique<LobbyHelp>(screens()));
        screens().SetScene(QueryStartSimulated::kIndex, std::make_unique<QueryStartSimulated>(screens()));
        screens().SetScene(Loading::kIndex, std::make_unique<Loading>(screens()));
        // Tests that install another front or net handler put this one back through a ScopeExit.
        screens().SetOnline(&online);
    }

    // Pushes the scene over the current one and runs one manager update so that the push request
    // takes effect. It then returns the registered scene, cast to the type SetUp placed at that
    // index.
    template <typename Screen>
    Screen& Push(std::int32_t index) {
        // EXPECT rather than ASSERT, because a template returning a reference cannot use ASSERT's
        // early return.
        EXPECT_TRUE(screens().PushScene(index));
        screens().Update();
        return *static_cast<Screen*>(screens().GetScene(index));
    }

    // Built from the rig's module and config. Base-class subobjects are constructed before
    // members, so both exist when this initialiser runs.
    OnlineFront online{module.GetScreens(), config};
};

TEST_F(OnlineScreens, WithoutASecretStoreThePasswordIsNeverKept) {
    // Seeds a stale password with saving switched on, so the test shows that neither survives a
    // showing without a store.
    config.SetString(Authenticate::kSection, "Password", u"old-secret");
    config.SetInt(Authenticate::kSection, "SavePassword", 1);
    auto& login = Show<Authenticate>(Authenticate::kIndex);
    EXPECT_TRUE(IsHiddenControl(login, "SavePasswordButton"));
    EXPECT_TRUE(IsHiddenControl(login, "CheckIcon"));
    // Both entries start empty here, so login is disabled until a name and a password are typed.
    EXPECT_EQ(ButtonState(login, "LoginButton"), UIButton::STATE_DISABLED);

    // The tab moves the keyboard from the user name to the password entry.
    Type(login, u"pilot\t");
    Type(login, u"secret");
    std::u16string name;
    std::u16string password;
    ASSERT_TRUE(login.GetUserNameText(name));
    ASSERT_TRUE(login.GetPasswordText(password));
    EXPECT_EQ(name, u"pilot");
    EXPECT_EQ(password, u"secret");
    EXPECT_NE(ButtonState(login, "LoginButton"), UIButton::STATE_DISABLED);

    login.ToggleSavePassword();  // nothing to save to: no effect
    login.Leave();
    // Leaving writes the settings. The seeded password key is gone, while the typed user name is
    // kept.
    EXPECT_FALSE(config.HasKey(Authenticate::kSection, "Password"));
    ASSERT_NE(config.GetString(Authenticate::kSection, "UserName"), nullptr);
    EXPECT_EQ(std::u16string(config.GetString(Authenticate::kSection, "UserName")->GetBuffer()), u"pilot");
    EXPECT_FALSE(login.GetUserNameText(name));  // not shown: no entry

    // The file written holds no password and only its owner may read it.
    char path[TGPlatform::kMaxPath + 1] = {};
    // Reads back the settings file that Leave wrote under the platform's path.
    ASSERT_TRUE(TGPlatform::Instance().BuildPath(path, "config.cfg"));
    const std::string saved = halvorn::test::TempDir::Read(path);
    EXPECT_NE(saved.find("UserName"), std::string::npos);
    EXPECT_EQ(saved.find("Password="), std::string::npos);
    // Masking with perms::all compares only the permission bits, which must be exactly owner read
    // and write.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The screen's own frames show the whole sign-in again (after a refusal, with the callsign): an
// offer to save the password that nothing could keep must not come back with them.
TEST_F(OnlineScreens, WithoutASecretStoreTheSaveOfferStaysAwayAfterARefusalAndWithTheCallsign) {
    auto& login = Show<Authenticate>(Authenticate::kIndex);
    ASSERT_TRUE(IsHiddenControl(login, "SavePasswordButton"));
    Type(login, u"pilot\twrong");
    // Login pushes the connecting screen, which the front reports as shown once the manager has
    // updated.
    login.Login();
    screens().Update();
    ASSERT_TRUE(online.IsConnectingShown());
    // The refusal closes the connecting screen and returns to the login screen with the refusal's
    // text.
    online.ReportLoginError("AuthenticateFailed");
    screens().Update();
    ASSERT_FALSE(screens().IsShown(Connecting::kIndex));
    EXPECT_EQ(StringOf(login, "ErrorString"), KeyText(login, "AuthenticateFailed"));
    EXPECT_TRUE(IsHiddenControl(login, "SavePasswordButton")) << "after the refusal";
    EXPECT_TRUE(IsHiddenControl(login, "CheckIcon")) << "after the refusal";

    login.Login();
    screens().Update();
    ASSERT_TRUE(online.IsConnectingShown());
    // The callsign request brings back the login screen's callsign frame.
    online.RequestCallsign();
    screens().Update();
    ASSERT_FALSE(IsHiddenControl(login, "CallsignEntry"));
    EXPECT_TRUE(IsHiddenControl(login, "SavePasswordButton")) << "with the callsign";
    EXPECT_TRUE(IsHiddenControl(login, "CheckIcon")) << "with the callsign";
}

TEST_F(OnlineScreens, WithASecretStoreTheSaveOfferAndItsCheckStayThroughARefusalAndTheCallsign) {
    MemoryPasswordStore store;
    online.SetPasswordStore(&store);
    auto& login = Show<Authenticate>(Authenticate::kIndex);
    Type(login, u"pilot\twrong");
    // With a store installed, the toggle turns the check on.
    login.ToggleSavePassword();
    ASSERT_FALSE(IsHiddenControl(login, "CheckIcon"));
    login.Login();
    screens().Update();
    online.ReportLoginError("AuthenticateFailed");
    screens().Update();
    EXPECT_FALSE(IsHiddenControl(login, "SavePasswordButton")) << "after the refusal";
    EXPECT_FALSE(IsHiddenControl(login, "CheckIcon")) << "after the refusal";

    login.Login();
    screens().Update();
    online.RequestCallsign();
    screens().Update();
    ASSERT_FALSE(IsHiddenControl(login, "CallsignEntry"));
    EXPECT_FALSE(IsHiddenControl(login, "SavePasswordButton")) << "with the callsign";
    EXPECT_FALSE(IsHiddenControl(login, "CheckIcon")) << "with the callsign";
    login.Leave();  // while the store is there
}

TEST_F(OnlineScreens, WithASecretStoreThePasswordComesBackOnTheNextShowing) {
    MemoryPasswordStore store;
    online.SetPasswordStore(&store);
    auto& login = Show<Authenticate>(Authenticate::kIndex);
    EXPECT_FALSE(IsHiddenControl(login, "SavePasswordButton"));
    EXPECT_TRUE(IsHiddenControl(login, "CheckIcon"));
    Type(login, u"pilot\tsecret");
    login.ToggleSavePassword();
    EXPECT_FALSE(IsHiddenControl(login, "CheckIcon"));
    login.Leave();
    // The store keys the password by user name, and the settings keep only the flag that saving is
    // on.
    EXPECT_EQ(store.saved[u"pilot"], u"secret");
    EXPECT_FALSE(config.HasKey(Authenticate::kSection, "Password"));
    EXPECT_EQ(config.GetInt(Authenticate::kSection, "SavePassword"), 1);

    // Entering again directly, without the manager, refills the password entry from the store.
    login.Enter(screens().GetCamera());
    std::u16string password;
    ASSERT_TRUE(login.GetPasswordText(password));
    EXPECT_EQ(password, u"secret");
    // Saving turned off forgets it.
    login.ToggleSavePassword();
    login.Leave();
    // Forgetting removes the user's only entry, so the store is left empty.
    EXPECT_TRUE(store.saved.empty());
}

TEST_F(OnlineScreens, EachUserNameKeepsItsOwnCallsign) {
    // Each callsign is kept in a section named after the user name; only "ace"'s callsign is
    // longer than the entry takes.
    config.SetString("ace", "Callsign", u"Maverick-Callsign-Too-Long");
    config.SetString("deuce", "Callsign", u"Goose");
    auto& login = Show<Authenticate>(Authenticate::kIndex);
    Type(login, u"ace\tpw");
    login.Login();
    std::u16string callsign;
    ASSERT_TRUE(login.GetCallsignText(callsign));
    // For example, "Maverick-Callsign-Too-Long" keeps its first 16 characters, "Maverick-Callsig".
    EXPECT_EQ(callsign, u"Maverick-Callsig");  // cut to 16
    login.Leave();

    login.Enter(screens().GetCamera());
    auto* user = dynamic_cast<UITextEntry*>(login.FindControl("UserNameEntry"));
    // Changing the user name before login makes the screen read the callsign from the "deuce"
    // section instead.
    user->SetText(u"deuce");
    login.Login();
    ASSERT_TRUE(login.GetCallsignText(callsign));
    EXPECT_EQ(callsign, u"Goose");
}

// Initials given with the callsign come back at the user's next login, through the settings file
// as the screen writes it; a showing left before any login keeps them (and the callsign) as stored.
TEST_F(OnlineScreens, TheInitialsComeBackAtTheNextLogin) {
    char path[TGPlatform::kMaxPath + 1] = {};
    ASSERT_TRUE(TGPlatform::Instance().BuildPath(path, "config.cfg"));
    // Clears the in-memory settings and loads the file, so the checks see only what the screen
    // wrote to disk.
    const auto reload = [&] {
        config.Clear();
        ASSERT_TRUE(config.Load(path));
    };
    const auto stored = [&](const char* section, const char* key) {
        const TGString* text = config.GetString(section, key);
        return text != nullptr && text->GetBuffer() != nullptr ? std::u16string(text->GetBuffer()) : u"<none>";
    };
    auto& login = Show<Authenticate>(Authenticate::kIndex);
    Type(login, u"pilot\tsecret");
    login.Login();
    EntryOf(login, "CallsignEntry")->SetText(u"Maverick");
    EntryOf(login, "InitialsEntry")->SetText(u"NOV");
    // Leaving after a login writes the initials under the login screen's section.
    login.Leave();
    reload();
    EXPECT_EQ(stored(Authenticate::kSection, "Initials"), u"NOV");

    // A showing left with no login in between; the reload then proves that this showing did not
    // overwrite the stored initials or callsign.
    login.Enter(screens().GetCamera());
    login.Leave();
    reload();

    login.Enter(screens().GetCamera());
    login.Login();  // the user name is the stored one
    EXPECT_EQ(EntryOf(login, "InitialsEntry")->GetText(), u"NOV");
    EXPECT_EQ(EntryOf(login, "CallsignEntry")->GetText(), u"Maverick");
}

TEST_F(OnlineScreens, AFailedConnectionShowsItsTextAndCancelReportsTheAbort) {
    auto& login = Show<Authenticate>(Authenticate::kIndex);
    // The connecting screen is pushed over the login screen, which stays shown beneath it.
    auto& connecting = Push<Connecting>(Connecting::kIndex);
    EXPECT_EQ(StringOf(connecting, "ConnectString"), KeyText(connecting, "Connecting"));
    screens().Update();  // no network front: the connection counts as ended
    EXPECT_EQ(StringOf(connecting, "ConnectString"), KeyText(connecting, "ConnectionFailed"));
    // Cancel pops the connecting screen, and the login screen reports the abort in its error
    // string.
    connecting.Cancel();
    screens().Update();
    EXPECT_FALSE(screens().IsShown(Connecting::kIndex));
    EXPECT_EQ(StringOf(login, "ErrorString"), KeyText(login, "ConnectionAborted"));
}

TEST_F(OnlineScreens, ARefusedCallsignShowsTheSuggestions) {
    auto& login = Show<Authenticate>(Authenticate::kIndex);
    // With no suggestions, the alternative strings are hidden.
    login.ShowSuggestions(nullptr);
    EXPECT_TRUE(IsHiddenControl(login, "Alt1String"));
    Push<Connecting>(Connecting::kIndex);
    ASSERT_TRUE(online.IsConnectingShown());
    // The refused callsign and two alternatives. The first lands in Alt1String and the third in
    // Alt3String.
    online.ReportCallsignError(TGString("taken"), TGString("taken1"), TGString("taken2"));
    screens().Update();
    EXPECT_FALSE(screens().IsShown(Connecting::kIndex));
    EXPECT_EQ(StringOf(login, "ErrorString"), KeyText(login, "CallsignError"));
    EXPECT_EQ(StringOf(login, "Alt1String"), u"taken");
    EXPECT_EQ(StringOf(login, "Alt3String"), u"taken2");
    EXPECT_FALSE(IsHiddenControl(login, "SuggestString"));
}

TEST_F(OnlineScreens, TheLobbyRowsShowEachBuddysStateIcon) {
    // Loads the list for the own name "me", then adds two buddies and puts only Bolt in state 3.
    online.GetBuddies().Load(TGString("me"));
    online.GetBuddies().Add(TGString("Bolt"));
    online.GetBuddies().Add(TGString("Ace"));
    online.GetBuddies().SetState(TGString("Bolt"), 3);
    auto& lobby = Show<Lobby>(Lobby::kIndex);
    ASSERT_NE(lobby.GetRow(1), nullptr);
    // Ace sits in row 0 even though it was added after Bolt.
    EXPECT_EQ(lobby.GetRow(0)->GetCurrentIcon(), BuddyList::ICON_OFFLINE);  // Ace
    EXPECT_EQ(lobby.GetRow(1)->GetCurrentIcon(), BuddyList::ICON_ONLINE);   // Bolt

    // A lower-case "ace" still reaches Ace's row. State 200 leaves the offline icon, and state 1
    // shows busy.
    online.ShowBuddyState(TGString("ace"), 200);
    EXPECT_EQ(lobby.GetRow(0)->GetCurrentIcon(), BuddyList::ICON_OFFLINE);
    online.ShowBuddyState(TGString("ace"), 1);
    EXPECT_EQ(lobby.GetRow(0)->GetCurrentIcon(), BuddyList::ICON_BUSY);

    // Typing a name and a return adds a row.
    Type(lobby, u" Zed \r");
    ASSERT_EQ(online.GetBuddies().GetCount(), 3);
    // The spaces typed around the name are trimmed from the new row's text.
    EXPECT_EQ(lobby.GetRow(2)->GetTextChild()->GetText(), u"Zed");
}

TEST_F(OnlineScreens, TheLobbyRevealsARowEveryHalfSecondAndTurnsThePageAfterTenSeconds) {
    for (int i = 0; i < 10; ++i) {
        // Ten entries in table 0, scored 1000 down to 991, enough to fill a page.
        module.GetHighScores().Insert(0, TGString(("p" + std::to_string(i)).c_str()), 1000 - i, false);
    }
    auto& lobby = Show<Lobby>(Lobby::kIndex);
    lobby.TurnPage(0);  // the page again, timers reset
    EXPECT_EQ(lobby.GetRevealedRows(), 0);
    EXPECT_TRUE(IsHiddenControl(lobby, "HSNameString0"));
    // 0.26 s is short of the half second, so no row is revealed yet.
    lobby.Update(0.26f);
    EXPECT_EQ(lobby.GetRevealedRows(), 0);
    lobby.Update(0.26f);  // 0.52 s
    EXPECT_EQ(lobby.GetRevealedRows(), 1);
    EXPECT_FALSE(IsHiddenControl(lobby, "HSNameString0"));
    EXPECT_EQ(StringOf(lobby, "HSNameString0"), u"p0");
    EXPECT_EQ(StringOf(lobby, "HSScoreString0"), u"1000");
    lobby.Update(0.26f);
    lobby.Update(0.26f);  // 1.04 s
    EXPECT_EQ(lobby.GetRevealedRows(), 2);
    // Loop indices 4 to 37 are 34 more updates. With the four before them that makes 38 × 0.26 =
    // 9.88 s, still on page 0.
    for (int i = 4; i < 38; ++i) {
        lobby.Update(0.26f);  // 9.88 s
    }
    EXPECT_EQ(lobby.GetPage(), 0);
    // The 39th update reaches 10.14 s, past ten seconds. The page turns and its reveal count
    // starts again at 0.
    lobby.Update(0.26f);  // 10.14 s
    EXPECT_EQ(lobby.GetPage(), 1);
    EXPECT_EQ(lobby.GetRevealedRows(), 0);
    EXPECT_EQ(StringOf(lobby, "HSTitle"), KeyText(lobby, "LbHighScoreTitle2"));
    // Stepping back twice from page 1 is expected to pass page 0 and land on page 5, the last.
    lobby.TurnPage(-1);
    lobby.TurnPage(-1);
    EXPECT_EQ(lobby.GetPage(), 5);
}

TEST_F(OnlineScreens, AMarkedRowPulsesHalfwayToLightYellowAtBlinkTimeThreeEighths) {
    const float normal[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    float out[4];
    // Blink time 0.375 gives a blend factor of one half towards (1, 1, 0.5). Red 0.2 becomes 0.5 ×
    // 0.2 + 0.5 = 0.6, green 0.7, blue 0.5 × 0.6 + 0.25 = 0.55, and alpha stays 0.8.
    Lobby::BlendRowColor(normal, 0.375f, true, out);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    EXPECT_FLOAT_EQ(out[1], 0.7f);
    EXPECT_FLOAT_EQ(out[2], 0.55f);
    EXPECT_FLOAT_EQ(out[3], 0.8f);
    Lobby::BlendRowColor(normal, 1.125f, true, out);  // falling edge: the same point
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    // An unmarked row returns its normal colour whatever the blink time.
    Lobby::BlendRowColor(normal, 0.375f, false, out);
    EXPECT_FLOAT_EQ(out[0], 0.2f);

    // On the lobby: a marked row 0, revealed, at blink time 1.875 - 1.5 = 0.375.
    module.GetHighScores().Insert(0, TGString("new"), 500, true);
    auto& lobby = Show<Lobby>(Lobby::kIndex);
    lobby.TurnPage(0);
    // Row 2 has row 0's colour and is not marked, so it keeps the normal colour.
    float before[4];
    lobby.FindControl("HSNameString2")->GetColor(before);
    // Fifteen updates of 0.125 s make the 1.875 s that the comment above reduces to a blink time
    // of 0.375.
    for (int i = 0; i < 15; ++i) {
        lobby.Update(0.125f);
    }
    EXPECT_FLOAT_EQ(lobby.GetBlinkTimer(), 0.375f);
    float color[4];
    lobby.FindControl("HSNameString0")->GetColor(color);
    EXPECT_FLOAT_EQ(color[0], 0.5f * before[0] + 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.5f * before[2] + 0.25f);
}

TEST_F(OnlineScreens, TheWaitingScreenShowsTheTimeFromFifteenSecondsAndStartsTheGame) {
    auto& waiting = Show<Waiting>(Waiting::kIndex);
    // In queue mode, with the partner optional, the time string shows the wait-for-partner text
    // instead of a time.
    waiting.SetQueueMode(true);
    waiting.SetPartnerOptional(true);
    waiting.Update(0.1f);  // no front: a wait of 0 s
    EXPECT_EQ(StringOf(waiting, "TimeString"), KeyText(waiting, "wtWaitForPartner"));
    waiting.SetPartnerOptional(false);
    waiting.Update(0.1f);
    EXPECT_NE(StringOf(waiting, "TimeString"), KeyText(waiting, "wtWaitForPartner"));

    // Synchronization value 0 shows the start-simulated ride-down text, and 1 hides it.
    waiting.HandleGameSynchronized(0);
    EXPECT_FALSE(IsHiddenControl(waiting, "RideDownString"));
    EXPECT_EQ(StringOf(waiting, "RideDownString"), KeyText(waiting, "wtRideDownStartSimulated"));
    waiting.HandleGameSynchronized(1);
    EXPECT_TRUE(IsHiddenControl(waiting, "RideDownString"));

    // The front's begin-game call only sets the waiting screen's flag; the screen's next update
    // consumes it.
    online.BeginGame();
    EXPECT_TRUE(waiting.IsBeginGameSet());
    waiting.Update(0.1f);
    EXPECT_FALSE(waiting.IsBeginGameSet());
}

TEST_F(OnlineScreens, InvitationsAndTheSharedDisconnect) {
    Show<Lobby>(Lobby::kIndex);
    // The invitation is queued and appears only after the manager's update.
    online.ShowInvite(TGString("Bolt"));
    screens().Update();
    // The scene can be fetched before it is shown, because SetUp registered it.
    auto& invite = *static_cast<Invite*>(screens().GetScene(Invite::kIndex));
    ASSERT_TRUE(screens().IsShown(Invite::kIndex));
    EXPECT_EQ(StringOf(invite, "InviteFromString"), u"Bolt");
    // Accepting shows the accepted text and disables the accept button, so it cannot be pressed
    // twice.
    invite.Accept();
    EXPECT_EQ(StringOf(invite, "ConnectString"), KeyText(invite, "inAccepted"));
    EXPECT_EQ(ButtonState(invite, "AcceptButton"), UIButton::STATE_DISABLED);
    invite.Decline();
    screens().Update();
    EXPECT_FALSE(screens().IsShown(Invite::kIndex));

    auto& wait = *static_cast<WaitInvite*>(screens().GetScene(WaitInvite::kIndex));
    // The buddy name is set before the push, so the screen shows it on entering.
    wait.SetBuddyName(u"Ace");
    Push<WaitInvite>(WaitInvite::kIndex);
    EXPECT_TRUE(online.IsWaitInviteShown());
    EXPECT_EQ(StringOf(wait, "BuddyNameString"), u"Ace");
    online.ShowInviteRejected();
    EXPECT_EQ(StringOf(wait, "ConnectString"), KeyText(wait, "iwInviteRejected"));

    ScreenEventHandler::ShowServerDisconnect(screens());
    screens().Update();
    ASSERT_TRUE(screens().IsShown(ServerDisconnect::kIndex));
    const std::size_t queued = screens().GetRequests().size();
    // A second disconnect request while the dialog is shown adds nothing to the queue.
    ScreenEventHandler::ShowServerDisconnect(screens());
    EXPECT_EQ(screens().GetRequests().size(), queued);
}

TEST_F(OnlineScreens, InvitationsNeverStackWhateverTheServerRepeats) {
    Show<Lobby>(Lobby::kIndex);
    auto& invite = *static_cast<Invite*>(screens().GetScene(Invite::kIndex));
    online.ShowInvite(TGString("Bolt"));
    screens().Update();
    ASSERT_TRUE(screens().IsShown(Invite::kIndex));
    // The control count detects a screen entered again, since a new entry would rebuild its
    // controls.
    const std::size_t controls = invite.GetControls().size();
    // Repeated within a frame and frame after frame, and from another player: one invitation,
    // Bolt's, entered once.
    for (int frame = 0; frame < 50; ++frame) {
        // The same player, the same name in other letter case, and a different player, all within
        // one frame.
        online.ShowInvite(TGString("Bolt"));
        online.ShowInvite(TGString("bolt"));
        online.ShowInvite(TGString("Ace"));
        screens().Update();
    }
    // Only the lobby and the one invitation are shown.
    EXPECT_EQ(screens().GetShown().size(), 2u);
    EXPECT_TRUE(screens().GetRequests().empty());
    EXPECT_EQ(invite.GetControls().size(), controls);
    EXPECT_EQ(StringOf(invite, "InviteFromString"), u"Bolt");

    // Accepted, it stays as it is.
    invite.Accept();
    EXPECT_TRUE(invite.IsAccepted());
    // A later invitation from another player does not replace the accepted one's sender or text.
    online.ShowInvite(TGString("Ace"));
    screens().Update();
    EXPECT_EQ(screens().GetShown().size(), 2u);
    EXPECT_EQ(StringOf(invite, "InviteFromString"), u"Bolt");
    EXPECT_EQ(StringOf(invite, "ConnectString"), KeyText(invite, "inAccepted"));
}

TEST_F(OnlineScreens, ATestMissionPlaysItsResultAtOnceAndTrainingReturnsToTheTitle) {
    auto& title = Show<TitleScreen>(TitleScreen::kIndex);
    // After choosing a test mission, the result screen plays at once, with no wait-for-score
    // screen and nothing queued.
    title.Choose(TitleScreen::TEST_MISSION);
    auto& result = Show<WinLoss>(WinLoss::kIndex);
    EXPECT_TRUE(result.IsResultPlaying());
    EXPECT_FALSE(screens().IsShown(WaitForScore::kIndex));
    EXPECT_TRUE(screens().GetRequests().empty());

    // The title's choice is read again when the result screen is entered, so a later choice
    // changes where it leads.
    title.Choose(TitleScreen::INSTRUCTION);  // not a test mission any more
    result.Leave();
    result.Enter(screens().GetCamera());
    EXPECT_FALSE(result.IsResultPlaying());
    EXPECT_EQ(screens().GetPendingIndex(), TitleScreen::kIndex);
}

TEST_F(OnlineScreens, OnlyTheEndOfTheWinOrLossMusicBringsTheFrontEndMusicBack) {
    auto& result = Show<WinLoss>(WinLoss::kIndex);
    // Clears the music the host recorded while the screen was shown, so only what the music-done
    // calls start is counted.
    host.music.clear();
    result.HandleMusicDone(TGString("FrontMusic"));
    result.HandleMusicDone(TGString("WaitForScoreMusic"));
    // The end of the front-end or wait-for-score music starts nothing.
    EXPECT_TRUE(host.music.empty());
    result.HandleMusicDone(TGString("winmusic"));
    result.HandleMusicDone(TGString("LossMusic"));
    // Each of the two result tracks brings the front-end music back once.
    EXPECT_EQ(host.music, (std::vector<std::string>{"FrontEndMusic", "FrontEndMusic"}));
}

// The login screen keeps its own keyboard entry: typed characters go to the entry last chosen
// (on entry the user name; then by a click, Tab or return) wherever the pointer rests, and that
// entry shows its blinking cursor.
TEST_F(OnlineScreens, TypingGoesToTheChosenEntryWhereverThePointerRests) {
    GameScene::SetPointerInUse(false);
    auto& login = Show<Authenticate>(Authenticate::kIndex);
    UITextEntry* user = EntryOf(login, "UserNameEntry");
    UITextEntry* password = EntryOf(login, "PasswordEntry");
    ASSERT_TRUE(user != nullptr && password != nullptr);
    ASSERT_NE(user->GetCursor(), nullptr) << "the layout gives the entries their cursor";
    EXPECT_EQ(login.GetKeyboardEntry(), user);
    EXPECT_TRUE(user->IsCursorShown());
    EXPECT_FALSE(password->IsFocused());

    // Driven by the host's simulated mouse; each Update of the cursor reads the host's position
    // and buttons.
    MouseCursor cursor(host);
    // Moves the pointer with no button, so the login screen sees hovering only.
    const auto pointAt = [&](int x, int y) {
        host.MoveTo(x, y);
        cursor.Update();
        login.HandlePointer(&cursor);
    };
    // Hovers over the centre when press and quick are both false. Quick uses Click between two
    // pointer updates; press alone presses in one update and releases in the next.
    const auto centreOf = [&](const UIControl& c, bool press, bool quick) {
        host.MoveTo(c.GetX() + c.GetWidth() / 2, c.GetY() + c.GetHeight() / 2);
        if (quick) {
            host.Click(0);  // pressed and released between two frames
        } else if (press) {
            host.Press(0);
        }
        cursor.Update();
        login.HandlePointer(&cursor);
        if (press && !quick) {
            host.Release(0);
            cursor.Update();
            login.HandlePointer(&cursor);
        }
    };
    // Over empty space, then resting on the password field: still the user name.
    pointAt(600, 400);
    Type(login, u"pil");
    centreOf(*password, false, false);
    Type(login, u"ot");
    EXPECT_EQ(user->GetText(), u"pilot");
    EXPECT_EQ(password->GetText(), u"");
    // Tab moves the keyboard to the password field, and it stays there.
    Type(login, u"\t");
    pointAt(100, 300);
    Type(login, u"sec");
    // Resting on the user entry's corner does not take the keyboard from the password entry.
    pointAt(user->GetX() + 4, user->GetY() + 4);
    Type(login, u"ret");
    EXPECT_EQ(password->GetText(), u"secret");
    EXPECT_EQ(login.GetKeyboardEntry(), password);
    EXPECT_TRUE(password->IsCursorShown());
    EXPECT_FALSE(user->IsFocused()) << "only the entry with the keyboard shows the cursor";
    // A click gives the keyboard to the entry clicked: pressed in one frame, released in the next,
    // or both between two frames.
    centreOf(*user, true, false);
    pointAt(600, 400);
    Type(login, u"x");
    EXPECT_EQ(user->GetText(), u"pilotx");
    centreOf(*password, true, true);
    pointAt(170, 460);
    Type(login, u"!");
    EXPECT_EQ(password->GetText(), u"secret!");
    // Return goes round to the user name; the hidden callsign fields are not reached.
    Type(login, u"\r");
    EXPECT_EQ(login.GetKeyboardEntry(), user);
    // The cursor blinks: shown for half a second, hidden for the next half.
    login.Update(0.6f);
    EXPECT_FALSE(user->IsCursorShown());
    login.Update(0.5f);
    EXPECT_TRUE(user->IsCursorShown());
    // The callsign frame hands the keyboard to the callsign.
    login.ShowCallsignEntry();
    screens().Update();
    EXPECT_EQ(login.GetKeyboardEntry(), EntryOf(login, "CallsignEntry"));
    // The tab moves on from the callsign to the initials entry.
    Type(login, u"Ace\tABC");
    EXPECT_EQ(EntryOf(login, "CallsignEntry")->GetText(), u"Ace");
    EXPECT_EQ(EntryOf(login, "InitialsEntry")->GetText(), u"ABC");
}

TEST_F(OnlineScreens, TheLobbysBuddyEntryShowsTheKeyboardsCursor) {
    auto& lobby = Show<Lobby>(Lobby::kIndex);
    UITextEntry* entry = EntryOf(lobby, "BuddyEntry");
    ASSERT_NE(entry, nullptr);
    // The lobby gives its buddy entry the keyboard on entering, without any click.
    EXPECT_TRUE(entry->IsFocused());
    EXPECT_TRUE(entry->IsCursorShown());
}

// An entry of two riders takes two lines on the lobby's page; the rows after it move down, and a
// row that would pass the page's foot is not shown.
TEST_F(OnlineScreens, AnEntryOfTwoNamesTakesTwoLinesAndPushesTheNextRowsDown) {
    HighScores& scores = module.GetHighScores();
    scores.Insert(0, TGString("Bolt"), 52000, false);
    // The line break with "  +  " makes this entry two names, shown on two lines in row 1.
    scores.Insert(0, TGString(u"Ace\n  +  Deuce"), 41000, false);
    scores.Insert(0, TGString("Nova"), 12500, false);
    for (int i = 0; i < 10; ++i) {
        // Table 1 gets ten two-name entries, "Pa" to "Pj" each paired with "Q", scored 900 down to
        // 891.
        scores.Insert(1, TGString((u"P" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"\n  +  Q").c_str()),
                      900 - i, false);
    }
    auto& lobby = Show<Lobby>(Lobby::kIndex);
    lobby.TurnPage(0);
    const auto y = [&](const char* prefix, int row) { return lobby.FindControl(prefix + std::to_string(row))->GetY(); };
    // The spacing between two one-line rows, used as the unit of one line.
    const int step = y("HSNameString", 1) - y("HSNameString", 0);
    ASSERT_GT(step, 0);
    EXPECT_EQ(y("HSNameString", 2), y("HSNameString", 1) + 2 * step) << "the row after two names";
    EXPECT_EQ(y("HSScoreString", 2), y("HSNameString", 2));
    EXPECT_GE(lobby.FindControl("HSNameString1")->GetHeight(), 2 * step);

    // A page of ten two-name entries: the rows that fit are shown, the others stay hidden.
    lobby.TurnPage(1);
    // 30 × 0.26 s = 7.8 s, short of the ten-second page turn, so every row's reveal time has
    // passed on the same page.
    for (int i = 0; i < 30; ++i) {
        lobby.Update(0.26f);
    }
    ASSERT_EQ(lobby.GetRevealedRows(), Lobby::kRowCount);
    const UIControl* page = lobby.FindControl("HighScorePage");
    ASSERT_NE(page, nullptr);
    int shown = 0;
    for (int r = 0; r < Lobby::kRowCount; ++r) {
        const UIControl* name = lobby.FindControl("HSNameString" + std::to_string(r));
        if (!name->IsHidden()) {
            ++shown;
            // Each shown row's two lines end no lower than the foot of the high-score page.
            EXPECT_LE(name->GetY() + 2 * step, page->GetY() + page->GetHeight()) << r;
        }
    }
    EXPECT_GE(shown, 5);
    EXPECT_LT(shown, Lobby::kRowCount);
}

TEST_F(OnlineScreens, TheDisconnectDialogNamesTooManyConnections) {
    // A net handler with empty hooks, installed on the front only for this test.
    NetHandler net(NetHandler::Hooks{});
    online.SetNetHandler(&net);
    const halvorn::test::ScopeExit restore([&] { online.SetNetHandler(nullptr); });
    for (const char* reason : {"ServerDone", "TooManyConnections"}) {
        SCOPED_TRACE(reason);
        // The handler records the reason, and the dialog shown afterwards reads it.
        net.HandleDisconnect(ReasonText{reason});
        auto& dialog = Show<ServerDisconnect>(ServerDisconnect::kIndex);
        // Only "TooManyConnections" has its own text; any other reason shows the general
        // disconnect text.
        const char* key = std::string(reason) == "TooManyConnections" ? "auTooManyConnections" : "sdText";
        EXPECT_EQ(StringOf(dialog, "ConnectString"), KeyText(dialog, key));
        dialog.Leave();
    }
}

// Loaded and waiting for the server to start the game: a lost connection shows the disconnect
// dialog, once; offline the HUD follows at once.
TEST_F(OnlineScreens, ALoadedOnlineGameWithoutItsServerShowsTheDisconnectDialogOnce) {
    // Saves the global flag so the ScopeExit puts it back whatever the test does.
    const bool online = Globals::Instance().waitForServerSynchronization;
    const halvorn::test::ScopeExit restore([online] { Globals::Instance().waitForServerSynchronization = online; });
    auto& loading = Show<Loading>(Loading::kIndex);
    Globals::Instance().waitForServerSynchronization = true;
    // With the flag set, finishing the load queues exactly one request, for the disconnect dialog.
    loading.ContinueLoaded(nullptr);
    ASSERT_EQ(screens().GetRequests().size(), 1u);
    EXPECT_EQ(screens().GetRequests().front().index, ServerDisconnect::kIndex);
    screens().Update();
    ASSERT_TRUE(screens().IsShown(ServerDisconnect::kIndex));
    // Finishing again while the dialog is shown queues nothing more, and does not go on to the
    // HUD.
    loading.ContinueLoaded(nullptr);
    EXPECT_TRUE(screens().GetRequests().empty());
    EXPECT_NE(screens().GetPendingIndex(), SceneManager::HUD);
}

TEST_F(OnlineScreens, LobbyHelpShowsTheCallsignAndBackReturnsToTheLobbyWhileConnected) {
    // A front that stays connected and reports a callsign, swapped in for this test and put back
    // by the ScopeExit.
    StandingOnline standing(screens(), config);
    screens().SetOnline(&standing);
    const halvorn::test::ScopeExit restore([&] { screens().SetOnline(&online); });
    auto& help = Show<LobbyHelp>(LobbyHelp::kIndex);
    EXPECT_EQ(StringOf(help, "DisplayNameString"), u"Maverick");
    // While connected, Back leads to the lobby; once the front reports no connection, it leads to
    // the title.
    help.Back();
    EXPECT_EQ(screens().GetPendingIndex(), Lobby::kIndex);
    standing.connected = false;
    help.Back();
    EXPECT_EQ(screens().GetPendingIndex(), TitleScreen::kIndex);
}

// The query's answers tell the waiting screen: start simulated, or keep waiting for the ride.
TEST_F(OnlineScreens, TheStartSimulatedQueryTellsTheWaitingScreen) {
    auto& waiting = Show<Waiting>(Waiting::kIndex);
    for (const bool simulate : {false, true}) {
        SCOPED_TRACE(simulate ? "simulate" : "wait");
        // The query is pushed afresh on each pass, so each answer is tested on its own showing.
        auto& query = Push<QueryStartSimulated>(QueryStartSimulated::kIndex);
        ASSERT_TRUE(screens().IsShown(QueryStartSimulated::kIndex));
        query.Answer(simulate);
        query.Answer(simulate);  // once per showing
        screens().Update();
        EXPECT_FALSE(screens().IsShown(QueryStartSimulated::kIndex));
        EXPECT_FALSE(IsHiddenControl(waiting, "RideDownString"));
        // The waiting screen's ride-down text follows the answer given.
        EXPECT_EQ(StringOf(waiting, "RideDownString"),
                  KeyText(waiting, simulate ? "wtRideDownStartSimulated" : "wtRideDownWait"));
    }
}

}  // namespace

}  // namespace online_screens_test
