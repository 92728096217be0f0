#pragma once
// One simulation step of a particle system whose chains hold only the built-in kinds (gravity and
// grow-and-fade modifiers, planar and spherical colliders), run over the live records and the
// data's arrays with each link's work inlined: no virtual call or chain walk per particle. It
// gives, to the bit, what the per-particle chains give: the same operations in the same order for
// every particle (age and life test, modifiers, earliest collision, move), births and deaths
// through the controller as the chains make them, and each collider remembering the last
// collision it found.
//
// Particles only meet through births and deaths, and only deaths of age reorder the records
// (before a particle is touched otherwise), so the step runs as passes over all particles: ages,
// then each modifier, then the colliders and the move. Colliders that spawn or kill where they are
// hit reorder records in the middle of a particle's step; with one of those the step runs particle
// by particle instead.

#include <cstdint>

#include "engine/core/math/SgVector3.h"

class SgGravity;
class SgParticleCollider;
class SgParticleGrowFade;
class SgParticleSystemController;
class SgParticlesData;
class SgPlanarCollider;
class SgSphericalCollider;
struct SgParticleRecord;

class SgParticleBatchPass {
public:
    // Links of one chain the pass takes; a longer chain takes the per-particle path.
    static constexpr int kMaxLinks = 8;

    // Reads the controller's chains. The pass applies when every modifier is a gravity or a
    // grow-and-fade, every collider a planar or spherical one (exactly those classes), each works
    // for this controller, neither chain is longer than kMaxLinks and `data` has positions.
    SgParticleBatchPass(const SgParticleSystemController& controller, const SgParticlesData& data);

    bool Applies() const { return applies_; }

    // Moves every live particle to controller time `t` (`timeShift` is the step's loop shift, as
    // UpdateParticle takes it). Only when Applies(); the chains must not change in between.
    void Run(SgParticleSystemController& controller, float t, float timeShift, SgParticlesData& data);

private:
    enum class Kind : std::uint8_t { UNIFORM_PULL, PULL, GROW_FADE, NOTHING };
    struct Modifier {
        Kind kind = Kind::NOTHING;
        SgVector3 pull;  // a uniform pull's acceleration, scaled
        const SgGravity* gravity = nullptr;
        const SgParticleGrowFade* growFade = nullptr;
    };
    struct Collider {
        SgParticleCollider* base = nullptr;
        const SgPlanarCollider* planar = nullptr;  // else a spherical one
        const SgSphericalCollider* spherical = nullptr;
        // The last collision found in this step, written back when it ends.
        bool found = false;
        float time = 0.0f;
        SgVector3 point;
    };
    // What a step shares between its particles.
    struct StepContext {
        float t;          // the controller time the particles move to
        float timeShift;  // the step's loop shift
        float time;       // t + timeShift: the modifiers' and colliders' time
        SgVector3* positions;
        float* sizes;
        std::uint16_t lastGeneration;
    };

    bool ReadModifiers(const SgParticleSystemController& controller);
    bool ReadColliders(const SgParticleSystemController& controller);
    // The scaled uniform pulls and the kinds that depend on the data (a grow-and-fade without
    // sizes does nothing).
    void PrepareModifiers(const SgParticlesData& data);

    // Ages the particle; false when it died (spawning first when the system spawns on death).
    static bool Age(SgParticleSystemController& controller, const StepContext& step, SgParticleRecord& rec);
    static void Modify(const Modifier& link, const StepContext& step, SgParticleRecord& rec);
    // The earliest collision of the particle's step as the collider chain finds it, resolved (new
    // velocity, position at the hit): its collider, or -1, with `hitTime` its time.
    int Collide(const StepContext& step, SgParticleRecord& rec, float& hitTime);
    // A found collision's new velocity, and the position at the hit.
    static void Resolve(const Collider& link, const StepContext& step, SgParticleRecord& rec);
    // The rest of the step after the collision (or from the last update): the position moves.
    static void Move(const StepContext& step, SgParticleRecord& rec, float hitTime);

    void RunByPasses(SgParticleSystemController& controller, const StepContext& step);
    // One modifier over the `live` first records.
    static void ModifyAll(const Modifier& link, const StepContext& step, SgParticleRecord* records, std::uint16_t live);
    // The collision with the only collider, `shape`, and the move of the `live` first records.
    template <typename Shape>
    static void CollideAndMoveAll(const Shape& shape, Collider& link, const StepContext& step,
                                  SgParticleRecord* records, std::uint16_t live);
    void RunByParticles(SgParticleSystemController& controller, const StepContext& step);

    Modifier modifiers_[kMaxLinks];
    Collider colliders_[kMaxLinks];
    int modifierCount_ = 0;
    int colliderCount_ = 0;
    bool fateOnCollision_ = false;  // a collider spawns or kills where it is hit
    bool applies_ = false;
};
