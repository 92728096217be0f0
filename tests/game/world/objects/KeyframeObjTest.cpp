// Keyframed objects: the command table and the text-key grammar (with the keys that make no
// command), commands run in time and list order, conditions on destroyed targets, the server's
// order to run a command by index, velocities from the path keys, and batteries at death.

#include "game/world/objects/KeyframeObj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "framework/core/TGIntEvent.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/WeaponStats.h"
#include "game/world/objects/StaticObj.h"
#include "game/world/objects/Weapon.h"
#include "samples/game/MeshBuilder.h"
#include "samples/game/SceneKit.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TestWorld.h"

namespace keyframe_obj_test {

namespace {

using halvorn::test::TestWorld;

// Detaches what the world's dynamic root still holds, so that the test's engine objects go with it.
void EmptyDynamicRoot(TestWorld& world) {
    // Detaches by slot index, walking from slot 0 up to the count read before each step.
    for (std::uint32_t i = 0; i < world.dynamicRoot->GetArrayCount(); ++i) {
        world.dynamicRoot->DetachChildAt(i);
    }
}

// Builds a named node at a local position; when text is given, it is attached as string extra
// data, as with the parts' "Hitpoints=40".
SgNode* Node(const char* name, const SgVector3& at = {}, const char* properties = nullptr) {
    auto* node = new SgNode;
    node->SetName(name);
    node->SetLocalTranslation(at);
    if (properties != nullptr) {
        auto* text = new SgStringExtraData;
        text->SetString(properties);
        node->SetExtraData(text);
    }
    return node;
}

// Gives the node a 2-unit box mesh named "Proxy_" plus the part's name, so Turret_1 gets
// "Proxy_Turret_1".
SgNode* Part(const char* name, const SgVector3& at, const char* properties) {
    SgNode* node = Node(name, at, properties);
    halvorn::samples::MeshBuilder mesh;
    mesh.AddBox({-1, -1, -1}, {1, 1, 1});
    node->AttachChild(mesh.Build((std::string("Proxy_") + name).c_str()));
    return node;
}

// Hull_1 {Turret_1 {FirePoint_1}}, Hatch_1.
SgNode* Cruiser() {
    // The turret sits 4 units along x from the hull and its fire point 1 unit further; the hatch
    // sits 4 units the other way. The commands below name these three parts.
    SgNode* root = Node("Cruiser");
    SgNode* hull = Part("Hull_1", {}, "Hitpoints=40");
    SgNode* turret = Part("Turret_1", {4, 0, 0}, "Hitpoints=10");
    turret->AttachChild(Node("FirePoint_1", {1, 0, 0}));
    hull->AttachChild(turret);
    root->AttachChild(hull);
    root->AttachChild(Part("Hatch_1", {-4, 0, 0}, "Hitpoints=5"));
    return root;
}

// Records the world time of each Fire call and always reports success, so a test can read when the
// object fired without anything being launched.
class CountingWeapon : public Weapon {
public:
    using Weapon::Weapon;
    // The world time is reached through the owner, so the weapon must be set on an object that is
    // in a world.
    bool Fire() override {
        shotTimes.push_back(GetOwner()->GetWorld()->GetTime());
        return true;
    }
    std::vector<float> shotTimes;
};

class KeyframeObjTest : public halvorn::test::EngineTest {
protected:
    // Runs once for the suite, before any object handles an event such as the delayed-command
    // event.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        KeyframeObj::RegisterHandlers();
    }
    void SetUp() override {
        EngineTest::SetUp();
        // Scenes are added per test and removed again by RemoveAll in TearDown.
        library_.AddScene("Cruiser", Cruiser());
        library_.AddScene("Rock", Node("Rock"));
        // Make passes the address of type_, so every cruiser shares these stats; a later change,
        // such as releaseMorv, is seen by cruisers built earlier.
        type_.side = BaseObj::ENEMY;
        type_.hitPoints = 60.0f;
        // With minimum and maximum both 1, each release carries a count of exactly 1.
        type_.minBatteries = 1;
        type_.maxBatteries = 1;
        // Matches the 0.1 s step that Run takes.
        world_.frameTime = 0.1f;
        // Raider_1 is the named target of the conditions and the Target= command; it is added to
        // the world before the cruiser, so names can be looked up from the cruiser's commands.
        raider_ = std::make_unique<StaticObj>(&rockType_);
        raider_->SetModel(library_.CreateModel("Rock"), 1);
        raider_->SetName("Raider_1");
        world_.Add(*raider_);
        cruiser_ = Make();
    }
    void TearDown() override {
        // The cruisers go first, then the raider, and only then is the dynamic root emptied.
        made_.clear();
        raider_.reset();
        EmptyDynamicRoot(world_);
        library_.RemoveAll();
        EngineTest::TearDown();
    }
    // A cruiser in the world, kept until the test ends (the world lists it by pointer).
    KeyframeObj* Make() {
        auto object = std::make_unique<KeyframeObj>(&type_);
        object->SetModel(library_.CreateModel("Cruiser"), 1);
        object->SetName("Cruiser_1");
        world_.Add(*object);
        // Updates world transforms once at time 0, before any command or velocity reading needs
        // them.
        object->GetRootNode()->Update(0.0f, false);
        // The test keeps ownership because the world holds only a pointer.
        made_.push_back(std::move(object));
        return made_.back().get();
    }
    // Runs the object's frames of 0.1 s from `from` to `to`, firing its weapons after each update.
    void Run(KeyframeObj& object, float from, float to) {
        // Frame numbers are rounded: 3.1 * 10 may come out as 30.99, which would truncate to 30
        // without the 0.5. From 0.0 to 5.0 this runs frames 0 to 50, 51 updates.
        for (int frame = static_cast<int>(from * 10.0f + 0.5f); frame <= static_cast<int>(to * 10.0f + 0.5f); ++frame) {
            world_.time = static_cast<float>(frame) / 10.0f;
            // Update comes before FireWeapons, so a StartFire due this frame lets the gun fire in
            // the same frame, and a StopFire due this frame stops it before it fires.
            object.Update(world_.time);
            object.FireWeapons(world_.time);
        }
    }

