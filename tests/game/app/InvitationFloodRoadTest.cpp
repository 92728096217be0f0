// The client under a flood of server messages: it runs in-process from the sample installation
// against the test game server on the real clock, is driven into the lobby by injected mouse and
// keys, and then hears an invitation from the same player every 10 ms for a minute (the server's
// script). The invitation shows once; the process's resident memory stays within 20 MB of where
// it stood when the first invitation showed; afterwards the client still serves its connection
// (its refusal of the invitation reaches the server) and a SIGTERM ends it in order (exit code 0,
// the settings saved), as it ends a client started from a desktop.
//
// The recording device stands in for GL, so the run costs the client's own work, not the software
// rasteriser's. Under the sanitizers the flood is shorter and its memory is not bounded: their
// allocators hold freed memory back on purpose.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/screens/craft/SelectCraft.h"
#include "game/screens/online/Authenticate.h"
#include "game/screens/online/Invite.h"
#include "game/screens/online/Lobby.h"
#include "game/screens/online/OnlineFront.h"
#include "platform/WindowMessages.h"
#include "platform/dinput/ScanCodes.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestGameServer.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIListBox.h"

namespace invitation_flood_road_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::ClientRoad;
using halvorn::test::ClientRoadOptions;
using halvorn::test::RoadClock;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;
using halvorn::test::TestGameServer;

#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kFloodServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kFloodServer = nullptr;
#endif

// How long the flood lasts, and how far resident memory may move meanwhile.
constexpr int kFloodSeconds = halvorn::test::kSanitized ? 10 : 60;
constexpr long long kResidentSlackKiB = 20 * 1024;

// Signs in, takes a callsign and a craft, and floods the lobby: the craft type the craft selection
// sends on its way to the lobby starts an invitation from "Bolt" every 10 ms, which stops after the
// flood's time. A refusal is recorded like anything else the client sends.
std::string FloodScript() {
    return "on established: send RequestLogin bare\n"
           "on Login: send RequestCallsign bare\n"
           "on Callsign: send RequestBuddyList bare\n"
           "once CraftType: every 10 send Invite wstring \"Bolt\"; after " +
           std::to_string(kFloodSeconds * 1000) + " stop\n";
}

// The process's resident memory in KiB, from the kernel's status of it (-1 when unknown).
long long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atoll(line.c_str() + 6);
        }
    }
    return -1;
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

std::size_t InvitesShown() {
    std::size_t count = 0;
    for (const GameScene* scene : RoadScreens().GetShown()) {
        count += scene->GetSceneIndex() == Invite::kIndex ? 1 : 0;
    }
    return count;
}

class InvitationFloodRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kFloodServer == nullptr) {
            GTEST_SKIP() << "the test game server is not built here";
        }
        ClientRoadOptions options;
        options.clock = RoadClock::kReal;
        options.glDevice = false;
        options.gameContent = false;
        options.maxFrames = (kFloodSeconds + 120) * 60;
        road_ = std::make_unique<ClientRoad>(options);
        ASSERT_EQ(road_->Install(), "");
        ASSERT_TRUE(StartServer());
    }
    void TearDown() override {
        server_.reset();
        road_.reset();
    }

    // The server on a free port with a key of its own and the flood script, and the installation
    // pointed at both.
    bool StartServer() {
        server_ = std::make_unique<TestGameServer>();
        const std::vector<std::string> args = {"--script", server_->WriteFile("flood.script", FloodScript()),
                                               "--run-time", std::to_string(kFloodSeconds + 240)};
        return server_->Start(kFloodServer, args) && road_->UseServer(server_->Address(), server_->PublicKey());
    }
    std::string Record() const { return server_ != nullptr ? server_->Record() : std::string(); }
    std::size_t Recorded(const std::string& part) const {
        const std::string record = Record();
        std::size_t count = 0;
        for (std::size_t at = record.find(part); at != std::string::npos; at = record.find(part, at + 1)) {
            ++count;
        }
        return count;
    }

    // A click on the entry, then the text typed.
    void TypeInto(const std::string& what, std::function<bool()> ready, const char* entry, const char* text) {
        road_->ClickControl(what + " entry", std::move(ready), [entry] { return TopControl(entry); });
        const std::string typed = text;
        road_->Then(
            what + " typed", [] { return true; },
            [typed](GameApplication&) { platform::PushTextInput(typed.c_str()); });
        for (int i = 0; i < 2; ++i) {
            road_->WaitFor(what + " typed: handled", [] { return true; });
        }
    }

    std::unique_ptr<ClientRoad> road_;
    std::unique_ptr<TestGameServer> server_;
};

