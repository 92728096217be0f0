// The mission world built from its world file: lights, sky box, environment scenes and their
// order, the objects and cameras made from named nodes (names, handles in walk order, keyframe
// objects of unclaimed groups), the players of the ship types, the failed load without a main
// camera, taking objects out (pooled ones parked, and out of the objects in range at once), and the
// generated online mission's handles.

#include "game/world/mission/Region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/mission/Camera.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/PlayerObj.h"
#include "samples/game/GameContent.h"
#include "samples/game/SceneKit.h"
#include "tests/support/EngineTest.h"
#include "tests/support/MissionFiles.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace region_test {

namespace {

using halvorn::test::CameraNode;
using halvorn::test::Named;
using halvorn::test::TypeLine;
using halvorn::test::WorldText;

class RegionTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
    }
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* model :
             {"EnemyModel", "TurretModel", "CellModel", "PlayerLight", "PlayerMed", "PlayerHeavy", "Stars"}) {
            models_.AddScene(model, Named(model));
        }
        folder_.Write(
            "data/types.xml",
            halvorn::test::TypesXml({{"Enemy", "ComponentObj", "EnemyModel"},
                                     {"Turret", "StaticObj", "TurretModel"},
                                     {.name = "Battery4", .type = "GrabbableObj", .model = "CellModel", .poolSize = 2},
                                     {"Mover", "MovingObj", "CellModel"},
                                     {"PlayerLight", "PlayerObj", "PlayerLight"},
                                     {"PlayerMed", "PlayerObj", "PlayerMed"},
                                     {"PlayerHeavy", "PlayerObj", "PlayerHeavy"}}));
        types_.Load("data/types.xml");
    }
    void TearDown() override {
        region_.reset();
        types_.DeleteAll();
        models_.RemoveAll();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }

    Region& NewRegion() {
        region_ = std::make_unique<Region>(globals_, &models_, nullptr, &types_, nullptr, nullptr);
        return *region_;
    }
    // Writes the world file "data/world.xml" and loads it into a new world.
    bool Load(const WorldText& world, std::int32_t ship1 = 1, std::int32_t ship2 = 2) {
        folder_.Write("data/world.xml", world.Build());
        return NewRegion().LoadMission("data/world.xml", nullptr, ship1, ship2);
    }
    std::vector<std::string> NamesOf(const std::vector<std::uint16_t>& handles) const {
        std::vector<std::string> names;
        for (const std::uint16_t handle : handles) {
            const BaseObj* object = region_->FindObjectByHandle(handle);
            names.push_back(object != nullptr ? object->GetName().GetNarrow() : "(none)");
        }
        return names;
    }

    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    Globals globals_;
    ModelLibrary models_;
    ObjStatsTable types_;
    std::unique_ptr<Region> region_;
};