    halvorn::test::ScopedGameCloneNaming naming_;
    ModelLibrary library_;
    ObjStats type_, rockType_;
    TestWorld world_;
    std::unique_ptr<StaticObj> raider_;
    std::vector<std::unique_ptr<KeyframeObj>> made_;
    KeyframeObj* cruiser_ = nullptr;
};

TEST_F(KeyframeObjTest, EveryCommandNameMakesItsRow) {
    const struct {
        const char* text;
        std::int32_t kind;
        std::int32_t action;  // of the command's last action entry; -1 for none
        std::int32_t mode;
        bool rearm;
        bool local;
        std::size_t targets;
    } cases[] = {
        {"StartFire", KeyframeObj::START_FIRE, 5, 0, false, false, 0},
        {"stopfire=Turret_1", KeyframeObj::STOP_FIRE, 6, 0, false, false, 1},
        {"Visible", KeyframeObj::VISIBLE, 3, 0, false, false, 0},
        {"Invisible", KeyframeObj::INVISIBLE, 4, 0, false, false, 0},
        {"WhenDestroyed=Raider_1 Action=Visible", KeyframeObj::WHEN_DESTROYED, 3, 1, true, false, 1},
        {"IsAllDestroyed=Raider_1,Cruiser_1(Hatch_1) Action=SelfDestruct", KeyframeObj::IS_ALL_DESTROYED, 19, 1, false,
         false, 2},
        {"IsNotAllDestroyed=Raider_1 Action=ShowComponent(Hatch_1)", KeyframeObj::IS_NOT_ALL_DESTROYED, 14, 2, false,
         false, 1},
        {"SpecialTarget=4(Turret_1)", KeyframeObj::SPECIAL_TARGET, -1, 0, false, false, 1},
        {"Target=Raider_1", KeyframeObj::TARGET, 7, 0, false, false, 1},
        {"PlayEffect=Sparks", KeyframeObj::PLAY_EFFECT, 8, 0, false, true, 0},
        {"PlayAnimation=Roll", KeyframeObj::PLAY_ANIMATION, 11, 0, false, false, 0},
        {"DestroyComponent=Hatch_1, Turret_1", KeyframeObj::DESTROY_COMPONENT, 12, 0, false, false, 2},
        {"SetComponentHitPoints=Hatch_1(12.5)", KeyframeObj::SET_COMPONENT_HIT_POINTS, 13, 0, false, false, 1},
        {"SetDestructible", KeyframeObj::SET_DESTRUCTIBLE, 15, 0, false, false, 0},
        {"HideComponent=Hatch_1", KeyframeObj::HIDE_COMPONENT, 10, 0, false, false, 1},
        {"SwapStarsphere=NightSky", KeyframeObj::SWAP_STARSPHERE, 16, 0, false, true, 0},
        {"EndMission", KeyframeObj::END_MISSION, 17, 0, false, false, 0},
        {"PlaySound=Klaxon", KeyframeObj::PLAY_SOUND, 18, 0, false, true, 0},
        {"Multiplier=3, 1.5 (Turret_1)", KeyframeObj::MULTIPLIER, -1, 0, false, false, 1},
        {"SetIndestructible", KeyframeObj::SET_INDESTRUCTIBLE, 20, 0, false, false, 0},
    };
    // Each case gets a fresh cruiser, so exactly one command is expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KeyframeObj* object = Make();
        // The time is stored as given; the key text alone decides kind, actions, mode, rearm,
        // local and targets.
        object->AddCommand(c.text, 2.0f);
        ASSERT_EQ(object->GetCommandCount(), 1u);
        const KeyframeObj::CommandInfo& command = *object->GetCommand(0);
        EXPECT_EQ(command.kind, c.kind);
        // Compares the code of the last action, or -1 when the command has no action.
        EXPECT_EQ(command.actions.empty() ? -1 : command.actions.back().code, c.action);
        EXPECT_EQ(command.mode, c.mode);
        EXPECT_EQ(command.rearm, c.rearm);
        EXPECT_EQ(command.local, c.local);
        EXPECT_EQ(command.targets.size(), c.targets);
        EXPECT_EQ(command.time, 2.0f);
    }
    // The table has one row per command kind, 20 rows, so a kind added to KeyframeObj without a
    // row here fails this check.
    EXPECT_EQ(std::size(cases), static_cast<std::size_t>(KeyframeObj::COMMAND_KINDS));
}

