// Projectiles: the turn rate that fades over the end of the life, guidance limited per frame and
// ended once the target is passed, the hit rule (never the firer, once only, through other shots
// for a type that can be hit), the voice of a missile hit on a player, and the end of a life.

#include "game/world/objects/Projectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/StaticObj.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TestWorld.h"

namespace projectile_test {

namespace {

using halvorn::test::TestWorld;

// Detaches what the world's dynamic root still holds, so that the test's engine objects go with it.
void EmptyDynamicRoot(TestWorld& world) {
    for (std::uint32_t i = 0; i < world.dynamicRoot->GetArrayCount(); ++i) {
        world.dynamicRoot->DetachChildAt(i);
    }
}

constexpr float kRate = 1.0f;  // radians per second

class ProjectileTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        auto* node = new SgNode;
        node->SetName("Dot");
        library_.AddScene("Dot", node);
        missile_.name = "Missile";
        missile_.life = 4.0f;
        missile_.fallOffTime = 3.0f;
        missile_.turnRate = kRate;
        missile_.damage = 30.0f;
        bolt_.name = "Bolt";
        bolt_.damage = 10.0f;
        flak_.name = "Flak";
        flak_.canBeHit = true;
        flak_.damage = 5.0f;
        firerType_.name = "Raider";
        world_.frameTime = 0.1f;
    }
    void TearDown() override {
        EmptyDynamicRoot(world_);
        library_.RemoveAll();
        EngineTest::TearDown();
    }
    template <class T>
    std::unique_ptr<T> Make(ObjStats* type, const SgVector3& at) {
        auto object = std::make_unique<T>(type);
        object->SetModel(library_.CreateModel("Dot"), 1);
        world_.Add(*object);
        object->GetRootNode()->SetLocalTranslation(at);
        object->GetRootNode()->Update(0.0f, false);
        return object;
    }
    std::unique_ptr<Projectile> Shot(ObjStats* type, std::uint32_t firer) {
        auto shot = Make<Projectile>(type, {});
        shot->SetFirerId(firer);
        shot->SetRemainingLife(type->life);
        return shot;
    }

    halvorn::test::ScopedGameCloneNaming naming_;
    ModelLibrary library_;
    ObjStats missile_, bolt_, flak_, firerType_;
    TestWorld world_;
};

TEST_F(ProjectileTest, TheTurnRateFadesOverTheLastSecond) {
    auto shot = Shot(&missile_, 0);
    const struct {
        float remaining, share;
    } cases[] = {{4.0f, 1.0f}, {1.5f, 1.0f}, {1.0f, 1.0f}, {0.75f, 0.75f}, {0.5f, 0.5f}, {0.25f, 0.25f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remaining);
        shot->SetRemainingLife(c.remaining);
        EXPECT_FLOAT_EQ(shot->CurrentTurnRate(), c.share * kRate);
    }
    auto bolt = Shot(&bolt_, 0);
    EXPECT_EQ(bolt->CurrentTurnRate(), 0.0f);
}

TEST_F(ProjectileTest, GuidanceTurnsNoMoreThanTheFrameAllowsAndStopsOncePassed) {
    world_.hasView = true;
    world_.view.direction = {0, -1, 0};  // the camera looks from the target toward the shot
    auto target = Make<StaticObj>(&bolt_, {0, 100, 0});
    auto shot = Shot(&missile_, 0);
    shot->SetLinkedObjectId(target->GetObjectId());
    shot->SetVelocity({-10, 0, 0});
    shot->GetRootNode()->Update(0.0f, false);
    const struct { float remaining, turned; } cases[] = {{4.0f, 0.1f * kRate}, {0.5f, 0.05f * kRate}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remaining);
        shot->SetRemainingLife(c.remaining);
        shot->SetVelocity({-10, 0, 0});
        shot->GetRootNode()->SetLocalTranslation({});
        shot->GetRootNode()->Update(0.0f, false);
        shot->Update(1.0f);
        const SgVector3 velocity = shot->GetRootNode()->GetLocalVelocity();
        EXPECT_NEAR(SgVec3::Length(velocity), 10.0f, 1e-4f);
        EXPECT_NEAR(std::atan2(velocity.y, -velocity.x), c.turned, 1e-5f);
    }
    // The target now lies ahead along the view: it has been passed, the course stays.
    world_.view.direction = {0, 1, 0};
    shot->SetVelocity({-10, 0, 0});
    shot->GetRootNode()->Update(0.0f, false);
    shot->Update(1.0f);
    EXPECT_FLOAT_EQ(shot->GetRootNode()->GetLocalVelocity().y, 0.0f);
}

