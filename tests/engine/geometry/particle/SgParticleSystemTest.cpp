/*
 * Tests the particle system controller by building small systems with the shared test helpers,
 * attaching gravity, colliders and modifiers to the controller, and driving it with Update at
 * absolute times or with UpdateParticle on one record. Each test then checks the live count, which
 * slots hold which positions, velocities after a collision, and how many particles each generation
 * gives birth to. The fixture reseeds the random generator before every test, so every emission
 * draws the same values in the same order. Several tests also rely on live records being packed,
 * with each record's vertexIndex equal to its slot.
 */
#include "engine/geometry/particle/SgParticleSystemController.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/core/math/SgRandom.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/particle/SgGravity.h"
#include "engine/geometry/particle/SgParticleModifier.h"
#include "engine/geometry/particle/SgPlanarCollider.h"
#include "engine/geometry/particle/SgSphericalCollider.h"
#include "framework/memory/TGMemory.h"
#include "tests/engine/geometry/particle/ParticleTestSystems.h"
#include "tests/support/EngineTest.h"

namespace sg_particle_system_test {

using namespace halvorn::test;
using Params = SgParticleSystemController::Parameters;

namespace {

class SgParticleSystemTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Every test starts from the same random sequence; the golden trace's expected positions
        // hold only for seed 1 and this order of draws.
        SgRandom::Seed(1);
    }
};

// Counts the particles born per generation.
class CountingModifier : public SgParticleModifier {
    SG_DECLARE_CLASS(CountingModifier, SgParticleModifier)

public:
    // Grows born so that the particle's generation is a valid index (a first generation-2 particle
    // when born has size 1 makes it size 3, with the new counts at zero), counts the birth, then
    // lets the base class do its own initialization.
    void InitializeParticle(SgParticleRecord& particle) override {
        if (particle.generation >= born.size()) {
            born.resize(particle.generation + 1u);
        }
        ++born[particle.generation];
        SgParticleModifier::InitializeParticle(particle);
    }
    // born[g] is how many particles of generation g were initialized; its length is one past the
    // highest generation seen, so tests compare the whole vector.
    std::vector<int> born;
};

// Builds a square floor at height z with normal +z and the x and y axes as its in-plane axes, both
// with the same extent; the collision cases show bounce scaling the reflected velocity (0.5 halves
// it, 0 stops it).
SgPlanarCollider* Floor(float z, float extent = 100.0f, float bounce = 1.0f) {
    auto* floor = new SgPlanarCollider;
    SgPlanarCollider::Shape shape;
    shape.firstExtent = shape.secondExtent = extent;
    shape.normal = {0.0f, 0.0f, 1.0f};
    shape.constant = z;
    shape.position = {0.0f, 0.0f, z};
    shape.firstAxis = {1.0f, 0.0f, 0.0f};
    shape.secondAxis = {0.0f, 1.0f, 0.0f};
    floor->SetShape(shape);
    floor->SetBounce(bounce);
    return floor;
}

// Builds gravity that pulls along -z with the given strength.
SgGravity* Down(float strength) {
    auto* gravity = new SgGravity;
    gravity->SetDirection({0.0f, 0.0f, -1.0f});
    gravity->SetStrength(strength);
    return gravity;
}

// The golden run: 8 particles a second, one per 1/8 s step, from a 2 x 4 x 0 box, all moving up
// at speed 1 and living 0.5 s, in 6 slots.
Params GoldenParameters() {
    Params p;
    p.speed = 1.0f;
    p.initialColor = {1.0f, 0.5f, 0.25f, 1.0f};
    // Far past the last step (t = 10/8), so emission never stops during the trace.
    p.emitStopTime = 100.0f;
    // A rate of 8 per second at steps of 1/8 s gives exactly one emission per step.
    p.useBirthRate = true;
    p.birthRate = 8.0f;
    p.lifeSpan = 0.5f;
    p.emitterWidth = 2.0f;
    p.emitterHeight = 4.0f;
    return p;
}

}  // namespace

