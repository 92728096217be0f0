// The network front and the online world against a hostile test game server: once the mission is
// loaded the server's built-in hostile script sends world messages that are malformed, out of
// range or aimed at what a server must not touch (the crafts themselves, the connection's own
// news, the client's own events). None of them changes the world, the scores or the course of
// the mission. The server runs as its own program (tools/gameserver) with a key made here.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/object/SgEngineClasses.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "game/world/ComponentObj.h"
#include "game/world/EffectLibrary.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/GrabbableObj.h"
#include "game/world/Grapple.h"
#include "game/world/KeyframeObj.h"
#include "game/world/Model.h"
#include "game/world/ModelLibrary.h"
#include "game/world/ObjStatsTable.h"
#include "game/world/PlayerObj.h"
#include "game/world/Region.h"
#include "game/world/SceneCache.h"
#include "game/world/WeaponStatsTable.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/MissionNetGame.h"
#include "game/world/flow/StandInScreens.h"
#include "net/AsymmetricKey.h"
#include "net/Socket.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/NetHandler.h"
#include "platform/Process.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeFlowHost.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace hostile_server_test {

namespace {

using halvorn::test::TempDir;

#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kHostileServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kHostileServer = nullptr;
#endif

// The handles of the sample multiplayer world the hostile script names.
constexpr std::uint16_t kLocalHandle = 13;
constexpr std::uint16_t kPartnerHandle = 14;
constexpr std::uint16_t kLiveHandle = 6;

std::uint16_t FreeHostilePort() {
    HNet::Socket probe(HNet::SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 1024, 1024, false, true);
    return probe.isValid() ? probe.getBoundAddress().port : 0;
}

// What the hostile messages aim at, in the online world: the objects they name by handle, both
// crafts' scores, shields, spins and pick-up counts, and the mission's course.
struct HostileWorldView {
    std::vector<bool> named;  // each named handle: an object there, alive and not destroyed
    bool strays = false;      // any object at the handles the hostile batteries and shots ask for
    std::array<std::int32_t, 2> scores{};
    std::array<bool, 2> shielded{};
    std::array<bool, 2> spinning{};
    std::array<Region::ResultRecord, 2> results{};
    bool won = false;
    bool lost = false;
    bool playing = false;
};

HostileWorldView ViewOf(const Region& world, const std::vector<std::uint16_t>& handles) {
    HostileWorldView view;
    for (const std::uint16_t handle : handles) {
        const BaseObj* object = world.FindObjectByHandle(handle);
        view.named.push_back(object != nullptr && object->IsAlive() && !object->IsDestroyed());
    }
    for (std::uint16_t handle = 990; handle <= 999; ++handle) {
        view.strays = view.strays || world.FindObjectByHandle(handle) != nullptr;
    }
    for (std::int32_t place = 0; place < 2; ++place) {
        const PlayerObj* player = world.GetPlayer(place);
        if (player != nullptr) {
            view.scores[place] = player->GetScore();
            view.shielded[place] = player->GetShieldTimeLeft() > 0.0f;
            view.spinning[place] = player->IsSpinning();
        }
        if (const Region::ResultRecord* result = world.GetResultRecord(place)) {
            view.results[place] = *result;
        }
    }
    view.won = world.IsWon();
    view.lost = world.IsLossAnnounced() || world.IsLossRequested();
    view.playing = world.IsPlaying();
    return view;
}

class HostileServerTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        RegisterEventClasses();
        RegisterGameEventClasses();
        GameConnection::registerClasses();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
        halvorn::samples::WriteGameContent(Installation().Path().string());
    }
    static TempDir& Installation() {
        static TempDir folder;
        return folder;
    }
    void SetUp() override {
        EngineTest::SetUp();
        if (kHostileServer == nullptr) {
            GTEST_SKIP() << "the test game server is not built here";
        }
        screens_.SetMissionFlow(&flow_);
        flow_.LoadData();
    }
    void TearDown() override {
        if (server_ != 0) {
            int exitCode = 0;
            platform::KillProcess(server_);
            platform::WaitForProcess(server_, -1, &exitCode);
        }
        flow_.UnloadData();
        handler_.reset();
        TGEventManager::Instance().EmptyQueue();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }

    bool StartServer() {
        HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
        if (!key->isValid()) {
            return false;
        }
        const auto blob = key->getPrivateKey().bytes();
        const std::string keyFile =
            dir_.Write("server.key", std::string(reinterpret_cast<const char*>(blob.data()), blob.size()));
        std::string hex;
        for (std::uint8_t b : key->getPublicKey().bytes()) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", b);
            hex += digits;
        }
        std::snprintf(globals_.serverPublicKey, sizeof globals_.serverPublicKey, "%s", hex.c_str());
        const std::uint16_t port = FreeHostilePort();
        std::snprintf(globals_.serverIP, sizeof globals_.serverIP, "127.0.0.1:%u", static_cast<unsigned>(port));
        record_ = dir_.File("record.txt");
        const std::vector<std::string> args = {"--key",      keyFile, "--port",     std::to_string(port),
                                               "--record",   record_, "--puzzle",   "0",
                                               "--run-time", "120",   "--built-in", "hostile"};
        server_ = platform::StartProcess(kHostileServer, args, dir_.Path().c_str());
        return server_ != 0 && WaitFor([&] { return Record().find("listening") != std::string::npos; });
    }
    std::string Record() const { return TempDir::Read(record_); }
    // Frames of the mission (the front serviced first) until `done`; bounded.
    bool WaitFor(const std::function<bool()>& done, int maxMs = 20000) {
        for (int waited = 0; waited < maxMs; waited += 5) {
            if (handler_) {
                handler_->Service();
                TGEventManager::Instance().ProcessEvents();
            }
            if (flow_.IsEntered()) {
                host_.Step(1.0f / 60.0f);
                flow_.Update();
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    TempDir dir_;
    Globals& globals_ = Globals::Instance();
    halvorn::test::ScopeExit restore_{[this, ip = std::string(globals_.serverIP),
                                       key = std::string(globals_.serverPublicKey),
                                       second = globals_.createSecondPlayer] {
        std::snprintf(globals_.serverIP, sizeof globals_.serverIP, "%s", ip.c_str());
        std::snprintf(globals_.serverPublicKey, sizeof globals_.serverPublicKey, "%s", key.c_str());
        globals_.createSecondPlayer = second;
        globals_.waitForServerSynchronization = false;
    }};
    halvorn::test::ScopedInstallFolder here_{Installation().Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    halvorn::test::FakeFlowHost host_;
    StandInScreens screens_;
    MissionFlow flow_{host_, screens_, globals_};
    MissionNetGame game_{globals_, flow_};
    std::unique_ptr<NetHandler> handler_;
    std::string record_;
    platform::ProcessId server_ = 0;
};

TEST_F(HostileServerTest, MalformedAndHostileWorldMessagesChangeNothing) {
    // A game with a partner: the multiplayer mission, on the server's clock.
    globals_.createSecondPlayer = true;
    globals_.waitForServerSynchronization = true;
    ASSERT_TRUE(StartServer());
    NetHandler::Hooks hooks;
    hooks.game = &game_;
    handler_ = std::make_unique<NetHandler>(hooks);
    host_.net = handler_.get();
    handler_->Connect();
    ASSERT_TRUE(WaitFor([&] { return handler_->GetConnectionStatus() == NetHandler::StatusConnected; })) << Record();
    flow_.Enter();
    ASSERT_TRUE(WaitFor([&] { return flow_.GetWorld() != nullptr; })) << Record();
    EXPECT_EQ(flow_.GetKind(), MissionFlow::TIMELINE);
    Region& world = *flow_.GetWorld();
    ASSERT_TRUE(WaitFor([&] { return world.IsPlaying(); })) << Record();

    // The handles the hostile script names: the local craft, the partner's, a live object.
    const std::vector<std::uint16_t> handles = {kLocalHandle, kPartnerHandle, kLiveHandle};
    const HostileWorldView before = ViewOf(world, handles);
    ASSERT_EQ(before.named, (std::vector<bool>{true, true, true})) << "the handles name the sample world's objects";
    const std::size_t hudLines = screens_.GetHudTrace().size();

    // The burst, then the last (sound) message: web cam 3.
    ASSERT_TRUE(WaitFor([&] { return handler_->GetWebCamNumber() == 3; })) << Record();
    const HostileWorldView after = ViewOf(world, handles);
    EXPECT_EQ(after.named, before.named) << "the named objects live on";
    EXPECT_FALSE(after.strays) << "no battery or shot at the asked-for handles";
    EXPECT_EQ(after.scores, before.scores);
    EXPECT_EQ(after.shielded, before.shielded);
    EXPECT_EQ(after.spinning, before.spinning);
    EXPECT_TRUE(after.results == before.results) << "no pick-up or kill counted";
    EXPECT_EQ(after.won, before.won);
    EXPECT_EQ(after.lost, before.lost);
    EXPECT_EQ(after.playing, before.playing);
    EXPECT_EQ(Record().find("recv 0x800038"), std::string::npos) << "no hit reported: " << Record();
    for (std::size_t i = hudLines; i < screens_.GetHudTrace().size(); ++i) {
        EXPECT_NE(screens_.GetHudTrace()[i].rfind("0x800039", 0), 0u) << "no deduction shown";
    }
    EXPECT_EQ(handler_->GetConnectionStatus(), NetHandler::StatusConnected) << "a server's copy of the news is dropped";
    EXPECT_TRUE(std::isfinite(world.GetTime()));
    EXPECT_EQ(flow_.GetWorld(), &world) << "the mission runs on";
}

}  // namespace

}  // namespace hostile_server_test
