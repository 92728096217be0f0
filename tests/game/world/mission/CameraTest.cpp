// The camera rig riding a keyframed path: the mission ends on the first frame at or after the
// path's last key at any frame rate, the ride's velocity comes from the path's keys (two keys at
// one time keep the last good one), the camera turns toward its aim and carries the listener, and
// a turn of the path a few seconds ahead forbids spawning aliens.

#include "game/world/mission/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "audio/sound/TGSoundRegion.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/mission/Region.h"
#include "samples/game/SceneKit.h"
#include "tests/support/EngineTest.h"
#include "tests/support/MissionFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace camera_test {

namespace {

using halvorn::samples::Turn;
using Keys = std::vector<std::pair<float, SgVector3>>;
using Turns = std::vector<std::pair<float, SgQuat>>;

constexpr float kDegree = 3.1415927f / 180.0f;

// The ride's rest pose: the ride node's +z along +x, its +y up and its +x to the left.
SgQuat Level() { return Turn(2.0943952f, {0.57735026f, 0.57735026f, 0.57735026f}); }

class CameraTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
    }
    void TearDown() override {
        region_.reset();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }

    // A mission whose Camera_1 rides the keys; returns its world, loaded.
    Region& Ride(const Keys& positions, const Turns& turns) {
        region_.reset();
        SceneCache::Instance().RemoveAll();
        SgNode* root = halvorn::test::Named("Ride");
        SgNode* ride = halvorn::test::CameraNode("Camera_1");
        halvorn::samples::AddPath(*ride, positions, turns, false);
        root->AttachChild(ride);
        halvorn::test::WriteSceneFile(folder_, "scenes/ride.scn", root);
        halvorn::test::WorldText world;
        world.scenes = {{"scenes/ride.scn", 0.0f}};
        folder_.Write("data/ride.xml", world.Build());
        region_ = std::make_unique<Region>(globals_, &models_, nullptr, &types_, nullptr, nullptr);
        EXPECT_TRUE(region_->LoadMission("data/ride.xml", nullptr, 1, 2));
        return *region_;
    }

    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    Globals globals_;
    ModelLibrary models_;
    ObjStatsTable types_;
    std::unique_ptr<Region> region_;
};

TEST_F(CameraTest, TheMissionEndsOnTheFirstFrameAtOrAfterThePathsLastKeyAtAnyFrameRate) {
    const Keys keys = {{0.0f, {0, 0, 0}}, {4.0f, {40, 0, 0}}, {8.0f, {80, 10, 0}}, {10.0f, {100, 10, 5}}};
    for (const float fps : {30.0f, 60.0f, 144.0f, 7.0f}) {
        SCOPED_TRACE(fps);
        Region& world = Ride(keys, {});
        const float dt = 1.0f / fps;
        int firstOver = -1;
        for (int frame = 0; frame <= static_cast<int>(12.0f * fps); ++frame) {
            const float time = static_cast<float>(frame) / fps;
            world.Update(time, frame == 0 ? 0.0f : dt);
            if (world.IsMissionOver() && firstOver < 0) {
                firstOver = frame;
                EXPECT_GE(time, 10.0f);
                EXPECT_LT(static_cast<float>(frame - 1) / fps, 10.0f);
            }
            if (firstOver >= 0) {
                ASSERT_TRUE(world.IsMissionOver()) << "the flag fell again at frame " << frame;
            }
        }
        EXPECT_GE(firstOver, 0);
    }
}

TEST_F(CameraTest, TheRideFollowsThePathKeysAndTwoKeysAtOneTimeKeepTheLastVelocity) {
    Region& world =
        Ride({{0.0f, {0, 0, 0}}, {4.0f, {40, 0, 0}}, {8.0f, {40, 20, 0}}, {8.0f, {90, 90, 90}}}, {{0.0f, Level()}});
    const Camera& rig = *world.GetCameraRig();
    world.Update(0.0f, 0.0f);
    world.Update(2.0f, 0.1f);
    EXPECT_EQ(rig.GetPathVelocity(), SgVector3(10, 0, 0));
    EXPECT_EQ(rig.GetViewDirection(), SgVector3(1, 0, 0));
    EXPECT_NEAR(rig.GetWorldPosition().x, 20.0f, 1e-4f);
    world.Update(6.0f, 0.1f);
    EXPECT_EQ(rig.GetPathVelocity(), SgVector3(0, 5, 0));
    EXPECT_FALSE(world.IsMissionOver());
    // At the end the last two keys share one time: the velocity of the segment before stays.
    world.Update(8.0f, 0.1f);
    EXPECT_TRUE(world.IsMissionOver());
    EXPECT_EQ(rig.GetPathVelocity(), SgVector3(0, 5, 0));
    EXPECT_EQ(rig.GetViewDirection(), SgVector3(0, 1, 0));
}

