// The generated training mission as a firefight, headless on a stepped clock: the raiders' turrets
// turn toward the player and fire their bursts at it, and the player's bolts shoot a raider's
// turret off: its wreck shows, the part's points are awarded once and batteries are released. On
// OpenGL (the offscreen driver) the moment is kept as <build>/screenshots/mission-firefight.png.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "game/world/Camera.h"
#include "game/world/Component.h"
#include "game/world/EffectLibrary.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/GrabbableObj.h"
#include "game/world/KeyframeObj.h"
#include "game/world/Model.h"
#include "game/world/ModelLibrary.h"
#include "game/world/ObjStatsTable.h"
#include "game/world/PlayerObj.h"
#include "game/world/Projectile.h"
#include "game/world/Region.h"
#include "game/world/SceneCache.h"
#include "game/world/WeaponStatsTable.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace mission_firefight_test {

namespace {

using halvorn::test::Rgb;

// Thirty frames a second of mission clock.
constexpr float kFrameTime = 1.0f / 30.0f;
constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
// The clear colour, also the reference for counting drawn pixels at the end.
constexpr Rgb kBackground{4, 4, 10};

// The loaded data and a mission world over it, flown frame by frame.
class Firefight {
public:
    // The libraries are loaded before the Region, which keeps pointers to them; a null renderer
    // flies the mission headless.
    explicit Firefight(SgRenderer* renderer) {
        models_.Load("data/trainingassets.xml");
        effects_.Load("data/effects.xml");
        types_.Load("data/types.xml");
        weapons_.Load("data/weapons.xml");
        world_ = std::make_unique<Region>(globals_, &models_, &effects_, &types_, &weapons_, nullptr);
        loaded_ = world_->LoadMission("data/trainingtimeline.xml", renderer, 1, 2);
    }
    // The renderer is taken off the main camera and the world freed before the effects it points
    // at, then the scene cache is emptied so the next fight starts from nothing.
    ~Firefight() {
        if (world_->GetMainCamera() != nullptr) {
            world_->GetMainCamera()->SetRenderer(nullptr);
        }
        world_.reset();
        effects_.RemoveAll();
        SceneCache::Instance().RemoveAll();
    }

    bool Loaded() const { return loaded_; }
    Region& World() { return *world_; }
    // `frame_` keeps counting across calls, so each call only runs the frames not yet flown, up to
    // `seconds`; frame 0 gets a step of 0 and later frames 1/30 s. A call with an earlier time
    // runs nothing.
    void FlyTo(float seconds) {
        for (; static_cast<float>(frame_) * kFrameTime <= seconds; ++frame_) {
            world_->Update(static_cast<float>(frame_) * kFrameTime, frame_ == 0 ? 0.0f : kFrameTime);
        }
    }
    // The shots in the world fired by `firer`.
    int ShotsBy(const BaseObj& firer) const {
        int shots = 0;
        world_->ForEachObject([&](BaseObj& object) {
            const auto* shot = TGObjectCast<Projectile>(&object);
            shots += shot != nullptr && shot->GetFirerId() == firer.GetObjectId() ? 1 : 0;
        });
        return shots;
    }
    // Counts the objects that are GrabbableObj, the batteries.
    int Batteries() const {
        int count = 0;
        world_->ForEachObject([&](BaseObj& object) { count += object.IsA(GrabbableObj::TYPE_ID) ? 1 : 0; });
        return count;
    }
    // A bolt of the local player's, 30 units short of `point` on the line from the camera, flying
    // at it.
    Projectile* ShootAt(const SgVector3& point, const SgVector3& targetVelocity) {
        PlayerObj* player = world_->GetLocalPlayer();
        auto* bolt = TGObjectCast<Projectile>(types_.CreateObject("PlayerBolt", world_.get()));
        if (bolt == nullptr || player == nullptr || bolt->GetRootNode() == nullptr) {
            return nullptr;
        }
        SgVector3 direction = point - world_->GetCameraRig()->GetWorldPosition();
        SgVec3::Normalize(direction);
        bolt->GetRootNode()->SetLocalTranslation(point - direction * 30.0f);
        bolt->SetVelocity(direction * 600.0f + targetVelocity);
        bolt->AimAlong(direction);
        bolt->SetSide(player->GetSide());
        bolt->SetFirerId(player->GetObjectId());
        bolt->SetRemainingLife(2.0f);
        bolt->EnableCollision();
        world_->AddSpawnedObject(*bolt);
        return bolt;
    }

private:
    Globals globals_;
    ModelLibrary models_;
    EffectLibrary effects_;
    ObjStatsTable types_;
    WeaponStatsTable weapons_;
    std::unique_ptr<Region> world_;
    bool loaded_ = false;
    int frame_ = 0;
};

class MissionFirefightTest : public halvorn::test::EngineTest {
protected:
    // Registers the engine and world classes and the keyframe handlers before any object is made.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        KeyframeObj::RegisterHandlers();
    }
    // The generated game content is written into the temporary folder that here_ made the
    // installation folder.
    void SetUp() override {
        EngineTest::SetUp();
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        halvorn::samples::WriteGameContent(folder_.Path().string());
    }

