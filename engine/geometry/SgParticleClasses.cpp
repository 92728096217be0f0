/*
 * Makes 17 particle-related classes creatable by name: each class name string is registered with
 * the class registry together with the SgCreateObject factory for that class. The registry can
 * create these classes by name only after this function has run.
 */
#include "engine/geometry/SgParticleClasses.h"

#include "engine/core/SgStream.h"
#include "engine/geometry/SgAutoNormalParticles.h"
#include "engine/geometry/SgGravity.h"
#include "engine/geometry/SgParticleBomb.h"
#include "engine/geometry/SgParticleColorModifier.h"
#include "engine/geometry/SgParticleGrowFade.h"
#include "engine/geometry/SgParticleMeshModifier.h"
#include "engine/geometry/SgParticleMeshes.h"
#include "engine/geometry/SgParticleRotation.h"
#include "engine/geometry/SgParticleSystemController.h"
#include "engine/geometry/SgPlanarCollider.h"
#include "engine/geometry/SgSphericalCollider.h"

// Each string is the key under which the registry finds the factory, so it must match the name
// exactly. Shape classes and their data classes, such as SgParticles and SgParticlesData, are
// separate entries, and each needs its own line. A new particle class needs a line here with its
// exact name and its own SgCreateObject instantiation.
void RegisterParticleClasses() {
    SgClassRegistry::RegisterLoader("SgParticles", &SgCreateObject<SgParticles>);
    SgClassRegistry::RegisterLoader("SgParticlesData", &SgCreateObject<SgParticlesData>);
    SgClassRegistry::RegisterLoader("SgAutoNormalParticles", &SgCreateObject<SgAutoNormalParticles>);
    SgClassRegistry::RegisterLoader("SgAutoNormalParticlesData", &SgCreateObject<SgAutoNormalParticlesData>);
    SgClassRegistry::RegisterLoader("SgRotatingParticles", &SgCreateObject<SgRotatingParticles>);
    SgClassRegistry::RegisterLoader("SgRotatingParticlesData", &SgCreateObject<SgRotatingParticlesData>);
    SgClassRegistry::RegisterLoader("SgParticleMeshes", &SgCreateObject<SgParticleMeshes>);
    SgClassRegistry::RegisterLoader("SgParticleMeshesData", &SgCreateObject<SgParticleMeshesData>);
    SgClassRegistry::RegisterLoader("SgParticleSystemController", &SgCreateObject<SgParticleSystemController>);
    SgClassRegistry::RegisterLoader("SgGravity", &SgCreateObject<SgGravity>);
    SgClassRegistry::RegisterLoader("SgParticleBomb", &SgCreateObject<SgParticleBomb>);
    SgClassRegistry::RegisterLoader("SgParticleColorModifier", &SgCreateObject<SgParticleColorModifier>);
    SgClassRegistry::RegisterLoader("SgParticleGrowFade", &SgCreateObject<SgParticleGrowFade>);
    SgClassRegistry::RegisterLoader("SgParticleRotation", &SgCreateObject<SgParticleRotation>);
    SgClassRegistry::RegisterLoader("SgParticleMeshModifier", &SgCreateObject<SgParticleMeshModifier>);
    SgClassRegistry::RegisterLoader("SgPlanarCollider", &SgCreateObject<SgPlanarCollider>);
    SgClassRegistry::RegisterLoader("SgSphericalCollider", &SgCreateObject<SgSphericalCollider>);
}
