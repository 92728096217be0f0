// The generated training mission as a firefight, headless on a stepped clock: the raiders' turrets
// turn toward the player and fire their bursts at it, and the player's bolts shoot a raider's
// turret off: its wreck shows, the part's points are awarded once and batteries are released. On
// OpenGL (the offscreen driver) the moment is kept as <build>/screenshots/mission-firefight.png.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/Effect.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/Component.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Projectile.h"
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

constexpr float kFrameTime = 1.0f / 30.0f;
constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;
constexpr Rgb kBackground{4, 4, 10};

// The loaded data and a mission world over it, flown frame by frame.
class Firefight {
public:
    explicit Firefight(SgRenderer* renderer) {
        models_.Load("data/trainingassets.xml");
        effects_.Load("data/effects.xml");
        types_.Load("data/types.xml");
        weapons_.Load("data/weapons.xml");
        world_ = std::make_unique<Region>(globals_, &models_, &effects_, &types_, &weapons_, nullptr);
        loaded_ = world_->LoadMission("data/trainingtimeline.xml", renderer, 1, 2);
    }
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
    EffectLibrary& Effects() { return effects_; }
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
    // Keeps the local player's cross-hair on `point`: on the line from the camera through it.
    void AimAt(const SgVector3& point) {
        PlayerObj* player = world_->GetLocalPlayer();
        const SgNode* crossHair = player != nullptr ? player->GetCrossHairNode() : nullptr;
        const SgNode* frame = crossHair != nullptr ? crossHair->GetParent() : nullptr;
        if (frame == nullptr) {
            return;
        }
        // The point in the frame the cross-hair stands in, which is the camera's parent's.
        const SgVector3 offset = point - frame->GetWorldTranslation();
        const SgMatrix3x3& turn = frame->GetWorldRotation();
        const SgVector3 local{SgVec3::Dot(turn.GetColumn(0), offset), SgVec3::Dot(turn.GetColumn(1), offset),
                              SgVec3::Dot(turn.GetColumn(2), offset)};
        if (local.x <= 0.0f) {
            return;
        }
        const float d = player->GetAimDistance();
        player->SetAimOffsets(local.z * d / local.x, local.y * d / local.x);
    }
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

// Pixels of the picture within `reach` of (x, y) that are nearly white (a flash) and that are bright
// in the given colour's main channel (a bolt's glow).
int BrightNear(const halvorn::test::SurfacePicture& picture, int x, int y, int reach) {
    int bright = 0;
    for (int py = std::max(0, y - reach); py < std::min(static_cast<int>(kHeight), y + reach); ++py) {
        for (int px = std::max(0, x - reach); px < std::min(static_cast<int>(kWidth), x + reach); ++px) {
            const Rgb p = picture.At(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
            bright += p.r + p.g + p.b > 540 ? 1 : 0;
        }
    }
    return bright;
}

// Pixels within `reach` of (x, y) lit well above the night sky (a glow's whole spread).
int LitNear(const halvorn::test::SurfacePicture& picture, int x, int y, int reach) {
    int lit = 0;
    for (int py = std::max(0, y - reach); py < std::min(static_cast<int>(kHeight), y + reach); ++py) {
        for (int px = std::max(0, x - reach); px < std::min(static_cast<int>(kWidth), x + reach); ++px) {
            const Rgb p = picture.At(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
            lit += p.r + p.g + p.b > 240 ? 1 : 0;
        }
    }
    return lit;
}

class MissionFirefightTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        KeyframeObj::RegisterHandlers();
    }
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
        EXPECT_TRUE(turret->GetNode()->GetAppCulled());
        EXPECT_FALSE(turret->GetDeadPart()->GetAppCulled());
        const std::int32_t award = player->GetScore() - scoreBefore;
        EXPECT_GT(award, 0);
        EXPECT_GT(fight.Batteries(), batteriesBefore);
        // A bolt into the wreck awards nothing more.
        ASSERT_NE(fight.ShootAt(turret->GetDeadPart()->GetWorldBound().center, raider->GetVelocity()), nullptr);
        fight.FlyTo(6.8f);
        EXPECT_EQ(player->GetScore() - scoreBefore, award);
    }

