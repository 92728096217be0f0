// Pick-ups in the generated training mission (no renderer): a smart bomb destroys the nearest
// enemies in view up to its limit of ten, however many its type asks for, and an alien the world
// releases rides with the camera rig, drifting steadily within the rig's frame.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/ObjectFactory.h"
#include "game/world/objects/PlayerObj.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace pick_ups_in_mission_test {

namespace {

// Each frame advances the world by this step, so frame n of a test runs at time n * kStep; 30
// frames make one second.
constexpr float kStep = 1.0f / 30.0f;

// Each test gets a fresh world loaded from the training mission with no renderer. It has been
// updated once at time zero, and its local player, main camera and camera rig are checked before
// the test runs.
class PickUpsInMissionTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        // The content is written once per suite into the folder held by the function-local static
        // below, so every test reads the same installation.
        halvorn::samples::WriteGameContent(Installation().Path().string());
    }
    static halvorn::test::TempDir& Installation() {
        static halvorn::test::TempDir folder;
        return folder;
    }
    void SetUp() override {
        EngineTest::SetUp();
        // The drone type is filled in again for every test: a collidable enemy keyframe object
        // with 30 hit points that uses the Beacon model.
        droneType_.name = "Drone";
        droneType_.model = "Beacon";
        droneType_.classId = KeyframeObj::TYPE_ID;
        droneType_.collidable = true;
        droneType_.side = BaseObj::ENEMY;
        droneType_.hitPoints = 30.0f;
        models_.Load("data/trainingassets.xml");
        effects_.Load("data/effects.xml");
        types_.Load("data/types.xml");
        weapons_.Load("data/weapons.xml");
        // The region holds pointers to the four libraries, so they must stay alive and filled for
        // as long as the region exists.
        world_ = std::make_unique<Region>(globals_, &models_, &effects_, &types_, &weapons_, nullptr);
        ASSERT_TRUE(world_->LoadMission("data/trainingtimeline.xml", nullptr, 1, 2));
        player_ = world_->GetLocalPlayer();
        ASSERT_NE(player_, nullptr);
        // The first update runs at time zero with no elapsed time. The camera checks that follow
        // it, and both tests, start from this state.
        world_->Update(0.0f, 0.0f);
        ASSERT_NE(world_->GetMainCamera(), nullptr);
        ASSERT_NE(world_->GetCameraRig(), nullptr);
    }
    void TearDown() override {
        // The world goes first because it still points into the libraries that are emptied next.
        world_.reset();
        models_.RemoveAll();
        effects_.RemoveAll();
        types_.DeleteAll();
        weapons_.DeleteAll();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    // An enemy that anything may destroy, placed at `at`.
    BaseObj* AddDrone(const SgVector3& at) {
        // Returns nullptr when the factory makes nothing or the object has no scene node, and
        // callers assert on that.
        BaseObj* drone = ObjectFactory::CreateObject(droneType_, world_.get());
        if (drone == nullptr || drone->GetRootNode() == nullptr) {
            return nullptr;
        }
        drone->SetPosition(at);
        drone->SetSide(BaseObj::ENEMY);
        drone->SetActive(true);
        world_->AddSpawnedObject(*drone);
        // Updating the node at once gives the drone a valid world translation, which the view
        // check reads before any world update runs.
        drone->GetRootNode()->Update(0.0f, true);
        return drone;
    }

    halvorn::test::ScopedInstallFolder here_{Installation().Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    Globals globals_;
    ModelLibrary models_;
    EffectLibrary effects_;
    ObjStatsTable types_;
    WeaponStatsTable weapons_;
    ObjStats droneType_;
    std::unique_ptr<Region> world_;
    PlayerObj* player_ = nullptr;
};

TEST_F(PickUpsInMissionTest, ASmartBombDestroysTheTenNearestEnemiesInViewAtMost) {
    ObjStats* bombType = types_.Find("Battery3");
    ASSERT_NE(bombType, nullptr);
    // Every entry is raised to 25, one for each drone, so the type's count cannot be what holds
    // the bomb to ten.
    for (std::int32_t& count : bombType->enemiesDestroyed) {
        count = 25;
    }
    ViewFrame view;
    ASSERT_TRUE(world_->GetViewFrame(view));
    const SgVector3 eye = world_->GetMainCamera()->GetWorldTranslation();
    // Twenty-five drones straight ahead, the first the nearest, 10 apart from 40 on.
    std::vector<BaseObj*> drones;
    for (int i = 0; i < 25; ++i) {
        // The five-wide pattern gives sideways offsets of -2 to 2 along view.right. For example,
        // drone 7 sits 40 + 70 = 110 ahead with offset 7 % 5 - 2 = 0, so distance still orders the
        // drones by index.
        const float side = static_cast<float>(i % 5 - 2);
        BaseObj* drone = AddDrone(eye + view.direction * (40.0f + 10.0f * static_cast<float>(i)) + view.right * side);
        ASSERT_NE(drone, nullptr);
        float x = 0.0f;
        float y = 0.0f;
        // Every drone has to project into the viewport, so each one counts as in view.
        ASSERT_TRUE(world_->GetMainCamera()->WorldToViewport(drone->GetRootNode()->GetWorldTranslation(), x, y))
            << "drone " << i << " is out of view";
        drones.push_back(drone);
    }

    auto* bomb = TGObjectCast<GrabbableObj>(
        world_->SpawnBattery(eye + view.direction * 20.0f, view.velocity, GrabbableObj::SMART_BOMB_CELL));
    ASSERT_NE(bomb, nullptr);
    ASSERT_EQ(bomb->GetKind(), GrabbableObj::SMART_BOMB_CELL);
    // Collecting the bomb triggers it at once, with no world update in between.
    bomb->Collect(player_);

    for (int i = 0; i < 25; ++i) {
        // Only drones 0 to 9, the ten nearest, may be destroyed.
        EXPECT_EQ(drones[static_cast<std::size_t>(i)]->IsDestroyed(), i < 10) << "drone " << i;
    }
}

TEST_F(PickUpsInMissionTest, AReleasedAlienRidesWithTheCameraRig) {
    // Counting starts at 1 because SetUp already ran frame 0 at time zero.
    int frame = 1;
    const auto fly = [&](int frames) {
        for (int n = 0; n < frames; ++n, ++frame) {
            world_->Update(static_cast<float>(frame) * kStep, kStep);
        }
    };
    fly(15);
    const Camera& rig = *world_->GetCameraRig();
    ViewFrame view;
    ASSERT_TRUE(world_->GetViewFrame(view));
    auto* alien = TGObjectCast<GrabbableObj>(
        world_->SpawnBattery(view.position + view.direction * 80.0f, rig.GetPathVelocity(), GrabbableObj::ALIEN));
    ASSERT_NE(alien, nullptr);
    ASSERT_EQ(alien->GetKind(), GrabbableObj::ALIEN);
    // Its place and its drift (what it has beyond the ride's velocity), in the rig's frame.
    const auto inRig = [&rig](const SgVector3& v) { return rig.GetWorldRotation().Transpose() * v; };
    const SgVector3 start = inRig(alien->GetRootNode()->GetWorldTranslation() - rig.GetWorldPosition());
    const SgVector3 drift = inRig(alien->GetVelocity() - rig.GetPathVelocity());
    const SgVector3 rigStart = rig.GetWorldPosition();

    for (int step = 1; step <= 45; ++step) {
        fly(1);
        ASSERT_FALSE(alien->IsDestroyed());
        // The alien should move uniformly in the rig's frame. At step 30, for example, it should
        // stand at start + drift * 1.0.
        const SgVector3 expected = start + drift * (kStep * static_cast<float>(step));
        const SgVector3 seen = inRig(alien->GetRootNode()->GetWorldTranslation() - rig.GetWorldPosition());
        ASSERT_LT(SgVec3::Length(seen - expected), 1e-2f) << "frame " << step;
    }
    // The rig really moved meanwhile: the alien went along.
    EXPECT_GT(SgVec3::Length(rig.GetWorldPosition() - rigStart), 1.0f);
}

}  // namespace

}  // namespace pick_ups_in_mission_test
