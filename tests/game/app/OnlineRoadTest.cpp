// The online road: the client runs in-process from the sample installation against the test game
// server (tools/gameserver, its built-in script) on 127.0.0.1, driven only by injected mouse and
// keyboard events on the real clock. Title, "PlayOnline", a wrong password, the right one, a
// callsign already taken and another, the craft selection (its craft turning), the lobby (rows
// revealed; a buddy typed and added, his invitation accepted), the waiting screen for that buddy
// with its wait time, and the game with the server's scripted partner: its aim moving, a
// battery the server creates, a kill the server reports counting for the partner, and the
// partner's grapple of the villain winning the game; then the wait for the server's statistics,
// the win or loss screen, the debriefing with both players' values from them, the awards, and the
// lobby showing the server's tables, where the window is closed. The server's record and the client's trace are checked; the
// screens are kept as pictures and a contact sheet of them as road-online-contact.png. A second
// case takes the server away in mid-mission: the disconnect screen shows and Back leads to the
// title, with nothing left behind. A third signs in typing with the pointer moving between the
// keys (a wrong password, then the right one), visits the lobby help and comes back, quits the
// online mission through the dialog (the server hears the quit request) and lands on the title,
// where "Play Online" asks for the password again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/GameApplication.h"
#include "engine/core/object/SgRefObject.h"
#include "framework/core/TGObject.h"
#include "framework/data/TGStringTable.h"
#include "framework/memory/TGMemory.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/screens/craft/SelectCraft.h"
#include "game/screens/mission/Loading.h"
#include "game/screens/mission/QuitMissionDialog.h"
#include "game/screens/online/Authenticate.h"
#include "game/screens/online/Invite.h"
#include "game/screens/online/Lobby.h"
#include "game/screens/online/LobbyHelp.h"
#include "game/screens/online/ServerDisconnect.h"
#include "game/screens/online/UIBuddyButton.h"
#include "game/screens/online/Waiting.h"
#include "game/screens/results/AwardDialog.h"
#include "game/screens/results/Debriefing.h"
#include "game/screens/results/WaitForScore.h"
#include "game/screens/results/WinLoss.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/PlayerObj.h"
#include "platform/PngFile.h"
#include "platform/WindowMessages.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/dinput/SyntheticInput.h"
#include "tests/support/RoadServerScript.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TestGameServer.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIListBox.h"
#include "ui/UIString.h"
#include "ui/UITextEntry.h"

namespace online_road_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::ClientRoad;
using halvorn::test::ClientRoadOptions;
using halvorn::test::RoadClock;
using halvorn::test::RoadMission;
using halvorn::test::RoadNarrow;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;
using halvorn::test::SurfacePicture;
using halvorn::test::TestGameServer;

#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kRoadServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kRoadServer = nullptr;
#endif

// The last thing the server's record says it sent.
std::string LastSent(const std::string& record) {
    const std::size_t at = record.rfind(" send ");
    if (at == std::string::npos) {
        return "the server sent nothing";
    }
    const std::size_t end = record.find('\n', at);
    return "the server last sent:" + record.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The shown text of a string control of the top screen ("" when there is none).
std::string ShownText(const char* name) {
    GameScene* top = RoadTop();
    const auto* text = top != nullptr ? dynamic_cast<const UIString*>(top->FindControl(name)) : nullptr;
    return text != nullptr && !text->IsHidden() ? RoadNarrow(text->GetText()) : "";
}

// The text of a key of the top screen's string table.
std::string TableText(const char* key) {
    GameScene* top = RoadTop();
    const TGStringTable* table = top != nullptr ? top->GetStringTable() : nullptr;
    if (table == nullptr) {
        return "";
    }
    const TGString& text = table->Lookup(key).text;
    return RoadNarrow(std::u16string(text.GetBuffer() != nullptr ? text.GetBuffer() : u"",
                                     static_cast<std::size_t>(text.GetLength())));
}

const UIControl* TopControl(const char* name) {
    GameScene* top = RoadTop();
    return top != nullptr ? top->FindControl(name) : nullptr;
}

const UIControl* MenuEntry(const char* name) {
    GameScene* title = RoadScreens().GetScene(SceneManager::TITLE_SCREEN);
    auto* menu = title != nullptr ? dynamic_cast<UIListBox*>(title->FindControl("MainMenu")) : nullptr;
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

// One picture made of all: each shrunk to a quarter, four to a row, in the order taken.
bool WriteContactSheet(const std::vector<const SurfacePicture*>& pictures, int width, int height,
                       const std::string& name) {
    constexpr int kColumns = 4;
    const int cellWidth = width / 4;
    const int cellHeight = height / 4;
    const int rows = (static_cast<int>(pictures.size()) + kColumns - 1) / kColumns;
    if (rows == 0) {
        return false;
    }
    const int sheetWidth = kColumns * (cellWidth + 4) + 4;
    const int sheetHeight = rows * (cellHeight + 4) + 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(sheetWidth * sheetHeight * 4), 40);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int left = 4 + static_cast<int>(i % kColumns) * (cellWidth + 4);
        const int top = 4 + static_cast<int>(i / kColumns) * (cellHeight + 4);
        for (int y = 0; y < cellHeight; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                const halvorn::test::Rgb p =
                    pictures[i]->At(static_cast<std::uint32_t>(x * 4), static_cast<std::uint32_t>(y * 4));
                std::uint8_t* out = &pixels[static_cast<std::size_t>(((top + y) * sheetWidth + left + x) * 4)];
                out[0] = static_cast<std::uint8_t>(p.b);
                out[1] = static_cast<std::uint8_t>(p.g);
                out[2] = static_cast<std::uint8_t>(p.r);
                out[3] = 255;
            }
        }
    }
    const fs::path path = halvorn::test::ScreenshotFolder() / (name + ".png");
    return platform::WritePngFile(path.c_str(), static_cast<std::uint32_t>(sheetWidth),
                                  static_cast<std::uint32_t>(sheetHeight), platform::PngPixels::kBGRX8, pixels.data(),
                                  static_cast<std::uint32_t>(sheetWidth * 4));
}