TEST_F(SgParticleSystemTest, SeededEmitterFollowsTheGoldenTrace) {
    // Worked out by hand from the order of draws. The generator seeded with 1 gives 41, 18467,
    // 6334, 26500, 19169, 15724, 11478, 29358, 26962, ...; each emission takes eight draws: age
    // fraction, speed, declination, planar angle, life span, then u1 (height), u2 (width), u3
    // (depth), and is placed at ((u2 - 0.5) 2, (u1 - 0.5) 4, 0) with velocity (0, 0, 1). The first
    // update (t = 0) emits the one extra particle of a restart with age 0. Step k (t = k/8) first
    // moves every live particle up by 1/8 (a particle whose age passes 0.5 dies and the last live
    // particle moves into its slot), then emits one particle of age (1/8) u, which the same step
    // moves up by that age and whose stored age is then twice it. The slots hold at most 5.
    struct Step {
        // Expected live count after the step, then the positions in slot 0 and in slot live - 1.
        int live;
        SgVector3 first;
        SgVector3 last;
    };
    // Entry k is the state after Update(k / 8); at step 0 there is one particle, so first and last
    // are the same slot.
    const Step expected[] = {
        {1, {-0.2994171f, -0.0805079f, 0.0f}, {-0.2994171f, -0.0805079f, 0.0f}},
        {2, {-0.2994171f, -0.0805079f, 0.125f}, {-0.3920103f, 0.0541399f, 0.102855f}},
        {3, {-0.2994171f, -0.0805079f, 0.25f}, {-0.7618335f, -0.2172308f, 0.0114254f}},
        {4, {-0.2994171f, -0.0805079f, 0.375f}, {-0.6675314f, 0.428663f, 0.0011139f}},
        {4, {-0.2994171f, -0.0805079f, 0.5f}, {0.0397656f, 1.2104251f, 0.0563486f}},
        {4, {0.0397656f, 1.2104251f, 0.1813486f}, {-0.0758385f, -1.4306467f, 0.1094966f}},
        {4, {0.0397656f, 1.2104251f, 0.3063486f}, {0.2229987f, 1.9987793f, 0.1077799f}},
        {4, {0.0397656f, 1.2104251f, 0.4313486f}, {0.3544115f, -1.6295053f, 0.0332766f}},
        {3, {0.3544115f, -1.6295053f, 0.1582766f}, {0.675222f, 0.7647328f, 0.0010987f}},
        {3, {0.3544115f, -1.6295053f, 0.2832766f}, {0.488876f, 1.7966247f, 0.0606174f}},
        {4, {0.3544115f, -1.6295053f, 0.4082766f}, {-0.6968902f, -0.5546434f, 0.074881f}},
    };
    ParticleSystem s = MakeParticleSystem(6, GoldenParameters(), 100.0f);
    for (int k = 0; k <= 10; ++k) {
        // Update takes the absolute time, not a delta; the steps run from t = 0 to t = 10/8.
        s.controller->Update(static_cast<float>(k) / 8.0f);
        const Step& e = expected[k];
        const int live = s.controller->GetLiveCount();
        ASSERT_EQ(live, e.live) << "step " << k;
        // The particle data's active vertex count must track the controller's live count on every
        // step.
        ASSERT_EQ(s.Data().GetActiveVertexCount(), live);
        // Only slot 0 and the last live slot are checked; when one particle is live, the same slot
        // is checked twice.
        for (const auto& [slot, want] : {std::pair{0, e.first}, std::pair{live - 1, e.last}}) {
            const SgVector3 got = s.Position(static_cast<std::uint16_t>(slot));
            EXPECT_NEAR(got.x, want.x, 1e-5f) << "step " << k << " slot " << slot;
            EXPECT_NEAR(got.y, want.y, 1e-5f) << "step " << k << " slot " << slot;
            EXPECT_NEAR(got.z, want.z, 1e-5f) << "step " << k << " slot " << slot;
        }
    }
    // The color, radius and size checks look only at the data's first entries after the last step.
    EXPECT_EQ(s.Data().GetColors()[0], SgRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(s.Data().GetRadius(), 1.0f);
    EXPECT_EQ(s.Data().GetSizes()[0], 1.0f);
}

// A fountain with two generations of spawn-on-death (three children per death, half of the deaths
// spawning), pulled down by gravity, bouncing off a floor at z = -1 with 0.6 bounce and hitting a
// sphere of radius 1.5 at (4, 0, 0).
TEST_F(SgParticleSystemTest, TenThousandFramesAllocateNothingAndStayWithinCapacity) {
    constexpr std::uint16_t kCapacity = 300;
    Params p = FountainParameters();
    p.spawnOnDeath = true;
    p.spawnGenerations = 2;
    p.spawnMultiplier = 3;
    p.percentageSpawned = 0.5f;
    p.spawnSpeedChaos = 0.5f;
    p.spawnDirectionChaos = 0.25f;
    ParticleSystem s = MakeParticleSystem(kCapacity, p);
    Down(10.0f)->AttachToController(s.controller.Get());
    Floor(-1.0f, 100.0f, 0.6f)->AttachToController(s.controller.Get());
    auto* ball = new SgSphericalCollider;
    ball->SetRadius(1.5f);
    ball->SetCenter({4.0f, 0.0f, 0.0f});
    ball->AttachToController(s.controller.Get());

    // Runs before the counter is reset, so whatever the first update allocates is not counted.
    s.controller->Update(1.0f / 60.0f);  // the restart's pre-roll
    // From here on, any allocation made by the 10000 updates below makes the final count nonzero.
    TGResetAllocationCount();
    std::uint16_t mostLive = 0;
    // Frames 2 to 10001 are 10000 updates at 60 per second, continuing from the first one at frame
    // 1.
    for (int frame = 2; frame <= 10001; ++frame) {
        s.controller->Update(static_cast<float>(frame) / 60.0f);
        const std::uint16_t live = s.controller->GetLiveCount();
        // Live must stay strictly below capacity; together with mostLive reaching kCapacity - 1,
        // this shows the pool fills to one short of its size.
        ASSERT_LT(live, kCapacity) << "frame " << frame;
        ASSERT_EQ(s.Data().GetActiveVertexCount(), live);
        mostLive = std::max(mostLive, live);
        for (std::uint16_t i = 0; i < live; ++i) {
            const SgParticleRecord& r = s.controller->GetParticle(i);
            // Records stay packed: the record in slot i always draws vertex i.
            ASSERT_EQ(r.vertexIndex, i);
            // Emitted particles start above the floor and never pass it.
            if (r.generation == 0) {
                ASSERT_GE(s.Position(i).z, -1.0f) << "frame " << frame;
            }
        }
    }
    EXPECT_EQ(TGGetAllocationStats().allocationCount, 0u);
    EXPECT_EQ(mostLive, kCapacity - 1);
}

TEST_F(SgParticleSystemTest, PlanarColliderReflectsWithinItsExtentsAndNeverEndsBehindIt) {
    struct Case {
        const char* name;
        float plane;   // z of the floor
        float extent;  // of both axes
        float bounce;
        SgVector3 start;  // position at the step's start
        SgVector3 velocity;
        bool hits;
        SgVector3 velocityAfter;
    };
    // In the cases that miss, z must equal plain integration over 0.1 s, e.g. 0.0005 + 2 * 0.1 for
    // the particle leaving the plane.
    const Case cases[] = {
        {"reflects", 0.0f, 10.0f, 1.0f, {0.0f, 0.0f, 0.05f}, {0.3f, 0.0f, -3.0f}, true, {0.3f, 0.0f, 3.0f}},
        {"loses half", 0.0f, 10.0f, 0.5f, {0.0f, 0.0f, 0.05f}, {0.3f, 0.0f, -3.0f}, true, {0.15f, 0.0f, 1.5f}},
        {"stops", 0.0f, 10.0f, 0.0f, {0.0f, 0.0f, 0.05f}, {0.3f, 0.0f, -3.0f}, true, {0.0f, 0.0f, 0.0f}},
        // Half the square of the extent is the limit: 2^2 / 2 = 2 > 1.5^2 fails.
        {"outside the extents", 0.0f, 2.0f, 1.0f, {1.5f, 0.0f, 0.05f}, {0.0f, 0.0f, -3.0f}, false, {0.0f, 0.0f, -3.0f}},
        {"resting slides", 0.0f, 10.0f, 1.0f, {0.0f, 0.0f, 0.0005f}, {1.0f, 0.0f, -0.5f}, true, {1.0f, 0.0f, 0.0f}},
        {"leaving the plane is let go",
         0.0f,
         10.0f,
         1.0f,
         {0.0f, 0.0f, 0.0005f},
         {0.0f, 0.0f, 2.0f},
         false,
         {0.0f, 0.0f, 2.0f}},
        // Far from the origin 0.001 is below the coordinates' rounding.
        {"huge coordinates",
         3.0e6f,
         1.0e7f,
         1.0f,
         {5.0e6f, 0.0f, 3.0e6f + 1.0f},
         {0.0f, 0.0f, -30.0f},
         true,
         {0.0f, 0.0f, 30.0f}},
    };
    // Each case gets a fresh four-slot system with one hand-placed particle, so cases cannot
    // affect each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params p;
        p.lifeSpan = 100.0f;
        ParticleSystem s = MakeParticleSystem(4, p);
        SgPlanarCollider* floor = Floor(c.plane, c.extent, c.bounce);
        floor->AttachToController(s.controller.Get());
        // Emits one particle directly; the test then overwrites its age, timing, velocity and
        // position to set up the case.
        SgParticleRecord* rec = s.controller->EmitParticle(0.0f, 0.0f, SgMatrix3x3::IDENTITY, SgVector3::ZERO, nullptr);
        ASSERT_NE(rec, nullptr);
        // With age and lastUpdate at 0, UpdateParticle at 0.1 below advances the particle by
        // exactly 0.1 s.
        rec->age = 0.0f;
        rec->lastUpdate = 0.0f;
        rec->velocity = c.velocity;
        // The position lives in the particle data's vertex array at the record's vertexIndex, not
        // in the record.
        s.Data().GetVertices()[rec->vertexIndex] = c.start;
        s.controller->UpdateParticle(0.1f, 0.0f, *rec, s.Data());
        EXPECT_NEAR(rec->velocity.x, c.velocityAfter.x, 1e-5f);
        EXPECT_NEAR(rec->velocity.y, c.velocityAfter.y, 1e-5f);
        EXPECT_NEAR(rec->velocity.z, c.velocityAfter.z, 1e-5f);
        const float z = s.Position(rec->vertexIndex).z;
        // For a hit only the side of the plane is checked, because the exact end point depends on
        // where the hit is found and on the nudge in front of the plane.
        if (c.hits) {
            EXPECT_GE(z, c.plane);
        } else {
            EXPECT_NEAR(z, c.start.z + c.velocity.z * 0.1f, 1e-5f);
        }
    }
}

