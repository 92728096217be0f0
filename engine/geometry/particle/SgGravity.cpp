#include "engine/geometry/particle/SgGravity.h"

#include <cmath>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleMath.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticlesData.h"

using SgParticleMath::Dot;

bool SgGravity::ApplyToParticle(float time, SgParticleRecord& particle) {
    const SgParticlesData* data = GetData();
    if (data != nullptr && data->GetVertices() != nullptr) {
        const SgVector3& pos = data->GetVertices()[particle.vertexIndex];
        SgVector3 a;
        if (forceType_ != FORCE_SPHERICAL && decay_ == 0.0f) {
            a = direction_ * strength_;  // the common constant pull needs no position
        } else if (forceType_ == FORCE_SPHERICAL) {
            SgVector3 d = position_ - pos;
            const float length = SgParticleMath::Length(d);
            if (length != 0.0f) {
                d *= 1.0f / length;
            }
            const float f = decay_ != 0.0f ? std::exp(-decay_ * length) : 1.0f;
            a = d * f * strength_;
        } else {
            const float f = decay_ != 0.0f ? std::exp(-decay_ * std::fabs(Dot(position_ - pos, direction_))) : 1.0f;
            a = direction_ * f * strength_;
        }
        // 1.6 is this force's fixed scale.
        particle.velocity += a * 1.6f * (time - particle.lastUpdate);
    }
    return SgParticleModifier::ApplyToParticle(time, particle);
}

SgObject* SgGravity::CreateClone() {
    auto* copy = new SgGravity;
    CopyMembersTo(copy);
    copy->decay_ = decay_;
    copy->strength_ = strength_;
    copy->forceType_ = forceType_;
    copy->position_ = position_;
    copy->direction_ = direction_;
    return copy;
}

void SgGravity::LoadFromStream(SgStream& stream) {
    SgParticleModifier::LoadFromStream(stream);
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