    // A renderer on the offscreen driver, with the accumulator the game gives its own.
    void MakeRenderer() {
        platform::d3d8::SelectBackend(nullptr);
        window_ = platform::CreateWindow("Halvorn", static_cast<int>(kWidth), static_cast<int>(kHeight), true);
        ASSERT_NE(window_, nullptr);
        SgDX8Renderer::CreateResult made =
            SgDX8Renderer::Create({.deviceWindow = window_.get(), .focusWindow = window_.get()});
        ASSERT_TRUE(made) << made.failure;
        renderer_ = made.renderer;
        renderer_->SetAccumulator(new SgAlphaAccumulator);
        renderer_->SetBackgroundColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f);
    }
    void TearDown() override {
        if (renderer_) {
            renderer_->SetAccumulator(nullptr);
        }
        renderer_ = nullptr;
        window_.reset();
        EngineTest::TearDown();
    }
    // The player's view as the mission flow draws it (sky box, scene, crafts), read back and kept.
    void DrawPlayersView(Region& world, halvorn::test::SurfacePicture& picture, const char* png) {
        SgCamera& camera = *world.GetActiveCamera();
        camera.ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        camera.SetScene(world.GetSkyBox()->GetRoot());
        camera.RenderFrame();
        camera.SetScene(world.GetRenderRoot());
        camera.RenderFrame();
        for (std::int32_t place = 0; place < world.GetPlayerCount(); ++place) {
            for (SgAVObject* node : world.GetPlayer(place)->GetDrawnNodes()) {
                camera.SetScene(node);
                camera.RenderFrame();
            }
        }
        camera.SetScene(world.GetRenderRoot());
        ASSERT_TRUE(picture.Read(renderer_->GetBackBuffer().color, kWidth, kHeight));
        {
            halvorn::test::ScopedWorkingDir back(testFolder_);
            EXPECT_TRUE(picture.SavePng(png));
        }
        camera.DisplayFrame();
    }
    // Where a world point shows in the player's view, in pixels.
    static bool OnScreen(const Region& world, const SgVector3& point, int& x, int& y) {
        float fx = 0.0f;
        float fy = 0.0f;
        if (!world.GetActiveCamera()->WorldToViewport(point, fx, fy)) {
            return false;
        }
        x = static_cast<int>(fx * kWidth);
        y = static_cast<int>((1.0f - fy) * kHeight);
        return x >= 0 && y >= 0 && x < static_cast<int>(kWidth) && y < static_cast<int>(kHeight);
    }

    const std::filesystem::path testFolder_ = std::filesystem::current_path();
    platform::UniqueWindow window_;
    SgPointer<SgDX8Renderer> renderer_;
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
};

TEST_F(MissionFirefightTest, RaidersFireAtThePlayerAndLoseTheirTurret) {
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
    for (std::int32_t i = 0; i < player->GetComponentCount(); ++i) {
        EXPECT_TRUE(player->GetComponent(i)->HasFlag(Component::FLAG_FIRING)) << i;
    }
    fight.FlyTo(1.0f);
    EXPECT_EQ(fight.ShotsBy(*player), 0);
    player->SetFiringWish(true);
    fight.FlyTo(1.5f);
    EXPECT_GT(fight.ShotsBy(*player), 0) << "the trigger sent no bolt";
}

