// The player's craft in the generated training mission (no renderer): it starts on its chase point,
// chases the aim at its type's speed while keeping its distance from the camera, carries a cloud of
// space dust, shows its shield steadily and then blinking in the last second, and its aim picks the
// part of a raider the cross-hair rests on.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgCamera.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/mission/SpaceDust.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/Component.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/PlayerObj.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace player_in_mission_test {

namespace {

float Distance(const SgVector3& a, const SgVector3& b) { return SgVec3::Length(a - b); }

SgVector3 Unit(SgVector3 v) {
    SgVec3::Normalize(v);
    return v;
}

class PlayerInMissionTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        halvorn::samples::WriteGameContent(Installation().Path().string());
    }
    static halvorn::test::TempDir& Installation() {
        static halvorn::test::TempDir folder;
        return folder;
    }
    void SetUp() override {
        EngineTest::SetUp();
        models_.Load("data/trainingassets.xml");
        effects_.Load("data/effects.xml");
        types_.Load("data/types.xml");
        weapons_.Load("data/weapons.xml");
        world_ = std::make_unique<Region>(globals_, &models_, &effects_, &types_, &weapons_, nullptr);
        ASSERT_TRUE(world_->LoadMission("data/trainingtimeline.xml", nullptr, 1, 2));
        player_ = world_->GetLocalPlayer();
        ASSERT_NE(player_, nullptr);
        ASSERT_NE(player_->GetStats(), nullptr);
    }
    void TearDown() override {
        world_.reset();
        models_.RemoveAll();
        effects_.RemoveAll();
        types_.DeleteAll();
        weapons_.DeleteAll();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    // Where the craft chases: a third of the aim distance toward the cross-hair, 8 below the view.
    SgVector3 ChasePoint() const {
        const SgCamera& camera = *world_->GetMainCamera();
        const SgVector3 eye = camera.GetWorldTranslation();
        const SgVector3 toAim = Unit(player_->GetCrossHairNode()->GetWorldTranslation() - eye);
        return eye + toAim * (0.33f * Camera::kAimDistance) - camera.GetWorldRotation().GetColumn(1) * 8.0f;
    }
    SgVector3 Eye() const { return world_->GetMainCamera()->GetWorldTranslation(); }
    // Aim offsets that put the cross-hair on the line from the camera to `point` (the cross-hair
    // hangs beside the camera, at the aim distance along its parent's x axis), placed by an update
    // of the same moment.
    void AimAt(const SgVector3& point, float time) {
        const SgNode& mount = *world_->GetMainCamera()->GetParent();
        const SgVector3 local = mount.GetWorldRotation().Transpose() * (point - mount.GetWorldTranslation());
        const float d = player_->GetAimDistance();
        player_->SetAimOffsets(d * local.z / local.x, d * local.y / local.x);
        world_->Update(time, 0.0f);
    }
    SgVector3 Craft() const { return player_->GetRootNode()->GetLocalTranslation(); }

    halvorn::test::ScopedInstallFolder here_{Installation().Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    Globals globals_;
    ModelLibrary models_;
    EffectLibrary effects_;
    ObjStatsTable types_;
    WeaponStatsTable weapons_;
    std::unique_ptr<Region> world_;
    PlayerObj* player_ = nullptr;
};

TEST_F(PlayerInMissionTest, TheFirstUpdatePutsTheCraftOnItsChasePoint) {
    world_->Update(0.0f, 0.0f);
    EXPECT_LT(Distance(Craft(), ChasePoint()), 1e-3f);
    EXPECT_NE(player_->GetCrossHairNode(), nullptr);
    EXPECT_NE(player_->GetCameraAimNode(), nullptr);
    EXPECT_NE(player_->GetOwnedNetPlayerObject(), nullptr);
}

TEST_F(PlayerInMissionTest, TheCraftChasesAtItsSpeedAndKeepsItsDistanceFromTheCamera) {
    const struct {
        float speed;
        bool onChaseLine;
    } cases[] = {{10.0f, true}, {1.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "HorizontalSpeed " << c.speed);
        player_->GetStats()->horizontalSpeed = c.speed;
        world_->Update(0.0f, 0.0f);
        player_->SetAimOffsets(60.0f, 30.0f);
        world_->Update(0.2f, 0.2f);
        const SgVector3 toCraft = Unit(Craft() - Eye());
        const SgVector3 toChase = Unit(ChasePoint() - Eye());
        EXPECT_NEAR(Distance(Craft(), Eye()), 0.33f * Camera::kAimDistance, 1e-2f);
        if (c.onChaseLine) {
            EXPECT_LT(Distance(toCraft, toChase), 1e-4f) << "not on the chase line at once";
        } else {
            EXPECT_GT(Distance(toCraft, toChase), 1e-2f) << "a slow craft jumped to the chase line";
        }
        TearDown();
        SetUp();
    }
}

TEST_F(PlayerInMissionTest, TheAimPicksTheRaidersPartUnderTheCrossHair) {
    constexpr float kStep = 1.0f / 30.0f;
    int frame = 0;
    for (; static_cast<float>(frame) * kStep <= 6.0f; ++frame) {
        world_->Update(static_cast<float>(frame) * kStep, frame == 0 ? 0.0f : kStep);
    }
    const float now = static_cast<float>(frame - 1) * kStep;
    auto* raider = TGObjectCast<ComponentObj>(world_->FindObject("Raider_1"));
    ASSERT_NE(raider, nullptr);
    ASSERT_TRUE(raider->IsActive());
    ASSERT_TRUE(raider->IsFiring());
    Component* turret = raider->FindComponent("Turret_1");
    Component* hull = raider->FindComponent("Hull_1");
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(hull, nullptr);
    const std::int32_t turretIndex = raider->GetComponentIndex(turret);
    const std::int32_t hullIndex = raider->GetComponentIndex(hull);
    const auto turretCentre = [turret] { return turret->GetProxy()->node->GetWorldBound().center; };
    std::int32_t index = -1;

    // The ride comes up from behind the raider, outside its gun's turn: the aim on the gun takes
    // the hull instead.
    AimAt(turretCentre(), now);
    ASSERT_TRUE(turret->HasFlag(Component::FLAG_AIM_LIMITED));
    player_->SelectAimedComponent(*raider, index);
    EXPECT_EQ(index, hullIndex);

    // Turned round and set ahead of the craft at its height, facing the ride, its gun bears: the
    // aim on it takes it; on the bow, clear of both guns, the hull.
    SgNode& root = *raider->GetRootNode();
    const SgNode& parent = *root.GetParent();
    SgMatrix3x3 halfTurn;
    halfTurn.MakeZRotation(3.1415927f);
    const SgVector3 ahead = Craft() + Unit(player_->GetCrossHairNode()->GetWorldTranslation() - Eye()) * 60.0f;
    root.SetLocalRotation(parent.GetWorldRotation().Transpose() * (halfTurn * root.GetWorldRotation()));
    root.SetLocalTranslation(ComponentObj::PointToLocal(parent, ahead));
    root.Update(now, true);
    AimAt(turretCentre(), now);
    ASSERT_FALSE(turret->HasFlag(Component::FLAG_AIM_LIMITED)) << "the gun bears on the player";
    EXPECT_EQ(player_->SelectAimedComponent(*raider, index), 1);
    EXPECT_EQ(index, turretIndex);
    AimAt(ComponentObj::PointToWorld(root, {3.0f, 0.0f, 0.0f}), now);
    EXPECT_EQ(player_->SelectAimedComponent(*raider, index), 1);
    EXPECT_EQ(index, hullIndex);

    // Shot off, the gun is passed over for the one behind it on the same line; an aim far to the
    // side of the raider takes the hull by default without resting on it.
    raider->DestroyComponent(turretIndex, player_, nullptr, false);
    AimAt(turretCentre(), now);
    EXPECT_EQ(player_->SelectAimedComponent(*raider, index), 1);
    EXPECT_EQ(index, raider->GetComponentIndex(raider->FindComponent("Turret_2")));
    const SgMatrix3x3 view = world_->GetMainCamera()->GetParent()->GetWorldRotation();
    AimAt(Eye() + view.GetColumn(0) * 100.0f + view.GetColumn(2) * 50.0f, now);
    EXPECT_EQ(player_->SelectAimedComponent(*raider, index), 0);
    EXPECT_EQ(index, hullIndex);
}

TEST_F(PlayerInMissionTest, TheLocalCraftCarriesSpaceDustThatAStillCraftDoesNotRenew) {
    SpaceDust* dust = player_->GetSpaceDust();
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->GetMoteCount(), 70);
    const auto shown = [dust] {
        int count = 0;
        for (int i = 0; i < dust->GetMoteCount(); ++i) {
            count += dust->IsMoteShown(i) ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(shown(), 35);
    EXPECT_FALSE(dust->Create(*world_)) << "a second Create";
    EXPECT_EQ(dust->GetMoteCount(), 70);
    EXPECT_EQ(world_->GetPlayer(1), nullptr);

    // A craft that does not move places no mote, however long it waits.
    world_->Update(0.0f, 0.0f);
    const SgVector3 last = dust->GetLastPosition();
    int before = shown();
    for (int frame = 0; frame < 20; ++frame) {
        dust->Update(static_cast<float>(frame) * 0.1f);
        EXPECT_LE(shown(), before);
        before = shown();
    }
    EXPECT_EQ(dust->GetLastPosition(), last);
    // Moving more than 4 units places one mote ahead.
    SgNode* root = player_->GetRootNode();
    root->SetLocalTranslation(root->GetLocalTranslation() + SgVector3{5.0f, 0.0f, 0.0f});
    root->Update(0.0f, true);
    dust->Update(2.0f);
    EXPECT_EQ(shown(), before + 1);
    EXPECT_EQ(dust->GetLastPosition(), root->GetWorldTranslation());
}

// The dust's update spares hidden motes; every mote must still stand where a whole update of the
// dust's node puts it, while the craft flies (motes spin, hide and are placed again) and after the
// node itself has moved.
TEST_F(PlayerInMissionTest, SpaceDustLeavesEveryMoteWhereAWholeUpdatePutsIt) {
    SpaceDust* dust = player_->GetSpaceDust();
    ASSERT_NE(dust, nullptr);
    world_->Update(0.0f, 0.0f);
    SgNode* node = dust->GetNode();
    const auto expectAsWholeUpdate = [&](float time, const char* when) {
        std::vector<SgXform> worlds;
        std::vector<SgSphereBound> bounds;
        for (int i = 0; i < dust->GetMoteCount(); ++i) {
            worlds.push_back(dust->GetMote(i)->GetRoot()->GetWorldTransform());
            bounds.push_back(dust->GetMote(i)->GetRoot()->GetWorldBound());
        }
        const SgSphereBound nodeBound = node->GetWorldBound();
        node->Update(time, true);
        for (int i = 0; i < dust->GetMoteCount(); ++i) {
            const SgNode* root = dust->GetMote(i)->GetRoot();
            EXPECT_TRUE(root->GetWorldTransform() == worlds[static_cast<std::size_t>(i)]) << when << ", mote " << i;
            EXPECT_TRUE(root->GetWorldBound() == bounds[static_cast<std::size_t>(i)]) << when << ", mote " << i;
        }
        EXPECT_TRUE(node->GetWorldBound() == nodeBound) << when;
    };
    SgNode* craft = player_->GetRootNode();
    int hiddenSeen = 0;
    for (int frame = 1; frame <= 40; ++frame) {
        const float time = static_cast<float>(frame) * 0.05f;
        craft->SetLocalTranslation(craft->GetLocalTranslation() + SgVector3{6.0f, 0.0f, 0.0f});
        craft->Update(time, true);
        dust->Update(time);
        for (int i = 0; i < dust->GetMoteCount(); ++i) {
            hiddenSeen += dust->IsMoteShown(i) ? 0 : 1;
        }
        expectAsWholeUpdate(time, "flying");
    }
    EXPECT_GT(hiddenSeen, 0) << "no hidden mote was ever spared";
    // The node moved with its motes left as they were: the hidden ones follow it too.
    node->SetLocalTranslation(node->GetLocalTranslation() + SgVector3{0.0f, 30.0f, 0.0f});
    dust->Update(3.0f);
    expectAsWholeUpdate(3.0f, "after the node moved");
}

TEST_F(PlayerInMissionTest, AThreeSecondShieldIsSteadyForTwoSecondsThenBlinks) {
    world_->Update(0.0f, 0.0f);
    player_->StartShield(3.0f);
    ASSERT_TRUE(player_->IsShieldShown()) << "no shield model";
    const float dt = 0.025f;
    int changes = 0;
    bool was = true;
    for (int frame = 1; frame <= 130; ++frame) {
        const float time = static_cast<float>(frame) * dt;
        world_->Update(time, dt);
        const bool now = player_->IsShieldShown();
        if (time < 2.0f - 1e-4f) {
            EXPECT_TRUE(now) << "hidden at " << time;
        } else if (time > 3.0f + 1e-4f) {
            EXPECT_FALSE(now) << "shown after its end at " << time;
        } else {
            // Shown while a whole odd number of tenths is left; frames next to a tenth's edge are
            // left out, since the shield's clock sums the frames in single precision.
            const float tenths = (3.0f - time) * 10.0f;
            if (std::fabs(tenths - std::round(tenths)) > 0.05f && time > 2.0f + 1e-4f) {
                EXPECT_EQ(now, static_cast<int>(tenths) % 2 == 1) << "at " << time;
            }
        }
        changes += now != was ? 1 : 0;
        was = now;
    }
    // Ten tenths in the last second: it goes out, on, out ... and is gone at the end.
    EXPECT_GE(changes, 9);
    EXPECT_LE(changes, 11);
    EXPECT_EQ(player_->GetDestructibility(), BaseObj::DESTRUCTIBLE);
}

}  // namespace

}  // namespace player_in_mission_test
