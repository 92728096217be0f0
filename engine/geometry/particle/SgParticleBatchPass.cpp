/*
 * Reads a controller's modifier and collider chains once into fixed arrays of typed links, then
 * steps all live particles over them. The constructor decides whether the chains qualify. Run
 * refreshes the modifier kinds, chooses either the pass-by-pass or the particle-by-particle loop,
 * and finally hands each collider its last hit. Both loops share the inline helpers Age, Modify,
 * Collide, Resolve and Move, so that the two orders do the same arithmetic.
 */
#include "engine/geometry/particle/SgParticleBatchPass.h"

#include "engine/geometry/particle/SgGravity.h"
#include "engine/geometry/particle/SgParticleCollider.h"
#include "engine/geometry/particle/SgParticleGrowFade.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticlesData.h"
#include "engine/geometry/particle/SgPlanarCollider.h"
#include "engine/geometry/particle/SgSphericalCollider.h"

SgParticleBatchPass::SgParticleBatchPass(const SgParticleSystemController& controller, const SgParticlesData& data) {
    // Short-circuits: without positions no chain is read, and a refused modifier chain leaves the
    // colliders unread; applies_ then stays false.
    applies_ = data.GetVertices() != nullptr && ReadModifiers(controller) && ReadColliders(controller);
}

bool SgParticleBatchPass::ReadModifiers(const SgParticleSystemController& controller) {
    for (SgParticleModifier* m = controller.GetModifiers(); m != nullptr; m = m->GetNext()) {
        // A link that works for another controller reads that one's data: only the chain knows.
        if (modifierCount_ == kMaxLinks || m->GetController() != &controller) {
            // A ninth modifier, or one bound to another controller, refuses the whole pass.
            return false;
        }
        Modifier& link = modifiers_[modifierCount_++];
        // The class checks are exact, so a subclass of gravity or grow-and-fade is refused as
        // well.
        if (m->IsExactly(SgGravity::kClassInfo)) {
            link.gravity = static_cast<const SgGravity*>(m);
        } else if (m->IsExactly(SgParticleGrowFade::kClassInfo)) {
            link.growFade = static_cast<const SgParticleGrowFade*>(m);
        } else {
            return false;
        }
    }
    return true;
}

bool SgParticleBatchPass::ReadColliders(const SgParticleSystemController& controller) {
    // The chain ends at the first link that is not a collider, as the colliders' own walk does.
    for (SgParticleCollider* c = controller.GetColliders(); c != nullptr;
         c = SgDynamicCast<SgParticleCollider>(c->GetNext())) {
        // The same limits as for modifiers: more than kMaxLinks colliders, or one owned by another
        // controller, refuses the pass.
        if (colliderCount_ == kMaxLinks || c->GetController() != &controller) {
            return false;
        }
        Collider& link = colliders_[colliderCount_++];
        link.base = c;
        // A single collider that spawns or kills on collision is enough to force the
        // particle-by-particle loop.
        fateOnCollision_ = fateOnCollision_ || c->GetSpawnOnCollide() || c->GetDieOnCollide();
        if (c->IsExactly(SgPlanarCollider::kClassInfo)) {
            link.planar = static_cast<const SgPlanarCollider*>(c);
        } else if (c->IsExactly(SgSphericalCollider::kClassInfo)) {
            link.spherical = static_cast<const SgSphericalCollider*>(c);
        } else {
            return false;
        }
    }
    return true;
}

void SgParticleBatchPass::PrepareModifiers(const SgParticlesData& data) {
    for (int m = 0; m < modifierCount_; ++m) {
        Modifier& link = modifiers_[m];
        if (link.gravity == nullptr) {
            // A link without gravity is a grow-and-fade; with no size array it has nothing to
            // write, so it becomes a no-op.
            link.kind = data.GetSizes() != nullptr ? Kind::GROW_FADE : Kind::NOTHING;
        } else if (link.gravity->IsUniform()) {
            // The same for every particle: scaled once per step, as each call would scale it.
            link.kind = Kind::UNIFORM_PULL;
            // The acceleration of a uniform pull ignores position, so the zero vector serves as
            // well as any point.
            link.pull = link.gravity->AccelerationAt(SgVector3::ZERO) * SgGravity::kScale;
        } else {
            link.kind = Kind::PULL;
        }
    }
}

