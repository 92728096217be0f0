// The player's craft on its own: score deductions and the score shown, spins from hits and
// collisions, the power-up, and the craft's pure steps (aim limits, bank, dizzy size, shield blink,
// the sent time).

#include "game/world/objects/PlayerObj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/memory/TGMemory.h"
#include "game/world/Globals.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/StaticObj.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace player_obj_test {

namespace {

using halvorn::test::TestWorld;

// Returns a new node carrying only a name; SetUp registers two of these as the library scenes
// behind the craft and shot models, so the tests need no mesh data.
SgNode* Scene(const char* name) {
    auto* node = new SgNode;
    node->SetName(name);
    return node;
}

// The scores shown (0x800039): the position and the points.
struct ShownScores {
    // Unpacks each 16-byte payload as three floats for the position followed by a 32-bit score, at
    // byte offsets 0, 4, 8 and 12, and appends it to seen; the handler object argument is unused,
    // so one static list serves whichever receiver the event reached.
    static void Record(TGEventHandlerObject*, TGEvent* event) {
        const auto* buffer = TGObjectCast<TGBufferEvent>(event);
        // An event of another class or payload size is dropped here, so every entry in seen is a
        // full position and score.
        if (buffer == nullptr || buffer->GetSize() != 16) {
            return;
        }
        Shown shown;
        // memcpy reads each 4-byte field out of the byte buffer without assuming the buffer is
        // aligned for float or int32 access.
        std::memcpy(&shown.x, buffer->GetBuffer(), 4);
        std::memcpy(&shown.y, buffer->GetBuffer() + 4, 4);
        std::memcpy(&shown.z, buffer->GetBuffer() + 8, 4);
        std::memcpy(&shown.score, buffer->GetBuffer() + 12, 4);
        seen.push_back(shown);
    }
    struct Shown {
        float x, y, z;
        std::int32_t score;
    };
    // Static and shared by every test in the suite, so SetUp and any test that counts events clear
    // it first.
    static inline std::vector<Shown> seen;
};

class PlayerObjTest : public halvorn::test::EngineTest {
protected:
    // Runs once per suite; the handler must be registered under this name before SetUp's
    // AddHandler refers to it by the same string.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterHandlerFunction(&ShownScores::Record, "PlayerObjTest::ShownScores");
    }
    // Builds one craft with 40 hit points, which the spin test expects as full life after a spin,
    // places it in the test world, binds record_ as its statistics and sets slot 0 of the spin and
    // deduction globals before listening for the shown-score event.
    void SetUp() override {
        EngineTest::SetUp();
        library_ = std::make_unique<ModelLibrary>();
        library_->AddScene("Craft", Scene("craft"));
        library_->AddScene("Shot", Scene("shot"));
        stats_.name = "Craft";
        stats_.hitPoints = 40.0f;
        player_ = std::make_unique<PlayerObj>(&stats_);
        player_->SetModel(library_->CreateModel("Craft"), 1);
        world_.Add(*player_);
        // The tests read the score through record_[0] and pickup counts from slot 1 on; record_ is
        // declared before player_, so it is destroyed after the craft.
        player_->SetStatistics(record_);
        globals_.spinTime[0] = 3.0f;
        // A quarter: destroying a craft holding 1000 points takes 250, leaving 750.
        globals_.scoreDeduction[0] = 0.25f;
        ShownScores::seen.clear();
        TGEventManager::Instance().GetHandlerMap().AddHandler(0x800039, &receiver_, "PlayerObjTest::ShownScores", false,
                                                              TGHandlerEntry::AnyObject());
    }
    // The handler is removed first so no event can reach receiver_ during teardown; the craft's
    // root is detached from the world's dynamic root before the craft itself is released.
    void TearDown() override {
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(&receiver_);
        if (SgNode* root = player_->GetRootNode()) {
            world_.dynamicRoot->DetachChild(root);
        }
        player_.reset();
        library_.reset();
        EngineTest::TearDown();
    }
    // A shot of `type` fired by `firer`.
    std::unique_ptr<Projectile> Shot(ObjStats* type, std::uint32_t firer) {
        auto shot = std::make_unique<Projectile>(type);
        shot->SetModel(library_->CreateModel("Shot"), 1);
        shot->SetWorld(&world_);
        shot->SetFirerId(firer);
        return shot;
    }