// The debriefing's texts (the screen under the award dialog when that is on top).
struct DebriefingShown {
    std::string yourScore, buddyScore, teamScore;
    std::string yourBatteries, buddyBatteries, yourAliens, buddyAliens;
    bool printShown = false;
    bool award = false;
};

DebriefingShown ReadDebriefing() {
    DebriefingShown shown;
    GameScene* scene = RoadScreens().GetScene(Debriefing::kIndex);
    const auto text = [scene](const char* name) {
        const auto* control = scene != nullptr ? dynamic_cast<const UIString*>(scene->FindControl(name)) : nullptr;
        return control != nullptr ? RoadNarrow(control->GetText()) : std::string();
    };
    shown.yourScore = text("YourScoreString");
    shown.buddyScore = text("BuddyScoreString");
    shown.teamScore = text("TeamScoreString");
    shown.yourBatteries = text("YourBatteriesString");
    shown.buddyBatteries = text("BuddyBatteriesString");
    shown.yourAliens = text("YourMoteString");
    shown.buddyAliens = text("BuddyMoteString");
    const UIControl* print = scene != nullptr ? scene->FindControl("PrintButton") : nullptr;
    shown.printShown = print != nullptr && !print->IsHidden();
    shown.award = RoadTop() != nullptr && RoadTop()->GetSceneIndex() == AwardDialog::kIndex;
    return shown;
}

// Memory in use at the title screen after a disconnected game, and what of it the road's own copy
// of the client's trace holds.
struct OnlineReading {
    std::int64_t bytes = 0;
    std::int64_t traceBytes = 0;
    std::int64_t frameworkObjects = 0;
    std::int64_t engineObjects = 0;
};

OnlineReading ReadOnline(ClientRoad& road) {
    road.ForgetRecordings();
    OnlineReading reading;
    reading.bytes = TGGetAllocationStats().bytesInUse;
    const std::vector<std::string>& trace = road.TraceLines();
    reading.traceBytes = static_cast<std::int64_t>(trace.capacity() * sizeof(std::string));
    for (const std::string& line : trace) {
        reading.traceBytes += static_cast<std::int64_t>(line.capacity() + 1);
    }
    reading.frameworkObjects = TGObject::GetLiveObjectCount();
    reading.engineObjects = SgRefObject::GetLiveObjectCount();
    return reading;
}

// What the mission showed, watched every frame.
struct MissionSeen {
    std::set<std::pair<int, int>> partnerAims;  // the partner's cross-hair, to a unit
    bool batteryAppeared = false;
    bool killGone = false;
    std::int32_t partnerScoreBeforeKill = -1;
    std::int32_t partnerScoreAfterKill = -1;
    bool won = false;
    float missionTime = 0.0f;
};

class OnlineRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kRoadServer == nullptr) {
            GTEST_SKIP() << "the test game server is not built here";
        }
        ClientRoadOptions options;
        options.clock = RoadClock::kReal;
        // The game's own size: the mission's pictures are kept at 1024 x 768.
        options.width = 1024;
        options.height = 768;
        options.maxFrames = halvorn::test::kSanitized ? 6000 : 12000;
        options.describe = [this] { return LastSent(Record()); };
        road_ = std::make_unique<ClientRoad>(options);
        ASSERT_EQ(road_->Install(), "");
    }
    void TearDown() override {
        server_.reset();
        road_.reset();
    }

    // The server on a free port with a key of its own, and the installation pointed at both.
    bool StartServer(const std::string& script = "") {
        server_ = std::make_unique<TestGameServer>();
        std::vector<std::string> args = {"--run-time", "600"};
        if (!script.empty()) {
            args.push_back("--script");
            args.push_back(server_->WriteFile("road.script", script));
        }
        return server_->Start(kRoadServer, args) && road_->UseServer(server_->Address(), server_->PublicKey());
    }
    std::string Record() const { return server_ != nullptr ? server_->Record() : std::string(); }
    // The record holds these lines' starts in this order (after the number of the client).
    ::testing::AssertionResult RecordInOrder(const std::vector<std::string>& starts) const {
        const std::string record = Record();
        std::size_t at = 0;
        for (const std::string& start : starts) {
            const std::size_t found = record.find(" " + start, at);
            if (found == std::string::npos) {
                return ::testing::AssertionFailure() << "missing or out of order: " << start << "\n" << record;
            }
            at = found + 1;
        }
        return ::testing::AssertionSuccess();
    }

    // Types `text` into an entry of the top screen: a click on it, the old text erased, the new
    // text typed.
    void TypeInto(const std::string& what, std::function<bool()> ready, const char* entry, const char* text,
                  int erase = 0) {
        ClientRoad& road = *road_;
        road.ClickControl(what + " entry", std::move(ready), [entry] { return TopControl(entry); });
        for (int i = 0; i < erase; ++i) {
            road.PressKey(
                what + " erase", [] { return true; }, platform::dinput::DIK_BACK);
        }
        const std::string typed = text;
        road.Then(
            what + " typed", [] { return true; },
            [typed](GameApplication&) { platform::PushTextInput(typed.c_str()); });
        for (int i = 0; i < 2; ++i) {
            road.WaitFor(what + " typed: handled", [] { return true; });
        }
    }

    // Types `text` character by character into whatever entry has the keyboard, the pointer moving
    // to another place of the screen (over fields, buttons and empty space) before each one.
    void TypeWithThePointerMoving(const std::string& what, const std::string& text) {
        static constexpr std::pair<double, double> kSpots[] = {{600.0, 400.0}, {340.0, 140.0}, {84.0, 448.0},
                                                               {320.0, 300.0}, {460.0, 100.0}, {30.0, 200.0}};
        ClientRoad& road = *road_;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto [x, y] = kSpots[i % std::size(kSpots)];
            road.Then(
                what + ": pointer moves", [] { return true; },
                [&road, x = x, y = y](GameApplication& application) {
                    const auto [wx, wy] = road.ToWindow(x, y);
                    platform::dinput::PushMouseMotion(1, 1, application.GetMainWindow(), wx, wy);
                });
            const std::string typed(1, text[i]);
            road.Then(
                what + ": typed", [] { return true; },
                [typed](GameApplication&) { platform::PushTextInput(typed.c_str()); });
        }
        for (int i = 0; i < 2; ++i) {
            road.WaitFor(what + ": handled", [] { return true; });
        }
    }

    std::unique_ptr<ClientRoad> road_;
    std::unique_ptr<TestGameServer> server_;
};

constexpr std::int32_t kTitle = SceneManager::TITLE_SCREEN;

