/*
 * Builds two particle-system scenes in code, runs them for one second, and hands each root to a
 * stream. AddSystem attaches a particle shape under the root and gives it a started controller
 * with shared emission settings. The callers then adjust those settings and attach modifiers and
 * colliders to that controller. Run steps the whole tree forward, so the stream receives a
 * simulation already in progress rather than an empty one.
 */
#include "samples/ParticleScenes.h"

#include <memory>

#include "engine/animation/SgColorData.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/particle/SgAutoNormalParticles.h"
#include "engine/geometry/particle/SgGravity.h"
#include "engine/geometry/particle/SgParticleBomb.h"
#include "engine/geometry/particle/SgParticleColorModifier.h"
#include "engine/geometry/particle/SgParticleGrowFade.h"
#include "engine/geometry/particle/SgParticleMeshModifier.h"
#include "engine/geometry/particle/SgParticleMeshes.h"
#include "engine/geometry/particle/SgParticleRotation.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgPlanarCollider.h"
#include "engine/geometry/particle/SgSphericalCollider.h"

namespace halvorn::samples {

namespace {

// Every system starts from the same settings: speed 4 ± 1, a planar angle varied by pi either way,
// and lifetimes of 0.6 ± 0.2. Emission stops at 10 seconds, from a half-unit emitter box. The
// emitter may be null, as in the kinds scene. The controller is started at time 0, before any
// update.
SgParticleSystemController* AddSystem(SgNode* root, SgParticles* shape, SgAVObject* emitter) {
    root->AttachChild(shape);
    auto* controller = new SgParticleSystemController;
    SgParticleSystemController::Parameters p;
    p.speed = 4.0f;
    p.speedVariation = 1.0f;
    p.declinationVariation = 0.4f;
    p.planarAngleVariation = 3.1415927f;
    p.emitStopTime = 10.0f;
    p.lifeSpan = 0.6f;
    p.lifeSpanVariation = 0.2f;
    p.emitterWidth = p.emitterHeight = p.emitterDepth = 0.5f;
    controller->SetParameters(p);
    controller->SetKeyTimes(0.0f, 10.0f);
    controller->SetStaticBound(false);
    controller->SetTarget(shape);
    controller->SetEmitter(emitter);
    controller->Start(0.0f);
    return controller;
}

// Frames 0 to 30 give 31 updates at 1/30-second steps, ending at exactly time 1.0.
void Run(SgNode* root) {
    for (int frame = 0; frame <= 30; ++frame) {
        root->Update(static_cast<float>(frame) / 30.0f, true);
    }
}

}  // namespace

void BuildParticleScene(SgStream& stream) {
    auto* root = new SgNode;
    root->SetName("fountain");
    auto* emitter = new SgNode;
    emitter->SetName("nozzle");
    emitter->SetLocalTranslation({0.0f, 0.0f, 1.0f});
    root->AttachChild(emitter);
    // The particle data is sized for 24 particles, with position and colour arrays and a null
    // third array.
    auto* shape = new SgParticles(
        new SgParticlesData(24, std::make_unique<SgVector3[]>(24), nullptr, std::make_unique<SgRGBA[]>(24)));
    SgParticleSystemController* controller = AddSystem(root, shape, emitter);
    // The settings are read back from the controller so the shared defaults from AddSystem stay,
    // and only the spawn-on-death fields change: twice the particles, with half of them spawned.
    SgParticleSystemController::Parameters p = controller->GetParameters();
    p.spawnOnDeath = true;
    p.spawnMultiplier = 2;
    p.percentageSpawned = 0.5f;
    controller->SetParameters(p);

    // The emitter sits at z=1 and gravity pulls along -z with strength 6, so particles fall toward
    // the floor plane below.
    auto* gravity = new SgGravity;
    gravity->SetDirection({0.0f, 0.0f, -1.0f});
    gravity->SetStrength(6.0f);
    gravity->AttachToController(controller);
    auto* bomb = new SgParticleBomb;
    bomb->SetSettings({2.0f,
                       0.2f,
                       3.0f,
                       0.5f,
                       SgParticleBomb::DECAY_LINEAR,
                       SgParticleBomb::SYMMETRY_SPHERICAL,
                       {0.0f, 0.0f, 1.0f},
                       {0.0f, 0.0f, 1.0f}});
    bomb->AttachToController(controller);
    auto* colors = new SgParticleColorModifier;
    colors->SetColorData(new SgColorData);
    colors->AttachToController(controller);
    auto* fade = new SgParticleGrowFade;
    fade->SetGrowTime(0.1f);
    fade->SetFadeTime(0.2f);
    fade->AttachToController(controller);

    // The floor is the plane z=0 with its normal pointing up, reaching 10 along x and y, and it
    // returns half the speed on a bounce. The ball has radius 0.5 and is centred at (1, 0, 0.5),
    // just beside the nozzle.
    auto* floor = new SgPlanarCollider;
    SgPlanarCollider::Shape plane;
    plane.firstExtent = plane.secondExtent = 10.0f;
    plane.normal = {0.0f, 0.0f, 1.0f};
    plane.firstAxis = {1.0f, 0.0f, 0.0f};
    plane.secondAxis = {0.0f, 1.0f, 0.0f};
    floor->SetShape(plane);
    floor->SetBounce(0.5f);
    floor->AttachToController(controller);
    auto* ball = new SgSphericalCollider;
    ball->SetRadius(0.5f);
    ball->SetCenter({1.0f, 0.0f, 0.5f});
    ball->AttachToController(controller);

    Run(root);
    stream.InsertTopObject(root);
}

// Three systems of 8 particles each, none with an emitter node. Both the rotation modifier and the
// mesh modifier, with its "rock" node, attach to the controller of the SgParticleMeshes system.
void BuildParticleKindsScene(SgStream& stream) {
    auto* root = new SgNode;
    root->SetName("kinds");
    AddSystem(root,
              new SgAutoNormalParticles(new SgAutoNormalParticlesData(8, std::make_unique<SgVector3[]>(8), nullptr)),
              nullptr);
    SgParticleSystemController* spinning = AddSystem(
        root, new SgParticleMeshes(new SgParticleMeshesData(8, std::make_unique<SgVector3[]>(8), nullptr, nullptr)),
        nullptr);
    auto* rotation = new SgParticleRotation;
    rotation->SetRandomInitialAxis(true);
    rotation->SetRotationSpeed(3.0f);
    rotation->AttachToController(spinning);
    auto* meshes = new SgParticleMeshModifier;
    auto* rock = new SgNode;
    rock->SetName("rock");
    meshes->AddMesh(rock);
    meshes->AttachToController(spinning);
    AddSystem(
        root,
        new SgRotatingParticles(new SgRotatingParticlesData(8, std::make_unique<SgVector3[]>(8), nullptr, nullptr)),
        nullptr);
    Run(root);
    stream.InsertTopObject(root);
}

}  // namespace halvorn::samples
