/*
 * Applies the gravity force to a particle's velocity, then defers to the modifier base; the
 * remaining methods clone, stream, compare and list the five force fields, always in the order
 * decay, strength, force type, position, direction.
 */
#include "engine/geometry/particle/SgGravity.h"

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticlesData.h"

bool SgGravity::ApplyToParticle(float time, SgParticleRecord& particle) {
    const SgParticlesData* data = GetData();
    // Without data or vertex positions the velocity is left unchanged, and only the base step
    // runs.
    if (data != nullptr && data->GetVertices() != nullptr) {
        const SgVector3 a = AccelerationAt(data->GetVertices()[particle.vertexIndex]);
        // Example: a uniform pull of strength 2 along (0,0,-1) over 0.5 time units adds (0,0,-2) x
        // 1.6 x 0.5 = (0,0,-1.6) to the velocity.
        particle.velocity += a * kScale * (time - particle.lastUpdate);
    }
    // The base handling runs after the velocity change and supplies the result.
    return SgParticleModifier::ApplyToParticle(time, particle);
}

SgObject* SgGravity::CreateClone() {
    auto* copy = new SgGravity;
    CopyMembersTo(copy);
    // CopyMembersTo copies the base fields; the force's own fields are copied one by one here.
    copy->decay_ = decay_;
    copy->strength_ = strength_;
    copy->forceType_ = forceType_;
    copy->position_ = position_;
    copy->direction_ = direction_;
    return copy;
}

void SgGravity::LoadFromStream(SgStream& stream) {
    SgParticleModifier::LoadFromStream(stream);
    // This order is the stream layout, and SaveToStream must write the fields in exactly the same
    // order.
    stream.ReadFloat(decay_);
    stream.ReadFloat(strength_);
    stream.ReadUInt32(forceType_);
    position_.LoadFromStream(stream);
    direction_.LoadFromStream(stream);
}

void SgGravity::SaveToStream(SgStream& stream) {
    SgParticleModifier::SaveToStream(stream);
    stream.WriteFloat(decay_);
    stream.WriteFloat(strength_);
    stream.WriteUInt32(forceType_);
    position_.SaveToStream(stream);
    direction_.SaveToStream(stream);
}

bool SgGravity::IsEqualTo(const SgObject* other) const {
    if (!SgParticleModifier::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgGravity*>(other);
    // The floats are compared exactly, so values that differ only by rounding count as unequal.
    return decay_ == o->decay_ && strength_ == o->strength_ && forceType_ == o->forceType_ &&
           position_ == o->position_ && direction_ == o->direction_;
}

void SgGravity::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleModifier::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fDecay", decay_));
    lines.push_back(SgViewerStringFloat("m_fStrength", strength_));
    lines.push_back(SgViewerStringU32("m_eType", forceType_));
    lines.push_back(SgViewerStringVector3("m_kPosition", position_));
    lines.push_back(SgViewerStringVector3("m_kDirection", direction_));
}