    halvorn::test::ScopedGameCloneNaming naming_;
    Globals& globals_ = Globals::Instance();
    // The lambda captures the three globals by value when the fixture is constructed, before SetUp
    // changes them, and writes them back when restore_ is destroyed after each test; globals_ is
    // declared just above, so it is bound before this capture reads it.
    halvorn::test::ScopeExit restore_{[this, spin = globals_.spinTime[0], cut = globals_.scoreDeduction[0],
                                       wait = globals_.waitForServerSynchronization] {
        globals_.spinTime[0] = spin;
        globals_.scoreDeduction[0] = cut;
        globals_.waitForServerSynchronization = wait;
    }};
    std::unique_ptr<ModelLibrary> library_;
    ObjStats stats_;
    TestWorld world_;
    TGEventHandlerObject receiver_;
    std::int32_t record_[13] = {};
    std::unique_ptr<PlayerObj> player_;
};

// The table gives the amounts taken: 27 becomes 20 and 35 becomes 30, while 7 still takes 10; the
// figure returned and shown is that amount even where the score holds less, so 15 less 20 reports
// 20 taken and leaves 0.
TEST_F(PlayerObjTest, DeductionsAreRoundedDownToTensAndNeverTakeTheScoreBelowZero) {
    const struct {
        std::int32_t score;
        std::int32_t amount;
        std::int32_t taken;
        std::int32_t left;
    } cases[] = {
        {100, 7, 10, 90}, {100, 27, 20, 80}, {15, 20, 20, 0}, {500, 10, 10, 490}, {0, 35, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " less " << c.amount);
        // Each case sets the score directly in the record and clears seen, so exactly one shown
        // event, with the negated amount taken, belongs to this case.
        record_[0] = c.score;
        ShownScores::seen.clear();
        EXPECT_EQ(player_->ApplyScoreDeduction(c.amount), c.taken);
        EXPECT_EQ(player_->GetScore(), c.left);
        ASSERT_EQ(ShownScores::seen.size(), 1u);
        EXPECT_EQ(ShownScores::seen[0].score, -c.taken);
    }
    // A negative amount changes and shows nothing.
    ShownScores::seen.clear();
    record_[0] = 70;
    EXPECT_EQ(player_->ApplyScoreDeduction(-5), 0);
    EXPECT_EQ(player_->GetScore(), 70);
    EXPECT_TRUE(ShownScores::seen.empty());
}

TEST_F(PlayerObjTest, TheLossIsShownHalfTheCraftsRadiusAboveIt) {
    SgNode* root = player_->GetRootNode();
    root->SetLocalTranslation({10.0f, 20.0f, 30.0f});
    // The node is updated after the move so its transform holds (10, 20, 30) before the deduction
    // reads the craft's position.
    root->Update(0.0f, true);
    record_[0] = 100;
    player_->ApplyScoreDeduction(30);
    ASSERT_EQ(ShownScores::seen.size(), 1u);
    const float half = 0.5f * player_->GetRadius();
    EXPECT_FLOAT_EQ(ShownScores::seen[0].x, 10.0f);
    EXPECT_FLOAT_EQ(ShownScores::seen[0].y, 20.0f + half);
    EXPECT_FLOAT_EQ(ShownScores::seen[0].z, 30.0f);
}

TEST_F(PlayerObjTest, ADestroyedCraftSpinsAndLosesItsDeductionOnce) {
    record_[0] = 1000;
    // Destroy on a craft turns into a spin: it is neither alive nor destroyed, cannot be hurt and
    // has the 3 s of spinTime[0] ahead; 1000 × 0.25 = 250 is already a multiple of ten, so 750
    // remain.
    player_->Destroy(nullptr, 0);
    EXPECT_TRUE(player_->IsSpinning());
    EXPECT_FALSE(player_->IsAlive());
    EXPECT_FALSE(player_->IsDestroyed());
    EXPECT_EQ(player_->GetDestructibility(), BaseObj::INDESTRUCTIBLE);
    EXPECT_EQ(player_->GetSpinTimeLeft(), 3.0f);
    EXPECT_EQ(player_->GetScore(), 750);  // a quarter of 1000

    // A second hit while spinning neither restarts the spin nor deducts.
    world_.frameTime = 0.5f;
    // Half a second of spin passes first, so a restarted spin would show as the time left going
    // back to 3.
    player_->Update(0.5f);
    const float left = player_->GetSpinTimeLeft();
    player_->Destroy(nullptr, 0);
    auto stone = std::make_unique<StaticObj>(&stats_);
    player_->OnCollision(stone.get(), BaseObj::COLLISION_STATIC);
    EXPECT_EQ(player_->GetSpinTimeLeft(), left);
    EXPECT_EQ(player_->GetScore(), 750);
    EXPECT_EQ(ShownScores::seen.size(), 1u);
}

