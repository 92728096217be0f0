// Weapons: the refire and burst rule on a stepped clock, rapid fire, the shots of a type that can be
// hit, and the launch of guided and unguided shots from a fire point toward a moving target.

#include "game/world/objects/Weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "game/world/GameClasses.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/WeaponStats.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/PlayerWeapon.h"
#include "game/world/objects/Projectile.h"
#include "samples/game/MeshBuilder.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TestWorld.h"

namespace weapon_test {

namespace {

using halvorn::test::TestWorld;

// Detaches what the world's dynamic root still holds, so that the test's engine objects go with it.
void EmptyDynamicRoot(TestWorld& world) {
    for (std::uint32_t i = 0; i < world.dynamicRoot->GetArrayCount(); ++i) {
        world.dynamicRoot->DetachChildAt(i);
    }
}

// A weapon whose shots always leave, counted.
class CountingWeapon : public Weapon {
public:
    using Weapon::Weapon;
    // Counts and reports success without spawning anything, so the timing tests see only the
    // weapon's refire and burst rules.
    bool Fire() override {
        ++shots;
        return true;
    }
    int shots = 0;
};

SgNode* Node(const char* name, const SgVector3& at = {}) {
    auto* node = new SgNode;
    node->SetName(name);
    node->SetLocalTranslation(at);
    return node;
}

// Wraps the type entries in a TypeStats root and reads them from memory; ASSERT_TRUE returns only
// from this helper, so after a failed open the caller goes on with the table as it was.
void LoadTypes(ObjStatsTable& table, const std::string& body) {
    std::string text = "<TypeStats>" + body + "</TypeStats>";
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    ASSERT_TRUE(reader.OpenStream(stream, nullptr));
    table.Load(reader);
}

class WeaponTest : public halvorn::test::EngineTest {
protected:
    // Both class registries are filled once for the suite, before any fixture loads types or
    // builds models.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
    }
    void SetUp() override {
        EngineTest::SetUp();
        // A gun of one turret with one fire point 5 ahead of the root, its z axis along x.
        SgNode* gun = Node("Gun");
        // The turret at 4 plus the fire point at 1 puts the muzzle 5 ahead of the root, the origin
        // the launch tests use.
        SgNode* turret = Node("Turret_1", {4, 0, 0});
        SgNode* point = Node("FirePoint_1", {1, 0, 0});
        SgMatrix3x3 zAlongX;
        // The third column, (1, 0, 0), is where the point's local z axis goes, so a shot along
        // that axis travels along the root's x.
        zAlongX.SetColumns({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
        point->SetLocalRotation(zAlongX);
        turret->AttachChild(point);
        gun->AttachChild(turret);
        library_.AddScene("Gun", gun);
        SgNode* bolt = Node("Bolt");
        halvorn::samples::MeshBuilder mesh;
        // A unit box gives the bolt model a nonzero radius, which the unguided launch test needs
        // for its start offset.
        mesh.AddBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        bolt->AttachChild(mesh.Build("BoltMesh"));
        library_.AddScene("Bolt", bolt);
        library_.AddScene("Target", Node("Target"));
        // Three projectile types: Bolt with no turn rate, Missile turning 90 degrees a second, and
        // Flak that can be hit.
        LoadTypes(types_, R"(<Type><Name>Bolt</Name><Type>Projectile</Type><Model>Bolt</Model></Type>
            <Type><Name>Missile</Name><Type>Projectile</Type><Model>Bolt</Model>
              <ProjectileData><DegreesPerSecond>90</DegreesPerSecond></ProjectileData></Type>
            <Type><Name>Flak</Name><Type>Projectile</Type><Model>Bolt</Model>
              <ProjectileData><CanBeHit>true</CanBeHit></ProjectileData></Type>)");
        // The weapon's projectile type and model are looked up through the world, so these are set
        // before any weapon fires.
        world_.models = &library_;
        world_.types = &types_;
        owner_ = std::make_unique<ComponentObj>(&ownerType_);
        owner_->SetModel(library_.CreateModel("Gun"), 1);
        world_.Add(*owner_);
        owner_->GetRootNode()->Update(0.0f, false);
        // Turret_1 is flagged as firing; weapons on index 0 shoot from its fire point, while index
        // 2, used later, has none.
        owner_->FindComponent("Turret_1")->SetFlag(Component::FLAG_FIRING, true);
    }
    void TearDown() override {
        // The list is copied because RemoveObject changes world_.objects; owner_ and target_ are
        // skipped since their unique_ptrs release them just after.
        for (BaseObj* object : std::vector<BaseObj*>(world_.objects)) {
            if (object != owner_.get() && object != target_.get()) {
                world_.RemoveObject(*object);
            }
        }
        owner_.reset();
        target_.reset();
        EmptyDynamicRoot(world_);
        types_.DeleteAll();
        library_.RemoveAll();
        EngineTest::TearDown();
    }
    // The frames (of 1/32 s) in which the weapon fired, up to `last`.
    std::vector<int> ShotFrames(Weapon& weapon, int last) {
        std::vector<int> frames;
        for (int frame = 0; frame <= last; ++frame) {
            world_.time = static_cast<float>(frame) / 32.0f;
            if (weapon.Update()) {
                frames.push_back(frame);
            }
        }
        return frames;
    }
    // A target 100 ahead of the gun's root, riding at `velocity`.
    MovingObj& Target(const SgVector3& velocity) {
        // Each call replaces the previous target; it is made without stats and held by target_,
        // which TearDown releases itself.
        target_ = std::make_unique<MovingObj>();
        target_->SetModel(library_.CreateModel("Target"), 1);
        target_->GetRootNode()->SetLocalTranslation({100, 0, 0});
        target_->SetVelocity(velocity);
        target_->GetRootNode()->Update(0.0f, false);
        return *target_;
    }

    halvorn::test::ScopedGameCloneNaming naming_;
    ModelLibrary library_;
    ObjStatsTable types_;
    ObjStats ownerType_;
    TestWorld world_;
    std::unique_ptr<ComponentObj> owner_;
    std::unique_ptr<MovingObj> target_;
};

// At 32 frames a second a round delay of 0.2 s is 6.4 frames, so the first frame past it is 7; the
// 0.25 s case shows that exactly 8 frames is not enough, giving 9, and bursts of three at 0, 7 and
// 14 resume 64 frames, 2 s, after the last shot.
TEST_F(WeaponTest, ShotsFollowTheRoundAndBurstDelays) {
    const struct {
        const char* name;
        std::int32_t rounds;
        float roundDelay, burstDelay;
        bool rapid;
        int last;
        std::vector<int> frames;
    } cases[] = {
        {"bursts of three", 3, 0.2f, 2.0f, false, 160, {0, 7, 14, 78, 85, 92, 156}},
        {"no bursts", 0, 0.2f, 2.0f, false, 30, {0, 7, 14, 21, 28}},
        {"negative rounds are no bursts", -1, 0.2f, 2.0f, false, 30, {0, 7, 14, 21, 28}},
        {"exactly the delay is not enough", 0, 0.25f, 0.0f, false, 20, {0, 9, 18}},
        {"rapid fire shortens the round delay", 0, 1.0f, 0.0f, true, 60, {0, 25, 50}},
        {"rapid fire shortens the burst delay", 1, 0.1f, 2.0f, true, 100, {0, 48, 96}},
        {"a burst delay of 0 stays", 1, 0.1f, 0.0f, true, 8, {0, 3, 6}},
    };
    // For rapid fire, 25 is the first frame past 0.75 s and 48 frames is 1.5 s, three quarters of
    // each delay; 0.1 s with no burst delay becomes 0.075 s, 2.4 frames, so shots fall every 3
    // frames. Each case builds a fresh weapon on a clock starting at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WeaponStats stats;
        stats.roundsInBurst = c.rounds;
        stats.delayBetweenRounds = c.roundDelay;
        stats.delayBetweenBursts = c.burstDelay;
        stats.projectile = "Bolt";
        CountingWeapon weapon(stats);
        weapon.SetOwner(owner_.get(), 0);
        weapon.SetRapidFire(c.rapid);
        EXPECT_EQ(ShotFrames(weapon, c.last), c.frames);
    }
}

TEST_F(WeaponTest, ShotsThatCanBeHitWaitForTheServerElsewhere) {
    WeaponStats stats;
    stats.projectile = "Flak";
    CountingWeapon weapon(stats);
    weapon.SetOwner(owner_.get(), 0);
    // With local spawning not allowed, a type that can be hit yields no shot in any frame.
    world_.localSpawnAllowed = false;
    EXPECT_TRUE(ShotFrames(weapon, 40).empty());
    // After frame 1 the next shot comes at 34, since 32 frames is exactly the 1 s delay and not
    // enough.
    stats.projectile = "Bolt";
    // The default delay of 1 s: the first shot needs a hair more than a second since -1.
    EXPECT_EQ(ShotFrames(weapon, 40), (std::vector<int>{1, 34}));
}

TEST_F(WeaponTest, AnUnguidedShotLeadsAMovingTarget) {
    WeaponStats stats;
    stats.projectile = "Bolt";
    stats.launchSpeed = 300.0f;
    Weapon weapon(stats);
    weapon.SetOwner(owner_.get(), 0);
    // The target sits 100 ahead along x and drifts at 10 along y; linking it to the owner makes it
    // what the weapon aims at.
    MovingObj& target = Target({0, 10, 0});
    owner_->SetLinkedObjectId(target.GetObjectId());
    ASSERT_TRUE(weapon.Fire());
    // spawned counts the projectiles the world was asked to create, and the newest entry in its
    // object list is taken to be that shot.
    ASSERT_EQ(world_.spawned, 1);
    auto* shot = TGObjectCast<Projectile>(world_.objects.back());
    ASSERT_NE(shot, nullptr);
    // From the fire point at (5, 0, 0) toward the target's root: along x, plus the target's drift.
    const SgVector3 velocity = shot->GetRootNode()->GetLocalVelocity();
    EXPECT_FLOAT_EQ(velocity.x, 300.0f);
    EXPECT_FLOAT_EQ(velocity.y, 10.0f);
    EXPECT_FLOAT_EQ(velocity.z, 0.0f);
    EXPECT_EQ(shot->GetFirerId(), owner_->GetObjectId());
    EXPECT_EQ(shot->GetLinkedObjectId(), target.GetObjectId());
    EXPECT_EQ(shot->GetSide(), owner_->GetSide());
    // It starts clear of the muzzle by its own radius, pointed at the target.
    const SgVector3 at = shot->GetRootNode()->GetLocalTranslation();
    ASSERT_GT(shot->GetModel()->GetRadius(), 0.0f);
    EXPECT_FLOAT_EQ(at.x, 5.0f + shot->GetModel()->GetRadius());
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    // Entry (0, 0) of 1 means the shot's x axis lies along the root's x, toward the target
    // straight ahead.
    EXPECT_FLOAT_EQ(shot->GetRootNode()->GetLocalRotation().GetEntry(0, 0), 1.0f);
}

TEST_F(WeaponTest, AGuidedShotLeavesAlongTheFirePointsAxis) {
    WeaponStats stats;
    stats.projectile = "Missile";
    stats.launchSpeed = 50.0f;
    Weapon weapon(stats);
    weapon.SetOwner(owner_.get(), 0);
    MovingObj& target = Target({0, 0, 0});
    target.GetRootNode()->SetLocalTranslation({5, 100, 0});  // off to the side: a guided shot ignores it
    target.GetRootNode()->Update(0.0f, false);
    owner_->SetLinkedObjectId(target.GetObjectId());
    // The velocity should be 50 along the fire point's z axis, which the rotation in SetUp turns
    // onto x.
    ASSERT_TRUE(weapon.Fire());
    const auto* shot = TGObjectCast<Projectile>(world_.objects.back());
    ASSERT_NE(shot, nullptr);
    const SgVector3 velocity = shot->GetRootNode()->GetLocalVelocity();
    EXPECT_NEAR(velocity.x, 50.0f, 1e-4f);
    EXPECT_NEAR(velocity.y, 0.0f, 1e-4f);
}

TEST_F(WeaponTest, WithoutATargetOnlyAnEnemyShootsAtAPlayer) {
    WeaponStats stats;
    stats.projectile = "Bolt";
    Weapon weapon(stats);
    weapon.SetOwner(owner_.get(), 0);
    // The player has no stats, only a model, and is known to the world only through its players
    // list.
    PlayerObj player;
    player.SetModel(library_.CreateModel("Target"), 1);
    world_.players.push_back(&player);
    // A friendly owner with no linked target does not fire; an enemy one picks a player, counted
    // by playerPicks.
    owner_->SetSide(BaseObj::FRIENDLY);
    EXPECT_FALSE(weapon.Fire());
    owner_->SetSide(BaseObj::ENEMY);
    EXPECT_TRUE(weapon.Fire());
    EXPECT_EQ(world_.playerPicks, 1);
    // No fire point for the weapon: no shot.
    weapon.SetOwner(owner_.get(), 2);
    EXPECT_FALSE(weapon.Fire());
}

TEST_F(WeaponTest, APlayersShotFliesFromTheRigThroughTheCrossHair) {
    WeaponStats stats;
    stats.projectile = "Bolt";
    stats.launchSpeed = 200.0f;
    // The craft carries the same gun model, so its fire point also sits at (5, 0, 0), yet the
    // expected shot starts from the view rig.
    auto craft = std::make_unique<PlayerObj>(&ownerType_);
    craft->SetModel(library_.CreateModel("Gun"), 1);
    world_.Add(*craft);
    craft->GetRootNode()->Update(0.0f, false);
    craft->FindComponent("Turret_1")->SetFlag(Component::FLAG_FIRING, true);
    SgPointer<SgNode> crossHair(Node("cross-hair", {30, 40, 10}));
    crossHair->Update(0.0f, false);
    craft->SetCrossHairNode(crossHair.Get());
    world_.hasView = true;
    world_.view.position = {0, 0, 10};
    world_.view.velocity = {7, 0, 0};
    auto weapon = std::make_unique<PlayerWeapon>(stats);
    PlayerWeapon& gun = *weapon;
    // gun keeps a reference to the weapon, whose unique_ptr passes to the craft here.
    craft->SetWeapon(0, std::move(weapon));
    ASSERT_TRUE(gun.Fire());
    const auto* shot = TGObjectCast<Projectile>(world_.objects.back());
    ASSERT_NE(shot, nullptr);
    // From the rig at (0, 0, 10) through (30, 40, 10): the unit (0.6, 0.8, 0) at 200, plus the rig.
    const SgVector3 velocity = shot->GetRootNode()->GetLocalVelocity();
    // The unit (0.6, 0.8, 0) × 200 is (120, 160, 0); adding the rig's velocity (7, 0, 0) gives 127
    // along x.
    EXPECT_NEAR(velocity.x, 127.0f, 1e-3f);
    EXPECT_NEAR(velocity.y, 160.0f, 1e-3f);
    EXPECT_NEAR(velocity.z, 0.0f, 1e-3f);
    EXPECT_EQ(shot->GetFirerId(), craft->GetObjectId());
    // The craft's unique_ptr releases it when the test returns, before TearDown walks
    // world_.objects, so the shot is removed and the craft taken out of the list here.
    world_.RemoveObject(*world_.objects.back());
    std::erase(world_.objects, craft.get());
}

}  // namespace

}  // namespace weapon_test