TEST_F(ProjectileTest, HitsFollowTheRuleOnceOnly) {
    auto firer = Make<StaticObj>(&firerType_, {});
    auto victim = Make<StaticObj>(&firerType_, {20, 0, 0});
    victim->SetLife(100.0f);

    auto bolt = Shot(&bolt_, firer->GetObjectId());
    bolt->OnHit(firer.get(), 10.0f);  // never its own firer
    EXPECT_FALSE(bolt->IsSpent());
    EXPECT_EQ(firer->GetLife(), BaseObj::kInitialLife);

    bolt->OnCollision(victim.get(), BaseObj::COLLISION_MOVING);
    EXPECT_TRUE(bolt->IsSpent());
    EXPECT_EQ(victim->GetLife(), 90.0f);
    bolt->OnCollision(victim.get(), BaseObj::COLLISION_MOVING);  // a spent shot does no more
    EXPECT_EQ(victim->GetLife(), 90.0f);
    world_.time = 1.0f;
    bolt->Update(1.0f);  // and leaves on its next update
    EXPECT_TRUE(bolt->IsDestroyed());
    EXPECT_TRUE(bolt->IsRemoved());

    // A shot that can be hit flies on through other shots; one that cannot is spent by them.
    auto flak = Shot(&flak_, firer->GetObjectId());
    auto other = Shot(&bolt_, 0);
    flak->OnHit(other.get(), 5.0f);
    EXPECT_FALSE(flak->IsSpent());
    auto plain = Shot(&bolt_, firer->GetObjectId());
    plain->OnHit(other.get(), 5.0f);
    EXPECT_TRUE(plain->IsSpent());
}

TEST_F(ProjectileTest, OnlyAGuidedHitOnAPlayerCallsForTheMissileVoice) {
    auto firer = Make<StaticObj>(&firerType_, {});
    auto player = Make<PlayerObj>(&firerType_, {30, 0, 0});
    player->SetDestructibility(BaseObj::INDESTRUCTIBLE);
    auto rock = Make<StaticObj>(&firerType_, {40, 0, 0});
    Shot(&bolt_, firer->GetObjectId())->OnHit(player.get(), 1.0f);
    Shot(&missile_, firer->GetObjectId())->OnHit(rock.get(), 1.0f);
    EXPECT_TRUE(world_.voices.empty());
    Shot(&missile_, firer->GetObjectId())->OnHit(player.get(), 1.0f);
    ASSERT_EQ(world_.voices.size(), 1u);
    EXPECT_EQ(world_.voices[0].first, "HitByMissile");
    // A firer of the Zazazerivi's type has its own line, guided or not.
    firerType_.name = "ZAZAZERIVI";
    Shot(&bolt_, firer->GetObjectId())->OnHit(player.get(), 1.0f);
    ASSERT_EQ(world_.voices.size(), 2u);
    EXPECT_EQ(world_.voices[1].first, "HitByZazazerivi");
}

TEST_F(ProjectileTest, ALifeRunsOutWithTheFrames) {
    auto shot = Shot(&bolt_, 0);
    shot->SetRemainingLife(0.25f);
    shot->Update(0.1f);
    shot->Update(0.2f);
    EXPECT_FALSE(shot->IsDestroyed());
    shot->Update(0.3f);
    EXPECT_TRUE(shot->IsDestroyed());
}

}  // namespace

}  // namespace projectile_test
