/*
 * Registers a create function with the class registry for each particle class that scene streams
 * can name: the particle shapes and their data classes, the system controller, the modifiers and
 * the colliders. A lookup by one of these names can only succeed after RegisterParticleClasses has
 * run.
 */
#include "engine/geometry/particle/SgParticleClasses.h"

#include "engine/core/object/SgStream.h"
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

void RegisterParticleClasses() {
    // Each key is the class's own name as a string, paired with SgCreateObject for that same
    // class; a new particle class needs both halves added here together.
    SgClassRegistry::RegisterLoader("SgParticles", &SgCreateObject<SgParticles>);
    SgClassRegistry::RegisterLoader("SgParticlesData", &SgCreateObject<SgParticlesData>);
    SgClassRegistry::RegisterLoader("SgAutoNormalParticles", &SgCreateObject<SgAutoNormalParticles>);
    SgClassRegistry::RegisterLoader("SgAutoNormalParticlesData", &SgCreateObject<SgAutoNormalParticlesData>);
    SgClassRegistry::RegisterLoader("SgRotatingParticles", &SgCreateObject<SgRotatingParticles>);
    SgClassRegistry::RegisterLoader("SgRotatingParticlesData", &SgCreateObject<SgRotatingParticlesData>);
    SgClassRegistry::RegisterLoader("SgParticleMeshes", &SgCreateObject<SgParticleMeshes>);
    SgClassRegistry::RegisterLoader("SgParticleMeshesData", &SgCreateObject<SgParticleMeshesData>);
    SgClassRegistry::RegisterLoader("SgParticleSystemController", &SgCreateObject<SgParticleSystemController>);
    // From here on come the modifiers, with the colliders at the end. SgParticleCollider itself is
    // not registered, as its constructor is protected and it declares a pure virtual search.
    SgClassRegistry::RegisterLoader("SgGravity", &SgCreateObject<SgGravity>);
    SgClassRegistry::RegisterLoader("SgParticleBomb", &SgCreateObject<SgParticleBomb>);
    SgClassRegistry::RegisterLoader("SgParticleColorModifier", &SgCreateObject<SgParticleColorModifier>);
    SgClassRegistry::RegisterLoader("SgParticleGrowFade", &SgCreateObject<SgParticleGrowFade>);
    SgClassRegistry::RegisterLoader("SgParticleRotation", &SgCreateObject<SgParticleRotation>);
    SgClassRegistry::RegisterLoader("SgParticleMeshModifier", &SgCreateObject<SgParticleMeshModifier>);
    SgClassRegistry::RegisterLoader("SgPlanarCollider", &SgCreateObject<SgPlanarCollider>);
    SgClassRegistry::RegisterLoader("SgSphericalCollider", &SgCreateObject<SgSphericalCollider>);
}
