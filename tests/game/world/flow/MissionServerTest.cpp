// The network front against the scripted test game server with the game side over a running
// mission: the server answers "mission loaded" with every world message the game takes (and a
// few malformed ones), each acts on the online world by its handles, and what the world sends
// (an object caught by the grapple, a hit while the server keeps score) reaches the server's
// record. The server runs as its own program (tools/gameserver) with a key made here.

#include <gtest/gtest.h>

#include <chrono>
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

namespace mission_server_test {

namespace {

using halvorn::test::TempDir;

#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kServer = nullptr;
#endif

std::uint16_t FreePort() {
    HNet::Socket probe(HNet::SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 1024, 1024, false, true);
    return probe.isValid() ? probe.getBoundAddress().port : 0;
}

// Handles of the training world, found by loading it once offline (the online load walks the same
// scenes, so the same handles name the same objects).
struct Handles {
    std::uint16_t destroyed = 0;  // a live object that is no player
    std::uint16_t armed = 0;      // a component object with a weapon in slot 0
    std::uint16_t keyframed = 0;  // a keyframe object; the training world's have no handles
    std::uint16_t local = 0;      // the local craft
};

class MissionServerTest : public halvorn::test::EngineTest {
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
        if (kServer == nullptr) {
            GTEST_SKIP() << "the test game server is not built here";
        }
        handles_ = FindHandles();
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

    Handles FindHandles() const {
        Handles found;
        ModelLibrary models;
        models.Load("data/trainingassets.xml");
        EffectLibrary effects;
        effects.Load("data/effects.xml");
        ObjStatsTable types;
        types.Load("data/types.xml");
        WeaponStatsTable weapons;
        weapons.Load("data/weapons.xml");
        {
            Region world(globals_, &models, &effects, &types, &weapons, nullptr);
            if (!world.LoadMission(globals_.trainingMission, nullptr, 1, 2)) {
                return found;
            }
            found.local = world.GetLocalPlayer()->GetNetworkId();
            for (std::uint16_t handle = 1; handle < world.GetNextHandle(); ++handle) {
                BaseObj* object = world.FindObjectByHandle(handle);
                if (object == nullptr || object->IsA(PlayerObj::TYPE_ID)) {
                    continue;
                }
                const auto* armed = TGObjectCast<ComponentObj>(object);
                if (found.armed == 0 && armed != nullptr && armed->GetWeapon(0) != nullptr &&
                    armed->GetComponentCount() > 0) {
                    found.armed = handle;
                } else if (found.destroyed == 0 && object->IsAlive()) {
                    found.destroyed = handle;
                }
                if (found.keyframed == 0 && object->IsA(KeyframeObj::TYPE_ID)) {
                    found.keyframed = handle;
                }
            }
            world.Unload();
        }
        types.DeleteAll();
        return found;
    }