// Traces one reflection by hand: starting at z = 0.05 and moving at -3, the particle reaches the
// floor after 1/60 of the 0.1 s step.
TEST_F(SgParticleSystemTest, ReflectedParticleEndsWhereTheBounceTakesIt) {
    Params p;
    p.lifeSpan = 100.0f;
    ParticleSystem s = MakeParticleSystem(4, p);
    Floor(0.0f, 10.0f)->AttachToController(s.controller.Get());
    SgParticleRecord* rec = s.controller->EmitParticle(0.0f, 0.0f, SgMatrix3x3::IDENTITY, SgVector3::ZERO, nullptr);
    rec->age = 0.0f;
    rec->lastUpdate = 0.0f;
    rec->velocity = {0.3f, 0.0f, -3.0f};
    s.Data().GetVertices()[0] = {0.0f, 0.0f, 0.05f};
    s.controller->UpdateParticle(0.1f, 0.0f, *rec, s.Data());
    // Hits the floor at 1/60 s at x = 0.005 and leaves upwards for the remaining 1/12 s; a hit
    // point that rounding leaves behind the floor is first nudged 0.001 in front of it.
    const SgVector3 end = s.Position(0);
    // x keeps moving at 0.3 for the whole step: 0.005 before the hit plus 0.3 / 12 after it.
    EXPECT_NEAR(end.x, 0.005f + 0.3f / 12.0f, 1e-5f);
    EXPECT_GE(end.z, 3.0f / 12.0f - 1e-5f);
    // The upper bound allows the 0.001 nudge in front of the floor plus rounding.
    EXPECT_LE(end.z, 3.0f / 12.0f + 0.00101f);
    // The record's lastUpdate becomes the time it was updated to.
    EXPECT_EQ(rec->lastUpdate, 0.1f);
}

