/*
 * Spins each particle slot's quaternion about the particle's own axis, as one link of a modifier
 * chain. InitializeParticle picks the axis and sets angle 0. ApplyToParticle reads the current
 * angle back from the quaternion, advances it by the elapsed time times the speed, and rebuilds
 * the quaternion about the record's axis. The rotation lives in the data's rotation array and the
 * axis in the particle record. Both calls skip their own work when the data is not rotating
 * particle data, and both then pass the call to the next link.
 */
#include "engine/geometry/particle/SgParticleRotation.h"
#include "engine/core/math/SgMath.h"

#include <cmath>

#include "engine/core/math/SgRandom.h"
#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgRotatingParticlesData.h"

namespace {

// Null for data that is not rotating particle data.
SgQuat* RotationsOf(SgParticlesData* data) {
    auto* rotating = SgDynamicCast<SgRotatingParticlesData>(data);
    return rotating != nullptr ? rotating->GetRotations() : nullptr;
}

}  // namespace

void SgParticleRotation::InitializeParticle(SgParticleRecord& particle) {
    if (SgQuat* rotations = RotationsOf(GetData())) {
        if (randomInitialAxis_) {
            // c is the axis's z component, from an angle drawn in [0, pi]. s is the matching
            // radius in the xy plane, so the axis has unit length. phi is the azimuth.
            const float c = std::cos(SgMath::PI * SgRandom::Unit());
            const float s = std::sqrt(1.0f - c * c);
            const float phi = 2.0f * SgMath::PI * SgRandom::Unit();
            particle.rotationAxis = SgVector3(std::cos(phi) * s, std::sin(phi) * s, c);
        } else {
            particle.rotationAxis = initialAxis_;
        }
        // Angle 0 gives the identity rotation whatever the axis; the axis is kept so that later
        // updates turn about it.
        rotations[particle.vertexIndex].FromAngleAxis(0.0f, particle.rotationAxis);
    }
    SgParticleModifier::InitializeParticle(particle);
}

bool SgParticleRotation::ApplyToParticle(float time, SgParticleRecord& particle) {
    if (SgQuat* rotations = RotationsOf(GetData())) {
        SgQuat& q = rotations[particle.vertexIndex];
        float angle = 0.0f;
        SgVector3 axis;
        // The angle is kept only in the quaternion, not in the record.
        q.ToAngleAxis(angle, axis);
        // Uses the record's lastUpdate from before the controller advances it. Example: speed 2
        // and 0.5 s elapsed add 1 radian.
        angle += (time - particle.lastUpdate) * rotationSpeed_;
        // A jump past five turns restarts at 0, which keeps the loop below to at most five
        // subtractions. Example: an angle of 7 loses 2 pi once and becomes about 0.717.
        if (angle > 10.0f * SgMath::PI) {
            angle = 0.0f;
        } else {
            while (angle > 2.0f * SgMath::PI) {  // at most five turns to remove
                angle -= 2.0f * SgMath::PI;
            }
        }
        // Rebuilt about the record's axis, not the axis read back from the quaternion.
        q.FromAngleAxis(angle, particle.rotationAxis);
    }
    return SgParticleModifier::ApplyToParticle(time, particle);
}

SgObject* SgParticleRotation::CreateClone() {
    auto* copy = new SgParticleRotation;
    // Copies the modifier part, including a clone of the rest of the chain, before this link's own
    // settings.
    CopyMembersTo(copy);
    copy->randomInitialAxis_ = randomInitialAxis_;
    copy->initialAxis_ = initialAxis_;
    copy->rotationSpeed_ = rotationSpeed_;
    return copy;
}

void SgParticleRotation::LoadFromStream(SgStream& stream) {
    SgParticleModifier::LoadFromStream(stream);
    // Field order must match SaveToStream.
    stream.ReadBool(randomInitialAxis_);
    initialAxis_.LoadFromStream(stream);
    stream.ReadFloat(rotationSpeed_);
}

void SgParticleRotation::SaveToStream(SgStream& stream) {
    SgParticleModifier::SaveToStream(stream);
    stream.WriteBool(randomInitialAxis_);
    initialAxis_.SaveToStream(stream);
    stream.WriteFloat(rotationSpeed_);
}

bool SgParticleRotation::IsEqualTo(const SgObject* other) const {
    if (!SgParticleModifier::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgParticleRotation*>(other);
    return randomInitialAxis_ == o->randomInitialAxis_ && initialAxis_ == o->initialAxis_ &&
           rotationSpeed_ == o->rotationSpeed_;
}

void SgParticleRotation::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleModifier::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bRandomInitialAxis", randomInitialAxis_));
    lines.push_back(SgViewerStringVector3("m_kInitialAxis", initialAxis_));
    lines.push_back(SgViewerStringFloat("m_fRotationSpeed", rotationSpeed_));
}
