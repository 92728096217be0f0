/*
 * Writes each particle's size from its age, growing first-generation particles in and fading the
 * controller's last spawn generation out, and copies, streams, compares and lists the two times.
 */
#include "engine/geometry/particle/SgParticleGrowFade.h"

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticlesData.h"

bool SgParticleGrowFade::ApplyToParticle(float time, SgParticleRecord& particle) {
    SgParticlesData* data = GetData();
    if (data != nullptr && data->GetSizes() != nullptr) {
        // The last generation comes from the controller's spawn generations, and SizeOf never
        // returns below 0.0001: grow time 2 at age 0.5 in generation 0 gives 0.25.
        data->GetSizes()[particle.vertexIndex] = SizeOf(particle, GetController()->GetParameters().spawnGenerations);
    }
    return SgParticleModifier::ApplyToParticle(time, particle);
}

SgObject* SgParticleGrowFade::CreateClone() {
    auto* copy = new SgParticleGrowFade;
    CopyMembersTo(copy);
    copy->growTime_ = growTime_;
    copy->fadeTime_ = fadeTime_;
    return copy;
}

void SgParticleGrowFade::LoadFromStream(SgStream& stream) {
    SgParticleModifier::LoadFromStream(stream);
    // Grow time comes before fade time, matching SaveToStream.
    stream.ReadFloat(growTime_);
    stream.ReadFloat(fadeTime_);
}

void SgParticleGrowFade::SaveToStream(SgStream& stream) {
    SgParticleModifier::SaveToStream(stream);
    stream.WriteFloat(growTime_);
    stream.WriteFloat(fadeTime_);
}

bool SgParticleGrowFade::IsEqualTo(const SgObject* other) const {
    if (!SgParticleModifier::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgParticleGrowFade*>(other);
    // Both times are compared exactly as floats.
    return growTime_ == o->growTime_ && fadeTime_ == o->fadeTime_;
}

void SgParticleGrowFade::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleModifier::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fGrow", growTime_));
    lines.push_back(SgViewerStringFloat("m_fFade", fadeTime_));
}
