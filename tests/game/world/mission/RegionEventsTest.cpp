// The mission world's events: score awards with their multipliers and the score display, the
// batteries and aliens released (one by one, many at once and from the server's message, byte by
// byte), the voice triggers of loss and win, the special target groups, and the server's other
// game messages with the players they name.

#include "game/world/mission/Region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "framework/config/TGConfig.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/SpecialTargetDestroyedEvent.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/Component.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Projectile.h"
#include "net/game/NetPlayerObject.h"
#include "samples/game/SceneKit.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/EngineTest.h"
#include "tests/support/MissionFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace region_events_test {

namespace {

using halvorn::test::ByteBuilder;

// What the events of the mission carried, in the order they arrived.
struct Heard {
    std::int32_t id;
    std::vector<std::uint8_t> bytes;
    std::int32_t value;
    std::uint32_t destination;
};
std::vector<Heard> heard;

void Record(TGEventHandlerObject*, TGEvent* event) {
    Heard entry{event->GetEventId(), {}, 0, event->GetDestinationObjectId()};
    if (const auto* buffer = TGObjectCast<TGBufferEvent>(event)) {
        entry.bytes.assign(buffer->GetBuffer(), buffer->GetBuffer() + buffer->GetSize());
    }
    if (const auto* number = TGObjectCast<TGIntEvent>(event)) {
        entry.value = number->GetValue();
    }
    if (const auto* special = TGObjectCast<SpecialTargetDestroyedEvent>(event)) {
        entry.value = special->remaining;
    }
    heard.push_back(entry);
}

// The voice trigger's payload: the name (32-bit length and characters) and the word.
std::vector<std::uint8_t> Voice(const char* trigger, std::uint32_t word) {
    return ByteBuilder().String(trigger).U32(word).Data();
}

class RegionEventsTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        ASSERT_TRUE(RegisterHandlerFunction(&Record, "RegionEventsTest::Record"));
    }
    void SetUp() override {
        EngineTest::SetUp();
        heard.clear();
        for (const std::int32_t id :
             {Region::EVENT_VOICE_TRIGGER, Region::EVENT_SHOW_SCORE, Region::EVENT_MOTE_RELEASED,
              Region::EVENT_SPECIAL_GROUP_DESTROYED, Region::EVENT_LOSS, BaseObj::EVENT_SPECIAL_TARGET_DESTROYED}) {
            ASSERT_TRUE(TGEventManager::Instance().GetHandlerMap().AddHandler(
                id, &listener_, "RegionEventsTest::Record", false, TGHandlerEntry::AnyObject()));
        }
        for (const char* model : {"CellModel", "TargetModel", "ShotModel"}) {
            models_.AddScene(model, halvorn::test::Named(model));
        }
        // An enemy of one turret with a fire point.
        SgNode* enemyModel = halvorn::test::Named("EnemyModel");
        SgNode* turret = halvorn::test::Named("Turret_1", {2, 0, 0});
        turret->AttachChild(halvorn::test::Named("FirePoint_1", {1, 0, 0}));
        enemyModel->AttachChild(turret);
        models_.AddScene("EnemyModel", enemyModel);
        std::vector<halvorn::test::TypeLine> types;
        for (int kind = 1; kind <= 6; ++kind) {
            // Aliens come from a pool, as the game's do.
            types.push_back({.name = "Battery" + std::to_string(kind),
                             .type = "GrabbableObj",
                             .model = "CellModel",
                             .poolSize = kind == 5 ? 2 : 0});
        }
        types.push_back({.name = "Grapple", .type = "Grapple", .model = "CellModel"});
        types.push_back(
            {.name = "Target", .type = "StaticObj", .model = "TargetModel", .side = "Enemy", .points = 300});
        types.push_back({.name = "Enemy", .type = "ComponentObj", .model = "EnemyModel", .weapon = "Gun"});
        types.push_back({.name = "Shot", .type = "Projectile", .model = "ShotModel"});
        folder_.Write("data/types.xml", halvorn::test::TypesXml(types));
        types_.Load("data/types.xml");
        folder_.Write("data/weapons.xml",
                      "<WeaponStats><Weapon><Name>Gun</Name><Projectile>Shot</Projectile>"
                      "</Weapon></WeaponStats>");
        weapons_.Load("data/weapons.xml");
        SgNode* root = halvorn::test::Named("Field");
        SgNode* ride = halvorn::test::CameraNode("Camera_1");
        halvorn::samples::AddPath(*ride, {{0.0f, {0, 0, 0}}, {100.0f, {1000, 0, 0}}}, {}, false);
        root->AttachChild(ride);
        root->AttachChild(halvorn::test::Named("Target_1", {50, 0, 0}));
        root->AttachChild(halvorn::test::Named("Enemy_1", {60, 0, 0}));
        halvorn::test::WriteSceneFile(folder_, "scenes/field.scn", root);
        folder_.Write("data/groups.xml",
                      "<SpecialTargetGroups><SpecialTargetGroup><TargetNumber>3</TargetNumber>"
                      "<TargetNumber>5</TargetNumber></SpecialTargetGroup></SpecialTargetGroups>");
        halvorn::test::WorldText world;
        world.scenes = {{"scenes/field.scn", 0.0f}};
        world.groupsFile = "data/groups.xml";
        folder_.Write("data/field.xml", world.Build());
        globals_.createSecondPlayer = true;
        NewWorld();
    }
    void TearDown() override {
        world_.reset();
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(&listener_);
        TGEventManager::Instance().EmptyQueue();
        types_.DeleteAll();
        models_.RemoveAll();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    void NewWorld() {
        world_.reset();
        world_ = std::make_unique<Region>(globals_, &models_, nullptr, &types_, &weapons_, nullptr);
        ASSERT_TRUE(world_->LoadMission("data/field.xml", nullptr, 1, 2));
        world_->Update(0.0f, 0.0f);
        world_->Update(1.0f, 0.1f);
        heard.clear();
    }
    std::vector<Heard> HeardOf(std::int32_t id) const {
        std::vector<Heard> found;
        for (const Heard& h : heard) {
            if (h.id == id) {
                found.push_back(h);
            }
        }
        return found;
    }
    std::vector<std::vector<std::uint8_t>> Voices() const {
        std::vector<std::vector<std::uint8_t>> voices;
        for (const Heard& h : HeardOf(Region::EVENT_VOICE_TRIGGER)) {
            voices.push_back(h.bytes);
        }
        return voices;
    }
    std::int32_t KindOf(std::uint16_t handle) const {
        const auto* pickUp = TGObjectCast<GrabbableObj>(world_->FindObjectByHandle(handle));
        return pickUp != nullptr ? pickUp->GetKind() : -1;
    }

    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    TGEventHandlerObject listener_;
    Globals globals_;
    ModelLibrary models_;
    ObjStatsTable types_;
    WeaponStatsTable weapons_;
    std::unique_ptr<Region> world_;
};