TEST_F(OnlineRoadTest, FromTheTitleThroughTheLobbyIntoAGameWithTheServersPartnerAndBack) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the whole road draws on the software rasteriser; it runs in the unsanitised build";
    }
    // "Bolt" invites once the road has added him as a buddy.
    ASSERT_TRUE(StartServer(halvorn::test::RoadServerScript(
        "on AddBuddy wstring \"Bolt\": send BuddyState buffer u8 1 wchars echo; after 500 send Invite wstring "
        "\"Bolt\"\n")));
    ClientRoad& road = *road_;
    std::string failedText;
    std::string failedExpected;
    std::string suggestion;
    float turnBefore = 0.0f;
    float turnAfter = 0.0f;
    int revealedRows = 0;
    int boltIcon = -1;
    std::string waitText;
    std::string partnerText;
    std::string partnerExpected;
    bool beginGame = false;
    MissionSeen seen;

    road.Shoot(
        "title", [] { return RoadSettled(kTitle); }, "road-01-TitleScreen");
    road.ClickControl(
        "menu PlayOnline", [] { return RoadSettled(kTitle); }, [] { return MenuEntry("PlayOnline"); });
    road.Shoot(
        "authenticate", [] { return RoadSettled(Authenticate::kIndex); }, "road-02-Authenticate");
    TypeInto(
        "user name", [] { return true; }, "UserNameEntry", "pilot");
    TypeInto(
        "wrong password", [] { return true; }, "PasswordEntry", "wrong");
    road.ClickControl(
        "login", [] { return true; }, [] { return TopControl("LoginButton"); });
    road.Then(
        "refused", [] { return RoadSettled(Authenticate::kIndex) && !ShownText("ErrorString").empty(); },
        [&](GameApplication&) {
            failedText = ShownText("ErrorString");
            failedExpected = TableText("AuthenticateFailed");
        });
    road.Shoot(
        "refused shown", [] { return true; }, "road-03-AuthenticateFailed");
    TypeInto(
        "password", [] { return true; }, "PasswordEntry", "secret", 8);
    road.ClickControl(
        "login again", [] { return true; }, [] { return TopControl("LoginButton"); });
    road.Shoot(
        "connecting", [] { return RoadScreens().GetTopSceneIndex() == SceneManager::CONNECTING; },
        "road-04-Connecting");
    road.Shoot(
        "callsign asked",
        [] {
            return RoadSettled(Authenticate::kIndex) && TopControl("CallsignEntry") != nullptr &&
                   !TopControl("CallsignEntry")->IsHidden();
        },
        "road-05-Callsign");
    TypeInto(
        "taken callsign", [] { return true; }, "CallsignEntry", "taken");
    road.ClickControl(
        "verify", [] { return true; }, [] { return TopControl("VerifyCallsignButton"); });
    road.Then(
        "suggestions", [] { return RoadSettled(Authenticate::kIndex) && ShownText("Alt1String") == "taken1"; },
        [&](GameApplication&) {
            suggestion = ShownText("Alt1String") + " " + ShownText("Alt2String") + " " + ShownText("Alt3String");
        });
    road.Shoot(
        "suggestions shown", [] { return true; }, "road-06-CallsignTaken");
    TypeInto(
        "another callsign", [] { return true; }, "CallsignEntry", "Maverick", 8);
    road.ClickControl(
        "verify again", [] { return true; }, [] { return TopControl("VerifyCallsignButton"); });
    road.Then(
        "craft selection", [] { return RoadSettled(SelectCraft::kIndex); },
        [&](GameApplication&) { turnBefore = static_cast<SelectCraft*>(RoadTop())->GetTurnAngle(); });
    road.Then(
        "craft turned",
        [&] {
            return RoadSettled(SelectCraft::kIndex) &&
                   static_cast<SelectCraft*>(RoadTop())->GetTurnAngle() != turnBefore;
        },
        [&](GameApplication&) { turnAfter = static_cast<SelectCraft*>(RoadTop())->GetTurnAngle(); });
    road.Shoot(
        "craft shown", [] { return true; }, "road-07-SelectCraft");
    road.ClickControl(
        "craft confirmed", [] { return true; }, [] { return TopControl("ToLobbyButton"); });
    road.Then(
        "lobby rows revealed",
        [] { return RoadSettled(Lobby::kIndex) && static_cast<Lobby*>(RoadTop())->GetRevealedRows() >= 2; },
        [&](GameApplication&) { revealedRows = static_cast<Lobby*>(RoadTop())->GetRevealedRows(); });
    road.Shoot(
        "lobby", [] { return true; }, "road-08-Lobby");
    TypeInto(
        "buddy", [] { return true; }, "BuddyEntry", "Bolt");
    road.PressKey(
        "buddy added", [] { return true; }, platform::dinput::DIK_RETURN);
    // The lobby's own row, whatever shows over it.
    const auto lobbyRow = [] {
        auto* lobby = dynamic_cast<Lobby*>(RoadScreens().GetScene(Lobby::kIndex));
        return lobby != nullptr && lobby->IsActive() ? lobby->GetRow(0) : nullptr;
    };
    road.Then(
        "buddy row", [lobbyRow] { return lobbyRow() != nullptr && lobbyRow()->GetCurrentIcon() >= 0; },
        [&](GameApplication&) { boltIcon = lobbyRow()->GetCurrentIcon(); });
    road.Shoot(
        "buddy shown", [] { return true; }, "road-09-LobbyBuddy");
    road.Shoot(
        "invitation", [] { return RoadSettled(Invite::kIndex); }, "road-10-Invite");
    road.ClickControl(
        "accepted", [] { return true; }, [] { return TopControl("AcceptButton"); });
    // The waiting screen lasts until the server's game start: the road reads it whenever it shows.
    road.Watch(
        "waiting", [] { return RoadSettled(Waiting::kIndex) && !ShownText("TimeString").empty(); },
        [&](GameApplication& application) {
            waitText = ShownText("TimeString");
            partnerText = ShownText("PartnerString");
            partnerExpected = TableText("WtBuddyPartner");
            SurfacePicture picture;
            if (road.Draw(application, picture)) {
                road.Keep("road-11-Waiting", picture);
            }
        });
    road.Then(
        "game start", [] { return Globals::Instance().waitForServerSynchronization; },
        [&](GameApplication&) { beginGame = true; });

    // The game: watched every frame from the flight's start.
    road.everyFrame = [&](GameApplication&) {
        MissionFlow* flow = RoadMission();
        Region* world = flow != nullptr && flow->IsFlightStarted() ? flow->GetWorld() : nullptr;
        if (world == nullptr) {
            return;
        }
        seen.missionTime = flow->GetMissionTime();
        if (PlayerObj* partner = world->GetPlayer(1); partner != nullptr && partner->GetCrossHairNode() != nullptr) {
            const SgVector3& aim = partner->GetCrossHairNode()->GetLocalTranslation();
            seen.partnerAims.insert({static_cast<int>(aim.y), static_cast<int>(aim.z)});
            const BaseObj* kill = world->FindObjectByHandle(6);
            const bool gone = kill == nullptr || kill->IsDestroyed();
            if (!gone) {
                seen.partnerScoreBeforeKill = partner->GetScore();
            } else if (!seen.killGone) {
                seen.killGone = true;
                seen.partnerScoreAfterKill = partner->GetScore();
            }
        }
        seen.batteryAppeared = seen.batteryAppeared || world->FindObjectByHandle(900) != nullptr;
        seen.won = seen.won || world->IsWon();
    };
    const auto flying = [&](float seconds) {
        return [&seen, seconds] {
            MissionFlow* flow = RoadMission();
            return flow != nullptr && flow->IsFlightStarted() && seen.missionTime >= seconds;
        };
    };
    // The mission loads on the software rasteriser first.
    road.Allow(120.0);
    road.Shoot("flight", flying(2.0f), "road-online-01-Flight");
    road.Shoot(
        "battery", [&, f = flying(4.0f)] { return f() && seen.batteryAppeared; }, "road-online-02-Battery");
    road.Shoot(
        "partner's kill", [&, f = flying(6.0f)] { return f() && seen.killGone; }, "road-online-03-Kill");
    // The partner's catch comes at 20 s of the game's clock.
    road.Allow(90.0);
    road.Shoot(
        "won", [&] { return seen.won; }, "road-online-04-Won");
    // The end of the game: the wait for the server's statistics (they come eight seconds after the
    // win), the win or loss screen playing the result, the debriefing with both players' values,
    // the awards when some were earned, and the lobby with the server's tables; then the window is
    // closed.
    // The wait for the scores ends when the server's statistics come, and the result plays for a
    // few seconds of its own: both are looked at whenever they show.
    road.WatchAndShoot(
        "waiting for the scores", [] { return RoadSettled(WaitForScore::kIndex); }, "road-online-05-WaitForScore");
    // The result's scroll a second and a half in.
    double resultSince = -1.0;
    road.WatchAndShoot(
        "win or loss",
        [&resultSince] {
            if (!RoadSettled(WinLoss::kIndex)) {
                return false;
            }
            const double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            resultSince = resultSince < 0.0 ? now : resultSince;
            return now - resultSince >= 1.5;
        },
        "road-online-06-WinLoss");
    DebriefingShown shown;
    // The statistics come eight seconds after the win, then the result plays.
    road.Allow(90.0);
    road.Then(
        "debriefing", [] { return RoadSettled(Debriefing::kIndex) || RoadSettled(AwardDialog::kIndex); },
        [&](GameApplication& application) {
            shown = ReadDebriefing();
            SurfacePicture picture;
            if (road.Draw(application, picture)) {
                road.Keep(shown.award ? "road-online-07-AwardDialog" : "road-online-07-Debriefing", picture);
            }
        });
    // Each award is looked at and passed on; the debriefing stays under them.
    for (int award = 0; award < 6; ++award) {
        road.ClickAt(
            "award passed on", [] { return RoadSettled(Debriefing::kIndex) || RoadSettled(AwardDialog::kIndex); },
            [&road] {
                const UIControl* next = RoadSettled(AwardDialog::kIndex) ? TopControl("BackButton") : nullptr;
                return next != nullptr ? road.CentreOf(*next) : std::pair<int, int>{1, 1};
            });
    }
    road.Shoot(
        "debriefing shown", [] { return RoadSettled(Debriefing::kIndex); }, "road-online-08-Debriefing");
    road.ClickControl(
        "debriefing back", [] { return true; }, [] { return TopControl("BackButton"); });
    std::vector<std::pair<std::string, std::string>> tableRows;
    road.Then(
        "lobby tables",
        [] {
            auto* lobby = dynamic_cast<Lobby*>(RoadTop());
            return lobby != nullptr && RoadSettled(Lobby::kIndex) && lobby->GetPage() == 0 &&
                   lobby->GetRevealedRows() >= 3;
        },
        [&](GameApplication&) {
            for (int row = 0; row < 3; ++row) {
                tableRows.emplace_back(ShownText(("HSNameString" + std::to_string(row)).c_str()),
                                       ShownText(("HSScoreString" + std::to_string(row)).c_str()));
            }
        });
    road.Shoot(
        "lobby after the game", [] { return true; }, "road-online-09-LobbyTables");
    road.CloseWindow("quit", [] { return true; });
    EXPECT_EQ(road.Run(""), 0);
    EXPECT_EQ(road.FailedAt(), "") << Record();
    EXPECT_TRUE(road.AllStepsRan());

    EXPECT_FALSE(failedExpected.empty());
    EXPECT_EQ(failedText, failedExpected);
    EXPECT_EQ(suggestion, "taken1 taken2 taken3") << "the refused callsign is not among the free ones";
    EXPECT_NE(turnAfter, turnBefore) << "the chosen craft turns";
    EXPECT_GE(revealedRows, 2);
    EXPECT_GE(boltIcon, 0);
    for (const char* watched : {"waiting", "waiting for the scores", "win or loss"}) {
        EXPECT_TRUE(road.Seen(watched)) << watched << " never showed";
    }
    EXPECT_FALSE(waitText.empty());
    EXPECT_EQ(partnerText, partnerExpected) << "the waiting screen waits for the buddy who invited";
    EXPECT_TRUE(beginGame);

    EXPECT_GE(seen.partnerAims.size(), 3u) << "the partner's aim moves along its path";
    EXPECT_TRUE(seen.batteryAppeared);
    EXPECT_TRUE(seen.killGone);
    EXPECT_GT(seen.partnerScoreAfterKill, seen.partnerScoreBeforeKill) << "the kill counts for the partner";
    EXPECT_TRUE(seen.won) << "the partner's grapple of the villain wins";
    // The server's statistics: five values, then the sums of the first four counters of each
    // player's six, the fifth of each, and a first flag byte of 1 (the mission won).
    EXPECT_EQ(shown.yourScore, "21500");
    EXPECT_EQ(shown.buddyScore, "19500");
    EXPECT_EQ(shown.teamScore, "41000");
    EXPECT_EQ(shown.yourBatteries, "3 / 8");
    EXPECT_EQ(shown.buddyBatteries, "3 / 8");
    EXPECT_EQ(shown.yourAliens, "1 / 2");
    EXPECT_EQ(shown.buddyAliens, "1 / 2");
    EXPECT_TRUE(shown.printShown) << "a won mission offers its certificate";
    // Table 0 as the server sent it at the end: a third entry below the two it had.
    EXPECT_EQ(tableRows, (std::vector<std::pair<std::string, std::string>>{
                             {"Bolt", "52000"}, {"Ace\n  +  Deuce", "41000"}, {"Nova", "12500"}}));
    EXPECT_TRUE(RecordInOrder(
        {"recv 0x800007 buffer wsz \"pilot\" wsz \"wrong\"", "recv 0x800007 buffer wsz \"pilot\" wsz \"secret\"",
         "recv 0x800009 wstring \"taken\"", "recv 0x800009 wstring \"Maverick\"", "recv 0x80001c", "recv 0x80002b",
         "recv 0x80001d wstring \"Bolt\"", "recv 0x800020 wstring \"Bolt\"", "send 0x800025 buffer hex \"00\"",
         "send 0x80000a buffer", "recv 0x80000a int 1", "send 0x80000e buffer hex \"010600\"",
         "send 0x800011 buffer hex \"018603\"", "send 0x80002d", "send 0x80002a"}));
    // The screens in their order, and no error in the client's trace.
    const std::vector<std::int32_t> wanted = {kTitle,
                                              Authenticate::kIndex,
                                              SceneManager::CONNECTING,
                                              SelectCraft::kIndex,
                                              Lobby::kIndex,
                                              Invite::kIndex,
                                              Waiting::kIndex,
                                              SceneManager::HUD,
                                              WaitForScore::kIndex,
                                              WinLoss::kIndex,
                                              Debriefing::kIndex,
                                              Lobby::kIndex};
    const std::vector<std::int32_t>& screens = road.ScreensSeen();
    auto at = screens.begin();
    for (const std::int32_t screen : wanted) {
        at = std::find(at, screens.end(), screen);
        EXPECT_NE(at, screens.end()) << "screen " << screen << " not seen in order";
    }
    EXPECT_EQ(road.ErrorLines(), std::vector<std::string>{});

    std::vector<const SurfacePicture*> pictures;
    for (const auto& [name, picture] : road.Pictures()) {
        pictures.push_back(&picture);
    }
    EXPECT_TRUE(WriteContactSheet(pictures, road.Options().width, road.Options().height, "road-online-contact"));
}

