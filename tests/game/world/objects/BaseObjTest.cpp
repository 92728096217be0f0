// The game object base: damage by destructibility and the world's rule, destruction once only
// (sound, effect, score, special target), the update and removal, movement in the parent's frame,
// visibility, links by id and the sounds of the type's slots.

#include "game/world/objects/BaseObj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "audio/sound/TGPlayGroup.h"
#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundManager.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "game/world/library/Effect.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/SpecialTargetDestroyedEvent.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/StaticObj.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "samples/game/SceneKit.h"
#include "tests/audio/SoundLibraryTestSupport.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SoundSamples.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace base_obj_test {

namespace {

using halvorn::test::TestWorld;

// Builds a bare named node with no children. The tests give it to the model library, attach it
// under another node or hold it in an SgPointer.
SgNode* Scene(const char* name) {
    auto* node = new SgNode;
    node->SetName(name);
    return node;
}

// Records the special-target events delivered for their id.
struct EventLog {
    static void Record(TGEventHandlerObject*, TGEvent* event) {
        if (auto* special = TGObjectCast<SpecialTargetDestroyedEvent>(event)) {
            seen.push_back(*special);
        }
    }
    // Keeps only the three fields the assertions read, copied out of the delivered event.
    struct Seen {
        SgVector3 position;
        float radius;
        std::int32_t remaining;
        Seen(const SpecialTargetDestroyedEvent& e) : position(e.position), radius(e.radius), remaining(e.remaining) {}
    };
    static inline std::vector<Seen> seen;
};

// The engine classes are registered once for the suite. Each test gets a fresh model library
// holding the "Thing" scene, and a base score of 250 that the destruction test expects to see in
// the award.
class BaseObjTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        library_ = std::make_unique<ModelLibrary>();
        library_->AddScene("Thing", Scene("thing"));
        stats_.points = 250;
    }
    void TearDown() override {
        library_.reset();
        EngineTest::TearDown();
    }
    // An object of the test type with a model, in the test world.
    template <class T>
    std::unique_ptr<T> Make() {
        // Every object points at the shared stats_, so a change to stats_ after Make still reaches
        // an object wherever it reads its stats, as Reset does below.
        auto object = std::make_unique<T>(&stats_);
        object->SetModel(library_->CreateModel("Thing"), 1);
        object->SetWorld(&world_);
        return object;
    }

    std::unique_ptr<ModelLibrary> library_;
    ObjStats stats_;
    TestWorld world_;
    halvorn::test::ScopedGameCloneNaming naming_;
};