inline bool SgParticleBatchPass::Age(SgParticleSystemController& controller, const StepContext& step,
                                     SgParticleRecord& rec) {
    // Age grows by the time since the last update: t 5, lastUpdate 4 and age 2 give 3.
    const float age = step.t - rec.lastUpdate + rec.age;
    rec.age = age;
    // Written as a negated test, so a NaN age counts as alive, and a particle exactly at its life
    // span survives.
    if (!(age > rec.lifeSpan)) {
        return true;
    }
    if (controller.GetParameters().spawnOnDeath) {
        // Spawns at the moment the particle reached its life span: t 5, lifeSpan 3, age 3.5 and no
        // shift give 4.5.
        controller.SpawnParticles(step.t, step.t + rec.lifeSpan - age - step.timeShift, rec);
    }
    // The caller must not advance its index, because another record now occupies this one.
    controller.RemoveParticle(rec);
    return false;
}

inline void SgParticleBatchPass::Modify(const Modifier& link, const StepContext& step, SgParticleRecord& rec) {
    switch (link.kind) {
        case Kind::UNIFORM_PULL:
            // pull already holds the acceleration times kScale, so this is the same product, in
            // the same order, as SgGravity::ApplyToParticle.
            rec.velocity += link.pull * (step.time - rec.lastUpdate);
            break;
        case Kind::PULL:
            rec.velocity += link.gravity->AccelerationAt(step.positions[rec.vertexIndex]) * SgGravity::kScale *
                            (step.time - rec.lastUpdate);
            break;
        case Kind::GROW_FADE:
            // sizes is non-null here, because PrepareModifiers chooses GROW_FADE only when the
            // data has sizes.
            step.sizes[rec.vertexIndex] = link.growFade->SizeOf(rec, step.lastGeneration);
            break;
        case Kind::NOTHING:
            break;
    }
}

// Asked for every particle: the search is kept inline, what follows a hit is not.
[[gnu::always_inline]] inline int SgParticleBatchPass::Collide(const StepContext& step, SgParticleRecord& rec,
                                                               float& hitTime) {
    const SgVector3& position = step.positions[rec.vertexIndex];
    // hitTime starts at t and is handed to each collider's Search in turn.
    hitTime = step.t;
    int found = -1;
    for (int c = 0; c < colliderCount_; ++c) {
        Collider& link = colliders_[c];
        SgVector3 point;
        const SgParticleCollider::Hit hit =
            link.planar != nullptr ? link.planar->Search(position, rec.velocity, rec.lastUpdate, hitTime, point)
                                   : link.spherical->Search(position, rec.velocity, rec.lastUpdate, hitTime, point);
        if (hit == SgParticleCollider::Hit::NONE) {
            continue;
        }
        link.found = true;
        // Each hit overwrites this collider's record, so at the end of the step it holds the last
        // hit found.
        link.time = hitTime;
        link.point = point;
        found = c;
        // AT_ONCE ends the search; the collider that found the last hit is the one resolved.
        if (hit == SgParticleCollider::Hit::AT_ONCE) {
            break;
        }
    }
    if (found < 0) {
        // With no hit, the move covers the whole interval since the last update.
        hitTime = rec.lastUpdate;
    } else {
        Resolve(colliders_[found], step, rec);
    }
    return found;
}

void SgParticleBatchPass::Resolve(const Collider& link, const StepContext& step, SgParticleRecord& rec) {
    if (link.planar != nullptr) {
        link.planar->Redirect(rec.velocity, link.time, rec.lastUpdate);
    } else {
        link.spherical->Redirect(rec.velocity, link.point);
    }
    // The particle is placed at the hit point, and Move carries it on for the rest of the step.
    step.positions[rec.vertexIndex] = link.point;
}

inline void SgParticleBatchPass::Move(const StepContext& step, SgParticleRecord& rec, float hitTime) {
    // Example: velocity (1,0,0), t 5 and hitTime 4.5 move the particle 0.5 along x.
    step.positions[rec.vertexIndex] += rec.velocity * (step.t - hitTime);
    // The particle is now current, so the next step's ages and pulls measure from t.
    rec.lastUpdate = step.t;
}

void SgParticleBatchPass::Run(SgParticleSystemController& controller, float t, float timeShift, SgParticlesData& data) {
    // With no live particles nothing runs, and no collider is given a collision.
    if (controller.GetLiveCount() == 0) {
        return;
    }
    // The kinds are rebuilt on every run, so changes to a gravity's settings or to the size array
    // between runs take effect.
    PrepareModifiers(data);
    const StepContext step{
        t, timeShift, t + timeShift, data.GetVertices(), data.GetSizes(), controller.GetParameters().spawnGenerations};
    if (fateOnCollision_) {
        RunByParticles(controller, step);
    } else {
        RunByPasses(controller, step);
    }
    // Each collider that recorded a hit receives it through SetCollision once all particles are
    // done.
    for (int c = 0; c < colliderCount_; ++c) {
        if (colliders_[c].found) {
            colliders_[c].base->SetCollision(colliders_[c].time, colliders_[c].point);
        }
    }
}

