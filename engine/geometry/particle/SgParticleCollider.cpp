/*
 * Links a collider into its controller's collider chain, walks that chain to find a particle's
 * earliest collision, and applies the resolution step shared by all colliders. Attaching puts the
 * collider at the head of the chain, and detaching unlinks it from wherever it sits. FindCollision
 * is asked first, and ResolveCollision is then called on the collider it returns. Only bounce is
 * streamed and compared; the spawn and die flags and the last collision are copied into clones.
 */
#include "engine/geometry/particle/SgParticleCollider.h"

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticlesData.h"

void SgParticleCollider::AttachToController(SgParticleSystemController* controller) {
    SetController(controller);
    // The controller reference is set first, so a null controller clears it without touching any
    // chain.
    if (controller == nullptr) {
        return;
    }
    // Attaching twice leaves the chain as it is, so a collider appears in it at most once.
    for (SgParticleModifier* m = controller->GetColliders(); m != nullptr; m = m->GetNext()) {
        if (m == this) {
            return;
        }
    }
    SetNext(controller->GetColliders());
    controller->SetColliders(this);
}

void SgParticleCollider::DetachFromController(SgParticleSystemController* controller) {
    if (controller == nullptr) {
        return;
    }
    // Holds this collider through the smart pointer until the method returns, across the relinking
    // below.
    const SgPointer<SgParticleCollider> self(this);
    if (controller->GetColliders() == this) {
        controller->SetColliders(SgDynamicCast<SgParticleCollider>(GetNext()));
    } else {
        for (SgParticleModifier* m = controller->GetColliders(); m != nullptr; m = m->GetNext()) {
            if (m->GetNext() == this) {
                m->SetNext(GetNext());
                break;
            }
        }
    }
    SetNext(nullptr);
    // The controller reference is cleared only when it points to the controller being left.
    if (GetController() == controller) {
        SetController(nullptr);
    }
}

SgParticleCollider* SgParticleCollider::FindCollision(float t0, float& t1, SgParticleRecord& particle) {
    // The chain is walked in a loop rather than by recursion: each collider may shorten t1 for
    // the ones after it, and the last one that finds a collision found the earliest.
    SgParticleCollider* found = nullptr;
    for (SgParticleCollider* c = this; c != nullptr; c = SgDynamicCast<SgParticleCollider>(c->GetNext())) {
        const Hit hit = c->FindOwnCollision(t0, t1, particle);
        // An AT_ONCE hit wins outright, as a collision at the start of the step cannot be beaten.
        if (hit == Hit::AT_ONCE) {
            return c;
        }
        if (hit == Hit::FOUND) {
            found = c;
        }
    }
    return found;
}

bool SgParticleCollider::ResolveCollision(float time, SgParticleRecord& particle) {
    // The position moves even when there is no controller, but spawning and removal need one.
    if (SgVector3* position = PositionOf(particle)) {
        *position = collisionPoint_;
    }
    SgParticleSystemController* controller = GetController();
    if (controller == nullptr) {
        return true;
    }
    if (spawnOnCollide_) {
        controller->SpawnParticles(time, collisionTime_, particle);
    }
    if (dieOnCollide_) {
        controller->RemoveParticle(particle);
        return false;
    }
    return true;
}

SgVector3* SgParticleCollider::PositionOf(const SgParticleRecord& particle) const {
    SgParticlesData* data = GetData();
    return data != nullptr && data->GetVertices() != nullptr ? &data->GetVertices()[particle.vertexIndex] : nullptr;
}

void SgParticleCollider::CopyMembersTo(SgParticleCollider* copy) {
    SgParticleModifier::CopyMembersTo(copy);
    copy->bounce_ = bounce_;
    copy->spawnOnCollide_ = spawnOnCollide_;
    copy->dieOnCollide_ = dieOnCollide_;
    copy->collisionPoint_ = collisionPoint_;
    copy->collisionTime_ = collisionTime_;
}

void SgParticleCollider::LoadFromStream(SgStream& stream) {
    SgParticleModifier::LoadFromStream(stream);
    stream.ReadFloat(bounce_);
}

void SgParticleCollider::SaveToStream(SgStream& stream) {
    SgParticleModifier::SaveToStream(stream);
    stream.WriteFloat(bounce_);
}

bool SgParticleCollider::IsEqualTo(const SgObject* other) const {
    return SgParticleModifier::IsEqualTo(other) && bounce_ == static_cast<const SgParticleCollider*>(other)->bounce_;
}

void SgParticleCollider::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleModifier::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fBounce", bounce_));
}