// Life starts at 100. For example, 99.5 damage leaves 0.5; damageable objects stop at 1; and with
// the local rule off, 130 damage leaves -30 but the object is not destroyed.
TEST_F(BaseObjTest, DamageFollowsDestructibilityAndTheWorldsRule) {
    struct Case {
        const char* name;
        std::int32_t destructibility;
        bool localAllowed;
        float damage;
        float lifeAfter;
        bool destroyed;
    } cases[] = {
        {"exactly to zero destroys", BaseObj::DESTRUCTIBLE, true, 100.0f, 0.0f, true},
        {"short of zero lives", BaseObj::DESTRUCTIBLE, true, 99.5f, 0.5f, false},
        {"damageable is left at one", BaseObj::DAMAGEABLE, true, 150.0f, 1.0f, false},
        {"indestructible keeps its life", BaseObj::INDESTRUCTIBLE, true, 150.0f, 100.0f, false},
        {"forbidden locally stays below zero", BaseObj::DESTRUCTIBLE, false, 130.0f, -30.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The world's rule is set before a fresh object is made, so no life or destroyed flag
        // carries over between cases.
        world_.localSpawnAllowed = c.localAllowed;
        auto object = Make<StaticObj>();
        object->SetDestructibility(c.destructibility);
        object->TakeDamage(c.damage, nullptr, 0);
        EXPECT_EQ(object->GetLife(), c.lifeAfter);
        EXPECT_EQ(object->IsDestroyed(), c.destroyed);
    }
    // A player is destroyed by its own damage even where others wait for the server; a craft
    // that is destroyed spins instead of going.
    world_.localSpawnAllowed = false;
    // With the local rule still off, 100 damage turns the player into a spinning craft rather than
    // a destroyed one.
    auto player = Make<PlayerObj>();
    player->TakeDamage(100.0f, nullptr, 0);
    EXPECT_TRUE(player->IsSpinning());
    EXPECT_FALSE(player->IsDestroyed());
}

TEST_F(BaseObjTest, DestroyingTwiceScoresCountsAndAnnouncesOnce) {
    // The handler is attached for any sender and is released at the end of the first half, so
    // later destructions reach nobody.
    ASSERT_TRUE(RegisterHandlerFunction(&EventLog::Record, "BaseObjTest::Record"));
    EventLog::seen.clear();
    auto receiver = std::make_unique<TGEventHandlerObject>();
    ASSERT_TRUE(TGEventManager::Instance().GetHandlerMap().AddHandler(BaseObj::EVENT_SPECIAL_TARGET_DESTROYED,
                                                                      receiver.get(), "BaseObjTest::Record", false,
                                                                      TGHandlerEntry::AnyObject()));
    // A death effect of one second, played from the world's effect library.
    halvorn::test::TempDir folder;
    halvorn::test::ScopedInstallFolder here(folder.Path());
    {
        // The death effect is a scene with one part whose path runs from time 0 to time 1, saved
        // as boom.scn and named Boom in the effects file.
        SgStream stream;
        SgNode* boom = Scene("boom");
        SgNode* part = Scene("part");
        halvorn::samples::AddPath(*part, {{0.0f, {0, 0, 0}}, {1.0f, {1, 0, 0}}}, {}, false);
        boom->AttachChild(part);
        stream.InsertTopObject(boom);
        ASSERT_TRUE(stream.Save(folder.File("boom.scn").c_str()));
    }
    folder.Write("data/effects.xml",
                 "<Effects><Effect><Name>Boom</Name><Filename>boom.scn</Filename></Effect></Effects>");
    EffectLibrary effects;
    ASSERT_TRUE(effects.Load("data/effects.xml"));
    world_.effects = &effects;
    stats_.deathEffect = "Boom";

    std::int32_t record[13] = {};
    auto killer = Make<PlayerObj>();
    killer->SetStatistics(record);
    auto target = Make<StaticObj>();
    target->SetScoreKey(2);
    target->SetSpecialTargetNumber(7);
    target->SetPosition({1, 2, 3});
    target->RefreshNode();
    // Three targets of group 7 remain. One counted destruction leaves 2, which both the count and
    // the event's remaining field report.
    world_.specialTargets[7] = 3;

    // The second call must change nothing: there is still one award, one effect clone, one voice
    // line and the count stays at 2.
    target->Destroy(killer.get(), 0);
    target->Destroy(killer.get(), 0);
    EXPECT_TRUE(target->IsDestroyed());
    ASSERT_EQ(world_.awards.size(), 1u);
    EXPECT_EQ(world_.awards[0].kind, 2);
    EXPECT_EQ(world_.awards[0].baseScore, 250);
    EXPECT_EQ(world_.awards[0].player, killer.get());
    EXPECT_EQ(world_.awards[0].position, SgVector3(1, 2, 3));
    EXPECT_EQ(killer->GetScore(), 250);
    EXPECT_EQ(effects.Find("Boom")->GetCloneCount(), 1);
    EXPECT_EQ(world_.specialTargets[7], 2);
    ASSERT_EQ(EventLog::seen.size(), 1u);
    EXPECT_EQ(EventLog::seen[0].position, SgVector3(1, 2, 3));
    EXPECT_EQ(EventLog::seen[0].remaining, 2);
    ASSERT_EQ(world_.voices.size(), 1u);
    EXPECT_EQ(world_.voices[0].first, "SpecialTargetTriggered");
    EXPECT_EQ(world_.voices[0].second, 0u);
    receiver.reset();

    // Without a player as killer nothing is awarded and nobody is told, but the count falls.
    auto other = Make<StaticObj>();
    other->SetSpecialTargetNumber(7);
    // The killer is a StaticObj, not a player, so no award and no voice line are added, but group
    // 7 still falls from 2 to 1.
    other->Destroy(target.get(), 0);
    EXPECT_EQ(world_.awards.size(), 1u);
    EXPECT_EQ(world_.specialTargets[7], 1);
    EXPECT_EQ(world_.voices.size(), 1u);
    // The clones are removed and the world's pointer is cleared while the local library still
    // exists, because world_ outlives it.
    effects.DeleteAllClones();
    world_.effects = nullptr;
}

TEST_F(BaseObjTest, TheUpdateAfterDestructionRemovesAndResetBringsItBack) {
    auto object = Make<StaticObj>();
    // Changed after Make, so Reset (which restores the destructibility from the stats) must bring
    // back DAMAGEABLE rather than the value the object was made with.
    stats_.destructible = BaseObj::DAMAGEABLE;
    object->Update(1.0f);
    EXPECT_TRUE(object->IsAlive());
    // Destroy only marks the object as not alive. It is the next Update that marks it as removed.
    object->Destroy(nullptr, 0);
    EXPECT_FALSE(object->IsAlive());
    EXPECT_FALSE(object->IsRemoved());
    object->Update(2.0f);
    EXPECT_TRUE(object->IsRemoved());
    object->SetLinkedObjectId(5);
    // Reset also clears the link id that was set after the removal.
    object->Reset();
    EXPECT_TRUE(object->IsAlive());
    EXPECT_EQ(object->GetLinkedObjectId(), 0u);
    EXPECT_EQ(object->GetDestructibility(), BaseObj::DAMAGEABLE);
}

TEST_F(BaseObjTest, MoveWritesTheNewWorldPositionInTheParentsFrame) {
    // The velocity 2 along x over a frame time of 0.5 gives a world step of 1, so the root ends at
    // (1, 0, 0).
    world_.frameTime = 0.5f;
    auto mover = Make<MovingObj>();
    SgNode* root = mover->GetRootNode();
    mover->SetVelocity({2, 0, 0});
    mover->RefreshNode();
    EXPECT_EQ(mover->GetVelocity(), SgVector3(2, 0, 0));
    mover->Update(0.5f);
    mover->RefreshNode();
    EXPECT_EQ(root->GetWorldTranslation(), SgVector3(1, 0, 0));

    // Under a parent turned a quarter about z, scaled 2 and moved, the world step stays a world step.
    SgPointer<SgNode> parent(Scene("carrier"));
    SgMatrix3x3 turn;
    turn.MakeZRotation(1.5707964f);
    parent->SetLocalRotation(turn);
    parent->SetLocalScale(2.0f);
    parent->SetLocalTranslation({10, 0, 0});
    parent->AttachChild(root);
    // The parent's world transform is brought up to date before the start position is read.
    // Without this, before would not include the turn, scale and offset.
    parent->Update(0.0f, false);
    const SgVector3 before = root->GetWorldTranslation();
    mover->SetVelocity({0, 0, 4});
    parent->Update(0.0f, false);
    // The velocity is read back in world terms. Under the parent's turn, scale 2 and offset, each
    // axis of the step must still equal 0.5 times that velocity.
    const SgVector3 velocity = mover->GetVelocity();
    mover->Move();
    parent->Update(0.0f, false);
    const SgVector3 after = root->GetWorldTranslation();
    EXPECT_NEAR(after.x - before.x, 0.5f * velocity.x, 1e-4f);
    EXPECT_NEAR(after.y - before.y, 0.5f * velocity.y, 1e-4f);
    EXPECT_NEAR(after.z - before.z, 0.5f * velocity.z, 1e-4f);
    // The root is detached again, leaving the mover's root without a parent as it began.
    parent->DetachChild(root);
}

TEST_F(BaseObjTest, ActivityIsTheModelsShownFlagAndLinksResolveOnlyToLiveGameObjects) {
    auto object = Make<StaticObj>();
    EXPECT_TRUE(object->IsActive());
    object->SetActive(false);
    EXPECT_FALSE(object->IsActive());
    // Inactive means the root node is culled by the application, and setting active clears that
    // flag again.
    EXPECT_TRUE(object->GetRootNode()->GetAppCulled());
    object->SetActive(true);
    EXPECT_FALSE(object->GetRootNode()->GetAppCulled());

    // An object with no stats, model or world starts inactive with radius 1, and can still be
    // activated and destroyed.
    StaticObj bare;
    EXPECT_FALSE(bare.IsActive());
    EXPECT_EQ(bare.GetRadius(), 1.0f);
    bare.SetActive(true);
    bare.Destroy(nullptr, 0);
    EXPECT_TRUE(bare.IsDestroyed());

    auto linked = Make<MovingObj>();
    object->SetLinkedObjectId(linked->GetObjectId());
    EXPECT_EQ(object->GetLinkedObject(), linked.get());
    // This event is an object with an id but not a game object, so a link to it resolves to null.
    // So does a link to a game object that has been deleted.
    SpecialTargetDestroyedEvent notAGameObject;
    object->SetLinkedObjectId(notAGameObject.GetObjectId());
    EXPECT_EQ(object->GetLinkedObject(), nullptr);
    object->SetLinkedObjectId(linked->GetObjectId());
    linked.reset();
    EXPECT_EQ(object->GetLinkedObject(), nullptr);
}

TEST_F(BaseObjTest, SoundsPlayByTheirSlotAndANewFireSoundStopsTheOneBefore) {
    platform::sound::FakeSoundLibrary fake;
    platform::sound::ScopedSoundLibrary installed{fake};
    halvorn::test::SoundLibraryScope sound;
    const auto file = std::filesystem::current_path() / "zap.wav";
    // A one-second mono sine at 22050 Hz is written to disk and registered as the sound "Zap". The
    // play group Booms holds one entry for it.
    halvorn::test::WriteFile(file, halvorn::test::PcmWavFile(22050, 1, halvorn::test::SineSamples(22050, 1, 22050)));
    new TGSound(file.string().c_str(), "Zap", 0);
    TGPlayGroup::GetOrCreate("Booms")->AddEntry("Zap", 1.0f);
    stats_.sounds[BaseObj::SOUND_FIRE] = "Zap";
    stats_.sounds[BaseObj::SOUND_DEATH] = "Booms";
    stats_.soundIsPlayGroup[BaseObj::SOUND_DEATH] = true;
    TGSoundManager& manager = TGSoundManager::Instance();

    auto gun = Make<StaticObj>();
    gun->PlaySound(BaseObj::SOUND_FIRE, nullptr);
    const std::uint32_t first = gun->GetFireSound();
    ASSERT_NE(first, 0u);
    EXPECT_NE(manager.GetSoundByHandle(first), nullptr);
    // A second fire sound replaces the handle, and the first handle no longer finds a sound in the
    // manager.
    gun->PlaySound(BaseObj::SOUND_FIRE, nullptr);
    EXPECT_NE(gun->GetFireSound(), 0u);
    EXPECT_NE(gun->GetFireSound(), first);
    EXPECT_EQ(manager.GetSoundByHandle(first), nullptr);
    // A play group plays without keeping a handle; an empty slot plays nothing.
    const std::uint32_t fire = gun->GetFireSound();
    // The death slot is a play group, so it keeps no handle, and the spin slot is empty. Neither
    // touches the fire or grapple handle.
    gun->PlaySound(BaseObj::SOUND_DEATH, nullptr);
    gun->PlaySound(BaseObj::SOUND_SPIN, nullptr);
    EXPECT_EQ(gun->GetFireSound(), fire);
    EXPECT_EQ(gun->GetGrappleSound(), 0u);
    // The object goes before the play groups are deleted.
    gun.reset();
    TGPlayGroup::DeleteAll();
}

}  // namespace

}  // namespace base_obj_test