TEST_F(CameraTest, TheCameraLooksAlongTheRideToItsAimPointAndCarriesTheListener) {
    TGSoundRegion listener("Main");
    Region& world = Ride({{0.0f, {0, 0, 0}}, {10.0f, {100, 0, 0}}}, {{0.0f, Level()}});
    const Camera& rig = *world.GetCameraRig();
    const SgCamera& camera = *rig.GetCamera();
    // At rest the mount's first axis runs along the ride, and the aim node stands 200 ahead.
    const SgMatrix3x3 axes = rig.GetWorldRotation();
    EXPECT_NEAR(axes.GetColumn(0).x, 1.0f, 1e-5f);
    EXPECT_NEAR(axes.GetColumn(1).z, 1.0f, 1e-5f);
    EXPECT_NEAR(rig.GetAimNode()->GetWorldTranslation().x, Camera::kAimDistance, 1e-3f);
    EXPECT_EQ(rig.GetFar(), 1000.0f);
    EXPECT_EQ(rig.GetViewWidth(), 0.5f);
    for (int frame = 0; frame <= 60; ++frame) {
        world.Update(static_cast<float>(frame) / 30.0f, frame == 0 ? 0.0f : 1.0f / 30.0f);
    }
    // Two seconds in, the aim point has closed on the point ahead and the camera looks at it.
    const SgVector3 eye = camera.GetWorldTranslation();
    EXPECT_NEAR(eye.x, 20.0f, 1e-3f);
    SgVector3 toAim = rig.GetAimPoint() - eye;
    SgVec3::Normalize(toAim);
    EXPECT_GT(SgVec3::Dot(toAim, {1, 0, 0}), 0.99f);
    EXPECT_GT(SgVec3::Dot(camera.GetWorldDirection(), toAim), 0.9999f);
    EXPECT_GT(camera.GetWorldUp().z, 0.99f);
    EXPECT_EQ(listener.GetPosition(), eye);
    EXPECT_NEAR(listener.GetRotation().GetColumn(0).x, camera.GetWorldDirection().x, 1e-5f);
}

TEST_F(CameraTest, ATurnAFewSecondsAheadForbidsSpawning) {
    // Level until 20 s, then a turn about the vertical by `degrees` within one second.
    const auto turning = [](float degrees) {
        return Turns{{0.0f, Level()}, {20.0f, Level()}, {21.0f, Turn(degrees * kDegree, {0, 0, 1}) * Level()}};
    };
    const Keys straight = {{0.0f, {0, 0, 0}}, {30.0f, {300, 0, 0}}};
    Region& world = Ride(straight, turning(15.0f));
    const Camera& rig = *world.GetCameraRig();
    struct Case {
        float time;
        bool allowed;
    } cases[] = {// Within three seconds: nothing, the start of the turn (7.5 degrees), all of it, and after it.
                 {10.0f, true}, {16.0f, true}, {17.5f, true}, {18.0f, false}, {19.5f, false}, {22.0f, true}};
    world.Update(0.0f, 0.0f);
    for (const Case& c : cases) {
        world.Update(c.time, 0.5f);
        EXPECT_EQ(rig.IsSpawnAllowed(c.time), c.allowed) << c.time;
    }
    // A turn of 8 degrees never forbids it.
    Region& gentle = Ride(straight, turning(8.0f));
    gentle.Update(0.0f, 0.0f);
    gentle.Update(18.0f, 0.5f);
    EXPECT_TRUE(gentle.GetCameraRig()->IsSpawnAllowed(18.0f));
}

}  // namespace

}  // namespace camera_test