// The craft rides below the line of sight and its bolts fly parallel to it, so they pass under the
// point the cross-hair is on; the targets' hit volumes reach down to them. With the cross-hair
// held on a target's middle, the craft's own guns hit it, near and far.
TEST_F(MissionFirefightTest, TheCraftsBoltsHitTheTargetTheCrossHairIsOn) {
    struct Case {
        const char* target;
        float from;  // the ride's time when the trigger is pulled
        float nearest;
        float farthest;  // the range then
    };
    static const Case kCases[] = {
        {"Raider_1", 10.0f, 80.0f, 130.0f}, {"Raider_2", 22.0f, 250.0f, 400.0f}, {"Raider_2", 10.0f, 400.0f, 560.0f},
        {"Beacon_1", 1.0f, 70.0f, 110.0f},  {"Beacon_3", 9.0f, 150.0f, 250.0f},  {"Sentry_2", 12.0f, 120.0f, 220.0f},
    };
    for (const Case& c : kCases) {
        Firefight fight(nullptr);
        ASSERT_TRUE(fight.Loaded());
        Region& world = fight.World();
        PlayerObj* player = world.GetLocalPlayer();
        BaseObj* target = world.FindObject(c.target);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(target, nullptr) << c.target;
        // The player's craft takes no hits, so the raiders' fire cannot end the test's ride.
        player->SetDestructibility(1);
        fight.FlyTo(c.from - 1.5f);
        // A destroyed target leaves the world's list of names.
        const auto standing = [&] { return world.FindObject(c.target) == target && target->IsAlive(); };
        const auto middle = [&] { return target->GetRootNode()->GetWorldTranslation(); };
        for (int frame = 0; frame < 45; ++frame) {
            fight.AimAt(middle());
            fight.FlyTo(c.from - 1.5f + static_cast<float>(frame + 1) * kFrameTime);
        }
        ASSERT_TRUE(standing()) << c.target;
        const float range = SgVec3::Length(middle() - world.GetCameraRig()->GetWorldPosition());
        EXPECT_GE(range, c.nearest) << c.target;
        EXPECT_LE(range, c.farthest) << c.target;
        const auto* parts = TGObjectCast<ComponentObj>(target);
        const auto life = [&] {
            float sum = target->GetLife();
            for (std::int32_t i = 0; parts != nullptr && i < parts->GetComponentCount(); ++i) {
                sum += parts->GetComponent(i)->GetHitPoints();
            }
            return sum;
        };
        const float lifeBefore = life();
        bool hit = false;
        player->SetFiringWish(true);
        for (int frame = 0; frame < 45 && !hit; ++frame) {
            fight.AimAt(middle());
            fight.FlyTo(c.from + static_cast<float>(frame + 1) * kFrameTime);
            hit = !standing() || life() < lifeBefore;
        }
        player->SetFiringWish(false);
        EXPECT_TRUE(hit) << c.target << " at " << range << " units was not hit by the bolts fired at its middle";
    }
}

TEST_F(MissionFirefightTest, TheFirefightIsDrawn) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    MakeRenderer();
    SgDX8Renderer* renderer = renderer_.Get();
    {
        Firefight fight(renderer);
        ASSERT_TRUE(fight.Loaded());
        ShootTheTurretOff(fight);
        Region& world = fight.World();
        auto* raider = TGObjectCast<KeyframeObj>(world.FindObject("Raider_1"));
        ASSERT_NE(raider, nullptr);
        // The raider's second gun fires on: fly on to a frame with its muzzle flash alight.
        Component* gun = raider->FindComponent("Turret_2");
        ASSERT_NE(gun, nullptr);
        const auto flashing = [&] {
            for (const auto& point : gun->GetFirePoints()) {
                if (point->flashId != 0 && FindObjectById(point->flashId) != nullptr) {
                    return true;
                }
            }
            return false;
        };
        for (float t = 6.9f; t < 12.0f && !(flashing() && fight.ShotsBy(*raider) >= 2); t += kFrameTime) {
            fight.FlyTo(t);
        }
        EXPECT_TRUE(flashing());

        // A close view of the raider from above and aside, where its guns, the wreck of the first
        // and the bolts on their way to the player show.
        // Round the raider's own place: the sparks of its hits widen its bound.
        const SgVector3 centre = raider->GetRootNode()->GetWorldTranslation();
        SgVector3 toPlayer = world.GetCameraRig()->GetWorldPosition() - centre;
        SgVec3::Normalize(toPlayer);
        const SgVector3 up{0, 0, 1};
        const SgVector3 side = SgVec3::UnitCross(toPlayer, up);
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
        close->SetRenderer(renderer);
        close->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        close->SetScene(world.GetSkyBox()->GetRoot());
        close->RenderFrame();
        close->SetScene(world.GetRenderRoot());
        close->RenderFrame();
        halvorn::test::SurfacePicture picture;
        ASSERT_TRUE(picture.Read(renderer->GetBackBuffer().color, kWidth, kHeight));
        {
            halvorn::test::ScopedWorkingDir back(testFolder_);
            EXPECT_TRUE(picture.SavePng("mission-firefight"));
        }
        close->DisplayFrame();
        close->SetScene(nullptr);
        close->SetRenderer(nullptr);
        // The raider fills the middle of the picture.
        int drawn = 0;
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
}