    // Flies to where the first raider fires, checks its turret and its bursts, then shoots the
    // turret off with the player's bolts and checks what that does.
    void ShootTheTurretOff(Firefight& fight) {
        Region& world = fight.World();
        auto* raider = TGObjectCast<KeyframeObj>(world.FindObject("Raider_1"));
        ASSERT_NE(raider, nullptr);
        PlayerObj* player = world.GetLocalPlayer();
        ASSERT_NE(player, nullptr);
        Component* turret = raider->FindComponent("Turret_1");
        ASSERT_NE(turret, nullptr);
        ASSERT_NE(turret->GetDeadPart(), nullptr);

        fight.FlyTo(6.0f);
        EXPECT_TRUE(raider->IsActive());
        EXPECT_TRUE(raider->IsFiring());
        EXPECT_EQ(raider->GetLinkedObjectId(), player->GetObjectId()) << "the turret took the player as target";
        EXPECT_GT(fight.ShotsBy(*raider), 0) << "the raider fires at the player";

        const std::int32_t scoreBefore = player->GetScore();
        const int batteriesBefore = fight.Batteries();
        for (int bolt = 0; bolt < 4 && !turret->IsDestroyed(); ++bolt) {
            const SgVector3 aim = turret->GetProxy()->node->GetWorldBound().center;
            ASSERT_NE(fight.ShootAt(aim, raider->GetVelocity()), nullptr);
            fight.FlyTo(6.0f + 0.2f * static_cast<float>(bolt + 1));
        }
        ASSERT_TRUE(turret->IsDestroyed()) << "two bolts of 10 take the turret's 20 hit points";
        // The live turret is culled and its wreck shown in its place.
        EXPECT_TRUE(turret->GetNode()->GetAppCulled());
        EXPECT_FALSE(turret->GetDeadPart()->GetAppCulled());
        const std::int32_t award = player->GetScore() - scoreBefore;
        EXPECT_GT(award, 0);
        EXPECT_GT(fight.Batteries(), batteriesBefore);
        // A bolt into the wreck awards nothing more.
        ASSERT_NE(fight.ShootAt(turret->GetDeadPart()->GetWorldBound().center, raider->GetVelocity()), nullptr);
        fight.FlyTo(6.8f);
        // The score gained is still the one award, so the part's points are given once.
        EXPECT_EQ(player->GetScore() - scoreBefore, award);
    }

    // Taken before the fixture changes the working directory, so the screenshot lands in the
    // test's own folder.
    const std::filesystem::path testFolder_ = std::filesystem::current_path();
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
};

TEST_F(MissionFirefightTest, RaidersFireAtThePlayerAndLoseTheirTurret) {
    // A null renderer runs the fight with nothing drawn.
    Firefight fight(nullptr);
    ASSERT_TRUE(fight.Loaded());
    ShootTheTurretOff(fight);
}

// The player's own guns: the generated craft carries its fire points in its hull, every part of a
// player's craft may fire, so holding the trigger sends the craft's bolts out.
TEST_F(MissionFirefightTest, ThePlayersCraftFiresItsOwnBolts) {
    Firefight fight(nullptr);
    ASSERT_TRUE(fight.Loaded());
    PlayerObj* player = fight.World().GetLocalPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_GT(player->GetComponentCount(), 0) << "the craft has no part to fire from";
    // Every part of the player's craft has FLAG_FIRING.
    for (std::int32_t i = 0; i < player->GetComponentCount(); ++i) {
        EXPECT_TRUE(player->GetComponent(i)->HasFlag(Component::FLAG_FIRING)) << i;
    }
    fight.FlyTo(1.0f);
    // No bolt leaves before the trigger is held.
    EXPECT_EQ(fight.ShotsBy(*player), 0);
    player->SetFiringWish(true);
    fight.FlyTo(1.5f);
    EXPECT_GT(fight.ShotsBy(*player), 0) << "the trigger sent no bolt";
}

