// Effects: the effects file with its dropped entries, the duration from the scene's controllers,
// clones attached and scaled or placed in the world and drifting, and their removal once their
// time is up.

#include "game/world/library/EffectLibrary.h"

#include <gtest/gtest.h>

#include "engine/animation/SgKeyframeController.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/library/Effect.h"
#include "game/world/library/EffectClone.h"
#include "samples/game/SceneKit.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace effect_library_test {

namespace {

using halvorn::samples::AddPath;
using halvorn::samples::NamedNode;

// Only "Flash", "Plain" and "Still" survive loading. One entry has no name, "NoFile" has no
// filename, "Missing" names a file that is never written, and "Outside" climbs out of the install
// folder with "..". "Plain" reuses the flash scene but has no default radius.
constexpr const char* kEffects =
    "<Effects>"
    "<Effect><Name>Flash</Name><Filename>effects/flash.scn</Filename>"
    "<DefaultRadius>2</DefaultRadius></Effect>"
    "<Effect><Name>Plain</Name><Filename>effects/flash.scn</Filename></Effect>"
    "<Effect><Name>Still</Name><Filename>effects/still.scn</Filename></Effect>"
    "<Effect><Filename>effects/flash.scn</Filename></Effect>"
    "<Effect><Name>NoFile</Name></Effect>"
    "<Effect><Name>Missing</Name><Filename>effects/missing.scn</Filename></Effect>"
    "<Effect><Name>Outside</Name><Filename>../effects/flash.scn</Filename></Effect>"
    "</Effects>";

// Each test gets a temporary install folder with two saved effect scenes and the effects file,
// plus a library loaded from it. It also gets a "holder" node at (10, 0, 0) under the test world's
// dynamic root, which attached clones hang from and placed clones are positioned by.
class EffectLibraryTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        // The folder must exist before the saves below write into it.
        std::filesystem::create_directories(folder_.Path() / "effects");
        // One second of movement on a part of the flash; nothing moves in the still one.
        SgNode* flash = NamedNode("flash");
        SgNode* part = NamedNode("part");
        // The part's path ends at one second, which gives "Flash" its duration of 1. "Still" has
        // no controllers and so has a duration of 0.
        AddPath(*part, {{0.0f, {0, 0, 0}}, {1.0f, {1, 0, 0}}}, {}, false);
        flash->AttachChild(part);
        Save("effects/flash.scn", flash);
        SgNode* still = NamedNode("still");
        still->AttachChild(NamedNode("part"));
        Save("effects/still.scn", still);
        folder_.Write("data/effects.xml", kEffects);
        library_ = std::make_unique<EffectLibrary>();
        ASSERT_TRUE(library_->Load("Data/effects.xml"));
        node_ = NamedNode("holder", {10, 0, 0});
        // Attached and updated at time 0, so the holder's world position is current before any
        // effect is placed relative to it.
        world_.dynamicRoot->AttachChild(node_.Get());
        world_.dynamicRoot->Update(0.0f, false);
    }
    void TearDown() override {
        library_.reset();
        world_.dynamicRoot->DetachChild(node_.Get());
        node_ = nullptr;
        EngineTest::TearDown();
    }
    // Saves a scene as the single top object of a stream, under a path in the install folder. A
    // failed save ends only this helper, and the test itself carries on.
    void Save(const char* name, SgNode* root) {
        SgStream stream;
        stream.InsertTopObject(root);
        ASSERT_TRUE(stream.Save(folder_.File(name).c_str()));
    }

    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    std::unique_ptr<EffectLibrary> library_;
    SgPointer<SgNode> node_;
    halvorn::test::TestWorld world_;
    halvorn::test::ScopedGameCloneNaming naming_;
};

// Find matches "FLASH" to "Flash" whatever the case. The loaded root is named "Loaded Effect", not
// after the saved scene's "flash".
TEST_F(EffectLibraryTest, LoadsTheEntriesThatReadWithTheirDurationsAndStoppedControllers) {
    EXPECT_EQ(library_->GetCount(), 3u);
    const Effect* flash = library_->Find("FLASH");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetDuration(), 1.0f);
    EXPECT_EQ(flash->GetDefaultRadius(), 2.0f);
    EXPECT_STREQ(flash->GetRoot()->GetName(), "Loaded Effect");
    // With no DefaultRadius in the file, the value is 0.
    EXPECT_EQ(library_->Find("Plain")->GetDefaultRadius(), 0.0f);
    EXPECT_EQ(library_->Find("Still")->GetDuration(), 0.0f);
    // Each dropped entry is absent altogether, not present with an empty scene.
    for (const char* dropped : {"NoFile", "Missing", "Outside"}) {
        EXPECT_EQ(library_->Find(dropped), nullptr) << dropped;
    }
    const SgAVObject* part = flash->GetRoot()->GetObjectByName("part");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->GetControllers(), nullptr);
    // The stored effect keeps its controllers stopped and set to APP_INIT. A clone's copy is made
    // active, as checked further down.
    EXPECT_FALSE(part->GetControllers()->IsActive());
    EXPECT_EQ(part->GetControllers()->GetAnimType(), SgTimeController::APP_INIT);
}