TEST_F(RegionEventsTest, AwardsFollowTheirKindsMultiplierAndTheLocalPlayersAreShown) {
    Region& world = *world_;
    PlayerObj* local = world.GetLocalPlayer();
    PlayerObj* second = world.GetPlayer(1);
    // Kind 1 from the settings: geometric, 1.25, shared by all players.
    for (const std::int32_t expected : {100, 120, 150, 190}) {
        EXPECT_EQ(world.AwardScore(Region::SCORE_MOTE, 100, expected == 150 ? second : local, {}), expected);
    }
    // A linear kind with multiplier 0 counts as 1; an existing kind is not set again.
    world.SetScoreMultiplier(7, ScoreMultiplierEntry::LINEAR, false, 0.0f, 0);
    world.SetScoreMultiplier(7, ScoreMultiplierEntry::GEOMETRIC, false, 5.0f, 0);
    for (const std::int32_t expected : {30, 60, 90, 120}) {
        EXPECT_EQ(world.AwardScore(7, 30, nullptr, {}), expected);
    }
    // Kind 2 counts each player apart and holds the settings' cap of 10000.
    EXPECT_EQ(world.AwardScore(Region::SCORE_BATTERY, 100, local, {}), 100);
    EXPECT_EQ(world.AwardScore(Region::SCORE_BATTERY, 100, second, {}), 100);
    EXPECT_EQ(world.AwardScore(Region::SCORE_BATTERY, 100, local, {}), 120);
    EXPECT_EQ(world.AwardScore(Region::SCORE_BATTERY, 50000, local, {}), 10000);
    world.ResetScoreCount(Region::SCORE_BATTERY, local);
    EXPECT_EQ(world.AwardScore(Region::SCORE_BATTERY, 100, local, {}), 100);
    // A kind without an entry gives its base, cut.
    EXPECT_EQ(world.AwardScore(99, 1234, second, {}), 1200);

    // Only the local player's awards are shown: the place's three floats and the score.
    heard.clear();
    world.AwardScore(99, 47, local, {1.5f, -2.0f, 8.0f});
    world.AwardScore(99, 47, second, {1.5f, -2.0f, 8.0f});
    world.AwardScore(99, 47, nullptr, {1.5f, -2.0f, 8.0f});
    const std::vector<Heard> shown = HeardOf(Region::EVENT_SHOW_SCORE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].bytes, ByteBuilder().F32(1.5f).F32(-2.0f).F32(8.0f).I32(40).Data());
}

