// Objects made of parts: the kinds and properties of parts, the parts and "dead_" nodes found in a
// model, damage passing up through destructible parents, destruction once with its score and
// batteries, the ray that hits the nearer part, fire points taken in turn, and turrets turning
// toward their targets within their limits.

#include "game/world/objects/ComponentObj.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/objects/Component.h"
#include "game/world/objects/PlayerObj.h"
#include "samples/game/MeshBuilder.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TestWorld.h"

namespace component_obj_test {

namespace {

using halvorn::test::TestWorld;

// Builds a bare named node at a local offset. When properties are given, they are attached to the
// node as string extra data, which is where the parts read their Hitpoints and turn limits from.
// The node is returned unattached, for the caller to hang under a parent.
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

// A box proxy of half size 1 around the parent's origin.
SgAVObject* Proxy(const char* name) {
    // The corners -1 and 1 make each proxy two units wide on every axis around its parent, which
    // the ray distances below rely on; the turret box, for example, spans x 9 to 11.
    halvorn::samples::MeshBuilder mesh;
    mesh.AddBox({-1, -1, -1}, {1, 1, 1});
    return mesh.Build(name);
}

// Hull_1 {Turret_1 {FirePoint_1, FirePoint_2}}, DEAD_turret_1, Destructible_1 {Hatch_1}, Spawn_1; the
// turret 10 ahead of the root, the hatch 20 ahead, each hittable part with a proxy.
SgNode* Ship() {
    // The hatch sits at (0,0,-5) inside Destructible_1 at (20,0,5), so its world position is
    // (20,0,0), on the x axis with the turret. Spawn_1, at y 30, lies off that axis, so rays along
    // x never meet it.
    SgNode* root = Node("Ship");
    SgNode* hull = Node("Hull_1", {}, "Hitpoints=50");
    hull->AttachChild(Proxy("Proxy_Hull_1"));
    SgNode* turret = Node("Turret_1", {10, 0, 0}, "MaxYaw=45\nMinYaw=-45\nHitpoints=10");
    turret->AttachChild(Proxy("Proxy_Turret_1"));
    turret->AttachChild(Node("FirePoint_1", {1, 0.5f, 0}));
    turret->AttachChild(Node("FirePoint_2", {1, -0.5f, 0}));
    hull->AttachChild(turret);
    root->AttachChild(hull);
    // The dead look is written in lower case after its prefix and sits where the turret sits; the
    // build test expects it to be found for Turret_1 all the same.
    root->AttachChild(Node("DEAD_turret_1", {10, 0, 0}));
    SgNode* destructible = Node("Destructible_1", {20, 0, 5}, "Hitpoints=20");
    destructible->AttachChild(Proxy("Proxy_Destructible_1"));
    SgNode* hatch = Node("Hatch_1", {0, 0, -5}, "Hitpoints=5");
    hatch->AttachChild(Proxy("Proxy_Hatch_1"));
    destructible->AttachChild(hatch);
    root->AttachChild(destructible);
    SgNode* spawn = Node("Spawn_1", {0, 30, 0}, "Hitpoints=3");
    spawn->AttachChild(Proxy("Proxy_Spawn_1"));
    root->AttachChild(spawn);
    return root;
}

class ComponentObjTest : public halvorn::test::EngineTest {
protected:
    // Engine classes are registered once for the suite, before any scene is built.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        // Each test gets a freshly built "Ship" scene, and TearDown empties the library again.
        library_.AddScene("Ship", Ship());
        // These stats set the award and battery numbers checked below: 75 points per destroyed
        // part, and exactly two batteries because the minimum and maximum agree.
        stats_.componentPoints = 75;
        stats_.side = BaseObj::ENEMY;
        stats_.minBatteries = 2;
        stats_.maxBatteries = 2;
        // player_ is the world's only player unless a test replaces the list.
        world_.players.push_back(&player_);
    }
    void TearDown() override {
        library_.RemoveAll();
        EngineTest::TearDown();
    }
    // The root is updated once at time 0, after the model and world are set. This puts the world
    // positions in place (the turret at x 10, the hatch at x 20) before rays, awards or aiming use
    // them.
    std::unique_ptr<ComponentObj> MakeShip() {
        auto ship = std::make_unique<ComponentObj>(&stats_);
        ship->SetModel(library_.CreateModel("Ship"), 1);
        ship->SetWorld(&world_);
        ship->GetRootNode()->Update(0.0f, false);
        return ship;
    }