TEST_F(MissionFirefightTest, TheFirefightIsDrawn) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    platform::d3d8::SelectBackend(nullptr);
    platform::UniqueWindow window =
        platform::CreateWindow("Halvorn", static_cast<int>(kWidth), static_cast<int>(kHeight), true);
    ASSERT_NE(window, nullptr);
    SgDX8Renderer::CreateResult made =
        SgDX8Renderer::Create({.deviceWindow = window.get(), .focusWindow = window.get()});
    ASSERT_TRUE(made) << made.failure;
    SgPointer<SgDX8Renderer> renderer = made.renderer;
    renderer->SetAccumulator(new SgAlphaAccumulator);
    // The background bytes are scaled from 0 to 255 into 0 to 1 for the renderer.
    renderer->SetBackgroundColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f);
    {
        Firefight fight(renderer.Get());
        ASSERT_TRUE(fight.Loaded());
        ShootTheTurretOff(fight);
        Region& world = fight.World();
        auto* raider = TGObjectCast<KeyframeObj>(world.FindObject("Raider_1"));
        ASSERT_NE(raider, nullptr);
        // The raider's second gun fires on: fly on to a frame with its muzzle flash alight.
        Component* gun = raider->FindComponent("Turret_2");
        ASSERT_NE(gun, nullptr);
        // The gun is flashing when one of its fire points refers to a flash object that still
        // exists.
        const auto flashing = [&] {
            for (const auto& point : gun->GetFirePoints()) {
                if (point->flashId != 0 && FindObjectById(point->flashId) != nullptr) {
                    return true;
                }
            }
            return false;
        };
        // Steps on frame by frame from 6.9 s until the gun flashes and the raider has at least two
        // shots out, giving up at 12 s.
        for (float t = 6.9f; t < 12.0f && !(flashing() && fight.ShotsBy(*raider) >= 2); t += kFrameTime) {
            fight.FlyTo(t);
        }
        EXPECT_TRUE(flashing());

        // A close view of the raider from above and aside, where its guns, the wreck of the first
        // and the bolts on their way to the player show.
        const SgVector3 centre = raider->GetRootNode()->GetWorldBound().center;
        SgVector3 toPlayer = world.GetCameraRig()->GetWorldPosition() - centre;
        SgVec3::Normalize(toPlayer);
        const SgVector3 up{0, 0, 1};
        const SgVector3 side = SgVec3::UnitCross(toPlayer, up);
        // The eye is 9 units toward the player, 7 up and 14 to the side of the raider's centre,
        // and the camera looks back at that centre.
        SgVector3 eye = centre + toPlayer * 9.0f + up * 7.0f + side * 14.0f;
        SgVector3 forward = centre - eye;
        SgVec3::Normalize(forward);
        const SgVector3 right = SgVec3::UnitCross(forward, up);
        const SgVector3 cameraUp = SgVec3::Cross(right, forward);
        SgMatrix3x3 look;
        look.SetColumns(forward, cameraUp, right);
        SgPointer<SgCamera> close(new SgCamera);
        close->SetFrustum(world.GetMainCamera()->GetFrustum());
        close->SetLocalTranslation(eye);
        close->SetLocalRotation(look);
        close->Update(0.0f, false);
        close->SetRenderer(renderer.Get());
        // Both passes draw into the same cleared back buffer: first the sky box, then the world
        // over it.
        close->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        close->SetScene(world.GetSkyBox()->GetRoot());
        close->RenderFrame();
        close->SetScene(world.GetRenderRoot());
        close->RenderFrame();
        halvorn::test::SurfacePicture picture;
        // The picture is read from the back buffer before DisplayFrame.
        ASSERT_TRUE(picture.Read(renderer->GetBackBuffer().color, kWidth, kHeight));
        {
            // Saves into the test's own folder rather than the temporary installation.
            halvorn::test::ScopedWorkingDir back(testFolder_);
            EXPECT_TRUE(picture.SavePng("mission-firefight"));
        }
        close->DisplayFrame();
        close->SetScene(nullptr);
        close->SetRenderer(nullptr);
        // The raider fills the middle of the picture.
        int drawn = 0;
        // An 80 by 80 square of 6400 pixels at the centre; a pixel counts as drawn when its three
        // channels differ from the background by more than 30 in total, and more than 800, an
        // eighth of the square, must count.
        for (std::uint32_t py = kHeight / 2 - 40; py < kHeight / 2 + 40; ++py) {
            for (std::uint32_t px = kWidth / 2 - 40; px < kWidth / 2 + 40; ++px) {
                const Rgb p = picture.At(px, py);
                drawn +=
                    std::abs(p.r - kBackground.r) + std::abs(p.g - kBackground.g) + std::abs(p.b - kBackground.b) > 30
                        ? 1
                        : 0;
            }
        }
        EXPECT_GT(drawn, 800) << "the raider in the middle";
    }
    // The accumulator set at the start is taken off the renderer once the fight is gone.
    renderer->SetAccumulator(nullptr);
}

}  // namespace

}  // namespace mission_firefight_test