// The server goes away in mid-mission (its script disconnects the client four seconds into the
// game): the disconnect screen shows over the game and Back leads to the title screen. Twice in
// one run: back at the title after the second time, the live framework and engine objects stand
// where they stood after the first. Shortened: no buddy, straight into the queue.
TEST_F(OnlineRoadTest, TheServerGoingAwayInMidMissionLeadsThroughTheDisconnectScreenToTheTitle) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the road draws on the software rasteriser; it runs in the unsanitised build";
    }
    ASSERT_TRUE(StartServer(
        "on established: send RequestLogin bare\n"
        "on Login: send RequestCallsign bare\n"
        "on Callsign: send RequestBuddyList bare\n"
        "on EnterQueue: send EnterQueue buffer u8 echo; send WaitTime buffer f32 30 f32 45; after 3000 send "
        "StartingGame buffer u8 1 u8 3 tgstring \"Bolt\"\n"
        "on StartingGame int 1: send GameSynchronized int 1; clock; send SynchGameStart buffer u8 1 f32 clock; "
        "send StartingGame int -1; ghost; every 1000 send SynchGame float clock\n"
        // The road's quick chat in flight is its cue to go.
        "on QuickChat: disconnect \"ServerDone\"\n"));
    ClientRoad& road = *road_;
    std::vector<OnlineReading> readings;
    // Back fades the mission out and the title in: five seconds at the most, at the frame
    // limiter's 60 frames a second.
    constexpr int kBackFrames = 5 * 60;
    int backFrame = 0;
    std::vector<int> framesAfterBack;
    road.everyFrame = [&road](GameApplication&) { road.ForgetRecordings(); };
    for (int round = 0; round < 2; ++round) {
        road.ClickControl(
            "menu PlayOnline", [] { return RoadSettled(kTitle); }, [] { return MenuEntry("PlayOnline"); });
        TypeInto(
            "user name", [] { return RoadSettled(Authenticate::kIndex); }, "UserNameEntry", "pilot", 8);
        TypeInto(
            "password", [] { return true; }, "PasswordEntry", "secret", 8);
        road.ClickControl(
            "login", [] { return true; }, [] { return TopControl("LoginButton"); });
        TypeInto(
            "callsign",
            [] {
                return RoadSettled(Authenticate::kIndex) && TopControl("CallsignEntry") != nullptr &&
                       !TopControl("CallsignEntry")->IsHidden();
            },
            "CallsignEntry", "Maverick", 8);
        road.ClickControl(
            "verify", [] { return true; }, [] { return TopControl("VerifyCallsignButton"); });
        road.ClickControl(
            "craft confirmed", [] { return RoadSettled(SelectCraft::kIndex); },
            [] { return TopControl("ToLobbyButton"); });
        road.ClickControl(
            "random partner", [] { return RoadSettled(Lobby::kIndex); },
            [] { return TopControl("LaunchRandomButton"); });
        road.ClickControl(
            "launch", [] { return true; }, [] { return TopControl("LaunchButton"); });
        // The mission loads on the software rasteriser first.
        road.Allow(120.0);
        road.WaitFor("in flight", [] { return RoadMission() != nullptr && RoadMission()->IsFlightStarted(); });
        road.Then(
            "quick chat", [] { return RoadSettled(SceneManager::HUD); },
            [](GameApplication&) { platform::PushTextInput("1"); });
        if (round == 0) {
            road.Shoot(
                "disconnected", [] { return RoadSettled(ServerDisconnect::kIndex); }, "road-online-10-Disconnect");
        }
        road.ClickControl(
            "disconnect back", [] { return RoadSettled(ServerDisconnect::kIndex); },
            [] { return TopControl("BackButton"); });
        road.Then(
            "back given", [] { return true; }, [&](GameApplication&) { backFrame = road.Frames(); });
        road.Then(
            "title again",
            [&] {
                return (RoadSettled(kTitle) && RoadMission() == nullptr) || road.Frames() - backFrame > kBackFrames;
            },
            [&](GameApplication&) {
                framesAfterBack.push_back(road.Frames() - backFrame);
                readings.push_back(ReadOnline(road));
            });
        if (round == 0) {
            road.Shoot(
                "title shown", [] { return true; }, "road-online-11-TitleAfterDisconnect");
        }
    }
    road.CloseWindow("done", [] { return true; });

    EXPECT_EQ(road.Run(""), 0);
    EXPECT_EQ(road.FailedAt(), "") << Record();
    EXPECT_TRUE(road.AllStepsRan());
    EXPECT_NE(Record().find("disconnect \"ServerDone\""), std::string::npos) << Record();
    std::string screens;
    for (const std::int32_t screen : road.ScreensSeen()) {
        screens += " " + std::to_string(screen);
    }
    std::printf("screens:%s\n", screens.c_str());
    for (const int frames : framesAfterBack) {
        EXPECT_LE(frames, kBackFrames) << "the title came " << frames << " frames after Back";
    }
    ASSERT_EQ(readings.size(), 2u);
    const OnlineReading& first = readings[0];
    const OnlineReading& second = readings[1];
    std::printf(
        "after the second disconnect: %lld bytes (%lld of them the road's trace), %lld framework objects, "
        "%lld engine objects moved\n",
        static_cast<long long>(second.bytes - first.bytes),
        static_cast<long long>(second.traceBytes - first.traceBytes),
        static_cast<long long>(second.frameworkObjects - first.frameworkObjects),
        static_cast<long long>(second.engineObjects - first.engineObjects));
    // Every framework and engine object a disconnected game made is gone again. Both rounds leave
    // in mid-flight on the real clock, so the title's own animation can hold a few engine objects
    // more or less at the reading (2 seen under load); a game's leftovers would be hundreds. The
    // bytes in use are printed, not bounded: the fonts' glyph caches and the trace grow with the run.
    constexpr std::int64_t kEngineObjectsAtTheReading = 16;
    EXPECT_LE(second.frameworkObjects, first.frameworkObjects);
    EXPECT_LE(second.engineObjects, first.engineObjects + kEngineObjectsAtTheReading);
}

