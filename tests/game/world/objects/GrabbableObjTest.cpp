// Pick-ups: their 15 seconds of life, a held one following its holder, and what each kind does
// when a player collects it (shield, rapid fire, voices, the award of the type's points at the
// pick-up point).

#include "game/world/objects/GrabbableObj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/Globals.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/objects/PlayerObj.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TestWorld.h"

namespace grabbable_obj_test {

namespace {

// The "Thing" scene is a single named node with nothing under it, which is enough to give each
// object a model.
SgNode* Scene(const char* name) {
    auto* node = new SgNode;
    node->SetName(name);
    return node;
}

// Lets go of what the objects left under the world's node.
void DetachAll(SgNode& node) {
    // Walking from the last slot down stops the unsigned index at 1 instead of letting it wrap
    // below zero, and empty slots are skipped.
    for (std::uint32_t i = node.GetArrayCount(); i > 0; --i) {
        if (SgAVObject* child = node.GetAt(i - 1)) {
            node.DetachChild(child);
        }
    }
}

class GrabbableObjTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        library_ = std::make_unique<ModelLibrary>();
        library_->AddScene("Thing", Scene("thing"));
        // A full shield lasts 6 seconds and rapid fire 4; the late pick-up test subtracts its
        // delays from these.
        globals_.shieldTime[0] = 6.0f;
        globals_.refireTime[0] = 4.0f;
        player_ = Make<PlayerObj>(&playerType_);
        // record_ serves as the player's statistics, and a pick-up of kind k is counted at
        // record_[1 + k].
        player_->SetStatistics(record_);
        pickUp_ = Make<GrabbableObj>(&cellType_);
    }
    void TearDown() override {
        // The objects are released first, then whatever they left under the world's dynamic root
        // is detached, and only after that does the library go.
        pickUp_.reset();
        player_.reset();
        DetachAll(*world_.dynamicRoot);
        library_.reset();
        EngineTest::TearDown();
    }
    template <class T>
    std::unique_ptr<T> Make(ObjStats* type) {
        auto object = std::make_unique<T>(type);
        object->SetModel(library_->CreateModel("Thing"), 1);
        world_.Add(*object);
        return object;
    }

    halvorn::test::ScopedGameCloneNaming naming_;
    Globals& globals_ = Globals::Instance();
    // Members are built in declaration order, so restore_ captures the global times before SetUp
    // changes them, and puts them back when the fixture is destroyed.
    halvorn::test::ScopeExit restore_{[this, shield = globals_.shieldTime[0], refire = globals_.refireTime[0]] {
        globals_.shieldTime[0] = shield;
        globals_.refireTime[0] = refire;
    }};
    std::unique_ptr<ModelLibrary> library_;
    halvorn::test::TestWorld world_;
    ObjStats playerType_;
    ObjStats cellType_;
    std::int32_t record_[13] = {};
    std::unique_ptr<PlayerObj> player_;
    std::unique_ptr<GrabbableObj> pickUp_;
};

TEST_F(GrabbableObjTest, AFreePickUpGoesAtExactlyFifteenSecondsAndAHeldOneNever) {
    world_.frameTime = 0.25f;
    int frame = 1;
    // Frames 1 to 59 reach 0.25 to 14.75 seconds, and the pick-up must still exist at each; at
    // 15.0 it is gone.
    for (; frame < 60; ++frame) {
        pickUp_->Update(0.25f * static_cast<float>(frame));
        ASSERT_FALSE(pickUp_->IsDestroyed()) << "gone at " << 0.25f * static_cast<float>(frame) << " s";
    }
    pickUp_->Update(15.0f);
    EXPECT_TRUE(pickUp_->IsDestroyed());

    auto held = Make<GrabbableObj>(&cellType_);
    held->SetGrabberId(player_->GetObjectId());
    player_->GetRootNode()->SetLocalTranslation({5.0f, 6.0f, 7.0f});
    player_->GetRootNode()->Update(0.0f, true);
    // Held by the player, the pick-up keeps its full life through nearly 50 seconds and takes the
    // holder's position (5, 6, 7).
    for (frame = 1; frame < 200; ++frame) {
        held->Update(0.25f * static_cast<float>(frame));
    }
    EXPECT_FALSE(held->IsDestroyed());
    EXPECT_EQ(held->GetRemainingLife(), GrabbableObj::kLifetime);
    EXPECT_EQ(held->GetRootNode()->GetLocalTranslation(), SgVector3(5.0f, 6.0f, 7.0f));
}