TEST_F(RegionTest, NamedNodesBecomeObjectsWithUniqueNamesAndHandlesInWalkOrder) {
    SgNode* root = Named("Range");
    SgNode* enemy = Named("Enemy_1");
    enemy->AttachChild(Named("Turret_1"));
    // A group that would make a keyframe object at the top makes nothing one level deeper.
    enemy->AttachChild(Named("Door_02", {}, true));
    root->AttachChild(enemy);
    for (int i = 0; i < 3; ++i) {
        root->AttachChild(Named("Turret"));
    }
    root->AttachChild(Named("Door_01", {5, 0, 0}, true));
    root->AttachChild(Named("Loose"));
    root->AttachChild(CameraNode("camera_1"));
    halvorn::test::WriteSceneFile(folder_, "scenes/range.scn", root);
    ASSERT_TRUE(Load({.scenes = {{"scenes/range.scn", 0.0f}}}));

    Region& world = *region_;
    EXPECT_EQ(NamesOf({1, 2, 3, 4, 5}),
              (std::vector<std::string>{"Turret_1", "Enemy_1", "Turret", "Turreta", "Turretaa"}));
    // The nested object stays in its holder's scene; the top-level ones hang from the world.
    const BaseObj* nested = world.FindObjectByHandle(1);
    EXPECT_FALSE(nested->GetAttachToScene());
    EXPECT_EQ(nested->GetRootNode()->GetParent(), world.FindObject("Enemy_1")->GetRootNode());
    EXPECT_TRUE(world.FindObject("turreta")->GetAttachToScene());
    EXPECT_EQ(world.FindObject("turreta")->GetRootNode()->GetParent(), world.GetSceneRoot());
    // The unclaimed top-level group is a keyframe object without a handle; a lone node is nothing.
    auto* door = TGObjectCast<KeyframeObj>(world.FindObject("Door_01"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetNetworkId(), 0);
    EXPECT_EQ(door->GetDestructibility(), BaseObj::INDESTRUCTIBLE);
    EXPECT_EQ(door->GetLife(), 1000.0f);
    EXPECT_EQ(world.FindObject("Door_02"), nullptr);
    EXPECT_EQ(world.FindObject("Loose"), nullptr);
    EXPECT_EQ(world.GetObjectCount(), 6u);
    // The camera node took the main camera and hangs under the render root; the player came last.
    ASSERT_NE(world.GetMainCamera(), nullptr);
    EXPECT_STREQ(world.GetMainCamera()->GetName(), "Lens");
    EXPECT_EQ(world.GetMainCamera()->GetParent()->GetParent()->GetParent(), world.GetRenderRoot());
    EXPECT_EQ(world.GetMainCamera()->GetScene(), world.GetRenderRoot());
    ASSERT_EQ(world.GetPlayerCount(), 1);
    EXPECT_EQ(world.GetLocalPlayer()->GetNetworkId(), 6);
    EXPECT_EQ(world.GetNextHandle(), 7);
}

TEST_F(RegionTest, TheWorldFilesPartsReadInTheirOrder) {
    halvorn::test::WriteSceneFile(folder_, "scenes/first.scn", [] {
        SgNode* root = Named("First");
        root->AttachChild(CameraNode("Camera_1"));
        root->AttachChild(Named("Turret_1"));
        return root;
    }());
    halvorn::test::WriteSceneFile(folder_, "scenes/second.scn", [] {
        SgNode* root = Named("Second");
        root->AttachChild(Named("Enemy_1"));
        return root;
    }());
    halvorn::test::WriteSceneFile(folder_, "scenes/cameraless.scn", [] {
        SgNode* root = Named("NoCamera");
        root->AttachChild(Named("Mover_1"));
        return root;
    }());
    folder_.Write("data/groups.xml",
                  "<SpecialTargetGroups><SpecialTargetGroup><TargetNumber>3</TargetNumber>"
                  "<TargetNumber>5</TargetNumber></SpecialTargetGroup><SpecialTargetGroup>"
                  "<TargetNumber>8</TargetNumber></SpecialTargetGroup></SpecialTargetGroups>");

    // Static lighting alone makes no light; the moving lights make two; the sky box its own.
    ASSERT_TRUE(Load({.staticLighting = true, .scenes = {{"scenes/first.scn", 0.0f}}}));
    EXPECT_EQ(region_->GetLightCount(), 0u);
    ASSERT_TRUE(Load({.movingLighting = true,
                      .skyBox = "Stars",
                      .scenes = {{"scenes/first.scn", 0.0f}},
                      .voiceFile = "data/voice.xml",
                      .groupsFile = "data/groups.xml"}));
    EXPECT_EQ(region_->GetLightCount(), 3u);
    ASSERT_NE(region_->GetSkyBox(), nullptr);
    EXPECT_EQ(region_->GetSkyBox()->GetRoot()->GetParent(), region_->GetSceneRoot());
    EXPECT_EQ(region_->GetVoiceFile(), "data/voice.xml");
    EXPECT_EQ(region_->GetSpecialTargets().GetGroups(), (std::vector<std::vector<std::int32_t>>{{3, 5}, {8}}));

    // A second scene is read once the first made the main camera, whatever the activation times.
    ASSERT_TRUE(Load({.scenes = {{"scenes/first.scn", 50.0f}, {"scenes/second.scn", 1.0f}}}));
    EXPECT_EQ(NamesOf({1, 2, 3}), (std::vector<std::string>{"Turret_1", "Enemy_1", "Player"}));
    EXPECT_EQ(region_->GetEnvironmentFile(), "scenes/second.scn");
    ASSERT_TRUE(Load({.scenes = {{"scenes/first.scn", 0.0f}, {"scenes/second.scn", 0.0f}}}));
    EXPECT_EQ(NamesOf({1, 2, 3}), (std::vector<std::string>{"Turret_1", "Enemy_1", "Player"}));
    // A first scene without the main camera ends the list; the world cannot fly.
    EXPECT_FALSE(Load({.scenes = {{"scenes/cameraless.scn", 0.0f}, {"scenes/first.scn", 0.0f}}}));
    EXPECT_EQ(region_->GetMainCamera(), nullptr);
    EXPECT_NE(region_->FindObject("Mover_1"), nullptr);
    EXPECT_EQ(region_->FindObject("Turret_1"), nullptr);
    region_->Update(0.0f, 0.1f);
    region_->Unload();
    EXPECT_FALSE(Load({}));
}

TEST_F(RegionTest, PlayersFlyTheirShipTypesAndTheSecondOnlyWhenTheSettingsAskForIt) {
    halvorn::test::WriteSceneFile(folder_, "scenes/empty.scn", [] {
        SgNode* root = Named("Empty");
        root->AttachChild(CameraNode("Camera_1"));
        return root;
    }());
    const WorldText world{.scenes = {{"scenes/empty.scn", 0.0f}}};
    const auto modelOf = [this](std::int32_t place) {
        return std::string(region_->GetPlayer(place)->GetStats()->model);
    };
    // Without a second player the second ship type is not even looked at.
    ASSERT_TRUE(Load(world, 0, 77));
    ASSERT_EQ(region_->GetPlayerCount(), 1);
    EXPECT_EQ(modelOf(0), "PlayerLight");
    globals_.createSecondPlayer = true;
    ASSERT_TRUE(Load(world, 2, 0));
    ASSERT_EQ(region_->GetPlayerCount(), 2);
    EXPECT_EQ(modelOf(0), "PlayerHeavy");
    EXPECT_EQ(modelOf(1), "PlayerLight");
    // Ship types outside 0 to 5 fly the default crafts 1 and 2.
    ASSERT_TRUE(Load(world, 6, -1));
    EXPECT_EQ(modelOf(0), "PlayerMed");
    EXPECT_EQ(modelOf(1), "PlayerHeavy");
    // Each player has its zeroed result record, and its model hangs from the scene root.
    const PlayerObj* second = region_->GetPlayer(1);
    EXPECT_EQ(second->GetStatistics(), region_->GetResultRecord(1)->data());
    EXPECT_EQ(second->GetScore(), 0);
    EXPECT_EQ(second->GetRootNode()->GetParent(), region_->GetSceneRoot());
    EXPECT_TRUE(region_->GetBroadPhase()->Contains(*second));
    // Without a renderer the second player gets no view of its own.
    EXPECT_EQ(region_->GetSecondViewTarget(), nullptr);
}

// A person reading a run's trace sees each mission begin and end, with the local score and how it
// ended; a world that fails to load is neither.
TEST_F(RegionTest, AMissionsBeginningAndEndAreTraceLinesWithTheScore) {
    halvorn::test::WriteSceneFile(folder_, "scenes/empty.scn", [] {
        SgNode* root = Named("Empty");
        root->AttachChild(CameraNode("Camera_1"));
        return root;
    }());
    halvorn::test::WriteSceneFile(folder_, "scenes/blind.scn", Named("Blind"));
    std::string traced;
    halvorn::test::ScopedDebugOutput capture([&traced](std::string_view text) {
        if (text.starts_with("Mission:")) {
            traced.append(text);
        }
    });
    halvorn::test::ScopedTraceState trace;
    ASSERT_TRUE(Load({.scenes = {{"scenes/empty.scn", 0.0f}}}));
    region_->GetLocalPlayer()->AddScore(250);
    region_->Update(12.5f, 0.1f);
    region_->Unload();
    region_->Unload();
    EXPECT_FALSE(Load({.scenes = {{"scenes/blind.scn", 0.0f}}}));
    region_->Unload();
    globals_.createSecondPlayer = true;
    ASSERT_TRUE(Load({.scenes = {{"scenes/empty.scn", 0.0f}}}));
    region_->SetMissionOver();
    region_.reset();
    EXPECT_EQ(traced,
              "Mission: data/world.xml begins with 1 craft(s)\n"
              "Mission: data/world.xml ends at 12.5 s: score 250, left before its end\n"
              "Mission: data/world.xml begins with 2 craft(s)\n"
              "Mission: data/world.xml ends at 0.0 s: score 0, over\n");
}

TEST_F(RegionTest, ObjectsTakenOutArePooledAgainOrDeleted) {
    halvorn::test::WriteSceneFile(folder_, "scenes/empty.scn", [] {
        SgNode* root = Named("Empty");
        root->AttachChild(CameraNode("Camera_1"));
        root->AttachChild(Named("Mover_1"));
        return root;
    }());
    ASSERT_TRUE(Load({.scenes = {{"scenes/empty.scn", 0.0f}}}));
    Region& world = *region_;
    ObjStats* cells = types_.Find("Battery4");
    ASSERT_EQ(cells->pool.size(), 2u);
    BaseObj* cell = world.SpawnBattery({1, 2, 3}, {}, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cells->IsPooled(cell));
    world.RegisterHandle(*cell, 40);
    EXPECT_EQ(world.FindObjectByHandle(40), cell);
    const std::uint32_t cellId = cell->GetObjectId();
    world.RemoveObject(*cell);
    // Parked, not deleted: out of the world, its handle and its name free again.
    EXPECT_EQ(FindObjectById(cellId), cell);
    EXPECT_FALSE(cell->IsInWorld());
    EXPECT_FALSE(cell->IsActive());
    EXPECT_EQ(world.FindObjectByHandle(40), nullptr);
    EXPECT_FALSE(world.GetBroadPhase()->Contains(*cell));
    EXPECT_EQ(cells->poolInUse, 0);

    BaseObj* mover = world.FindObject("Mover_1");
    ASSERT_NE(mover, nullptr);
    const std::uint32_t moverId = mover->GetObjectId();
    world.RemoveObject(*mover);
    EXPECT_EQ(FindObjectById(moverId), nullptr);
    EXPECT_EQ(world.FindObject("Mover_1"), nullptr);

    // Unloading gives the pooled objects back too; the world loads again afterwards.
    BaseObj* again = world.SpawnBattery({0, 0, 0}, {}, 3);
    ASSERT_NE(again, nullptr);
    world.Unload();
    EXPECT_TRUE(cells->pool.empty());
    EXPECT_EQ(world.GetObjectCount(), 0u);
    EXPECT_EQ(world.GetLocalPlayer(), nullptr);
    ASSERT_TRUE(world.LoadMission("data/world.xml", nullptr, 1, 2));
    EXPECT_NE(world.FindObject("Mover_1"), nullptr);
}

// The objects near the camera that a reader sees after a frame are all still in the world: one
// taken out during the frame is gone from the list when the frame ends, one taken out between
// frames at once.
TEST_F(RegionTest, ObjectsTakenOutLeaveTheObjectsInRangeAtOnce) {
    halvorn::test::WriteSceneFile(folder_, "scenes/near.scn", [] {
        SgNode* root = Named("Near");
        root->AttachChild(CameraNode("Camera_1"));
        for (const char* name : {"Mover_1", "Mover_2", "Mover_3"}) {
            root->AttachChild(Named(name, {10.0f, 0.0f, 0.0f}));
        }
        return root;
    }());
    ASSERT_TRUE(Load({.scenes = {{"scenes/near.scn", 0.0f}}}));
    Region& world = *region_;
    const auto inRange = [&world] {
        std::vector<std::string> names;
        for (const BaseObj* object : world.GetObjectsInRange()) {
            EXPECT_TRUE(object->IsInWorld());
            if (!object->IsA(PlayerObj::TYPE_ID)) {
                names.push_back(object->GetName().GetNarrow());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    world.Update(0.0f, 0.1f);
    ASSERT_EQ(inRange(), (std::vector<std::string>{"Mover_1", "Mover_2", "Mover_3"}));
    const std::size_t before = world.GetObjectsInRange().size();

    // Marked during a frame: taken out (and deleted) at the frame's end, and out of the list.
    world.FindObject("Mover_2")->SetRemoved(true);
    world.Update(0.1f, 0.1f);
    EXPECT_EQ(world.FindObject("Mover_2"), nullptr);
    EXPECT_EQ(world.GetObjectsInRange().size(), before - 1);
    EXPECT_EQ(inRange(), (std::vector<std::string>{"Mover_1", "Mover_3"}));

    // Taken out between frames: out of the list before the next frame gathers it anew.
    world.RemoveObject(*world.FindObject("Mover_3"));
    EXPECT_EQ(world.GetObjectsInRange().size(), before - 2);
    EXPECT_EQ(inRange(), (std::vector<std::string>{"Mover_1"}));
    world.Update(0.2f, 0.1f);
    EXPECT_EQ(inRange(), (std::vector<std::string>{"Mover_1"}));
}

TEST_F(RegionTest, AScriptedGroupOutlivesTheObjectItHoldsProxiesAndAll) {
    // A dome type whose model carries a proxy volume, held by an unclaimed group: the dome's proxy
    // is the dome's own, not the group's (a shot at the dome hits the dome alone).
    SgNode* dome = Named("DomeModel");
    dome->AttachChild(Named("Proxy_Dome"));
    models_.AddScene("DomeModel", dome);
    folder_.Write("data/domes.xml", halvorn::test::TypesXml({{"Dome", "StaticObj", "DomeModel"}}));
    ASSERT_TRUE(types_.Load("data/domes.xml"));
    SgNode* root = Named("Range");
    SgNode* group = Named("Station_01");
    group->AttachChild(Named("Dome_1"));
    root->AttachChild(group);
    root->AttachChild(CameraNode("Camera_1"));
    halvorn::test::WriteSceneFile(folder_, "scenes/station.scn", root);
    ASSERT_TRUE(Load({.scenes = {{"scenes/station.scn", 0.0f}}}));
    BaseObj* station = region_->FindObject("Station_01");
    BaseObj* held = region_->FindObject("Dome_1");
    ASSERT_NE(station, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetModel()->GetProxyCount(), 1u);
    for (std::uint32_t i = 0; i < station->GetModel()->GetProxyCount(); ++i) {
        EXPECT_NE(station->GetModel()->GetProxy(i)->node, held->GetModel()->GetProxy(0)->node);
    }

    // The dome leaves first (destroyed and deleted); the group's proxies stay sound to the end.
    region_->RemoveObject(*held);
    EXPECT_EQ(region_->FindObject("Dome_1"), nullptr);
    region_->Update(0.0f, 0.1f);
    region_->Unload();
    EXPECT_EQ(region_->GetObjectCount(), 0u);
}

TEST_F(RegionTest, TheGeneratedOnlineMissionsHandlesArePinned) {
    halvorn::samples::WriteGameContent(folder_.Path().string());
    ObjStatsTable types;
    types.Load("data/types.xml");
    ModelLibrary models;
    models.Load("data/kelltimelineassets.xml");
    Region world(globals_, &models, nullptr, &types, nullptr, nullptr);
    ASSERT_TRUE(world.LoadMission("data/kelltimeline.xml", nullptr, 1, 2));
    // The server names objects by these: nested objects before their holders, then the top-level
    // ones in scene order, then the craft.
    const std::vector<std::string> expected = {"Sentry_2",   "Cruiser_1",  "Raider_1",   "Raider_2",   "Raider_3",
                                               "Sentry_1",   "Beacon_1",   "Asteroid_1", "Asteroid_2", "Asteroid_3",
                                               "Asteroid_4", "Asteroid_5", "Player"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const BaseObj* object = world.FindObjectByHandle(static_cast<std::uint16_t>(i + 1));
        ASSERT_NE(object, nullptr) << i + 1;
        EXPECT_STREQ(object->GetName().GetNarrow(), expected[i].c_str()) << i + 1;
    }
    EXPECT_EQ(world.GetNextHandle(), expected.size() + 1);
    // The scripted groups and the scenery are keyframe objects without handles.
    for (const char* name : {"Convoy_02", "Dock", "GasGiant", "Wreckage"}) {
        const BaseObj* object = world.FindObject(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_TRUE(object->IsA(KeyframeObj::TYPE_ID)) << name;
        EXPECT_EQ(object->GetNetworkId(), 0) << name;
    }
    // The cruiser, a keyframe object of a type, waits hidden for its script.
    EXPECT_FALSE(world.FindObject("Cruiser_1")->IsActive());
    const auto* convoy = static_cast<const KeyframeObj*>(world.FindObject("Convoy_02"));
    const std::size_t commands = convoy->GetCommandCount();
    EXPECT_EQ(commands, 4u);
    // The text keys are handed over once: a later scene's preparation leaves these alone.
    world.PrepareKeyframeObjects();
    EXPECT_EQ(convoy->GetCommandCount(), commands);
    world.Unload();
    SceneCache::Instance().RemoveAll();
}

}  // namespace

}  // namespace region_test