TEST_F(EffectLibraryTest, AttachedClonesScaleByRadiusOverDefaultRadiusAndPlacedOnesDoNot) {
    // The clones' start time is read from the world's time at the moment of playing.
    world_.time = 3.0f;
    // Attached with radius 6 over the default radius 2, so the clone's root is scaled by 6 / 2 =
    // 3. The offset (1, 2, 3) becomes its local translation under the holder.
    const std::uint32_t scaled = library_->PlayEffect("Flash", node_.Get(), {1, 2, 3}, &world_, true, 6.0f, nullptr);
    const std::uint32_t plain = library_->PlayEffect("Plain", node_.Get(), {0, 0, 0}, &world_, true, 6.0f, nullptr);
    // Not attached, so the clone goes under the dynamic root, unscaled. It sits at the holder's
    // world position plus the offset: (10, 0, 0) + (1, 2, 3) = (11, 2, 3).
    const std::uint32_t placed = library_->PlayEffect("Flash", node_.Get(), {1, 2, 3}, &world_, false, 6.0f, nullptr);
    ASSERT_NE(scaled, 0u);
    ASSERT_NE(plain, 0u);
    ASSERT_NE(placed, 0u);

    const EffectClone* a = library_->Find("Flash")->FindClone(scaled);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsAttached());
    EXPECT_EQ(a->GetRoot()->GetParent(), node_.Get());
    EXPECT_EQ(a->GetRoot()->GetLocalScale(), 3.0f);
    EXPECT_EQ(a->GetRoot()->GetLocalTranslation(), SgVector3(1, 2, 3));
    EXPECT_EQ(a->GetStartTime(), 3.0f);
    const SgAVObject* part = a->GetRoot()->GetObjectByName("part");
    // Unlike the stored effect's controllers, the clone's controllers are active.
    EXPECT_TRUE(part->GetControllers()->IsActive());

    // "Plain" has a default radius of 0, and its clone keeps a scale of 1 even though the radius
    // asked for is 6.
    EXPECT_EQ(library_->Find("Plain")->FindClone(plain)->GetRoot()->GetLocalScale(), 1.0f);

    const EffectClone* c = library_->Find("Flash")->FindClone(placed);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->IsAttached());
    EXPECT_EQ(c->GetRoot()->GetParent(), world_.dynamicRoot.Get());
    EXPECT_EQ(c->GetRoot()->GetLocalScale(), 1.0f);
    EXPECT_EQ(c->GetRoot()->GetLocalTranslation(), SgVector3(11, 2, 3));

    // An unknown name and a null name each give id 0 and create no clone.
    EXPECT_EQ(library_->PlayEffect("Nothing", node_.Get(), {0, 0, 0}, &world_, true, 1.0f, nullptr), 0u);
    EXPECT_EQ(library_->PlayEffect(nullptr, node_.Get(), {0, 0, 0}, &world_, true, 1.0f, nullptr), 0u);
}

// In these calls, the second argument of Update acts as the step that moves drifting clones. The
// first argument is the time that ends clones.
TEST_F(EffectLibraryTest, PlacedClonesDriftAndEveryCloneEndsOnceItsTimeIsUp) {
    const SgVector3 velocity{0, 10, 0};
    // Placed with no holder at the origin, with a velocity of 10 along y.
    const std::uint32_t drifting = library_->PlayEffect("Flash", nullptr, {0, 0, 0}, &world_, false, 1.0f, &velocity);
    const std::uint32_t held = library_->PlayEffect("Flash", node_.Get(), {0, 0, 0}, &world_, true, 1.0f, &velocity);
    const std::uint32_t still = library_->PlayEffect("Still", node_.Get(), {0, 0, 0}, &world_, true, 1.0f, nullptr);
    Effect* flash = library_->Find("Flash");
    library_->Update(0.0f, 0.1f);
    // The drift is velocity times the step: 10 × 0.1 = 1 along y.
    EXPECT_EQ(flash->FindClone(drifting)->GetRoot()->GetLocalTranslation(), SgVector3(0, 1, 0));
    // The attached clone ignores the velocity it was given.
    EXPECT_EQ(flash->FindClone(held)->GetRoot()->GetLocalTranslation(), SgVector3(0, 0, 0));
    EXPECT_NE(FindObjectById(still), nullptr);

    // An effect without controllers goes as soon as any time has passed.
    library_->Update(0.01f, 0.0f);
    // The still clone started at 0 with a duration of 0, so 0.01 is already past its end.
    EXPECT_EQ(FindObjectById(still), nullptr);

    // 0.99 is short of the flash's end at 0 + 1, so both flash clones stay. Only 1.01 removes
    // them.
    library_->Update(0.99f, 0.0f);
    EXPECT_EQ(flash->GetCloneCount(), 2);
    library_->Update(1.01f, 0.0f);
    EXPECT_EQ(flash->GetCloneCount(), 0);
    EXPECT_EQ(FindObjectById(drifting), nullptr);
    EXPECT_EQ(FindObjectById(held), nullptr);
    // Removal takes the attached clone off the holder and the placed clone off the dynamic root,
    // leaving only the holder there.
    EXPECT_EQ(node_->GetChildCount(), 0u);
    EXPECT_EQ(world_.dynamicRoot->GetChildCount(), 1u);
}

}  // namespace

}  // namespace effect_library_test