TEST_F(KeyframeObjTest, MalformedKeysMakeNoCommand) {
    // 101 items of "Hatch_1" separated by commas.
    std::string huge = "DestroyComponent=";
    for (int i = 0; i < 100; ++i) {
        huge += "Hatch_1,";
    }
    huge += "Hatch_1";
    // A sound name of 300 characters.
    const std::string tooLong = "PlaySound=" + std::string(300, 'a');
    const char* keys[] = {
        "Target",                                                  // no "="
        "PlayEffect",                                              // no "="
        "Target Raider_1",                                         // no "=" after the name
        "DestroyComponent=",                                       // an empty list
        "DestroyComponent=Hatch_1,,Turret_1",                      // an empty item
        "WhenDestroyed=Raider_1 Action=Explode",                   // an unknown action
        "WhenDestroyed=Raider_1 Action=",                          // no actions
        "WhenDestroyed=Raider_1",                                  // no "Action="
        "WhenDestroyed=Raider_1(Turret_1 Action=Visible",          // unbalanced
        "WhenDestroyed=Raider_1 Action=ShowComponent((Hatch_1))",  // nested
        "SetComponentHitPoints=Hatch_1",                           // no hit points
        "SetComponentHitPoints=Hatch_1(x)",                        // hit points that are no number
        "SpecialTarget=none",                                      // no number
        "SpecialTarget=2(Turret_1",                                // unbalanced
        "Multiplier=2",                                            // no value
        "PlaySound=a,b",                                           // not one name
        huge.c_str(),
        tooLong.c_str(),
        "",
        "Hello there",  // an animation's own text key
    };
    // A fresh cruiser per key, so a key that made a command would show as a count of 1.
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        KeyframeObj* object = Make();
        object->AddCommand(key, 1.0f);
        EXPECT_EQ(object->GetCommandCount(), 0u);
    }
    // A part that is not there is dropped from the list, the command stays.
    cruiser_->AddCommand("DestroyComponent=Hatch_9", 1.0f);
    ASSERT_EQ(cruiser_->GetCommandCount(), 1u);
    EXPECT_TRUE(cruiser_->GetCommand(0)->targets.empty());
}

TEST_F(KeyframeObjTest, GunsFireOnlyBetweenStartAndStop) {
    WeaponStats stats;
    // With delay 0.45 and frames of 0.1 s, the shots land at 1.0, then at 1.5, the first frame
    // 0.45 after it, and so on; the StopFire at 3.0 runs before that frame's firing, so there is
    // no shot at 3.0.
    stats.roundsInBurst = 0;
    stats.delayBetweenRounds = 0.45f;
    auto weapon = std::make_unique<CountingWeapon>(stats);
    CountingWeapon& gun = *weapon;
    // The cruiser takes the weapon; the gun reference stays usable because the cruiser outlives
    // the test body.
    cruiser_->SetWeapon(0, std::move(weapon));
    cruiser_->AddCommand("StartFire", 1.0f);
    cruiser_->AddCommand("StopFire", 3.0f);
    Run(*cruiser_, 0.0f, 5.0f);
    EXPECT_EQ(gun.shotTimes, (std::vector<float>{1.0f, 1.5f, 2.0f, 2.5f}));
}