// The text of a top screen's entry ("" when there is none).
std::string EntryText(const char* name) {
    const auto* entry = dynamic_cast<const UITextEntry*>(TopControl(name));
    return entry != nullptr ? RoadNarrow(entry->GetText()) : "";
}

bool CursorShown(const char* name) {
    const auto* entry = dynamic_cast<const UITextEntry*>(TopControl(name));
    return entry != nullptr && entry->IsCursorShown();
}

// Signing in as a player types: the user name, Tab, a wrong password, the right one, each
// character with the pointer somewhere else; the lobby help shows the callsign and Back returns to
// the lobby; in the game, Q and the quit dialog's Leave end the mission (the server hears the quit
// request) on the title screen, and "Play Online" asks for the password again.
TEST_F(OnlineRoadTest, TheSignInLobbyHelpAndQuittingTheOnlineMissionThroughTheDialog) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the road draws on the software rasteriser; it runs in the unsanitised build";
    }
    ASSERT_TRUE(StartServer(halvorn::test::RoadServerScript("")));
    ClientRoad& road = *road_;
    std::string typedName;
    std::string refusal;
    std::string refusalExpected;
    std::string helpName;
    std::string loadingText;
    std::string loadingNotExpected;
    std::string passwordAgain = "?";
    bool loginDisabledAgain = false;

    road.ClickControl(
        "menu PlayOnline", [] { return RoadSettled(kTitle); }, [] { return MenuEntry("PlayOnline"); });
    road.WaitFor("sign-in", [] { return RoadSettled(Authenticate::kIndex); });
    TypeWithThePointerMoving("user name", "pilot");
    road.PressKey(
        "tab to the password", [] { return true; }, platform::dinput::DIK_TAB);
    TypeWithThePointerMoving("wrong password", "wrong");
    road.Then(
        "typed", [] { return CursorShown("PasswordEntry"); },
        [&](GameApplication&) { typedName = EntryText("UserNameEntry") + "/" + EntryText("PasswordEntry"); });
    road.Shoot(
        "the sign-in with its cursor", [] { return CursorShown("PasswordEntry"); }, "road-online-12-SignInCursor");
    road.ClickControl(
        "login", [] { return true; }, [] { return TopControl("LoginButton"); });
    road.Then(
        "refused", [] { return RoadSettled(Authenticate::kIndex) && !ShownText("ErrorString").empty(); },
        [&](GameApplication&) {
            refusal = ShownText("ErrorString");
            refusalExpected = TableText("AuthenticateFailed");
        });
    // The refusal gives the keyboard back to the user name: Tab, the wrong password erased, the
    // right one typed.
    road.PressKey(
        "tab to the password again", [] { return true; }, platform::dinput::DIK_TAB);
    for (int i = 0; i < 5; ++i) {
        road.PressKey(
            "erase", [] { return true; }, platform::dinput::DIK_BACK);
    }
    TypeWithThePointerMoving("password", "secret");
    road.ClickControl(
        "login again", [] { return true; }, [] { return TopControl("LoginButton"); });
    TypeInto(
        "callsign",
        [] {
            return RoadSettled(Authenticate::kIndex) && TopControl("CallsignEntry") != nullptr &&
                   !TopControl("CallsignEntry")->IsHidden();
        },
        "CallsignEntry", "Maverick", 8);
    road.ClickControl(
        "verify", [] { return true; }, [] { return TopControl("VerifyCallsignButton"); });
    road.ClickControl(
        "craft confirmed", [] { return RoadSettled(SelectCraft::kIndex); }, [] { return TopControl("ToLobbyButton"); });
    road.ClickControl(
        "lobby help", [] { return RoadSettled(Lobby::kIndex); }, [] { return TopControl("LobbyHelpButton"); });
    road.Then(
        "lobby help shown", [] { return RoadSettled(LobbyHelp::kIndex); },
        [&](GameApplication&) { helpName = ShownText("DisplayNameString"); });
    road.Shoot(
        "lobby help with the callsign", [] { return true; }, "road-online-13-LobbyHelp");
    road.ClickControl(
        "lobby help back", [] { return true; }, [] { return TopControl("BackButton"); });
    road.ClickControl(
        "random partner", [] { return RoadSettled(Lobby::kIndex); }, [] { return TopControl("LaunchRandomButton"); });
    road.ClickControl(
        "launch", [] { return true; }, [] { return TopControl("LaunchButton"); });
    // The loading screen goes when the mission is loaded: the road reads it whenever it shows.
    road.Watch(
        "loading", [] { return RoadSettled(Loading::kIndex); },
        [&](GameApplication& application) {
            loadingText = ShownText("LoadingString");
            loadingNotExpected = TableText("ldLoadingTraining");
            SurfacePicture picture;
            if (road.Draw(application, picture)) {
                road.Keep("road-online-14-Loading", picture);
            }
        });
    road.Allow(120.0);
    road.Then(
        "quit key",
        [] {
            MissionFlow* flow = RoadMission();
            return flow != nullptr && flow->IsFlightStarted() && flow->GetMissionTime() > 2.0f &&
                   RoadSettled(SceneManager::HUD);
        },
        [](GameApplication&) { platform::PushTextInput("q"); });
    road.ClickControl(
        "leave the mission", [] { return RoadSettled(QuitMissionDialog::kIndex); },
        [] { return TopControl("QuitButton"); });
    road.ClickControl(
        "menu PlayOnline again", [] { return RoadSettled(kTitle) && RoadMission() == nullptr; },
        [] { return MenuEntry("PlayOnline"); });
    road.Then(
        "sign-in again", [] { return RoadSettled(Authenticate::kIndex); },
        [&](GameApplication&) {
            passwordAgain = EntryText("PasswordEntry");
            const auto* login = dynamic_cast<const UIButton*>(TopControl("LoginButton"));
            loginDisabledAgain = login != nullptr && login->GetState() == UIButton::STATE_DISABLED;
        });
    road.CloseWindow("done", [] { return true; });

    EXPECT_EQ(road.Run(""), 0);
    EXPECT_EQ(road.FailedAt(), "") << Record();
    EXPECT_TRUE(road.AllStepsRan());
    EXPECT_EQ(typedName, "pilot/wrong") << "every character reached the entry with the keyboard";
    EXPECT_FALSE(refusalExpected.empty());
    EXPECT_EQ(refusal, refusalExpected);
    EXPECT_EQ(helpName, "Maverick");
    EXPECT_TRUE(road.Seen("loading"));
    EXPECT_FALSE(loadingText.empty());
    EXPECT_NE(loadingText, loadingNotExpected) << "an online game does not load as training";
    EXPECT_EQ(passwordAgain, "") << "a fresh sign-in asks for the password";
    EXPECT_TRUE(loginDisabledAgain);
    EXPECT_TRUE(RecordInOrder({"recv 0x800007 buffer wsz \"pilot\" wsz \"wrong\"",
                               "recv 0x800007 buffer wsz \"pilot\" wsz \"secret\"",
                               "recv 0x800009 wstring \"Maverick\"", "recv 0x800025", "recv 0x80002f"}));
    const std::vector<std::int32_t> wanted = {kTitle,          Authenticate::kIndex, SelectCraft::kIndex,
                                              Lobby::kIndex,   LobbyHelp::kIndex,    Lobby::kIndex,
                                              Loading::kIndex, SceneManager::HUD,    QuitMissionDialog::kIndex,
                                              kTitle,          Authenticate::kIndex};
    const std::vector<std::int32_t>& screens = road.ScreensSeen();
    auto at = screens.begin();
    for (const std::int32_t screen : wanted) {
        at = std::find(at, screens.end(), screen);
        EXPECT_NE(at, screens.end()) << "screen " << screen << " not seen in order";
    }
    EXPECT_EQ(std::count(screens.begin(), screens.end(), ServerDisconnect::kIndex), 0)
        << "leaving on purpose is no lost connection";
    EXPECT_EQ(road.ErrorLines(), std::vector<std::string>{});
}

}  // namespace

}  // namespace online_road_test
