#include "engine/geometry/particle/SgParticleBatchPass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>

#include "engine/core/math/SgRandom.h"
#include "engine/geometry/particle/SgGravity.h"
#include "engine/geometry/particle/SgParticleGrowFade.h"
#include "engine/geometry/particle/SgParticleModifier.h"
#include "engine/geometry/particle/SgPlanarCollider.h"
#include "engine/geometry/particle/SgSphericalCollider.h"
#include "tests/engine/geometry/particle/ParticleTestSystems.h"
#include "tests/support/EngineTest.h"

namespace sg_particle_batch_pass_test {

using namespace halvorn::test;

namespace {

// A modifier of no built-in kind that does nothing: with it in the chain, the controller must take
// the per-particle path, which then moves the particles exactly as the chain without it would.
class PassThroughModifier : public SgParticleModifier {};

struct Scenario {
    const char* name;
    SgTimeController::CycleType cycle;
    float hiKeyTime;  // a short looping range makes steps that wrap (a time shift)
    // Colliders that spawn or kill where they are hit: the pass then goes particle by particle.
    bool fateOnCollision;
    // Which colliders are attached (one alone takes a pass of its own).
    bool withFloor = true;
    bool withBall = true;
    bool withWall = true;
};

// The listing shows a scenario by its name: printed as raw bytes, the padding would make the
// test's listed name differ from build to build.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Every built-in kind in play: a uniform pull, a spherical and a decaying planar force, grow and
// fade, a floor particles bounce on and come to rest on, a sphere and a small wall (which may
// spawn children where the sphere is hit and kill what touches the wall); particles die of age and
// spawn on death.
struct Fountain {
    ParticleSystem system;
    SgPointer<SgPlanarCollider> floor = new SgPlanarCollider;
    SgPointer<SgSphericalCollider> ball = new SgSphericalCollider;
    SgPointer<SgPlanarCollider> wall = new SgPlanarCollider;

    Fountain(const Scenario& scenario, bool perParticle) {
        SgRandom::Seed(7);
        SgParticleSystemController::Parameters p = FountainParameters();
        p.birthRate = 400.0f;
        p.useBirthRate = true;
        p.lifeSpan = 3.0f;
        p.spawnOnDeath = true;
        p.spawnGenerations = 2;
        p.spawnMultiplier = 2;
        p.percentageSpawned = 0.5f;
        p.spawnSpeedChaos = 0.5f;
        p.spawnDirectionChaos = 0.3f;
        system = MakeParticleSystem(1500, p, scenario.hiKeyTime);
        SgParticleSystemController& c = *system.controller;
        c.SetCycleType(scenario.cycle);

        auto* down = new SgGravity;
        down->SetDirection({0.0f, 0.0f, -1.0f});
        down->SetStrength(6.0f);
        down->AttachToController(&c);
        auto* well = new SgGravity;
        well->SetForceType(SgGravity::FORCE_SPHERICAL);
        well->SetPosition({3.0f, 0.0f, 2.0f});
        well->SetStrength(2.0f);
        well->SetDecay(0.3f);
        well->AttachToController(&c);
        auto* wind = new SgGravity;
        wind->SetDirection({0.0f, 1.0f, 0.0f});
        wind->SetPosition({0.0f, -5.0f, 0.0f});
        wind->SetStrength(1.0f);
        wind->SetDecay(0.1f);
        wind->AttachToController(&c);
        auto* growFade = new SgParticleGrowFade;
        growFade->SetGrowTime(0.5f);
        growFade->SetFadeTime(1.0f);
        growFade->AttachToController(&c);

        floor->SetShape(Plane({0.0f, 0.0f, 1.0f}, -1.0f, {0.0f, 0.0f, -1.0f}, 40.0f));
        floor->SetBounce(0.5f);
        if (scenario.withFloor) {
            floor->AttachToController(&c);
        }
        ball->SetCenter({1.0f, 0.0f, 1.8f});
        ball->SetRadius(0.8f);
        ball->SetBounce(0.9f);
        ball->SetSpawnOnCollide(scenario.fateOnCollision);
        if (scenario.withBall) {
            ball->AttachToController(&c);
        }
        wall->SetShape(Plane({1.0f, 0.0f, 0.0f}, -2.5f, {-2.5f, 0.0f, 1.0f}, 3.0f));
        wall->SetDieOnCollide(scenario.fateOnCollision);
        if (scenario.withWall) {
            wall->AttachToController(&c);
        }
        if (perParticle) {
            (new PassThroughModifier)->AttachToController(&c);
        }
    }