TEST_F(GrabbableObjTest, EachKindGivesItsVoicesAndAwardsTheTypesPointsAtThePickUpPoint) {
    const struct {
        std::int32_t kind;
        std::vector<std::string> voices;
        std::int32_t scoreKind;
    } cases[] = {
        {GrabbableObj::CELL, {"CellGrabbed"}, 2},
        {GrabbableObj::SHIELD_CELL, {"ShieldGrabbed", "CellGrabbed"}, 2},
        {GrabbableObj::REFIRE_CELL, {"RefireGrabbed", "CellGrabbed"}, 2},
        {GrabbableObj::SMART_BOMB_CELL, {"SmartBombGrabbed", "CellGrabbed"}, 2},
        {GrabbableObj::ALIEN, {"MoteGrabbed"}, 1},
        {GrabbableObj::VILLAIN, {}, 1},
    };
    const SgVector3 at{1.0f, 2.0f, 3.0f};
    // Each call passes 250 points, which come back as the award and the score. Shield, rapid-fire
    // and smart-bomb cells speak their own line before "CellGrabbed", an alien speaks
    // "MoteGrabbed", and a villain says nothing. Cells score as kind 2 and the rest as kind 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        world_.voices.clear();
        world_.awards.clear();
        // record_[0] is cleared before each case, and the score is expected at 250 each time.
        record_[0] = 0;
        EXPECT_EQ(GrabbableObj::ApplyPickup(player_.get(), &world_, c.kind, 250, 3, 0.0f, at), 250);
        std::vector<std::string> voices;
        for (const auto& [trigger, word] : world_.voices) {
            voices.push_back(trigger);
        }
        EXPECT_EQ(voices, c.voices);
        ASSERT_EQ(world_.awards.size(), 1u);
        EXPECT_EQ(world_.awards[0].kind, c.scoreKind);
        EXPECT_EQ(world_.awards[0].baseScore, 250);
        EXPECT_EQ(world_.awards[0].position, at);
        EXPECT_EQ(player_->GetScore(), 250);
        EXPECT_EQ(record_[1 + c.kind], 1);
    }
    // Kind 6 and a null player both give 0 points.
    EXPECT_EQ(GrabbableObj::ApplyPickup(player_.get(), &world_, 6, 250, 3, 0.0f, at), 0);
    EXPECT_EQ(GrabbableObj::ApplyPickup(nullptr, &world_, 3, 250, 3, 0.0f, at), 0);
}

TEST_F(GrabbableObjTest, ALateShieldOrRapidFireIsShorterByTheDelay) {
    world_.time = 20.0f;
    // A world time of 20 and a stamp of 19.5 make the shield half a second late, so 6 - 0.5 leaves
    // 5.5, and the player is indestructible meanwhile.
    GrabbableObj::ApplyPickup(player_.get(), &world_, GrabbableObj::SHIELD_CELL, 0, 0, 19.5f, {});
    EXPECT_FLOAT_EQ(player_->GetShieldTimeLeft(), 5.5f);
    EXPECT_EQ(player_->GetDestructibility(), BaseObj::INDESTRUCTIBLE);
    // A stamp of 19 is one second late, so rapid fire runs for 4 - 1 = 3.
    GrabbableObj::ApplyPickup(player_.get(), &world_, GrabbableObj::REFIRE_CELL, 0, 0, 19.0f, {});
    EXPECT_FLOAT_EQ(player_->GetPowerUpTimeLeft(), 3.0f);
    // A stamp from the future is not late at all.
    GrabbableObj::ApplyPickup(player_.get(), &world_, GrabbableObj::REFIRE_CELL, 0, 0, 25.0f, {});
    // The 7 is the 3 still left plus a full 4, so a second rapid fire adds to the time remaining.
    EXPECT_FLOAT_EQ(player_->GetPowerUpTimeLeft(), 7.0f);
}

TEST_F(GrabbableObjTest, TheCollectingPlayerScoresTheTypesPoints) {
    // Collect awards the type's points to the collecting player and adds them to its score.
    cellType_.points = 75;
    pickUp_->SetKind(GrabbableObj::ALIEN);
    pickUp_->Collect(player_.get());
    ASSERT_EQ(world_.awards.size(), 1u);
    EXPECT_EQ(world_.awards[0].baseScore, 75);
    EXPECT_EQ(world_.awards[0].player, player_.get());
    EXPECT_EQ(player_->GetScore(), 75);
}

}  // namespace

}  // namespace grabbable_obj_test
