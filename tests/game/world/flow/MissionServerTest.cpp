// The network front against the scripted test game server with the game side over a running
// mission: the server answers "mission loaded" with every world message the game takes (and a
// few malformed ones), each acts on the online world by its handles, and what the world sends
// (an object caught by the grapple, a hit while the server keeps score) reaches the server's
// record. The server runs as its own program (tools/gameserver) with a key made here.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/world/flow/MissionFlow.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/PlayerObj.h"
#include "net/game/NetHandler.h"
#include "tests/support/MissionServerFixture.h"

namespace mission_server_test {

namespace {

#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kServer = nullptr;
#endif

// Handles of the training world, found by loading it once offline (the online load walks the same
// scenes, so the same handles name the same objects).
struct Handles {
    std::uint16_t destroyed = 0;  // a live object that is no player
    std::uint16_t armed = 0;      // a component object with a weapon in slot 0
    std::uint16_t keyframed = 0;  // a keyframe object; the training world's have no handles
    std::uint16_t local = 0;      // the local craft
};

class MissionServerTest : public halvorn::test::MissionServerFixture {
protected:
    MissionServerTest() : MissionServerFixture(kServer) {}
    void BeforeMissionData() override { handles_ = FindHandles(); }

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

    Handles handles_;
};

TEST_F(MissionServerTest, TheServersWorldMessagesActOnTheOnlineWorldAndItsOwnReachTheServer) {
    ASSERT_NE(handles_.destroyed, 0);
    ASSERT_NE(handles_.armed, 0);
    // Two crafts and a connection: the world leaves its decisions to the server.
    globals_.createSecondPlayer = true;
    ASSERT_TRUE(StartServer({"--run-time", "120", "--script", Server().WriteFile("mission.script", Script())}));
    Connect();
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
