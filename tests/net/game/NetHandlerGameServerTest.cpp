// The network front against the scripted test game server (tools/gameserver, its built-in
// script) on 127.0.0.1, headless: the screens, buddy list, high scores and game side are the
// recording stand-ins. The server runs as its own program with a key made here, and its record
// file says what it sent and received.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GameEventIds.h"
#include "net/game/NetHandler.h"
#include "tests/support/NetFrontRecorder.h"
#include "tests/support/TestGameServer.h"

namespace net_handler_game_server_test {

namespace {

using halvorn::test::NetFrontRecorder;
using halvorn::test::TestGameServer;

#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kServer = nullptr;
#endif

// How the record writes an event that was sent or received: "send 0x800006" (ids in hex).
std::string Logged(const char* verb, std::int32_t eventId) {
    char text[32];
    std::snprintf(text, sizeof text, "%s 0x%x", verb, static_cast<unsigned>(eventId));
    return text;
}

class NetHandlerGameServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kServer == nullptr) {
            GTEST_SKIP() << "the test game server is not built here";
        }
        RegisterEventClasses();
        RegisterGameEventClasses();
        GameConnection::registerClasses();

        ASSERT_TRUE(server_.Start(kServer, {"--run-time", "120"})) << server_.Record();
        game_.serverKey = server_.PublicKey();
        game_.serverAddress = server_.Address();
        handler_ = std::make_unique<NetHandler>(game_.Hooks());
    }
    void TearDown() override {
        handler_.reset();
        TGEventManager::Instance().EmptyQueue();
    }

    std::string Record() const { return server_.Record(); }
    // A line of the record that holds every part.
    bool RecordHas(std::initializer_list<std::string> parts) const {
        std::string text = Record();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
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
    // Services the front (one frame each few milliseconds) until `done`; bounded.
    bool WaitFor(const std::function<bool()>& done, int maxMs = 20000) {
        for (int waited = 0; waited < maxMs; waited += 5) {
            if (handler_) {
                handler_->Service();
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Whether the stand-ins were called with a line that starts with `prefix` (kept in `seen`).
    bool Called(const std::string& prefix) {
        for (std::string& line : game_.Take()) {
            seen_.push_back(std::move(line));
        }
        for (const std::string& line : seen_) {
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    bool Connected() {
        handler_->Connect();
        return WaitFor([&] { return handler_->GetConnectionStatus() == NetHandler::StatusConnected; });
    }

    TestGameServer server_;
    NetFrontRecorder game_;
    std::unique_ptr<NetHandler> handler_;
    std::vector<std::string> seen_;
};

TEST_F(NetHandlerGameServerTest, TheFrontEndRoadFromLoginToTheGameClock) {
    game_.loginName = "pilot";
    game_.password = "secret";
    game_.callsign = "Ace";
    game_.buddies = {"Bolt"};
    ASSERT_TRUE(Connected());

    ASSERT_TRUE(WaitFor([&] { return Called("RequestCallsign()"); })) << Record();
    EXPECT_TRUE(RecordHas({Logged("send", GameEventId::kRequestLogin)}));
    EXPECT_TRUE(RecordHas({Logged("recv", GameEventId::kLogin), "\"pilot\"", "\"secret\""})) << Record();
    EXPECT_TRUE(RecordHas({Logged("send", GameEventId::kRequestCallsign)}));
    handler_->SendCallsign();
    ASSERT_TRUE(WaitFor([&] { return Called("Insert(0, "); })) << Record();
    EXPECT_TRUE(RecordHas({Logged("recv", GameEventId::kCallsign), "\"Ace\""})) << Record();
    EXPECT_TRUE(RecordHas({Logged("send", GameEventId::kRequestBuddyList)}));
    EXPECT_TRUE(RecordHas({Logged("recv", GameEventId::kBuddyListStart)}));
    EXPECT_TRUE(RecordHas({Logged("recv", GameEventId::kAddBuddy), "\"Bolt\""})) << Record();
    EXPECT_TRUE(Called("LoadBuddyListAndContinue()"));
    EXPECT_TRUE(Called("SetState(Bolt, 1)"));
    EXPECT_TRUE(Called("SetCraft(Bolt, 2)"));

    // The queue: wait times, then a game with a partner.
    handler_->SendEnterQueue(1);
    ASSERT_TRUE(WaitFor([&] { return Called("BeginGame()"); })) << Record();
    EXPECT_EQ(handler_->GetWaitTime(0), 30.0f);
    EXPECT_EQ(handler_->GetWaitTime(1), 45.0f);
    EXPECT_TRUE(Called("SetPartnered(1)"));
    EXPECT_TRUE(Called("SetPartnerCraft(3)"));
    EXPECT_EQ(NetFrontRecorder::Narrow(handler_->GetPartnerName()), "Bolt");

    // Mission loaded: synchronisation, web camera, ride speed, the clock and its updates.
    handler_->SendMissionLoaded();
    ASSERT_TRUE(WaitFor([&] { return Called("AdjustClockRate("); })) << Record();
    EXPECT_TRUE(Called("StartSynchronizedClock("));
    EXPECT_TRUE(handler_->IsGameSynchronized());
    EXPECT_EQ(handler_->GetWebCamNumber(), 7);
    EXPECT_EQ(handler_->GetRideSpeed(), 1);
}

TEST_F(NetHandlerGameServerTest, ARefusedLoginIsReportedAsAuthenticateFailed) {
    game_.loginName = "pilot";
    game_.password = "wrong";
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(WaitFor([&] { return Called("ReportLoginError(AuthenticateFailed)"); })) << Record();
    EXPECT_TRUE(handler_->IsLoginSent());
}

TEST_F(NetHandlerGameServerTest, ALoginInUseEndsTheConnectionWithItsReason) {
    game_.loginName = "inuse";
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(WaitFor([&] { return handler_->GetConnectionStatus() == NetHandler::StatusEnded; })) << Record();
    EXPECT_EQ(handler_->GetReasonIndex(), 13);
    EXPECT_TRUE(RecordHas({"disconnect", "\"LoginInUse\""})) << Record();
}

}  // namespace

}  // namespace net_handler_game_server_test