    halvorn::test::ScopedGameCloneNaming naming_;
    ModelLibrary library_;
    ObjStats stats_;
    TestWorld world_;
    PlayerObj player_;
};

// The table shows a kind taken from a known word at the start of the name, case ignored, which
// must end the name or be followed by "_". So "Hatch" counts, but "Turrets_1", "_Hull", the
// "dead_" prefix and fire points give -1, as do empty and null names.
TEST(ComponentTest, KindsComeFromTheNamesPrefix) {
    const struct {
        const char* name;
        std::int32_t kind;
    } cases[] = {
        {"Hull_1", 0},         {"turrettop_2", 1}, {"TurretBottom_1", 2}, {"TURRET_3", 3},   {"Hatch", 4},
        {"Destructible_9", 5}, {"ZThrust_1", 6},   {"spawn_2", 7},        {"Turrets_1", -1}, {"FirePoint_1", -1},
        {"dead_Turret_1", -1}, {"", -1},           {"_Hull", -1},         {nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(Component::GetComponentKind(c.name), c.kind);
    }
}

// Angles are written in degrees and read as radians: 30 * pi / 180 = 0.5235988, and -10 gives
// -0.17453294. The parser accepts "\r\n" endings and spaces around "=", and it skips a quoted
// line. Hitpoints fills the pool, the maximum and the current hit points at once.
TEST(ComponentTest, PropertiesGiveLimitsInRadiansAndHitPoints) {
    Component component;
    component.ParseProperties("MaxPitch=30\nMinPitch=-10\r\nMaxYaw = 45\nMinYaw=-45\n\"a quoted line\"\nHitpoints=10");
    EXPECT_FLOAT_EQ(component.GetMaxPitch(), 0.5235988f);
    EXPECT_FLOAT_EQ(component.GetMinPitch(), -0.17453294f);
    EXPECT_FLOAT_EQ(component.GetMaxYaw(), 0.7853982f);
    EXPECT_FLOAT_EQ(component.GetMinYaw(), -0.7853982f);
    EXPECT_EQ(component.GetPool(), 10.0f);
    EXPECT_EQ(component.GetMaxHitPoints(), 10.0f);
    EXPECT_EQ(component.GetHitPoints(), 10.0f);

    // Unknown keys, missing values and numbers that are none change nothing.
    Component untouched;
    // The limits stay at plus and minus pi and the hit points at 0, because every line here is
    // ignored: an empty value, text or "nan" where a number belongs, an unknown key, an empty key,
    // and a key with no "=".
    untouched.ParseProperties("maxpitch=\nMinYaw=abc\nHitpoints=nan\nColour=7\n=4\nMaxYaw");
    EXPECT_FLOAT_EQ(untouched.GetMaxPitch(), Component::kPi);
    EXPECT_FLOAT_EQ(untouched.GetMinYaw(), -Component::kPi);
    EXPECT_EQ(untouched.GetMaxHitPoints(), 0.0f);

    // WeaponType=2 yields weapon 1. The value 1 and a text without the key both yield 0, so a part
    // without the key fires as weapon 0.
    EXPECT_EQ(Component::ParseWeaponNumber("\"Gun\"\nWeaponType=2"), 1);
    EXPECT_EQ(Component::ParseWeaponNumber("weapontype=1"), 0);
    EXPECT_EQ(Component::ParseWeaponNumber("nothing here"), 0);
}

// The turn's hold skips the angle where an estimate settles the side of a limit: every result,
// near the limits and far from them, must be bit for bit that of the clamp on std::atan2.
TEST(ComponentTest, AHeldTurnIsThatOfTheClampOnTheAngle) {
    // The reference takes the angle with std::atan2 and clamps it; only if the angle moved does it
    // write back the unit cosine and sine of the held angle, so a direction within the limits
    // keeps its own length. With inverted limits [1, -1] the first test wins: an angle of 0 is
    // held at 1, and an angle of 2 at -1. A NaN angle also counts as held, since NaN never equals
    // itself.
    const auto clamp = [](float low, float high, float& c, float& s) {
        const float angle = std::atan2(s, c);
        const float held = angle < low ? low : (angle > high ? high : angle);
        if (held != angle) {
            c = std::cos(held);
            s = std::sin(held);
            return true;
        }
        return false;
    };
    constexpr float kPi = Component::kPi;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Besides ordinary ranges, the limits cover a zero-width range, inverted bounds and infinite
    // bounds. They also include a NaN lower bound, where every comparison is false so only the
    // upper bound acts, and bounds beyond pi, which an atan2 angle never passes.
    const struct {
        float low, high;
    } limits[] = {
        {-2.0943952f, 2.0943952f},
        {-0.17453294f, 1.3962634f},
        {-kPi, kPi},
        {0.0f, 0.0f},
        {1.0f, -1.0f},
        {-kInf, kInf},
        {0.5f, kInf},
        {std::nanf(""), 1.0f},
        {-3.2f, 3.2f},
    };
    // Offsets from each limit (radians), then a sweep of the whole circle.
    const float offsets[] = {0.0f,   1e-7f,   -1e-7f,   1e-5f, -1e-5f, 2e-4f, -2e-4f, 9e-4f,
                             -9e-4f, 1.1e-3f, -1.1e-3f, 0.01f, -0.01f, 0.5f,  -0.5f};
    // Signed zeros matter at the ends of the circle: (-1, +0) gives pi and (-1, -0) gives -pi, and
    // the four zero vectors give +0, pi, -0 and -pi by their signs. The tiny pair checks that no
    // length is assumed.
    std::vector<std::pair<float, float>> directions = {{-1.0f, 0.0f}, {-1.0f, -0.0f}, {0.0f, 0.0f}, {-0.0f, 0.0f},
                                                       {0.0f, -0.0f}, {-0.0f, -0.0f}, {0.0f, 1.0f}, {1e-30f, -1e-30f}};
    for (const auto& limit : limits) {
        for (const float edge : {limit.low, limit.high}) {
            for (const float offset : offsets) {
                // The angle is formed in double, and only the cosine and sine are rounded to
                // float. This places directions just inside and just outside each limit, down to
                // 1e-7 radians from it. Infinite and NaN limits yield NaN directions here, since
                // the cosine of either is NaN.
                const double angle = static_cast<double>(edge) + offset;
                directions.emplace_back(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
            }
        }
    }
    // The sweep takes 3601 steps of a tenth of a degree from -pi to pi, and adds each direction a
    // second time at 37.5 times the length.
    for (int i = -1800; i <= 1800; ++i) {
        const double angle = i * 3.14159265358979 / 1800.0;
        directions.emplace_back(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        // Not of unit length: only the direction counts.
        directions.emplace_back(static_cast<float>(37.5 * std::cos(angle)), static_cast<float>(37.5 * std::sin(angle)));
    }
    int compared = 0;
    int mismatches = 0;
    for (const auto& limit : limits) {
        for (const auto& [c, s] : directions) {
            float expectedC = c;
            float expectedS = s;
            const bool expectedHeld = clamp(limit.low, limit.high, expectedC, expectedS);
            float heldC = c;
            float heldS = s;
            const bool held = HoldTurnWithinLimits(limit.low, limit.high, heldC, heldS);
            ++compared;
            // Bits are compared rather than values, so that -0 and +0 count as different and
            // identical NaN results count as equal.
            if (held != expectedHeld ||
                std::bit_cast<std::uint32_t>(heldC) != std::bit_cast<std::uint32_t>(expectedC) ||
                std::bit_cast<std::uint32_t>(heldS) != std::bit_cast<std::uint32_t>(expectedS)) {
                ADD_FAILURE() << "limits [" << limit.low << ", " << limit.high << "] direction (" << c << ", " << s
                              << "): held " << held << " (" << heldC << ", " << heldS << "), the clamp " << expectedHeld
                              << " (" << expectedC << ", " << expectedS << ")";
                // Reporting stops after ten mismatches to keep the output readable.
                if (++mismatches == 10) {
                    return;
                }
            }
        }
    }
    // There are 8 fixed directions, 9 limits x 2 edges x 15 offsets = 270 near the edges, and 2 x
    // 3601 = 7202 from the sweep, making 7480 directions. Times 9 limits, that is 67320
    // comparisons, so this bound fails if the tables are cut down.
    EXPECT_GT(compared, 60000);
}

TEST_F(ComponentObjTest, BuildsPartsAndHidesTheirDeadLook) {
    auto ship = MakeShip();
    // The parts follow the scene's depth-first order, and the dead look and fire point nodes are
    // not parts, so five remain.
    ASSERT_EQ(ship->GetComponentCount(), 5);
    const char* names[] = {"Hull_1", "Turret_1", "Destructible_1", "Hatch_1", "Spawn_1"};
    for (std::int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(ship->GetComponent(i)->GetNode()->GetName(), names[i]);
        EXPECT_NE(ship->GetComponent(i)->GetProxy(), nullptr) << names[i];
    }
    // The lower-case lookup shows that names are matched without regard to case.
    Component* turret = ship->FindComponent("turret_1");
    ASSERT_NE(turret, nullptr);
    // A part's parent is the nearest enclosing part: the turret's is the hull, and the hatch's is
    // Destructible_1.
    EXPECT_EQ(turret->GetParent(), ship->FindComponent("Hull_1"));
    EXPECT_EQ(ship->FindComponent("Hatch_1")->GetParent(), ship->FindComponent("Destructible_1"));
    ASSERT_NE(turret->GetDeadPart(), nullptr);
    EXPECT_STREQ(turret->GetDeadPart()->GetName(), "DEAD_turret_1");
    // The dead look starts hidden and is shown only on destruction, as the next test checks.
    EXPECT_TRUE(turret->GetDeadPart()->GetAppCulled());
    EXPECT_EQ(turret->GetFirePoints().size(), 2u);
    EXPECT_EQ(ship->GetRemainingComponents(), 5);
    EXPECT_EQ(ship->GetComponentTotal(), 5);
    EXPECT_EQ(ship->FindComponent("Hatch_1")->GetDoorNumber(), 1);
}

TEST_F(ComponentObjTest, DamageToADeadPartPassesUpOnlyThroughDestructibleParents) {
    auto ship = MakeShip();
    Component* turret = ship->FindComponent("Turret_1");
    Component* hatch = ship->FindComponent("Hatch_1");
    Component* destructible = ship->FindComponent("Destructible_1");

    // TakeDamage returns the part whose hit points reach zero, and null otherwise: 10 - 4 leaves
    // 6, and the next 6 finishes the turret.
    EXPECT_EQ(turret->TakeDamage(4.0f), nullptr);
    EXPECT_EQ(turret->GetHitPoints(), 6.0f);
    EXPECT_EQ(turret->TakeDamage(6.0f), turret);

    EXPECT_EQ(hatch->TakeDamage(5.0f), hatch);
    hatch->SetHitPoints(0.0f);
    // A hatch already at zero passes the damage to its destructible parent. The parent's 20 - 15
    // leaves 5, so the call returns null; 5 more then returns the parent itself.
    EXPECT_EQ(hatch->TakeDamage(15.0f), nullptr);
    EXPECT_EQ(destructible->GetHitPoints(), 5.0f);
    EXPECT_EQ(hatch->TakeDamage(5.0f), destructible);

    // A dead turret under a hull: nothing takes the damage.
    turret->SetHitPoints(0.0f);
    const float hull = ship->FindComponent("Hull_1")->GetHitPoints();
    // The hull is not a destructible kind, so the damage stops at the dead turret and the hull
    // keeps its hit points.
    EXPECT_EQ(turret->TakeDamage(5.0f), nullptr);
    EXPECT_EQ(ship->FindComponent("Hull_1")->GetHitPoints(), hull);

    // A spawn part is hit down and refills at once.
    Component* spawn = ship->FindComponent("Spawn_1");
    // The spawn part still returns itself as finished, yet it is back at its full 3 at once.
    EXPECT_EQ(spawn->TakeDamage(3.0f), spawn);
    EXPECT_EQ(spawn->GetHitPoints(), 3.0f);
}

TEST_F(ComponentObjTest, DestroyingAPartScoresOnceAndReleasesBatteries) {
    auto ship = MakeShip();
    // The view sits at the origin looking along +x and moves at 5 along x; the battery aim below
    // is taken from it.
    world_.hasView = true;
    world_.view.position = {0, 0, 0};
    world_.view.direction = {1, 0, 0};
    world_.view.velocity = {5, 0, 0};
    const std::int32_t turret = ship->GetComponentIndex(ship->FindComponent("Turret_1"));
    Component& part = *ship->GetComponent(turret);

    // The first destruction swaps the live node for the dead look, disables the proxy and lowers
    // the remaining count. It also credits player_ with the stats' 75 points at the turret's world
    // position, x 10.
    ship->DestroyComponent(turret, &player_, nullptr, true);
    EXPECT_TRUE(part.IsDestroyed());
    EXPECT_TRUE(part.GetNode()->GetAppCulled());
    EXPECT_FALSE(part.GetDeadPart()->GetAppCulled());
    EXPECT_FALSE(part.GetProxy()->enabled);
    EXPECT_EQ(ship->GetRemainingComponents(), 4);
    ASSERT_EQ(world_.awards.size(), 1u);
    EXPECT_EQ(world_.awards[0].baseScore, 75);
    EXPECT_EQ(world_.awards[0].player, &player_);
    EXPECT_FLOAT_EQ(world_.awards[0].position.x, 10.0f);
    // Two batteries toward the point 400 ahead of the camera: distance 390 is held to 200.
    ASSERT_EQ(world_.batteries.size(), 1u);
    EXPECT_EQ(world_.batteries[0].count, 2);
    // The velocity is the held 200 plus the view's velocity of 5, and the batteries start at the
    // turret's x of 10.
    EXPECT_FLOAT_EQ(world_.batteries[0].velocity.x, 205.0f);
    EXPECT_FLOAT_EQ(world_.batteries[0].position.x, 10.0f);

    // A second destruction does nothing at all.
    ship->DestroyComponent(turret, &player_, nullptr, true);
    EXPECT_EQ(world_.awards.size(), 1u);
    EXPECT_EQ(world_.batteries.size(), 1u);
    EXPECT_EQ(ship->GetRemainingComponents(), 4);

    // Destroying a parent takes its dependants with it; a spawn part keeps the count.
    ship->DestroyComponent(ship->GetComponentIndex(ship->FindComponent("Destructible_1")), nullptr, nullptr, false);
    EXPECT_TRUE(ship->FindComponent("Hatch_1")->IsDestroyed());
    EXPECT_EQ(ship->GetRemainingComponents(), 2);
    // A spawn part is not destroyed this way, so the count stays at 2.
    ship->DestroyComponent(ship->GetComponentIndex(ship->FindComponent("Spawn_1")), nullptr, nullptr, false);
    EXPECT_FALSE(ship->FindComponent("Spawn_1")->IsDestroyed());
    EXPECT_EQ(ship->GetRemainingComponents(), 2);

    ship->Reset();
    EXPECT_EQ(ship->GetRemainingComponents(), 5);
    EXPECT_FALSE(part.IsDestroyed());
    EXPECT_FALSE(part.GetNode()->GetAppCulled());
    EXPECT_TRUE(part.GetDeadPart()->GetAppCulled());
    EXPECT_TRUE(part.GetProxy()->enabled);
    EXPECT_EQ(part.GetHitPoints(), 10.0f);
}

// Swapped bounds of 5 and 2 still release 5, negative bounds release nothing, and 100 is cut to
// kMaxBatteries.
TEST_F(ComponentObjTest, BatteryCountsFromDataAreOrderedAndBounded) {
    const struct {
        std::int32_t min, max, expected;
    } cases[] = {{5, 2, 5}, {-4, -1, 0}, {100, 100, ComponentObj::kMaxBatteries}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.min);
        stats_.minBatteries = c.min;
        stats_.maxBatteries = c.max;
        world_.batteries.clear();
        auto ship = MakeShip();
        // Index 1 is Turret_1. Each case builds a fresh ship and empties the battery list first,
        // so the counts stay apart.
        ship->DestroyComponent(1, nullptr, nullptr, false);
        // A missing battery entry counts as zero released.
        const std::int32_t released = world_.batteries.empty() ? 0 : world_.batteries[0].count;
        EXPECT_EQ(released, c.expected);
    }
}

TEST_F(ComponentObjTest, ARayDamagesTheNearerPartOnly) {
    auto ship = MakeShip();
    // Turret 10 ahead, hatch 20 ahead, both on the ray along x.
    EXPECT_EQ(ship->HitComponents({-5, 0, 0}, {1, 0, 0}, 4.0f, &player_, true),
              ship->GetComponentIndex(ship->FindComponent("Turret_1")));
    // Only the nearer turret takes the 4 points: from x -5, the turret box's face at x 9 is 14
    // away and the hatch's at x 19 is 24 away. The call returned the turret's index.
    EXPECT_EQ(ship->FindComponent("Turret_1")->GetHitPoints(), 6.0f);
    EXPECT_EQ(ship->FindComponent("Hatch_1")->GetHitPoints(), 5.0f);
    // The kill destroys it where the world decides locally; the next ray goes through to the hatch.
    ship->HitComponents({-5, 0, 0}, {1, 0, 0}, 6.0f, &player_, true);
    // Once destroyed, the turret no longer stops the ray, so the third shot returns the hatch's
    // index.
    EXPECT_TRUE(ship->FindComponent("Turret_1")->IsDestroyed());
    EXPECT_EQ(ship->HitComponents({-5, 0, 0}, {1, 0, 0}, 1.0f, &player_, true),
              ship->GetComponentIndex(ship->FindComponent("Hatch_1")));
    // The hull is never hit this way, and a ray that misses everything does nothing.
    EXPECT_EQ(ship->HitComponents({0, 0, 50}, {0, 1, 0}, 1.0f, &player_, true), -1);
}

TEST_F(ComponentObjTest, TheAimPicksTheFirstFiringPartOnItsRayElseTheHull) {
    // Hull_1 (0) around the origin, Turret_1 (1) 10 ahead, Hatch_1 (3) 20 ahead; each box of half
    // size 1. Only parts that may fire and bear are picked, in list order, not by nearness.
    const AimRay acrossTurret{{10, 0, -50}, {0, 0, 1}};
    const AimRay backAlongX{{30, 0, 0}, {-1, 0, 0}};
    const AimRay alongX{{-5, 0, 0}, {1, 0, 0}};
    enum Setup { NONE, TURRET_FIRES, BOTH_FIRE, TURRET_LIMITED, TURRET_DESTROYED };
    const struct {
        const char* name;
        const AimRay* aim;
        Setup setup;
        std::int32_t index;
        std::int32_t result;
        float distance;
    } cases[] = {
        {"through a firing turret", &acrossTurret, TURRET_FIRES, 1, 1, 49.0f},
        {"list order beats nearness", &backAlongX, BOTH_FIRE, 1, 1, 19.0f},
        {"a part that does not fire is passed over", &acrossTurret, NONE, 0, 0, -1.0f},
        {"a turret held at its limit is passed over", &alongX, TURRET_LIMITED, 0, 1, 4.0f},
        {"a destroyed turret is passed over", &alongX, TURRET_DESTROYED, 0, 1, 4.0f},
        {"no aim rests on nothing", nullptr, TURRET_FIRES, 0, 0, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ship = MakeShip();
        Component& turret = *ship->FindComponent("Turret_1");
        ASSERT_EQ(ship->GetComponentIndex(&turret), 1);
        ASSERT_EQ(ship->GetComponentIndex(ship->FindComponent("Hatch_1")), 3);
        EXPECT_TRUE(turret.HasFlag(Component::FLAG_SELECTABLE));
        turret.SetFlag(Component::FLAG_FIRING, c.setup != NONE);
        ship->FindComponent("Hatch_1")->SetFlag(Component::FLAG_FIRING, c.setup == BOTH_FIRE);
        turret.SetFlag(Component::FLAG_AIM_LIMITED, c.setup == TURRET_LIMITED);
        if (c.setup == TURRET_DESTROYED) {
            ship->DestroyComponent(1, nullptr, nullptr, false);
        }
        // The outputs start at 7, so each case shows they are always written, even when the answer
        // is the hull or a miss.
        std::int32_t index = 7;
        float distance = 7.0f;
        EXPECT_EQ(ship->SelectComponent(c.aim, &index, &distance), c.result);
        EXPECT_EQ(index, c.index);
        EXPECT_NEAR(distance, c.distance, 1e-4f);
    }

    // A part without a proxy is never picked; an object without a hull takes nothing when missed.
    Component loose;
    EXPECT_FALSE(loose.HasFlag(Component::FLAG_SELECTABLE));
    float untouched = 3.0f;
    EXPECT_EQ(loose.TestAim(&alongX, untouched), 0);
    EXPECT_EQ(untouched, 3.0f);
    ComponentObj bare;
    std::int32_t index = 7;
    // With no parts at all, the index comes back as -1, and a null distance pointer is accepted.
    EXPECT_EQ(bare.SelectComponent(&alongX, &index, nullptr), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(ComponentObjTest, FirePointsOfAWeaponTakeTurns) {
    auto ship = MakeShip();
    std::int32_t component = -1, point = -1;
    // Weapon 0 is the turret's, since it has no WeaponType key. Until a part is flagged as firing,
    // there is nothing to fire from.
    EXPECT_EQ(ship->FindFirePoint(0, component, point), nullptr);  // no part may fire yet
    ship->FindComponent("Turret_1")->SetFlag(Component::FLAG_FIRING, true);
    const char* expected[] = {"FirePoint_1", "FirePoint_2", "FirePoint_1"};
    // Each call moves on to the part's next fire point and wraps around, so three calls give 1, 2
    // and then 1 again.
    for (const char* name : expected) {
        FirePoint* fire = ship->FindFirePoint(0, component, point);
        ASSERT_NE(fire, nullptr);
        EXPECT_STREQ(fire->node->GetName(), name);
        EXPECT_EQ(component, 1);
    }
    // Weapon 1 has no fire point, and on that failure the part index is reset to -1.
    EXPECT_EQ(ship->FindFirePoint(1, component, point), nullptr);
    EXPECT_EQ(component, -1);
}

// The direction a turret's x axis points to, in its pivot's frame.
SgVector3 Aim(const Component& turret) {
    // The turret node's rotation is applied to x, and then the transpose of the pivot's rotation,
    // which is its inverse for a rotation, brings the result into the pivot's frame.
    return turret.GetPivot()->GetLocalRotation().Transpose() *
           (turret.GetNode()->GetLocalRotation() * SgVector3{1, 0, 0});
}

TEST_F(ComponentObjTest, TurretsTurnWithinTheirLimits) {
    auto ship = MakeShip();
    Component& turret = *ship->FindComponent("Turret_1");
    // A target 45 degrees to the left and up.
    turret.AimAt({13, 3, 3 * std::sqrt(2.0f)});
    SgVector3 aim = Aim(turret);
    EXPECT_NEAR(aim.x, 0.5f, 1e-5f);
    EXPECT_NEAR(aim.y, 0.5f, 1e-5f);
    EXPECT_NEAR(aim.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_FALSE(turret.HasFlag(Component::FLAG_AIM_LIMITED));
    // At 90 degrees it stops at its 45 degree limit.
    turret.AimAt({10, 50, 0});
    aim = Aim(turret);
    EXPECT_NEAR(aim.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(aim.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(aim.z, 0.0f, 1e-5f);
    EXPECT_TRUE(turret.HasFlag(Component::FLAG_AIM_LIMITED));
}

TEST_F(ComponentObjTest, EnemyTurretsPickAPlayerAndKeepIt) {
    // The target is a second PlayerObj built from the same scene and placed at (10,-40,0). It is
    // updated so its world position is set, then made the world's only player.
    auto target = std::make_unique<PlayerObj>();
    target->SetModel(library_.CreateModel("Ship"), 1);
    target->GetRootNode()->SetLocalTranslation({10, -40, 0});
    target->GetRootNode()->Update(0.0f, false);
    world_.players.clear();
    world_.players.push_back(target.get());

    auto ship = MakeShip();
    Component& turret = *ship->FindComponent("Turret_1");
    const SgMatrix3x3 before = turret.GetNode()->GetLocalRotation();
    turret.SetFlag(Component::FLAG_FIRING, true);
    // One update of the enemy ship links the target's object id and turns the firing turret toward
    // it.
    ship->Update(0.0f);
    EXPECT_EQ(ship->GetLinkedObjectId(), target->GetObjectId());
    EXPECT_NE(turret.GetNode()->GetLocalRotation(), before);
    ship->Update(0.1f);
    // The second update keeps the linked target, so the world is asked for a player only once.
    EXPECT_EQ(world_.playerPicks, 1);
}

TEST_F(ComponentObjTest, TurretsThatMayNotAimKeepRotationAndLimitFlag) {
    // In each case something stops aiming: a friendly side, no firing flag, a destroyed part or no
    // player. The turret is turned first, and after the update its rotation, its limit flag and
    // the absent link must all be as they were.
    const struct {
        const char* name;
        std::int32_t side;
        bool firing;
        bool destroyed;
        bool players;
    } cases[] = {
        {"friendly without target", BaseObj::FRIENDLY, true, false, true},
        {"firing disabled", BaseObj::ENEMY, false, false, true},
        {"destroyed", BaseObj::ENEMY, true, true, true},
        {"no players", BaseObj::ENEMY, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world_.players.clear();
        if (c.players) {
            world_.players.push_back(&player_);
        }
        auto ship = MakeShip();
        ship->SetSide(c.side);
        Component& turret = *ship->FindComponent("Turret_1");
        turret.AimAt({10, 50, 0});  // leaves the limit flag set and the turret turned
        const SgMatrix3x3 before = turret.GetNode()->GetLocalRotation();
        turret.SetFlag(Component::FLAG_FIRING, c.firing);
        turret.SetFlag(Component::FLAG_DESTROYED, c.destroyed);
        ship->Update(0.0f);
        EXPECT_EQ(turret.GetNode()->GetLocalRotation(), before);
        EXPECT_TRUE(turret.HasFlag(Component::FLAG_AIM_LIMITED));
        EXPECT_EQ(ship->GetLinkedObjectId(), 0u);
    }
}

// A player's craft takes its turret aim from its cross-hair node, rather than from a picked
// target.
TEST_F(ComponentObjTest, APlayersTurretFollowsTheCrossHair) {
    auto craft = std::make_unique<PlayerObj>(&stats_);
    craft->SetModel(library_.CreateModel("Ship"), 1);
    craft->SetWorld(&world_);
    SgPointer<SgNode> crossHair(Node("cross-hair", {20, -10, 0}));
    // The cross-hair at (20,-10,0) is updated before it is handed over, so that its world position
    // is set.
    crossHair->Update(0.0f, false);
    craft->SetCrossHairNode(crossHair.Get());
    craft->GetRootNode()->Update(0.0f, false);
    Component& turret = *craft->FindComponent("Turret_1");
    turret.SetFlag(Component::FLAG_DESTROYED, true);  // destroyed or not, it follows
    // Seen from the turret at x 10, the cross-hair lies at (10,-10,0), a yaw of -45 degrees, which
    // is exactly the lower limit. The turn is therefore not held, and the flag stays clear.
    turret.Update(0.0f, *craft);
    const SgVector3 aim = Aim(turret);
    EXPECT_NEAR(aim.x, std::sqrt(0.5f), 1e-5f);  // 45 degrees to the right, just within the limit
    EXPECT_NEAR(aim.y, -std::sqrt(0.5f), 1e-5f);
    EXPECT_FALSE(turret.HasFlag(Component::FLAG_AIM_LIMITED));
    // No player is picked from the world for a player's own turret.
    EXPECT_EQ(world_.playerPicks, 0);
}

TEST_F(ComponentObjTest, AGrabIsToldToTheServerOnlyWhereItDecides) {
    auto ship = MakeShip();
    PlayerObj target;
    target.SetNetworkId(42);
    // AnnounceGrab sends EVENT_OBJECT_GRABBED with the target's network id and returns true only
    // when the world forbids local spawning and the target has a network id. The other two calls
    // send nothing, so exactly one message is recorded.
    EXPECT_FALSE(ship->AnnounceGrab(target));  // this client decides on its own
    world_.localSpawnAllowed = false;
    EXPECT_TRUE(ship->AnnounceGrab(target));
    PlayerObj unnamed;
    EXPECT_FALSE(ship->AnnounceGrab(unnamed));  // no network id
    ASSERT_EQ(world_.sent.size(), 1u);
    EXPECT_EQ(world_.sent[0].first, ComponentObj::EVENT_OBJECT_GRABBED);
    EXPECT_EQ(world_.sent[0].second, 42);
}

}  // namespace

}  // namespace component_obj_test
