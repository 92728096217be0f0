// The game side the network front calls, over the training mission run by the mission flow: the
// server's world messages act on the world by their handles while the mission runs, out-of-range
// ones change nothing, a timed command reaches the scripted object of its handle only, and nothing
// reaches a world when no mission runs.

#include "game/world/flow/MissionNetGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/object/SgEngineClasses.h"
#include "framework/files/TGBufferStream.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/StandInScreens.h"
#include "game/world/library/SceneCache.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/Component.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/PlayerObj.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeFlowHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace mission_net_game_test {

namespace {

// A battery message: position and velocity (six floats), then (u16 handle, u8 kind) entries.
std::vector<std::uint8_t> Batteries(const float (&place)[6],
                                    std::initializer_list<std::pair<std::uint16_t, std::uint8_t>> entries) {
    std::vector<std::uint8_t> bytes(24);
    std::memcpy(bytes.data(), place, 24);
    for (const auto& [handle, kind] : entries) {
        bytes.push_back(static_cast<std::uint8_t>(handle & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(handle >> 8));
        bytes.push_back(kind);
    }
    return bytes;
}

class MissionNetGameTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
        halvorn::samples::WriteGameContent(Installation().Path().string());
    }
    static halvorn::test::TempDir& Installation() {
        static halvorn::test::TempDir folder;
        return folder;
    }
    void SetUp() override {
        EngineTest::SetUp();
        screens_.SetMissionFlow(&flow_);
        flow_.LoadData();
    }
    void TearDown() override {
        flow_.UnloadData();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    void Fly() {
        flow_.Enter();
        for (int frame = 0; frame < 33; ++frame) {
            host_.Step(1.0f / 30.0f);
            flow_.Update();
        }
        ASSERT_NE(flow_.GetWorld(), nullptr);
    }
    void SendBatteries(const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint8_t> copy = bytes;
        TGBufferStream stream(static_cast<std::int32_t>(copy.size()), copy.data(), TGBufferStream::DIRECTION_READ,
                              false);
        game_.CreateBatteries(stream);
    }
    // The handle of the first object of the world for which `wanted` holds; 0 when none.
    template <class Wanted>
    std::uint16_t HandleOf(Wanted wanted) const {
        for (std::uint16_t handle = 3; handle < flow_.GetWorld()->GetNextHandle(); ++handle) {
            BaseObj* object = flow_.GetWorld()->FindObjectByHandle(handle);
            if (object != nullptr && wanted(*object)) {
                return handle;
            }
        }
        return 0;
    }

    halvorn::test::ScopedInstallFolder here_{Installation().Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    Globals& globals_ = Globals::Instance();
    halvorn::test::FakeFlowHost host_;
    StandInScreens screens_;
    MissionFlow flow_{host_, screens_, globals_};
    MissionNetGame game_{globals_, flow_};
};

TEST_F(MissionNetGameTest, WithoutARunningMissionNothingReachesAWorld) {
    EXPECT_FALSE(game_.IsMissionRunning());
    EXPECT_EQ(game_.GetLocalPlayerObject(), nullptr);
    game_.DestroyMissionObject(0, 5);
    game_.ApplyPowerup(0, 0, 100, 3.0f);
    SendBatteries(Batteries({0, 0, 0, 0, 0, 0}, {{900, 3}}));
    EXPECT_EQ(game_.GetLocalPlayerNumber(), 0);
    EXPECT_STREQ(game_.GetServerAddress(), globals_.serverIP);
    game_.SetPartnerCraft(3);
    EXPECT_EQ(flow_.GetPartnerShipType(), 3);
    game_.SetPartnerCraft(9);
    EXPECT_EQ(flow_.GetPartnerShipType(), 3);
}

TEST_F(MissionNetGameTest, AGameWithAPartnerLoadsTheSecondCraftForThePartnersRecord) {
    const bool second = globals_.createSecondPlayer;
    const bool partnered = globals_.partnered;
    globals_.createSecondPlayer = false;
    game_.SetPartnered(true);
    EXPECT_TRUE(globals_.partnered);
    EXPECT_TRUE(globals_.createSecondPlayer) << "the partner's ghost needs a craft to steer";
    globals_.createSecondPlayer = second;
    globals_.partnered = partnered;
}

TEST_F(MissionNetGameTest, WorldMessagesActByTheirHandlesAndBadOnesChangeNothing) {
    Fly();
    Region& world = *flow_.GetWorld();
    PlayerObj& player = *world.GetLocalPlayer();
    EXPECT_TRUE(game_.IsMissionRunning());
    EXPECT_EQ(game_.GetLocalPlayerObject(), player.GetOwnedNetPlayerObject());
    EXPECT_NE(game_.GetLocalPlayerObject(), nullptr);

    // Destroying an object of the world by its handle; an unknown handle does nothing.
    const std::uint16_t target =
        HandleOf([](BaseObj& object) { return object.IsAlive() && !object.IsA(PlayerObj::TYPE_ID); });
    ASSERT_NE(target, 0);
    BaseObj* doomed = world.FindObjectByHandle(target);
    const std::size_t objects = world.GetObjectCount();
    game_.DestroyMissionObject(0, 60000);
    EXPECT_EQ(world.GetObjectCount(), objects);
    game_.DestroyMissionObject(0, target);
    EXPECT_TRUE(doomed->IsDestroyed());

    // Batteries by handle: whole entries make pick-ups, a bad position makes none.
    SendBatteries(Batteries({0, 0, 0, 1, 0, 0}, {{900, 3}, {901, 4}}));
    auto* cell = TGObjectCast<GrabbableObj>(world.FindObjectByHandle(900));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetKind(), 3);
    EXPECT_NE(world.FindObjectByHandle(901), nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SendBatteries(Batteries({nan, 0, 0, 0, 0, 0}, {{902, 1}}));
    EXPECT_EQ(world.FindObjectByHandle(902), nullptr);

    // A grab by the local player: its hook reaches for the cell. One by a player who is not
    // there does nothing.
    game_.GrabObject(1, 901);
    EXPECT_EQ(TGObjectCast<GrabbableObj>(world.FindObjectByHandle(901))->GetGrabberId(), 0u);
    game_.GrabObject(0, 900);
    ASSERT_NE(player.GetPlayerGrapple(), nullptr);
    EXPECT_EQ(player.GetPlayerGrapple()->GetGrabbedId(), cell->GetObjectId());

    // A shield power-up with points, then a deduction (the destroyed object scored for the
    // player already).
    const std::int32_t before = player.GetScore();
    game_.ApplyPowerup(0, GrabbableObj::SHIELD_CELL, 100, 3.0f);
    EXPECT_FLOAT_EQ(player.GetShieldTimeLeft(), 3.0f);
    EXPECT_EQ(player.GetScore(), before + 100);
    game_.ApplyPowerup(0, 7, 100, 3.0f);
    game_.ApplyPowerup(0, GrabbableObj::REFIRE_CELL, 100, nan);
    EXPECT_EQ(player.GetScore(), before + 100);
    EXPECT_EQ(player.GetPowerUpTimeLeft(), 0.0f);
    game_.ApplyScoreDeduction(0, 25);
    EXPECT_EQ(player.GetScore(), before + 80);
    game_.ApplyScoreDeduction(0, -25);
    EXPECT_EQ(player.GetScore(), before + 80);

    // The server's start of the game reaches the world.
    game_.SetServerStartedGame();
    EXPECT_TRUE(world.IsServerStarted());
}

TEST_F(MissionNetGameTest, ATimedCommandRunsOnTheScriptedObjectOfItsHandleOnly) {
    Fly();
    Region& world = *flow_.GetWorld();
    // The raiders are scripted objects of a type: they take handles in the scene's walk order. The
    // unclaimed scripted groups take none, so no message can name them.
    auto* first = TGObjectCast<KeyframeObj>(world.FindObject("Raider_1"));
    auto* second = TGObjectCast<KeyframeObj>(world.FindObject("Raider_2"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetNetworkId(), 0);
    EXPECT_EQ(world.FindObjectByHandle(static_cast<std::uint16_t>(second->GetNetworkId())), second);
    EXPECT_EQ(world.FindObject("Convoy_01")->GetNetworkId(), 0);
    ASSERT_EQ(second->GetCommandCount(), 2u);
    ASSERT_EQ(second->GetCommand(1)->kind, KeyframeObj::START_FIRE);
    const auto ceaseFire = [](KeyframeObj& raider) {
        raider.SetFiring(false);
        for (std::int32_t i = 0; i < raider.GetComponentCount(); ++i) {
            raider.GetComponent(i)->SetFlag(Component::FLAG_FIRING, false);
        }
    };
    ceaseFire(*first);
    ceaseFire(*second);
    const auto handle = static_cast<std::uint16_t>(second->GetNetworkId());

    // Refused: a time that is none or negative, a command the object does not have, a handle of
    // an object that is not scripted, a handle nothing has.
    const std::uint16_t beacon = HandleOf([](BaseObj& object) { return !object.IsA(KeyframeObj::TYPE_ID); });
    ASSERT_NE(beacon, 0);
    game_.TriggerCommandActions(std::numeric_limits<float>::quiet_NaN(), handle, 1);
    game_.TriggerCommandActions(-1.0f, handle, 1);
    game_.TriggerCommandActions(2.0f, handle, 2);
    game_.TriggerCommandActions(2.0f, beacon, 1);
    game_.TriggerCommandActions(2.0f, 60000, 1);
    EXPECT_FALSE(second->IsFiring());

    // The second raider's "StartFire" opens fire with all its parts; the first stays quiet.
    game_.TriggerCommandActions(2.0f, handle, 1);
    EXPECT_TRUE(second->IsFiring());
    for (std::int32_t i = 0; i < second->GetComponentCount(); ++i) {
        EXPECT_TRUE(second->GetComponent(i)->HasFlag(Component::FLAG_FIRING)) << i;
    }
    EXPECT_FALSE(first->IsFiring());
}

}  // namespace

}  // namespace mission_net_game_test