TEST_F(RegionEventsTest, BatteriesAreReleasedOnlyOfKnownKindsAtPlacesThatAreNumbers) {
    Region& world = *world_;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(world.SpawnBattery({0, 0, 0}, {}, 6), nullptr);
    EXPECT_EQ(world.SpawnBattery({0, 0, 0}, {}, -1), nullptr);
    EXPECT_EQ(world.SpawnBattery({nan, 0, 0}, {}, 3), nullptr);
    EXPECT_TRUE(heard.empty());

    BaseObj* cell = world.SpawnBattery({5, 6, 7}, {}, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(static_cast<GrabbableObj*>(cell)->GetKind(), 3);
    EXPECT_EQ(static_cast<GrabbableObj*>(cell)->GetRemainingLife(), 15.0f);
    EXPECT_EQ(cell->GetRootNode()->GetWorldTranslation(), SgVector3(5, 6, 7));
    ASSERT_NE(world.SpawnBattery({}, {}, Region::BATTERY_ALIEN), nullptr);
    ASSERT_NE(world.SpawnBattery({}, {}, Region::BATTERY_VILLAIN), nullptr);
    world.SetCellCollected();
    ASSERT_NE(world.SpawnBattery({}, {}, 0), nullptr);
    EXPECT_EQ(Voices(), (std::vector<std::vector<std::uint8_t>>{Voice("CellReleased", 0), Voice("MoteReleased", 0),
                                                                Voice("MorvReleased", 0)}));
    EXPECT_EQ(HeardOf(Region::EVENT_MOTE_RELEASED).size(), 1u);
    // Each release counts in both players' records.
    for (const std::int32_t place : {0, 1}) {
        const Region::ResultRecord& record = *world.GetResultRecord(place);
        EXPECT_EQ(record[Region::kReleasedCounts + 3], 1);
        EXPECT_EQ(record[Region::kReleasedCounts + 0], 1);
        EXPECT_EQ(record[Region::kReleasedCounts + 4], 1);
    }

    // With chance 0 every battery is a plain cell, whatever the weights; each takes a handle.
    const std::uint16_t next = world.GetNextHandle();
    const float shields[Region::kBatteryKinds] = {1, 0, 0, 0, 0, 0};
    world.SpawnBatteries(3, 0.0f, shields, {10, 0, 0}, {});
    for (std::uint16_t handle = next; handle < next + 3; ++handle) {
        EXPECT_EQ(KindOf(handle), 3) << handle;
    }
    world.SpawnBatteries(2, 1.0f, shields, {10, 0, 0}, {});
    EXPECT_EQ(KindOf(static_cast<std::uint16_t>(next + 3)), 0);
    EXPECT_EQ(world.GetNextHandle(), next + 5);
}

TEST_F(RegionEventsTest, TheServersBatteryMessageSpawnsItsEntriesUnderTheirHandles) {
    Region& world = *world_;
    const auto header = [](float vx) {
        ByteBuilder bytes;
        bytes.F32(100.0f).F32(20.0f).F32(-5.0f).F32(vx).F32(0.0f).F32(0.0f);
        return bytes;
    };
    // Two entries: a shield cell where the message says, an alien at a point ahead of the camera.
    EXPECT_EQ(world.CreateBatteries(header(1.0f).U16(500).U8(0).U16(501).U8(4).Span()), 2);
    EXPECT_EQ(KindOf(500), 0);
    EXPECT_EQ(KindOf(501), Region::BATTERY_ALIEN);
    EXPECT_EQ(world.FindObjectByHandle(500)->GetRootNode()->GetWorldTranslation(), SgVector3(100, 20, -5));
    const SgVector3 alien = world.FindObjectByHandle(501)->GetRootNode()->GetWorldTranslation();
    EXPECT_GT(SgVec3::Length(alien - world.GetCameraRig()->GetWorldPosition()), 350.0f);
    // Handle 0, kind 6 and a handle in use are skipped; two bytes after the last entry are ignored.
    EXPECT_EQ(world.CreateBatteries(
                  header(1.0f).U16(0).U8(1).U16(502).U8(6).U16(500).U8(2).U16(503).U8(1).U8(7).U8(7).Span()),
              1);
    EXPECT_EQ(KindOf(503), 1);
    EXPECT_EQ(KindOf(502), -1);
    EXPECT_EQ(KindOf(500), 0);
    // A velocity that is no number refuses the whole message; so does a short one.
    EXPECT_EQ(world.CreateBatteries(header(std::numeric_limits<float>::quiet_NaN()).U16(504).U8(3).Span()), 0);
    EXPECT_EQ(world.CreateBatteries(ByteBuilder().F32(0).F32(0).Span()), 0);
    EXPECT_EQ(KindOf(504), -1);
}

TEST_F(RegionEventsTest, ALossIsAnnouncedOnceAndTheVillainWins) {
    TGEventHandlerObject lossListener;
    world_->SetLossListener(lossListener.GetObjectId());
    world_->AnnounceMissionLoss();
    world_->AnnounceMissionLoss();
    TGEventManager::Instance().ProcessEvents();
    // The end of the mission travels as the voice set's word, once; the listener hears each loss.
    EXPECT_EQ(Voices(), (std::vector<std::vector<std::uint8_t>>{Voice("MissionLoss", Region::EVENT_END_MISSION)}));
    const std::vector<Heard> losses = HeardOf(Region::EVENT_LOSS);
    ASSERT_EQ(losses.size(), 2u);
    EXPECT_EQ(losses[0].destination, lossListener.GetObjectId());
    EXPECT_TRUE(world_->IsLost());
    EXPECT_FALSE(world_->IsPlaying());

    NewWorld();
    Region& world = *world_;
    BaseObj* alien = world.SpawnBattery({}, {}, Region::BATTERY_ALIEN);
    BaseObj* villain = world.SpawnBattery({}, {}, Region::BATTERY_VILLAIN);
    world.RegisterHandle(*alien, 900);
    world.RegisterHandle(*villain, 901);
    heard.clear();
    // Grabbing an alien here neither scores nor ends anything: the partner's hook reaches for it.
    EXPECT_TRUE(world.GrabObject(1, 900));
    ASSERT_NE(world.GetPlayer(1)->GetPlayerGrapple(), nullptr);
    EXPECT_EQ(world.GetPlayer(1)->GetPlayerGrapple()->GetGrabbedId(), alien->GetObjectId());
    EXPECT_FALSE(world.IsWon());
    EXPECT_TRUE(heard.empty());
    // No such player, no such pick-up, or one this player's hook has already: nothing.
    EXPECT_FALSE(world.GrabObject(2, 901));
    EXPECT_FALSE(world.GrabObject(0, 77));
    EXPECT_FALSE(world.GrabObject(1, 900));
    EXPECT_TRUE(world.GrabObject(0, 900));
    // The local hook is busy: the villain goes to the local player at once, and wins.
    EXPECT_TRUE(world.GrabObject(0, 901));
    EXPECT_TRUE(villain->IsRemoved());
    EXPECT_TRUE(world.IsWon());
    world.AnnounceMissionLoss();
    EXPECT_EQ(Voices(), (std::vector<std::vector<std::uint8_t>>{Voice("MissionWin", Region::EVENT_END_MISSION)}));
}

TEST_F(RegionEventsTest, APickUpThePartnerGrabbedIsPulledInByItsHookAndTakenOut) {
    // Crafts with models, for the hook to reach from.
    for (const char* craft : {"PlayerMed", "PlayerHeavy"}) {
        models_.AddScene(craft, halvorn::test::Named(craft));
    }
    NewWorld();
    Region& world = *world_;
    ObjStats* aliens = types_.Find("Battery5");
    ASSERT_NE(aliens, nullptr);
    const std::int32_t inUse = aliens->poolInUse;
    BaseObj* alien = world.SpawnBattery({40, 10, 0}, {}, Region::BATTERY_ALIEN);
    ASSERT_NE(alien, nullptr);
    world.RegisterHandle(*alien, 900);
    ASSERT_EQ(aliens->poolInUse, inUse + 1);
    PlayerObj& partner = *world.GetPlayer(1);

    ASSERT_TRUE(world.GrabObject(1, 900));
    const Grapple* hook = partner.GetPlayerGrapple();
    ASSERT_NE(hook, nullptr);
    bool held = false;
    float time = 1.0f;
    for (int frame = 0; frame < 60 && world.FindObjectByHandle(900) != nullptr; ++frame) {
        time += 0.05f;
        world.Update(time, 0.05f);
        if (const auto* pickUp = TGObjectCast<GrabbableObj>(world.FindObjectByHandle(900))) {
            held = held || pickUp->GetGrabberId() == hook->GetObjectId();
        }
    }
    // Caught by the partner's hook, pulled in and taken out of the world: its pool slot is free,
    // and the hook is back at rest.
    EXPECT_TRUE(held);
    EXPECT_EQ(world.FindObjectByHandle(900), nullptr);
    EXPECT_EQ(aliens->poolInUse, inUse);
    EXPECT_FALSE(hook->IsActive());
}

TEST_F(RegionEventsTest, TheServersWordOnTheLocalHooksCatchOfTheVillainWinsOnce) {
    // In a game with a server the local hook's catch is told to the server when the hook reaches
    // the villain; the server's grab of player 0 comes back while the hook pulls him in, or after
    // he has been pulled out of the world.
    for (const char* craft : {"PlayerMed", "PlayerHeavy"}) {
        models_.AddScene(craft, halvorn::test::Named(craft));
    }
    globals_.waitForServerSynchronization = true;
    const struct {
        const char* when;
        bool pulledOut;
    } cases[] = {{"held by the hook", false}, {"pulled out of the world", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        NewWorld();
        Region& world = *world_;
        ASSERT_FALSE(world.IsLocalSpawnAllowed());
        BaseObj* villain = world.SpawnBattery({40, 10, 0}, {}, Region::BATTERY_VILLAIN);
        ASSERT_NE(villain, nullptr);
        world.RegisterHandle(*villain, 902);
        PlayerObj& local = *world.GetLocalPlayer();
        ASSERT_TRUE(local.GrabObject(villain, nullptr));
        const Grapple* hook = local.GetPlayerGrapple();
        ASSERT_NE(hook, nullptr);
        float time = 1.0f;
        const auto reached = [&] {
            const auto* pickUp = TGObjectCast<GrabbableObj>(world.FindObjectByHandle(902));
            return c.pulledOut ? pickUp == nullptr : pickUp != nullptr && pickUp->GetGrabberId() == hook->GetObjectId();
        };
        for (int frame = 0; frame < 200 && !reached(); ++frame) {
            time += 0.05f;
            world.Update(time, 0.05f);
        }
        ASSERT_TRUE(reached());
        // The hook alone decides nothing here: the server does.
        EXPECT_FALSE(world.IsWon());
        heard.clear();
        EXPECT_TRUE(world.GrabObject(0, 902));
        EXPECT_TRUE(world.IsWon());
        // A second word of the same grab wins nothing more.
        world.GrabObject(0, 902);
        EXPECT_EQ(Voices(), (std::vector<std::vector<std::uint8_t>>{Voice("MissionWin", Region::EVENT_END_MISSION)}));
    }
}

TEST_F(RegionEventsTest, TheLocalPlayersDifficultyIsTheSettingsAndDecidesPowerUps) {
    // Destroyed parts of a carrier let four batteries go: shield cells when the killer's
    // difficulty has the power-up chance, plain cells otherwise.
    std::vector<halvorn::test::TypeLine> types;
    for (int kind = 1; kind <= 6; ++kind) {
        types.push_back({.name = "Battery" + std::to_string(kind), .type = "GrabbableObj", .model = "CellModel"});
    }
    types.push_back({.name = "Enemy",
                     .type = "ComponentObj",
                     .model = "EnemyModel",
                     .side = "Enemy",
                     .minBatteries = 4,
                     .maxBatteries = 4,
                     .batteryWeights = {1, 0, 0, 0, 0, 0},
                     .powerUpChance = {1, 0, 0}});
    // The world made by the fixture goes before the types its objects came from.
    world_.reset();
    types_.DeleteAll();
    folder_.Write("data/types.xml", halvorn::test::TypesXml(types));
    types_.Load("data/types.xml");
    const struct {
        std::int32_t setting;
        std::int32_t difficulty;
        std::int32_t kind;
    } cases[] = {{0, 0, 0}, {1, 1, 3}, {2, 2, 3}, {7, 2, 3}};
    for (const auto& c : cases) {
        TGConfig::Instance().SetInt("GameSetting", "Difficulty", c.setting);
        NewWorld();
        Region& world = *world_;
        EXPECT_EQ(world.GetPlayerDifficulty(world.GetLocalPlayer()), c.difficulty) << c.setting;
        // The enemies' aim at the local player errs by the difficulty's factor.
        EXPECT_EQ(world.GetEnemyInaccuracy(world.GetPlayerDifficulty(world.GetLocalPlayer())),
                  globals_.GetEnemyInaccuracyMultiplier(c.difficulty));
        BaseObj* enemy = world.FindObject("Enemy_1");
        ASSERT_NE(enemy, nullptr);
        const std::size_t before = world.GetObjectCount();
        ASSERT_TRUE(world.DestroyComponent(enemy->GetNetworkId(), 0, 0));
        std::vector<std::int32_t> kinds;
        world.ForEachObject([&](BaseObj& object) {
            if (const auto* cell = TGObjectCast<GrabbableObj>(&object)) {
                kinds.push_back(cell->GetKind());
            }
        });
        EXPECT_EQ(world.GetObjectCount(), before + 4) << c.setting;
        EXPECT_EQ(kinds, std::vector<std::int32_t>(4, c.kind)) << c.setting;
    }
    TGConfig::Instance().RemoveKey("GameSetting", "Difficulty");
}

TEST_F(RegionEventsTest, AGroupStandsForItsFirstLiveNumberAndIsAnnouncedWhenItEmpties) {
    Region& world = *world_;
    TGEventHandlerObject hud;
    world.SetMissionEventHandler(hud.GetObjectId());
    world.RegisterSpecialTarget(3);
    world.RegisterSpecialTarget(5);
    world.RegisterSpecialTarget(8);
    world.RegisterSpecialTarget(8);
    EXPECT_EQ(world.GetSpecialTarget(5), 3);
    EXPECT_EQ(world.GetSpecialTarget(8), 8);
    EXPECT_EQ(world.GetSpecialTarget(4), 4);
    EXPECT_TRUE(world.OnSpecialTargetDestroyed(5, true));
    EXPECT_EQ(world.GetSpecialTarget(5), 5);
    EXPECT_TRUE(world.OnSpecialTargetDestroyed(8, true));
    EXPECT_TRUE(world.OnSpecialTargetDestroyed(5, false));
    EXPECT_FALSE(world.OnSpecialTargetDestroyed(5, true));
    TGEventManager::Instance().ProcessEvents();
    const std::vector<Heard> groups = HeardOf(Region::EVENT_SPECIAL_GROUP_DESTROYED);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].value, 3);
    EXPECT_EQ(groups[0].destination, hud.GetObjectId());
    // Where the world decides, each special target destroyed frees an alien for the spawner.
    EXPECT_EQ(world.GetAliensToSpawn(), 3);
}