    // The script: "mission loaded" (the client's game start, int 1) brings every world message.
    std::string Script() const {
        char text[2048];
        std::snprintf(text, sizeof text,
                      "on established: clock\n"
                      "once 0x80000a int 1: send 0x80000e buffer u8 0 u16 0; "  // handle 0: refused
                      "send 0x80000e buffer u8 0 u16 %u; "
                      "send 0x80000f buffer f32 0 f32 0 f32 0 f32 0 f32 0 f32 0 u16 900 u8 3 u16 901 u8 4; "
                      "send 0x80000f buffer f32 nan f32 0 f32 0 f32 0 f32 0 f32 0 u16 902 u8 1; "
                      "send 0x800011 buffer u8 0 u16 901; "
                      "send 0x800012 buffer u8 0 u8 0 i32 100 f32 3; "
                      "send 0x800012 buffer u8 0 u8 9 i32 100 f32 3; "
                      "send 0x800013 buffer u16 %u u8 0 u8 0; "
                      "send 0x800017 buffer f32 1 u16 %u u8 0; "
                      "send 0x80001a buffer u16 950 u16 %u u16 %u i32 0 f32 0; "
                      "send 0x80001a buffer u16 951 u16 %u u16 %u i32 7 f32 0; "
                      "send 0x800038 buffer i32 0 i32 25\n",
                      handles_.destroyed, handles_.armed,
                      handles_.keyframed != 0 ? handles_.keyframed : handles_.destroyed, handles_.armed, handles_.local,
                      handles_.armed, handles_.local);
        return text;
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
        const std::uint16_t port = FreePort();
        std::snprintf(globals_.serverIP, sizeof globals_.serverIP, "127.0.0.1:%u", static_cast<unsigned>(port));
        record_ = dir_.File("record.txt");
        const std::string script = dir_.Write("mission.script", Script());
        const std::vector<std::string> args = {"--key",      keyFile, "--port",   std::to_string(port),
                                               "--record",   record_, "--puzzle", "0",
                                               "--run-time", "120",   "--script", script};
        server_ = platform::StartProcess(kServer, args, dir_.Path().c_str());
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
    Handles handles_;
    halvorn::test::FakeFlowHost host_;
    StandInScreens screens_;
    MissionFlow flow_{host_, screens_, globals_};
    MissionNetGame game_{globals_, flow_};
    std::unique_ptr<NetHandler> handler_;
    std::string record_;
    platform::ProcessId server_ = 0;
};

TEST_F(MissionServerTest, TheServersWorldMessagesActOnTheOnlineWorldAndItsOwnReachTheServer) {
    ASSERT_NE(handles_.destroyed, 0);
    ASSERT_NE(handles_.armed, 0);
    // Two crafts and a connection: the world leaves its decisions to the server.
    globals_.createSecondPlayer = true;
    ASSERT_TRUE(StartServer());
    NetHandler::Hooks hooks;
    hooks.game = &game_;
    handler_ = std::make_unique<NetHandler>(hooks);
    host_.net = handler_.get();
    handler_->Connect();
    ASSERT_TRUE(WaitFor([&] { return handler_->GetConnectionStatus() == NetHandler::StatusConnected; })) << Record();

    flow_.Enter();
    ASSERT_TRUE(WaitFor([&] { return flow_.GetWorld() != nullptr; }));
    EXPECT_EQ(flow_.GetKind(), MissionFlow::ONLINE);
    Region& world = *flow_.GetWorld();
    EXPECT_TRUE(world.HasConnection());
    EXPECT_FALSE(world.IsLocalSpawnAllowed());
    PlayerObj& player = *world.GetLocalPlayer();
    BaseObj* destroyed = world.FindObjectByHandle(handles_.destroyed);
    ASSERT_NE(destroyed, nullptr);
    const std::uint32_t destroyedId = destroyed->GetObjectId();
    ASSERT_TRUE(WaitFor([&] { return world.FindObjectByHandle(900) != nullptr && player.GetShieldTimeLeft() > 0.0f; }))
        << Record();
    // The deduction of 25 (the last message) takes 20 and is shown at the craft.
    const auto deductionShown = [&] {
        for (const std::string& line : screens_.GetHudTrace()) {
            if (line.rfind("0x800039", 0) == 0 && line.size() > 4 && line.compare(line.size() - 4, 4, " -20") == 0) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(WaitFor(deductionShown)) << Record();

    // Destroyed, then taken out of the world (and freed, unless its type pools it).
    const BaseObj* gone = TGObjectCast<BaseObj>(FindObjectById(destroyedId));
    EXPECT_TRUE(gone == nullptr || gone->IsDestroyed() || !gone->IsInWorld());
    EXPECT_EQ(world.FindObjectByHandle(handles_.destroyed), nullptr);
    EXPECT_NE(world.FindObjectByHandle(901), nullptr);
    EXPECT_EQ(world.FindObjectByHandle(902), nullptr) << "a battery at a position that is no number";
    // The server's grab for the local player: its hook reaches for the alien, or has pulled it in.
    const Grapple* hook = player.GetPlayerGrapple();
    ASSERT_NE(hook, nullptr);
    if (const BaseObj* alien = world.FindObjectByHandle(901)) {
        EXPECT_EQ(hook->GetGrabbedId(), alien->GetObjectId());
    }
    EXPECT_EQ((*world.GetResultRecord(0))[Region::kGrabbedCounts + GrabbableObj::SHIELD_CELL], 1)
        << "the power-up of kind 9 counted";
    auto* armed = TGObjectCast<ComponentObj>(world.FindObjectByHandle(handles_.armed));
    ASSERT_NE(armed, nullptr);
    EXPECT_TRUE(armed->GetComponent(0)->IsDestroyed());
    EXPECT_NE(world.FindObjectByHandle(950), nullptr) << "the partner's shot";
    EXPECT_EQ(world.FindObjectByHandle(951), nullptr) << "a shot from weapon 7";
    EXPECT_GE(player.GetScore(), 80) << "the power-up's 100 less the deduction's 20, besides the kills' points";

    // The world's own messages: an object the grapple caught, and a hit while the server keeps
    // the score.
    auto* cell = TGObjectCast<GrabbableObj>(world.FindObjectByHandle(900));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !hook->IsActive(); })) << "the hook did not come back";
    ASSERT_TRUE(player.GrabObject(cell, nullptr));
    ASSERT_TRUE(WaitFor([&] { return Record().find("recv 0x800010") != std::string::npos; })) << Record();
    EXPECT_NE(Record().find("recv 0x800010 int 900"), std::string::npos) << Record();
    globals_.waitForServerSynchronization = true;
    player.Destroy(nullptr, 0);
    globals_.waitForServerSynchronization = false;
    EXPECT_TRUE(player.IsSpinning());
    EXPECT_TRUE(WaitFor([&] { return Record().find("recv 0x800038") != std::string::npos; })) << Record();
}

}  // namespace

}  // namespace mission_server_test