TEST_F(PlayerObjTest, ASpinEndsWithFullLifeAndTheCraftHurtableAgain) {
    // Life is lowered to 3 so the end of the spin can be seen restoring it to the 40 hit points
    // set in SetUp.
    player_->SetLife(3.0f);
    player_->StartSpin(0.0f);
    // With a frame time of 1, the 3 s spin survives the updates at times 0, 1 and 2 and ends on
    // the update at 3.
    world_.frameTime = 1.0f;
    for (int frame = 0; frame < 3; ++frame) {
        player_->Update(static_cast<float>(frame));
        EXPECT_TRUE(player_->IsSpinning()) << "frame " << frame;
    }
    player_->Update(3.0f);
    EXPECT_FALSE(player_->IsSpinning());
    EXPECT_EQ(player_->GetDestructibility(), BaseObj::DESTRUCTIBLE);
    EXPECT_EQ(player_->GetLife(), 40.0f);

    // A shield still up keeps the craft unhurtable after the spin.
    player_->StartShield(10.0f);
    player_->StartSpin(0.0f);
    for (int frame = 4; frame < 9; ++frame) {
        player_->Update(static_cast<float>(frame));
    }
    EXPECT_FALSE(player_->IsSpinning());
    EXPECT_EQ(player_->GetDestructibility(), BaseObj::INDESTRUCTIBLE);
}

TEST_F(PlayerObjTest, CollisionsSpinTheCraftUnlessTheyAreItsOwnShotsOrSpinsAreOff) {
    // Both shots point at this one type, so raising its turnRate to 90 below makes the enemy shot
    // a guided one for the last collision, which brings the HitByMissile voice.
    ObjStats shotType;
    shotType.name = "Laser";
    auto own = Shot(&shotType, player_->GetObjectId());
    player_->OnCollision(own.get(), BaseObj::COLLISION_MOVING);
    EXPECT_FALSE(player_->IsSpinning()) << "own shot";
    EXPECT_FALSE(own->IsDestroyed());

    // With no spin time an enemy hit changes nothing: no spin, the shot stays and no voice is
    // queued.
    globals_.spinTime[0] = 0.0f;
    // The stranger exists only to give the enemy shot a firer id other than the craft's.
    StaticObj stranger(&stats_);
    auto enemyShot = Shot(&shotType, stranger.GetObjectId());
    player_->OnCollision(enemyShot.get(), BaseObj::COLLISION_MOVING);
    EXPECT_FALSE(player_->IsSpinning()) << "spins off";
    EXPECT_FALSE(enemyShot->IsDestroyed());
    EXPECT_TRUE(world_.voices.empty());

    globals_.spinTime[0] = 3.0f;
    shotType.turnRate = 90.0f;
    player_->OnCollision(enemyShot.get(), BaseObj::COLLISION_MOVING);
    EXPECT_TRUE(player_->IsSpinning());
    EXPECT_TRUE(enemyShot->IsDestroyed());
    ASSERT_EQ(world_.voices.size(), 1u);
    EXPECT_EQ(world_.voices[0].first, "HitByMissile");
}

TEST_F(PlayerObjTest, ThePowerUpRunsDownWithTheWorldsFrames) {
    player_->AddPowerUpTime(-1.0f);
    EXPECT_EQ(player_->GetPowerUpTimeLeft(), 0.0f);
    player_->AddPowerUpTime(1.0f);
    // Each UpdatePowerUp takes one frameTime: three take 0.75 from 1 s, and the fifth would reach
    // -0.25 but stops at 0.
    world_.frameTime = 0.25f;
    for (int frame = 0; frame < 3; ++frame) {
        player_->UpdatePowerUp();
    }
    EXPECT_FLOAT_EQ(player_->GetPowerUpTimeLeft(), 0.25f);
    player_->UpdatePowerUp();
    player_->UpdatePowerUp();
    EXPECT_EQ(player_->GetPowerUpTimeLeft(), 0.0f);
}

