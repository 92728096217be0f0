#pragma once
// Particle systems built in code for the particle tests and benchmark: a shape over particle data
// and its controller, started and ready to update.

#include <cstdint>
#include <memory>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/particle/SgRotatingParticles.h"

namespace halvorn::test {

struct ParticleSystem {
    SgPointer<SgParticles> shape;
    SgPointer<SgParticleSystemController> controller;

    SgParticlesData& Data() const { return *shape->GetParticlesData(); }
    SgVector3 Position(std::uint16_t slot) const { return Data().GetVertices()[slot]; }
};

// A system of `capacity` slots (positions and colours), key range [0, hi], clamped time, started
// at time 0, with the bound computed per update.
inline ParticleSystem MakeParticleSystem(std::uint16_t capacity, const SgParticleSystemController::Parameters& params,
                                         float hi = 1000.0f, bool rotating = false) {
    ParticleSystem s;
    auto vertices = std::make_unique<SgVector3[]>(capacity);
    auto colors = std::make_unique<SgRGBA[]>(capacity);
    if (rotating) {
        s.shape = new SgRotatingParticles(
            new SgRotatingParticlesData(capacity, std::move(vertices), nullptr, std::move(colors)));
    } else {
        s.shape = new SgParticles(new SgParticlesData(capacity, std::move(vertices), nullptr, std::move(colors)));
    }
    s.controller = new SgParticleSystemController;
    s.controller->SetParameters(params);
    s.controller->SetKeyTimes(0.0f, hi);
    s.controller->SetStaticBound(false);
    s.controller->SetTarget(s.shape.Get());
    s.controller->Start(0.0f);
    return s;
}

// Particles thrown upwards (within 0.6 of +z) from a 2 x 2 x 1 box centred at the origin, living
// 3 to 5 seconds; the tests add gravity and a floor below the box.
inline SgParticleSystemController::Parameters FountainParameters() {
    SgParticleSystemController::Parameters p;
    p.speed = 6.0f;
    p.speedVariation = 2.0f;
    p.declination = 0.3f;
    p.declinationVariation = 0.3f;
    p.planarAngleVariation = 3.1415927f;
    p.emitStartTime = 0.0f;
    p.emitStopTime = 1e6f;
    p.lifeSpan = 4.0f;
    p.lifeSpanVariation = 2.0f;
    p.emitterWidth = 2.0f;
    p.emitterHeight = 2.0f;
    p.emitterDepth = 1.0f;
    return p;
}

}  // namespace halvorn::test