TEST_F(KeyframeObjTest, CommandsOfOneTimeRunInListOrder) {
    // Both commands are due at 1.0 and run in list order, so the last one wins: this cruiser ends
    // hidden, the other one shown.
    cruiser_->AddCommand("Visible", 1.0f);
    cruiser_->AddCommand("Invisible", 1.0f);
    KeyframeObj* other = Make();
    other->AddCommand("Invisible", 1.0f);
    other->AddCommand("Visible", 1.0f);
    Run(*cruiser_, 0.0f, 1.0f);
    Run(*other, 0.0f, 1.0f);
    EXPECT_FALSE(cruiser_->IsActive());
    EXPECT_TRUE(other->IsActive());
}

TEST_F(KeyframeObjTest, ConditionsWaitForTheirTargets) {
    // No targets: "not all destroyed" never holds.
    cruiser_->AddCommand("IsNotAllDestroyed= Action=Visible", 0.5f);
    // Hidden at first, shown once the raider is destroyed.
    cruiser_->AddCommand("Invisible", 0.0f);
    // Up to 3.0 the raider lives, so this condition is still waiting: the armed count is 1, and it
    // drops to 0 once the raider is gone.
    cruiser_->AddCommand("WhenDestroyed=Raider_1 Action=Visible", 1.0f);
    Run(*cruiser_, 0.0f, 3.0f);
    EXPECT_FALSE(cruiser_->IsActive());
    EXPECT_EQ(cruiser_->GetArmedCount(), 1u);
    // The raider dies between runs; the cruiser's next frame, at 3.1, sees it.
    raider_->Destroy(nullptr, 0);
    Run(*cruiser_, 3.1f, 3.1f);
    EXPECT_TRUE(cruiser_->IsActive());
    EXPECT_EQ(cruiser_->GetArmedCount(), 0u);
    // It ran once: hiding the object again stays hidden.
    cruiser_->SetActive(false);
    Run(*cruiser_, 3.2f, 4.0f);
    EXPECT_FALSE(cruiser_->IsActive());

    // A shared condition waits for the server where the world does not decide.
    KeyframeObj* waiting = Make();
    // Set after Make: the setting is read when the condition comes due, not when the object is
    // built.
    world_.localSpawnAllowed = false;
    waiting->AddCommand("Invisible", 0.0f);
    waiting->AddCommand("IsAllDestroyed=Raider_1 Action=Visible", 0.5f);
    Run(*waiting, 0.0f, 1.0f);
    EXPECT_FALSE(waiting->IsActive());
}

TEST_F(KeyframeObjTest, PartsTargetsAndTheWorldFollowTheActions) {
    cruiser_->AddCommand("SpecialTarget=4(Turret_1)", 0.0f);
    cruiser_->AddCommand("Multiplier=3,1.5(Hatch_1)", 0.0f);
    // SpecialTarget and Multiplier act as soon as they are added, before any Run: special target 4
    // is counted once and score key 3 gets multiplier 1.5.
    EXPECT_EQ(world_.specialTargets[4], 1);
    EXPECT_EQ(cruiser_->FindComponent("Turret_1")->GetSpecialTarget(), 4);
    EXPECT_EQ(world_.multipliers[3], 1.5f);
    EXPECT_EQ(cruiser_->FindComponent("Hatch_1")->GetScoreKey(), 3);

    cruiser_->AddCommand("Target=Raider_1", 0.1f);
    cruiser_->AddCommand("DestroyComponent=Hatch_1", 0.2f);
    cruiser_->AddCommand("SetComponentHitPoints=Hatch_1(7)", 0.3f);
    cruiser_->AddCommand("SwapStarsphere=NightSky", 0.4f);
    cruiser_->AddCommand("PlaySound=Klaxon", 0.4f);
    cruiser_->AddCommand("EndMission", 0.5f);
    cruiser_->AddCommand("SetIndestructible", 0.6f);
    // Covers the commands due at 0.1 and 0.2; the later ones wait for the second run.
    Run(*cruiser_, 0.0f, 0.2f);
    EXPECT_EQ(cruiser_->GetLinkedObjectId(), raider_->GetObjectId());
    EXPECT_TRUE(cruiser_->FindComponent("Hatch_1")->IsDestroyed());
    // Three parts less the destroyed hatch leaves 2.
    EXPECT_EQ(cruiser_->GetRemainingComponents(), 2);
    Run(*cruiser_, 0.3f, 0.6f);
    // Hit points set at 0.3 reach the hatch even though it was destroyed at 0.2.
    EXPECT_EQ(cruiser_->FindComponent("Hatch_1")->GetHitPoints(), 7.0f);
    EXPECT_EQ(world_.skyBox, "NightSky");
    EXPECT_EQ(world_.sounds, (std::vector<std::string>{"Klaxon"}));
    EXPECT_EQ(world_.missionEnds, 1);
    EXPECT_EQ(cruiser_->GetDestructibility(), BaseObj::DAMAGEABLE);
    // The life stays at the type's 60.
    EXPECT_EQ(cruiser_->GetLife(), 60.0f);
}