void SgParticleBatchPass::RunByPasses(SgParticleSystemController& controller, const StepContext& step) {
    // Taking the base pointer once is possible because the records never move; only the live count
    // changes.
    SgParticleRecord* const records = &controller.GetParticle(0);  // the records never move
    // A death moves the last live particle into the dying one's record, which is then taken next;
    // births append records, which are aged in this pass as well.
    for (std::uint16_t i = 0; i < controller.GetLiveCount();) {
        i += Age(controller, step, records[i]) ? 1 : 0;
    }
    // Births made while ageing are counted here; the later passes touch exactly these records.
    const std::uint16_t live = controller.GetLiveCount();
    for (int m = 0; m < modifierCount_; ++m) {
        ModifyAll(modifiers_[m], step, records, live);
    }
    // A single collider gets a loop specialised on its shape; with no colliders or several, the
    // generic loop runs, and with none Collide only sets hitTime for Move.
    if (colliderCount_ == 1 && colliders_[0].planar != nullptr) {
        CollideAndMoveAll(*colliders_[0].planar, colliders_[0], step, records, live);
    } else if (colliderCount_ == 1) {
        CollideAndMoveAll(*colliders_[0].spherical, colliders_[0], step, records, live);
    } else {
        for (std::uint16_t i = 0; i < live; ++i) {
            float hitTime;
            Collide(step, records[i], hitTime);
            Move(step, records[i], hitTime);
        }
    }
}

void SgParticleBatchPass::ModifyAll(const Modifier& link, const StepContext& step, SgParticleRecord* records,
                                    std::uint16_t live) {
    // One loop per kind, so that each runs without a choice per particle.
    switch (link.kind) {
        case Kind::UNIFORM_PULL:
            for (std::uint16_t i = 0; i < live; ++i) {
                records[i].velocity += link.pull * (step.time - records[i].lastUpdate);
            }
            break;
        case Kind::PULL:
        // These two kinds go through Modify, which chooses by kind for each particle.
        case Kind::GROW_FADE:
            for (std::uint16_t i = 0; i < live; ++i) {
                Modify(link, step, records[i]);
            }
            break;
        case Kind::NOTHING:
            break;
    }
}

template <typename Shape>
void SgParticleBatchPass::CollideAndMoveAll(const Shape& shape, Collider& link, const StepContext& step,
                                            SgParticleRecord* records, std::uint16_t live) {
    // The same work as Collide followed by Move, but with only one collider there is no other hit
    // to compare against.
    for (std::uint16_t i = 0; i < live; ++i) {
        SgParticleRecord& rec = records[i];
        float hitTime = step.t;
        SgVector3 point;
        if (shape.Search(step.positions[rec.vertexIndex], rec.velocity, rec.lastUpdate, hitTime, point) ==
            SgParticleCollider::Hit::NONE) {
            // With no hit, the move again starts from the last update.
            hitTime = rec.lastUpdate;
        } else {
            link.found = true;
            link.time = hitTime;
            link.point = point;
            Resolve(link, step, rec);
        }
        Move(step, rec, hitTime);
    }
}

void SgParticleBatchPass::RunByParticles(SgParticleSystemController& controller, const StepContext& step) {
    SgParticleRecord* const records = &controller.GetParticle(0);
    for (std::uint16_t i = 0; i < controller.GetLiveCount();) {
        SgParticleRecord& rec = records[i];
        if (!Age(controller, step, rec)) {
            // The particle died of age: index i now holds another record, so the loop repeats i
            // without advancing.
            continue;
        }
        for (int m = 0; m < modifierCount_; ++m) {
            Modify(modifiers_[m], step, rec);
        }
        float hitTime;
        if (const int hit = Collide(step, rec, hitTime); hit >= 0) {
            const Collider& link = colliders_[hit];
            if (link.base->GetSpawnOnCollide()) {
                // Spawns at the collision time before any kill, while rec still holds the
                // colliding particle.
                controller.SpawnParticles(step.time, link.time, rec);
            }
            if (link.base->GetDieOnCollide()) {
                controller.RemoveParticle(rec);
                // A killed particle is not moved, and i is not advanced, because a different
                // record now sits there.
                continue;
            }
        }
        Move(step, rec, hitTime);
        // i advances only after a full step with no death, which keeps the records reordered by
        // deaths covered.
        ++i;
    }
}