TEST_F(RegionEventsTest, APartThatEndsItsGroupIsAnnouncedWithNoneLeft) {
    Region& world = *world_;
    auto* enemy = TGObjectCast<ComponentObj>(world.FindObject("Enemy_1"));
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(enemy->GetComponent(0), nullptr);
    // The group of 3 and 5: the turret is its second member, the first is already gone.
    enemy->GetComponent(0)->SetSpecialTarget(5);
    world.RegisterSpecialTarget(3);
    world.RegisterSpecialTarget(5);
    EXPECT_TRUE(world.OnSpecialTargetDestroyed(3, false));
    heard.clear();
    ASSERT_TRUE(world.DestroyComponent(enemy->GetNetworkId(), 0, 0));
    // Nothing of the group is left: the HUD's announcement of 0 says the target is triggered.
    const std::vector<Heard> announced = HeardOf(BaseObj::EVENT_SPECIAL_TARGET_DESTROYED);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].value, 0);
    EXPECT_EQ(Voices(), (std::vector<std::vector<std::uint8_t>>{Voice("SpecialTargetTriggered", 0)}));
}

TEST_F(RegionEventsTest, ServerMessagesNameTheLocalPlayerOrThePartnerAndCheckWhatTheyName) {
    Region& world = *world_;
    BaseObj* target = world.FindObject("Target_1");
    BaseObj* enemy = world.FindObject("Enemy_1");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(enemy, nullptr);
    const std::uint16_t targetHandle = target->GetNetworkId(), enemyHandle = enemy->GetNetworkId();
    // The partner (1) is the second player: the destroyed target's points are its own.
    EXPECT_TRUE(world.DestroyMissionObject(1, targetHandle));
    EXPECT_TRUE(target->IsDestroyed());
    EXPECT_EQ(world.GetPlayer(1)->GetScore(), 300);
    EXPECT_EQ(world.GetLocalPlayer()->GetScore(), 0);
    EXPECT_FALSE(world.DestroyMissionObject(0, 999));
    // The crafts are no mission objects: a server cannot destroy either by its handle.
    for (std::int32_t place = 0; place < 2; ++place) {
        EXPECT_FALSE(world.DestroyMissionObject(1 - place, world.GetPlayer(place)->GetNetworkId()));
        EXPECT_FALSE(world.GetPlayer(place)->IsSpinning());
        EXPECT_FALSE(world.GetPlayer(place)->IsDestroyed());
    }

    EXPECT_TRUE(world.ApplyPowerup(1, 0, 0, 3.5f));
    EXPECT_FALSE(world.ApplyPowerup(2, 0, 0, 3.5f));
    EXPECT_FALSE(world.ApplyPowerup(-1, 0, 0, 3.5f));
    EXPECT_FALSE(world.ApplyPowerup(0, 6, 0, 3.5f));
    EXPECT_FALSE(world.ApplyPowerup(0, 1, 0, -1.0f));
    EXPECT_FALSE(world.ApplyPowerup(0, 1, 0, 3601.0f));
    EXPECT_FALSE(world.ApplyPowerup(0, 1, 0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(world.ApplyScoreDeduction(0, 100));
    EXPECT_FALSE(world.ApplyScoreDeduction(2, 100));
    EXPECT_FALSE(world.DestroyComponent(enemyHandle, 127, 0));  // the enemy has one part
    EXPECT_FALSE(world.DestroyComponent(enemyHandle, 128, 0));
    EXPECT_FALSE(world.DestroyComponent(targetHandle, 0, 0));
    EXPECT_FALSE(world.DestroyComponent(enemyHandle, 0, 2));

    // A partner's shot: exactly 14 bytes naming a new handle, a component object with a
    // weapon in that slot as shooter, and a live target.
    const auto shot = [](std::uint16_t id, std::uint16_t shooter, std::uint16_t at, std::int32_t weapon,
                         float elapsed) { return ByteBuilder().U16(id).U16(shooter).U16(at).I32(weapon).F32(elapsed); };
    const std::uint16_t player = world.GetLocalPlayer()->GetNetworkId();
    EXPECT_TRUE(world.FireRemoteProjectile(shot(800, enemyHandle, player, 0, 0.1f).Span()));
    EXPECT_FALSE(world.FireRemoteProjectile(shot(800, enemyHandle, player, 1, 0.1f).Span()));
    EXPECT_FALSE(world.FireRemoteProjectile(shot(800, targetHandle, player, 0, 0.1f).Span()));
    EXPECT_FALSE(world.FireRemoteProjectile(shot(enemyHandle, enemyHandle, player, 0, 0.1f).Span()));
    EXPECT_FALSE(world.FireRemoteProjectile(shot(800, enemyHandle, 999, 0, 0.1f).Span()));
    EXPECT_FALSE(world.FireRemoteProjectile(shot(800, enemyHandle, player, 0, 0.1f).U8(0).Span()));
    EXPECT_FALSE(
        world.FireRemoteProjectile(shot(800, enemyHandle, player, 0, std::numeric_limits<float>::infinity()).Span()));
    const BaseObj* fired = world.FindObjectByHandle(800);
    ASSERT_NE(fired, nullptr);
    EXPECT_TRUE(fired->IsA(Projectile::TYPE_ID));
    // A part the server destroys for the local player; a destroyed turret fires no more.
    EXPECT_TRUE(world.DestroyComponent(enemyHandle, 0, 0));
    EXPECT_TRUE(static_cast<ComponentObj*>(enemy)->GetComponent(0)->IsDestroyed());
    EXPECT_FALSE(world.FireRemoteProjectile(shot(801, enemyHandle, player, 0, 0.1f).Span()));

    // The partner's replicated record goes to the second player once.
    HNet::RefPtr<NetPlayerObject> record(new NetPlayerObject);
    EXPECT_TRUE(world.OnNetObjectArrived(record.get()));
    EXPECT_EQ(world.GetPlayer(1)->GetNetPlayerObject(), record.get());
    EXPECT_FALSE(world.AttachRemotePlayer(record.get()));
    EXPECT_FALSE(world.OnNetObjectArrived(nullptr));
}

TEST_F(RegionEventsTest, TheWorldDecidesLocallyUnlessItWaitsForTheServer) {
    // Two players and no server: a practice run decides its own hits.
    EXPECT_TRUE(world_->IsLocalSpawnAllowed());
    globals_.waitForServerSynchronization = true;
    EXPECT_FALSE(world_->IsLocalSpawnAllowed());
    globals_.waitForServerSynchronization = false;
    globals_.createSecondPlayer = false;
    NewWorld();
    EXPECT_TRUE(world_->IsLocalSpawnAllowed());
}

}  // namespace

}  // namespace region_events_test