// From the player's seat: a bolt on its way to a raider shows as a glow well away from the craft,
// and its hit on the raider as a flash where it struck.
TEST_F(MissionFirefightTest, ShotsAndHitsShowFromThePlayersView) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    MakeRenderer();
    Firefight fight(renderer_.Get());
    ASSERT_TRUE(fight.Loaded());
    Region& world = fight.World();
    auto* raider = TGObjectCast<KeyframeObj>(world.FindObject("Raider_1"));
    ASSERT_NE(raider, nullptr);
    fight.FlyTo(6.0f);
    ASSERT_NE(raider->FindComponent("Hull_1"), nullptr);
    // The raider's middle (its hit volume reaches far below it, where the craft's bolts pass).
    const SgVector3 aim = raider->GetRootNode()->GetWorldTranslation();

    // A bolt 250 units out, where the game's targets fly, above the middle of the view (clear of
    // the raider): its glow shows there.
    const SgCamera& view = *world.GetActiveCamera();
    const SgVector3 eye = view.GetWorldTranslation();
    const SgVector3 out = eye + view.GetWorldDirection() * 250.0f + view.GetWorldUp() * 40.0f;
    Projectile* bolt = fight.ShootAt(out, raider->GetVelocity());
    ASSERT_NE(bolt, nullptr);
    fight.FlyTo(6.0f + 1.0f / 30.0f);
    const SgVector3 at = bolt->GetRootNode()->GetWorldTranslation();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(OnScreen(world, at, x, y));
    halvorn::test::SurfacePicture flying;
    DrawPlayersView(world, flying, "mission-firefight-shot");
    const float boltDistance = SgVec3::Length(at - world.GetCameraRig()->GetWorldPosition());
    // A white-hot core in a glow some pixels across (a bolt of a fifth the size shows as a dot).
    EXPECT_GE(BrightNear(flying, x, y, 12), 9)
        << "no bolt's core at (" << x << ", " << y << "), " << boltDistance << " units away";
    EXPECT_GE(LitNear(flying, x, y, 12), 22)
        << "no bolt's glow at (" << x << ", " << y << "), " << boltDistance << " units away";

    // Its hit: the hit effect plays on the raider, and its flash shows where the bolt struck.
    Effect* spark = fight.Effects().Find("Spark");
    ASSERT_NE(spark, nullptr);
    const std::int32_t sparks = spark->GetCloneCount();
    ASSERT_NE(fight.ShootAt(aim, raider->GetVelocity()), nullptr);
    fight.FlyTo(6.1f);
    ASSERT_GT(spark->GetCloneCount(), sparks) << "the bolt did not hit";
    ASSERT_TRUE(OnScreen(world, aim, x, y));
    halvorn::test::SurfacePicture hit;
    DrawPlayersView(world, hit, "mission-firefight-hit");
    EXPECT_GE(BrightNear(hit, x, y, 30), 120)
        << "no flash at (" << x << ", " << y << "), " << SgVec3::Length(aim - eye) << " units away";
}

// The player's craft seen from the chase camera is lit and shows its colours, as on the craft
// selection's stage (its engines' glow, which lights nothing, hidden for the count).
TEST_F(MissionFirefightTest, TheCraftIsLitFromTheChaseCamera) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    MakeRenderer();
    Firefight fight(renderer_.Get());
    ASSERT_TRUE(fight.Loaded());
    Region& world = fight.World();
    fight.FlyTo(1.0f);
    PlayerObj* player = world.GetLocalPlayer();
    ASSERT_NE(player, nullptr);
    SgAVObject* glow = player->GetRootNode()->GetObjectByName("EngineGlow");
    ASSERT_NE(glow, nullptr);
    glow->SetAppCulled(true);
    SgCamera& camera = *world.GetActiveCamera();
    camera.ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    for (SgAVObject* node : player->GetDrawnNodes()) {
        camera.SetScene(node);
        camera.RenderFrame();
    }
    camera.SetScene(world.GetRenderRoot());
    halvorn::test::SurfacePicture picture;
    ASSERT_TRUE(picture.Read(renderer_->GetBackBuffer().color, kWidth, kHeight));
    {
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(picture.SavePng("mission-craft-lit"));
    }
    camera.DisplayFrame();
    glow->SetAppCulled(false);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(OnScreen(world, player->GetRootNode()->GetWorldBound().center, x, y));
    int lit = 0;
    int coloured = 0;
    for (int py = std::max(0, y - 80); py < std::min(static_cast<int>(kHeight), y + 80); ++py) {
        for (int px = std::max(0, x - 120); px < std::min(static_cast<int>(kWidth), x + 120); ++px) {
            const Rgb p = picture.At(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
            lit += p.r + p.g + p.b > 150 ? 1 : 0;
            coloured += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 400) << "the craft at (" << x << ", " << y << ") is dark";
    EXPECT_GT(coloured, 150) << "the craft at (" << x << ", " << y << ") shows no colour";
}

}  // namespace

}  // namespace mission_firefight_test