TEST_F(SgParticleSystemTest, SpawnOnDeathRespectsGenerationsMultiplierAndCapacity) {
    struct Case {
        std::uint16_t capacity;
        std::uint16_t generations;
        std::uint16_t multiplier;
        float percentage;
        std::vector<int> born;
    };
    // With generations 2 and multiplier 3 the counts are 1, 3 and 9: each death spawns three
    // children until generation 2; zero generations, a zero multiplier or a zero percentage leave
    // only the first particle.
    const Case cases[] = {
        {64, 2, 3, 1.0f, {1, 3, 9}}, {64, 1, 3, 1.0f, {1, 3}}, {64, 0, 3, 1.0f, {1}},
        {64, 3, 0, 1.0f, {1}},       {64, 2, 3, 0.0f, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << " generations " << c.generations
                                          << " multiplier " << c.multiplier << " percentage " << c.percentage);
        // Reseeded per case, so each case starts from the same draws whatever the earlier cases
        // used.
        SgRandom::Seed(1);
        Params p;
        p.speed = 1.0f;
        // A life of 0.1 s with steps of 0.05 s up to t = 2 leaves time for every generation to be
        // born and die, so nothing is live at the end.
        p.lifeSpan = 0.1f;
        p.useBirthRate = true;
        p.birthRate = 1.0f;
        p.spawnOnDeath = true;  // the window [0, 0] emits only the restart's one particle
        p.spawnGenerations = c.generations;
        p.spawnMultiplier = c.multiplier;
        p.percentageSpawned = c.percentage;
        ParticleSystem s = MakeParticleSystem(c.capacity, p);
        auto* counter = new CountingModifier;
        counter->AttachToController(s.controller.Get());
        for (int step = 0; step <= 40; ++step) {
            s.controller->Update(static_cast<float>(step) * 0.05f);
            // A capacity of 64 stays above the largest case's 13 particles, so no birth is turned
            // away for lack of room.
            ASSERT_LT(s.controller->GetLiveCount(), c.capacity);
        }
        EXPECT_EQ(counter->born, c.born);
        EXPECT_EQ(s.controller->GetLiveCount(), 0);
    }
}