TEST_F(KeyframeObjTest, TheServerRunsACommandByItsIndex) {
    cruiser_->AddCommand("Invisible", 10.0f);
    cruiser_->AddCommand("HideComponent=Hatch_1", 10.0f);
    // With two commands, only indices 0 and 1 are accepted; 2 and -1 return false and run nothing,
    // as the unchanged state below shows.
    EXPECT_FALSE(cruiser_->RunCommandAt(2, 0.0f));
    EXPECT_FALSE(cruiser_->RunCommandAt(-1, 0.0f));
    EXPECT_TRUE(cruiser_->IsActive());
    EXPECT_FALSE(cruiser_->FindComponent("Hatch_1")->GetNode()->GetAppCulled());

    // The delayed-command event addressed to the object runs its command; another kind of event
    // does nothing.
    auto* plain = new TGEvent;
    plain->SetEventId(KeyframeObj::EVENT_DELAYED_COMMAND);
    cruiser_->HandleEvent(plain);
    plain->Release();
    EXPECT_TRUE(cruiser_->IsActive());
    auto* order = new TGIntEvent;
    order->SetEventId(KeyframeObj::EVENT_DELAYED_COMMAND);
    // Value 1 picks the second command, HideComponent; the Invisible at index 0 is not run, so the
    // cruiser stays active.
    order->SetValue(1);
    cruiser_->HandleEvent(order);
    order->Release();
    EXPECT_TRUE(cruiser_->FindComponent("Hatch_1")->GetNode()->GetAppCulled());
    EXPECT_TRUE(cruiser_->IsActive());
}

TEST_F(KeyframeObjTest, VelocityComesFromThePathKeys) {
    // Two keys at one time keep the velocity the object had.
    halvorn::samples::AddPath(*cruiser_->GetRootNode(),
                              {{0.0f, {0, 0, 0}}, {1.0f, {10, 0, 0}}, {2.0f, {30, 0, 0}}, {2.0f, {30, 20, 0}}}, {},
                              false);
    const struct {
        float time;
        SgVector3 velocity;
    } cases[] = {{0.5f, {10, 0, 0}}, {1.5f, {20, 0, 0}}, {2.5f, {20, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        world_.time = c.time;
        cruiser_->GetRootNode()->Update(c.time, true);
        cruiser_->Update(c.time);
        EXPECT_EQ(cruiser_->GetVelocity(), c.velocity);
    }
    // Without a path the velocity is the root's movement over the frame.
    KeyframeObj* rock = Make();
    // The rock has no path: updated at 0, moved to (1, 2, 0), then updated at 0.1, its velocity is
    // (1, 2) / 0.1 = (10, 20).
    rock->Update(0.0f);
    rock->GetRootNode()->SetLocalTranslation({1, 2, 0});
    rock->GetRootNode()->Update(0.0f, false);
    rock->Update(0.1f);
    EXPECT_FLOAT_EQ(rock->GetVelocity().x, 10.0f);
    EXPECT_FLOAT_EQ(rock->GetVelocity().y, 20.0f);
}

TEST_F(KeyframeObjTest, AnEnemyReleasesItsBatteriesAndVillainOnce) {
    // Set on the shared type after the cruiser was built.
    type_.releaseMorv = true;
    cruiser_->Destroy(nullptr, 0);
    // The second Destroy releases nothing more: exactly two entries, both from the first death.
    cruiser_->Destroy(nullptr, 0);
    ASSERT_EQ(world_.batteries.size(), 2u);
    EXPECT_EQ(world_.batteries[0].count, 1);
    EXPECT_EQ(world_.batteries[1].count, 1);
    EXPECT_EQ(world_.batteries[1].chance, 1.0f);
    EXPECT_EQ(world_.batteries[1].weights[5], 1.0f);
    // Where the server decides, nothing is released here.
    KeyframeObj* other = Make();
    // Set after this cruiser is made and before it dies.
    world_.localSpawnAllowed = false;
    other->Destroy(nullptr, 0);
    EXPECT_EQ(world_.batteries.size(), 2u);
}

}  // namespace

}  // namespace keyframe_obj_test