    static SgPlanarCollider::Shape Plane(const SgVector3& normal, float constant, const SgVector3& position,
                                         float extent) {
        SgPlanarCollider::Shape shape;
        shape.firstExtent = shape.secondExtent = extent;
        shape.normal = normal;
        shape.constant = constant;
        shape.position = position;
        shape.firstAxis = normal.z != 0.0f ? SgVector3(1.0f, 0.0f, 0.0f) : SgVector3(0.0f, 0.0f, 1.0f);
        shape.secondAxis = {0.0f, 1.0f, 0.0f};
        return shape;
    }

    void Run(int steps) {
        for (int i = 1; i <= steps; ++i) {
            system.controller->Update(static_cast<float>(i) / 60.0f);
        }
    }
};

template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class SgParticleBatchPassTest : public EngineTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(SgParticleBatchPassTest, MovesEveryParticleToTheBitAsThePerParticleChains) {
    constexpr int kSteps = 3000;
    Fountain batched(GetParam(), false);
    batched.Run(kSteps);
    const std::uint32_t batchedDraw = SgRandom::Next();
    Fountain general(GetParam(), true);
    general.Run(kSteps);
    const std::uint32_t generalDraw = SgRandom::Next();

    ASSERT_TRUE(SgParticleBatchPass(*batched.system.controller, batched.system.Data()).Applies());
    ASSERT_FALSE(SgParticleBatchPass(*general.system.controller, general.system.Data()).Applies());
    // The same births and deaths drew the same random numbers in the same order.
    EXPECT_EQ(batchedDraw, generalDraw);
    const std::uint16_t live = batched.system.controller->GetLiveCount();
    ASSERT_EQ(live, general.system.controller->GetLiveCount());
    ASSERT_GT(live, 100u);
    int children = 0;
    for (std::uint16_t i = 0; i < live; ++i) {
        const SgParticleRecord& a = batched.system.controller->GetParticle(i);
        const SgParticleRecord& b = general.system.controller->GetParticle(i);
        ASSERT_TRUE(SameBits(a, b)) << "record " << i;
        ASSERT_TRUE(SameBits(batched.system.Position(a.vertexIndex), general.system.Position(b.vertexIndex)))
            << "particle " << i;
        ASSERT_TRUE(
            SameBits(batched.system.Data().GetSizes()[a.vertexIndex], general.system.Data().GetSizes()[b.vertexIndex]))
            << "particle " << i;
        children += a.generation > 0 ? 1 : 0;
    }
    EXPECT_GT(children, 0);
    // Each collider remembers the last collision it found, whichever path found it.
    for (const auto& [a, b] :
         {std::pair<SgParticleCollider*, SgParticleCollider*>{batched.floor.Get(), general.floor.Get()},
          {batched.ball.Get(), general.ball.Get()},
          {batched.wall.Get(), general.wall.Get()}}) {
        if (a->GetController() == nullptr) {
            continue;
        }
        EXPECT_GT(a->GetCollisionTime(), 0.0f) << a->GetClassInfo().GetName();
        EXPECT_TRUE(SameBits(a->GetCollisionTime(), b->GetCollisionTime()));
        EXPECT_TRUE(SameBits(a->GetCollisionPoint(), b->GetCollisionPoint()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, SgParticleBatchPassTest,
    ::testing::Values(Scenario{"clamped", SgTimeController::CLAMP, 1000.0f, false},
                      Scenario{"looping", SgTimeController::LOOP, 6.0f, false},
                      Scenario{"clampedWithFates", SgTimeController::CLAMP, 1000.0f, true},
                      Scenario{"loopingWithFates", SgTimeController::LOOP, 6.0f, true},
                      Scenario{"floorAlone", SgTimeController::CLAMP, 1000.0f, false, true, false, false},
                      Scenario{"ballAlone", SgTimeController::LOOP, 6.0f, false, false, true, false}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

class SgParticleBatchPassChainTest : public EngineTest {};

// A link that works for another controller reads that one's data, which only the chain can do.
TEST_F(SgParticleBatchPassChainTest, LeavesAChainWithALinkOfAnotherControllerToThePerParticlePath) {
    ParticleSystem system = MakeParticleSystem(16, FountainParameters());
    ParticleSystem other = MakeParticleSystem(16, FountainParameters());
    auto* gravity = new SgGravity;
    gravity->AttachToController(system.controller.Get());
    EXPECT_TRUE(SgParticleBatchPass(*system.controller, system.Data()).Applies());
    gravity->SetController(other.controller.Get());
    EXPECT_FALSE(SgParticleBatchPass(*system.controller, system.Data()).Applies());
    gravity->SetController(system.controller.Get());

    auto* floor = new SgPlanarCollider;
    floor->AttachToController(system.controller.Get());
    EXPECT_TRUE(SgParticleBatchPass(*system.controller, system.Data()).Applies());
    floor->SetController(nullptr);
    EXPECT_FALSE(SgParticleBatchPass(*system.controller, system.Data()).Applies());
    floor->SetController(system.controller.Get());
}

}  // namespace

}  // namespace sg_particle_batch_pass_test