TEST_F(PlayerObjTest, TheAimStaysWithinTheView) {
    // The limit is 200 × tan(30°), half of the 60 degree horizontal view at the aim distance of
    // 200; the vertical limit below uses half of 45.
    const float limit = 200.0f * std::tan(30.0f * 3.14159265f / 180.0f);  // 115.47
    float h = 0.0f;
    float v = 0.0f;
    // A full input moves h by 112.5, so the second full step, which would reach 225, is held at
    // the limit.
    PlayerObj::StepAim(h, v, 1.0f, 0.0f, 200.0f, 60.0f, 45.0f);
    EXPECT_FLOAT_EQ(h, 112.5f);
    PlayerObj::StepAim(h, v, 1.0f, 0.0f, 200.0f, 60.0f, 45.0f);
    EXPECT_NEAR(h, limit, 1e-3f);
    PlayerObj::StepAim(h, v, -10.0f, -10.0f, 200.0f, 60.0f, 45.0f);
    EXPECT_NEAR(h, -limit, 1e-3f);
    EXPECT_NEAR(v, -200.0f * std::tan(22.5f * 3.14159265f / 180.0f), 1e-3f);
    // The vertical step is 150 scaled by the view's shape: 150 / (60 / 45) = 112.5.
    h = v = 0.0f;
    PlayerObj::StepAim(h, v, 0.0f, 0.5f, 200.0f, 60.0f, 45.0f);
    EXPECT_FLOAT_EQ(v, 56.25f);

    // The craft's own aim moves by 112.5 per unit as well, so 0.1 gives 11.25, and the NaN move
    // after it leaves that offset unchanged.
    player_->MoveAim(0.1f, 0.0f);
    EXPECT_TRUE(player_->IsAimMoved());
    player_->MoveAim(std::numeric_limits<float>::quiet_NaN(), 0.0f);
    EXPECT_FLOAT_EQ(player_->GetAimOffsetH(), 11.25f);
}

TEST_F(PlayerObjTest, TheBankRateStaysWithinItsMaximumAndNeverOvershoots) {
    float angle = 0.0f;
    float rate = 0.0f;
    float goal = 0.0f;
    const float maxRate = 0.05f;
    // A hard turn to the right, held: the angle closes on -asin(1)/2 = -pi/4 and stops there.
    for (int step = 0; step < 100; ++step) {
        PlayerObj::StepBank(angle, rate, goal, 1.0f, 0.1f, 0.2f, maxRate);
        EXPECT_LE(std::fabs(rate), maxRate + 1e-7f);
        EXPECT_GE(angle, -0.78539819f - 1e-6f) << "step " << step;
    }
    EXPECT_NEAR(angle, -0.78539819f, 1e-6f);
    // Then straight on: it rolls back toward level without passing it.
    for (int step = 0; step < 200; ++step) {
        PlayerObj::StepBank(angle, rate, goal, 0.0f, 0.1f, 0.2f, maxRate);
        EXPECT_LE(std::fabs(rate), maxRate + 1e-7f);
        EXPECT_LE(angle, 1e-6f) << "step " << step;
    }
    EXPECT_NEAR(angle, 0.0f, 1e-6f);
    // The first step from rest: the rate is dt * acceleration.
    angle = rate = goal = 0.0f;
    // From rest with dt 0.1 and acceleration 0.2 the rate is 0.1 × 0.2 = 0.02, under maxRate, and
    // the angle moves by that rate; input -0.5 gives a goal of asin(0.5)/2, about 0.26, opposite
    // in sign to the input.
    PlayerObj::StepBank(angle, rate, goal, -0.5f, 0.1f, 0.2f, maxRate);
    EXPECT_FLOAT_EQ(rate, 0.02f);
    EXPECT_FLOAT_EQ(angle, 0.02f);
    EXPECT_FLOAT_EQ(goal, std::asin(0.5f) * 0.5f);
}

