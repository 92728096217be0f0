// One update of 10,000 live particles falling under gravity onto a bounded plane they bounce off:
// through the particle system controller (records, modifier and collider chains, the data's
// arrays) against a plain loop doing the same integration and collision on arrays. Each repetition
// runs 3,000 steps from a fresh system on both sides.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/core/math/SgRandom.h"
#include "engine/geometry/particle/SgGravity.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/particle/SgPlanarCollider.h"

namespace {

constexpr std::uint16_t kLive = 10000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kGravity = 10.0f;
constexpr float kExtent = 100.0f;

struct System {
    SgPointer<SgParticles> shape;
    SgPointer<SgParticleSystemController> controller;
    float time = 0.0f;
};

// kLive particles thrown up from a box above the floor z = 0, living far longer than the run.
System MakeSystem() {
    SgRandom::Seed(1);
    System s;
    const std::uint16_t capacity = kLive + 1;
    s.shape = new SgParticles(new SgParticlesData(capacity, std::make_unique<SgVector3[]>(capacity), nullptr, nullptr));
    s.controller = new SgParticleSystemController;
    SgParticleSystemController::Parameters p;
    p.speed = 5.0f;
    p.speedVariation = 4.0f;
    p.declinationVariation = 0.5f;
    p.planarAngleVariation = 3.1415927f;
    p.lifeSpan = 1e9f;
    p.emitStopTime = 1.0f;
    p.useBirthRate = true;
    p.birthRate = 1e6f;  // the pool fills in the first step
    p.emitterWidth = p.emitterHeight = 4.0f;
    p.emitterDepth = 2.0f;
    s.controller->SetParameters(p);
    s.controller->SetKeyTimes(0.0f, 1e9f);
    s.controller->SetTarget(s.shape.Get());
    s.controller->Start(0.0f);

    auto* gravity = new SgGravity;
    gravity->SetDirection({0.0f, 0.0f, -1.0f});
    gravity->SetStrength(kGravity / 1.6f);  // the modifier scales by 1.6
    gravity->AttachToController(s.controller.Get());
    auto* floor = new SgPlanarCollider;
    SgPlanarCollider::Shape plane;
    plane.firstExtent = plane.secondExtent = kExtent;
    plane.normal = {0.0f, 0.0f, 1.0f};
    plane.constant = -2.0f;
    plane.position = {0.0f, 0.0f, -2.0f};
    plane.firstAxis = {1.0f, 0.0f, 0.0f};
    plane.secondAxis = {0.0f, 1.0f, 0.0f};
    floor->SetShape(plane);
    floor->AttachToController(s.controller.Get());

    s.controller->Update(s.time);
    s.time += kFrame;
    s.controller->Update(s.time);
    return s;
}

void BM_ControllerUpdate(benchmark::State& state) {
    System s = MakeSystem();
    for (auto _ : state) {
        s.time += kFrame;
        s.controller->Update(s.time);
    }
    if (s.controller->GetLiveCount() != kLive) {
        state.SkipWithError("the pool did not hold 10,000 particles");
    }
}

// The same motion with nothing around it: velocity from gravity, sliding when resting on the
// plane, else a crossing test against it, the reflected velocity and the rest of the step.
void BM_PlainLoop(benchmark::State& state) {
    System s = MakeSystem();
    const SgParticlesData& data = *s.shape->GetParticlesData();
    std::vector<SgVector3> pos(data.GetVertices(), data.GetVertices() + kLive);
    std::vector<SgVector3> vel(kLive);
    for (std::uint16_t i = 0; i < kLive; ++i) {
        vel[i] = s.controller->GetParticle(i).velocity;
    }
    const float limit = 0.5f * kExtent * kExtent;
    for (auto _ : state) {
        for (std::size_t i = 0; i < pos.size(); ++i) {
            SgVector3& p = pos[i];
            SgVector3& v = vel[i];
            v.z -= kGravity * kFrame;
            const float d = p.z + 2.0f;
            if (d < 0.001f && d > -0.001f && v.z < 0.001f) {
                v.z = 0.0f;  // resting on the floor: slides
                p += v * kFrame;
                continue;
            }
            const float s = kFrame * v.z;
            if ((d + s) * d < 0.0f) {
                const float tau = -d / v.z;
                const SgVector3 hit = p + v * tau;
                if (hit.x * hit.x < limit && hit.y * hit.y < limit) {
                    v.z = -v.z;
                    p = hit + v * (kFrame - tau);
                    continue;
                }
            }
            p += v * kFrame;
        }
        benchmark::DoNotOptimize(pos.data());
    }
}

// Both sides run the same steps from the same start: later steps are cheaper (more particles rest
// on the plane), so a side that ran more of them would be measured in an easier state.
constexpr int kSteps = 3000;
BENCHMARK(BM_ControllerUpdate)->Iterations(kSteps);
BENCHMARK(BM_PlainLoop)->Iterations(kSteps);

}  // namespace

int main(int argc, char** argv) {
    constexpr halvorn::bench::Aim kAim = halvorn::bench::AtMost(3.0);
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_ControllerUpdate", "BM_PlainLoop", kAim},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