TEST_F(InvitationFloodRoadTest, AMinuteOfInvitationsShowsOneKeepsMemoryFlatAndSigtermStillEndsTheClient) {
    ClientRoad& road = *road_;
    // The recordings of the stand-in device and sound library grow with every frame; they are no
    // part of the client.
    road.everyFrame = [&road](GameApplication&) { road.ForgetRecordings(); };

    road.ClickControl(
        "menu PlayOnline", [] { return RoadSettled(SceneManager::TITLE_SCREEN); },
        [] { return MenuEntry("PlayOnline"); });
    TypeInto(
        "user name", [] { return RoadSettled(Authenticate::kIndex); }, "UserNameEntry", "pilot");
    TypeInto(
        "password", [] { return true; }, "PasswordEntry", "secret");
    road.ClickControl(
        "login", [] { return true; }, [] { return TopControl("LoginButton"); });
    TypeInto(
        "callsign",
        [] {
            return RoadSettled(Authenticate::kIndex) && TopControl("CallsignEntry") != nullptr &&
                   !TopControl("CallsignEntry")->IsHidden();
        },
        "CallsignEntry", "Maverick");
    road.ClickControl(
        "verify", [] { return true; }, [] { return TopControl("VerifyCallsignButton"); });
    road.ClickControl(
        "craft confirmed", [] { return RoadSettled(SelectCraft::kIndex); }, [] { return TopControl("ToLobbyButton"); });

    // The first invitation shows: memory is read from here on.
    using Clock = std::chrono::steady_clock;
    Clock::time_point floodStart;
    long long residentAtStart = -1;
    long long residentHighest = -1;
    std::size_t mostInvitesShown = 0;
    int framesInFlood = 0;
    road.Then(
        "first invitation", [] { return RoadSettled(Invite::kIndex); },
        [&](GameApplication&) {
            floodStart = Clock::now();
            residentAtStart = ResidentKiB();
            residentHighest = residentAtStart;
            road.everyFrame = [&](GameApplication&) {
                road.ForgetRecordings();
                ++framesInFlood;
                mostInvitesShown = std::max(mostInvitesShown, InvitesShown());
                residentHighest = std::max(residentHighest, ResidentKiB());
            };
        });
    road.Allow(kFloodSeconds + 30.0);
    road.WaitFor("the flood's minute", [&] { return Clock::now() - floodStart > std::chrono::seconds(kFloodSeconds); });
    // Still serving its connection: the refusal reaches the server.
    road.ClickControl(
        "declined", [] { return RoadSettled(Invite::kIndex); }, [] { return TopControl("DeclineButton"); });
    road.WaitFor("the refusal heard", [&] { return Recorded("recv 0x800021 wstring \"Bolt\"") > 0; });
    bool connected = false;
    road.Then(
        "terminated", [] { return true; },
        [&](GameApplication&) {
            OnlineFront* online = RoadScreens().GetOnline();
            connected = online != nullptr && online->IsConnected();
            // As a desktop or a service manager ends a program.
            std::raise(SIGTERM);
        });

    EXPECT_EQ(road.Run(""), 0) << "an orderly end";
    EXPECT_EQ(road.FailedAt(), "") << Record();
    EXPECT_TRUE(road.AllStepsRan());
    EXPECT_TRUE(connected);
    EXPECT_EQ(mostInvitesShown, 1u) << "invitations never stack";
    // The server sent one every 10 ms; the client had to hear most of them for this to say anything.
    const std::size_t sent = Recorded("send 0x80001f wstring \"Bolt\"");
    EXPECT_GT(sent, static_cast<std::size_t>(kFloodSeconds) * 50) << "the flood was no flood";
    EXPECT_EQ(Recorded("recv 0x800021"), 1u) << "the shown invitation is answered once, the repeats not at all";
    // The settings were saved at the end (the window's end, not a kill).
    EXPECT_TRUE(fs::exists(road.Folder() / "config.cfg"));
    std::printf(
        "flood: %zu invitations in %d s, %d frames; resident memory %lld KiB at the first, at most "
        "%lld KiB (%+lld KiB)\n",
        sent, kFloodSeconds, framesInFlood, residentAtStart, residentHighest, residentHighest - residentAtStart);
    ASSERT_GT(residentAtStart, 0);
    if (!halvorn::test::kSanitized) {
        EXPECT_LE(residentHighest - residentAtStart, kResidentSlackKiB);
    }
}

}  // namespace

}  // namespace invitation_flood_road_test