// DizzyScale(elapsed, 3 s length, 2 as full size): it grows linearly from 0 to 2 over the first
// 0.25 s, so 0.125 gives 1, holds 2, shrinks over the last 0.25 s so 2.875 gives 1, and is 0 from
// 3 on.
TEST_F(PlayerObjTest, TheDizzyModelGrowsOverAQuarterSecondAndShrinksOverTheLast) {
    const struct {
        float elapsed;
        float scale;
    } cases[] = {{0.0f, 0.0f}, {0.125f, 1.0f}, {0.25f, 2.0f}, {1.5f, 2.0f}, {2.875f, 1.0f}, {3.0f, 0.0f}, {3.5f, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(PlayerObj::DizzyScale(c.elapsed, 3.0f, 2.0f), c.scale) << "at " << c.elapsed;
    }
}

// The table samples the last second where shown and hidden alternate, 0.95 shown, 0.85 hidden,
// 0.75 shown; with 2.95 or 1.0 left the shield shows, and with 0 left it does not.
TEST_F(PlayerObjTest, TheShieldBlinksInItsLastSecond) {
    const struct {
        float left;
        bool shown;
    } cases[] = {{2.95f, true}, {1.0f, true},   {0.95f, true}, {0.85f, false},
                 {0.75f, true}, {0.05f, false}, {0.0f, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerObj::ShieldBlinkShown(c.left), c.shown) << "with " << c.left << " s left";
    }
}

// SentTime clamps to 0 to 480: negatives and NaN give 0, anything past 480, infinity included,
// gives 480; EXPECT_EQ is exact, so a NaN result would fail the case.
TEST_F(PlayerObjTest, SentTimesAreHeldToAMission) {
    const struct {
        float time;
        float sent;
    } cases[] = {{-3.0f, 0.0f},
                 {0.0f, 0.0f},
                 {12.5f, 12.5f},
                 {480.0f, 480.0f},
                 {900.0f, 480.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 480.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerObj::SentTime(c.time), c.sent) << "for " << c.time;
    }
}

TEST_F(PlayerObjTest, PickUpsAreCountedByKind) {
    // Kind k is counted in record_[k + 1], so kind 0 lands in slot 1 and kind 4 twice in slot 5,
    // while after kind 6 slot 7 still reads 0.
    player_->CountPickup(0);
    player_->CountPickup(4);
    player_->CountPickup(4);
    player_->CountPickup(6);
    player_->CountPickup(-1);
    EXPECT_EQ(record_[1], 1);
    EXPECT_EQ(record_[5], 2);
    EXPECT_EQ(record_[7], 0);
}

// The local player's record is kept in a plain file of the installation, never through a link.
TEST_F(PlayerObjTest, TheRecordingIsAPlainFileMadeWithoutFollowingALink) {
    halvorn::test::TempDir install;
    halvorn::test::TempDir outside;
    const std::string kept = outside.Write("kept.bin", "keep me");
    std::filesystem::create_symlink(kept, install.Path() / "linked.bin");
    // ScopedInstallFolder makes install the installation folder for the test; linked.bin inside it
    // is a link to kept.bin in a separate folder, whose content is checked at the end.
    halvorn::test::ScopedInstallFolder here(install.Path());
    // A reference to the global, so each assignment below changes the file name the craft reads;
    // the previous value is put back after the cases.
    char*& setting = globals_.saveNetPlayerFile;
    char* const previous = setting;
    // Names are copied into TGMalloc memory so they can be released with TGFree once the craft has
    // used them.
    const auto name = [](const char* text) {
        char* copy = static_cast<char*>(TGMalloc(std::strlen(text) + 1));
        std::strcpy(copy, text);
        return copy;
    };
    const struct {
        const char* name;
        bool made;
    } cases[] = {{"recording.bin", true}, {"linked.bin", false}, {"../escape.bin", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setting = name(c.name);
        PlayerObj craft(&stats_);
        craft.SetWorld(&world_);
        // Every case expects the craft to get an object; only whether the file appears differs.
        craft.CreateNetPlayerObject();
        EXPECT_NE(craft.GetOwnedNetPlayerObject(), nullptr);
        // The global is freed and cleared as soon as the craft has read it, so it never points at
        // released memory between cases.
        TGFree(setting);
        setting = nullptr;
        // is_regular_file follows links, so linked.bin would pass it through kept.bin; the
        // is_symlink check is what makes a link count as not made.
        EXPECT_EQ(std::filesystem::is_regular_file(install.Path() / c.name) &&
                      !std::filesystem::is_symlink(install.Path() / c.name),
                  c.made);
    }
    setting = previous;
    EXPECT_EQ(halvorn::test::TempDir::Read(kept), "keep me");
    // escape.bin would land beside the install folder if the ../ in the name were honoured.
    EXPECT_FALSE(std::filesystem::exists(install.Path().parent_path() / "escape.bin"));
}

}  // namespace

}  // namespace player_obj_test
