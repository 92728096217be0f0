/*
 * Gives particles a velocity push away from a point, an axis or a plane during a set time window.
 * ApplyToParticle clips that window to the particle's step. It then derives a distance and
 * direction from the particle's offset according to the symmetry type, weights the push by the
 * decay type, and passes on to the base modifier step. The other methods copy, stream, compare and
 * list the settings.
 */
#include "engine/geometry/particle/SgParticleBomb.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleMath.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticlesData.h"

using SgParticleMath::Dot;

bool SgParticleBomb::ApplyToParticle(float time, SgParticleRecord& particle) {
    const Settings& b = settings_;
    const SgParticlesData* data = GetData();
    // The overlap of [startTime, startTime + duration] with the step since the particle's last
    // update: start 1, duration 0.5, last update 1.2 and time 2 give s = 1.2, e = 1.5, a window of
    // 0.3.
    const float s = std::max(b.startTime, particle.lastUpdate);
    const float e = std::min(b.startTime + b.duration, time);
    // There is no push without vertices or without overlap, nor for a decaying bomb whose decay is
    // not positive, since decay is later a divisor.
    if (data != nullptr && data->GetVertices() != nullptr && e > s && (b.decayType == DECAY_NONE || b.decay > 0.0f)) {
        const float window = e - s;
        const SgVector3 d = data->GetVertices()[particle.vertexIndex] - b.position;
        const float length = SgParticleMath::Length(d);
        // Reach is tested on the full offset length for every symmetry type; without decay there
        // is no reach limit.
        if (b.decayType == DECAY_NONE || !(length > b.decay)) {
            float dist = 0.0f;
            SgVector3 dir;
            switch (b.symmetryType) {
                case SYMMETRY_SPHERICAL:
                    dist = length;
                    dir = length != 0.0f ? d * (1.0f / length) : SgVector3::ZERO;
                    break;
                case SYMMETRY_CYLINDRICAL: {
                    // Removes the offset's component along direction, leaving the part that points
                    // away from the axis.
                    const SgVector3 radial = d - b.direction * Dot(d, b.direction);
                    dist = SgParticleMath::Length(radial);
                    dir = dist != 0.0f ? radial * (1.0f / dist) : radial;
                    break;
                }
                default: {  // planar
                    const float p = Dot(d, b.direction);
                    dist = std::fabs(p);
                    // A particle on the plane itself (p = 0) is pushed along +direction.
                    dir = p >= 0.0f ? b.direction : -b.direction;
                    break;
                }
            }
            float f = 1.0f;
            if (b.decayType == DECAY_LINEAR) {
                // With decay 10, a distance of 4 gives 0.6 here and exp(-0.4) ≈ 0.67 in the
                // exponential case.
                f = (b.decay - dist) / b.decay;
            } else if (b.decayType == DECAY_EXPONENTIAL) {
                f = std::exp(-dist / b.decay);
            }
            particle.velocity += dir * f * b.deltaV * window;
        }
    }
    // The base step runs whether or not a push was applied.
    return SgParticleModifier::ApplyToParticle(time, particle);
}

SgObject* SgParticleBomb::CreateClone() {
    auto* copy = new SgParticleBomb;
    CopyMembersTo(copy);
    copy->settings_ = settings_;
    return copy;
}

void SgParticleBomb::LoadFromStream(SgStream& stream) {
    SgParticleModifier::LoadFromStream(stream);
    Settings& b = settings_;
    // Field order here must match SaveToStream exactly.
    stream.ReadFloat(b.decay);
    stream.ReadFloat(b.duration);
    stream.ReadFloat(b.deltaV);
    stream.ReadFloat(b.startTime);
    stream.ReadUInt32(b.decayType);
    stream.ReadUInt32(b.symmetryType);
    b.position.LoadFromStream(stream);
    b.direction.LoadFromStream(stream);
}

void SgParticleBomb::SaveToStream(SgStream& stream) {
    SgParticleModifier::SaveToStream(stream);
    const Settings& b = settings_;
    stream.WriteFloat(b.decay);
    stream.WriteFloat(b.duration);
    stream.WriteFloat(b.deltaV);
    stream.WriteFloat(b.startTime);
    stream.WriteUInt32(b.decayType);
    stream.WriteUInt32(b.symmetryType);
    b.position.SaveToStream(stream);
    b.direction.SaveToStream(stream);
}

bool SgParticleBomb::IsEqualTo(const SgObject* other) const {
    return SgParticleModifier::IsEqualTo(other) && settings_ == static_cast<const SgParticleBomb*>(other)->settings_;
}

void SgParticleBomb::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleModifier::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fDecay", settings_.decay));
    lines.push_back(SgViewerStringFloat("m_fDuration", settings_.duration));
    lines.push_back(SgViewerStringFloat("m_fDeltaV", settings_.deltaV));
    lines.push_back(SgViewerStringFloat("m_fStart", settings_.startTime));
    lines.push_back(SgViewerStringU32("m_eDecayType", settings_.decayType));
    lines.push_back(SgViewerStringU32("m_eSymmType", settings_.symmetryType));
    lines.push_back(SgViewerStringVector3("m_kPosition", settings_.position));
    lines.push_back(SgViewerStringVector3("m_kDirection", settings_.direction));
}