TEST_F(SgParticleSystemTest, SpawningIntoAFullPoolTakesOnlyTheFreeRecords) {
    Params p;
    p.speed = 1.0f;
    p.lifeSpan = 0.1f;
    p.useBirthRate = true;
    p.birthRate = 1.0f;
    p.spawnOnDeath = true;
    p.spawnGenerations = 2;
    p.spawnMultiplier = 3;
    // Four slots, but live stays below 4, so at most three records can hold particles at once.
    ParticleSystem s = MakeParticleSystem(4, p);
    auto* counter = new CountingModifier;
    counter->AttachToController(s.controller.Get());
    for (int step = 0; step <= 40; ++step) {
        s.controller->Update(static_cast<float>(step) * 0.05f);
        ASSERT_LT(s.controller->GetLiveCount(), 4);
    }
    // The first death fills the three free records; later ones find fewer.
    ASSERT_EQ(counter->born.size(), 3u);
    EXPECT_EQ(counter->born[1], 3);
    // Generation 2 gets at least one birth but fewer than the nine that unlimited room would
    // allow.
    EXPECT_GE(counter->born[2], 1);
    EXPECT_LT(counter->born[2], 9);
}

TEST_F(SgParticleSystemTest, CloneSimulatesIntoItsOwnData) {
    // Runs once with a plain system and once with a rotating one (the helper's fourth argument).
    for (const bool rotating : {false, true}) {
        SCOPED_TRACE(rotating ? "rotating" : "plain");
        ParticleSystem s = MakeParticleSystem(32, FountainParameters(), 1000.0f, rotating);
        Down(10.0f)->AttachToController(s.controller.Get());
        auto* root = new SgNode;
        const SgPointer<SgNode> held(root);
        root->AttachChild(s.shape.Get());
        for (int frame = 0; frame < 20; ++frame) {
            // Twenty frames at 30 per second through the scene root, so the controller runs as
            // part of the node update.
            root->Update(static_cast<float>(frame) / 30.0f, true);
        }
        // Clones the whole tree; the checks below require the copy to have its own particle data,
        // an equal controller whose modifiers point back to it, and the copied shape as its
        // target.
        const SgPointer<SgNode> copy(static_cast<SgNode*>(root->Clone()));
        auto* copyShape = static_cast<SgParticles*>(copy->GetAt(0));
        auto* copyController = static_cast<SgParticleSystemController*>(copyShape->GetControllers());
        ASSERT_NE(copyShape->GetParticlesData(), s.shape->GetParticlesData());
        EXPECT_TRUE(copyShape->GetParticlesData()->IsEqualTo(s.shape->GetParticlesData()));
        EXPECT_TRUE(copyController->IsEqualTo(s.controller.Get()));
        EXPECT_EQ(copyController->GetModifiers()->GetController(), copyController);
        EXPECT_EQ(copyController->GetTarget(), copyShape);

        const SgVector3 before = s.Position(0);
        // Updating only the copy must move the copy's vertex 0 and leave the original's positions
        // as they were.
        copy->Update(1.0f, true);
        EXPECT_EQ(s.Position(0), before);
        EXPECT_NE(copyShape->GetParticlesData()->GetVertices()[0], before);
    }
}

// Each case pairs extreme or inverted key times, emit windows, life spans and birth rates with
// looping, runs two updates at time and twice that time, then computes a static bound; only the
// live count is checked, and it must stay below capacity.
TEST_F(SgParticleSystemTest, DegenerateKeyRangesAndHugeTimesEnd) {
    struct Case {
        const char* name;
        float lo, hi;
        float emitStart, emitStop, lifeSpan;
        float time;
        bool useBirthRate;
        float birthRate;
    };
    const Case cases[] = {
        {"no keys", FLT_MAX, -FLT_MAX, 0.0f, 10.0f, 1.0f, 5.0f, false, 0.0f},
        {"one key", 2.0f, 2.0f, 0.0f, 10.0f, 1.0f, 5.0f, false, 0.0f},
        {"huge range", 0.0f, 1e30f, 0.0f, 1e30f, 1e30f, 1e20f, false, 0.0f},
        {"late start", 0.0f, 1e9f, 0.0f, 1e9f, 2.0f, 9e8f, false, 0.0f},
        {"zero window", 0.0f, 1.0f, 0.5f, 0.5f, 5.0f, 1.0f, false, 0.0f},
        {"zero life span", 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 5.0f, false, 0.0f},
        {"huge birth rate", 0.0f, 10.0f, 0.0f, 10.0f, 1.0f, 5.0f, true, 1e30f},
        {"infinite birth rate", 0.0f, 10.0f, 0.0f, 10.0f, 1.0f, 5.0f, true, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params p = FountainParameters();
        p.emitStartTime = c.emitStart;
        p.emitStopTime = c.emitStop;
        p.lifeSpan = c.lifeSpan;
        p.useBirthRate = c.useBirthRate;
        p.birthRate = c.birthRate;
        ParticleSystem s = MakeParticleSystem(16, p, 1.0f);
        s.controller->SetKeyTimes(c.lo, c.hi);
        s.controller->SetCycleType(SgTimeController::LOOP);
        Floor(-1.0f)->AttachToController(s.controller.Get());
        s.controller->Update(c.time);
        s.controller->Update(c.time * 2.0f);
        s.controller->SetStaticBound(true);
        s.controller->ComputeStaticBound();
        EXPECT_LT(s.controller->GetLiveCount(), 16);
    }
}

TEST_F(SgParticleSystemTest, ZeroRateEmitsNothingAndOneSlotShowsNoParticle) {
    Params p = FountainParameters();
    p.lifeSpan = 0.0f;  // and a key range longer than the life span: capacity / life span
    // With a zero life span, two updates leave no particle live.
    ParticleSystem zero = MakeParticleSystem(8, p);
    zero.controller->Update(0.5f);
    zero.controller->Update(1.0f);
    EXPECT_EQ(zero.controller->GetLiveCount(), 0);

    // With a single slot, live never rises above zero in 30 frames, in line with the pool filling
    // to one short of its size.
    ParticleSystem one = MakeParticleSystem(1, FountainParameters());
    for (int frame = 0; frame < 30; ++frame) {
        one.controller->Update(static_cast<float>(frame) / 30.0f);
        EXPECT_EQ(one.controller->GetLiveCount(), 0);
    }
}

TEST_F(SgParticleSystemTest, TimeRunningBackwardsWithResetOnLoopClearsEveryParticle) {
    Params p = FountainParameters();
    p.resetOnLoop = true;
    // resetOnLoop set, with 64 slots so that the 30 frames up to t = 1 can build more than ten
    // live particles.
    ParticleSystem s = MakeParticleSystem(64, p);
    for (int frame = 1; frame <= 30; ++frame) {
        s.controller->Update(static_cast<float>(frame) / 30.0f);
    }
    ASSERT_GT(s.controller->GetLiveCount(), 10);
    // Time going back from 1 to 0 triggers the reset.
    s.controller->Update(0.0f);
    // Cleared, then restarted: the pre-roll from the emit start ends at once, and the restart's one
    // particle is emitted.
    EXPECT_EQ(s.controller->GetLiveCount(), 1);
}

// Three hand-made particles at the origin with velocities 0, 1 and 2 along x; only the first has a
// life short enough to die in a 0.1 s update.
TEST_F(SgParticleSystemTest, RemovalMidPassUpdatesTheMovedParticleInTheSamePass) {
    Params p;
    p.lifeSpan = 10.0f;
    ParticleSystem s = MakeParticleSystem(8, p);
    SgParticleSystemController& c = *s.controller;
    for (int i = 0; i < 3; ++i) {
        SgParticleRecord* rec = c.EmitParticle(0.0f, 0.0f, SgMatrix3x3::IDENTITY, SgVector3::ZERO, nullptr);
        rec->age = 0.0f;
        rec->lastUpdate = 0.0f;
        rec->lifeSpan = i == 0 ? 0.05f : 10.0f;
        rec->velocity = {static_cast<float>(i), 0.0f, 0.0f};
        // A distinct axis per particle shows that the whole record moves into the freed slot, not
        // just its velocity.
        rec->rotationAxis = {0.0f, static_cast<float>(i), 0.0f};
        s.Data().GetVertices()[i] = SgVector3::ZERO;
    }
    int visited = 0;
    // FirstParticle and NextParticle walk the live records; removing slot 0 during the walk moves
    // the last record there, and NextParticle visits it instead of skipping it.
    for (SgParticleRecord* rec = c.FirstParticle(); rec != nullptr; rec = c.NextParticle()) {
        c.UpdateParticle(0.1f, 0.0f, *rec, s.Data());
        ++visited;
    }
    EXPECT_EQ(visited, 3);  // the first dies and the last, moved into its place, is visited next
    ASSERT_EQ(c.GetLiveCount(), 2);
    EXPECT_EQ(c.GetParticle(0).velocity.x, 2.0f);
    EXPECT_EQ(c.GetParticle(0).rotationAxis.y, 2.0f);  // the moved particle keeps its own axis
    EXPECT_EQ(c.GetParticle(0).vertexIndex, 0);
    // The moved particle was updated once in the same pass: 2 * 0.1 = 0.2, and slot 1 holds the
    // speed-1 particle at 1 * 0.1 = 0.1.
    EXPECT_NEAR(s.Position(0).x, 0.2f, 1e-6f);
    EXPECT_NEAR(s.Position(1).x, 0.1f, 1e-6f);
}

}  // namespace sg_particle_system_test
