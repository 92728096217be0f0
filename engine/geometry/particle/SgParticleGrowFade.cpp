#include "engine/geometry/particle/SgParticleGrowFade.h"

#include <algorithm>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticlesData.h"

bool SgParticleGrowFade::ApplyToParticle(float time, SgParticleRecord& particle) {
    SgParticlesData* data = GetData();
    if (data != nullptr && data->GetSizes() != nullptr) {
        const float grow = particle.generation == 0 && particle.age < growTime_ ? particle.age / growTime_ : 1.0f;
        const float left = particle.lifeSpan - particle.age;
        const bool lastGeneration = particle.generation == GetController()->GetParameters().spawnGenerations;
        const float fade = lastGeneration && left < fadeTime_ ? left / fadeTime_ : 1.0f;
        float size = std::min(grow, fade);
        if (size < 0.0001f) {
            size = 0.0001f;
        }
        data->GetSizes()[particle.vertexIndex] = size;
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
    return growTime_ == o->growTime_ && fadeTime_ == o->fadeTime_;
}

void SgParticleGrowFade::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleModifier::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fGrow", growTime_));
    lines.push_back(SgViewerStringFloat("m_fFade", fadeTime_));
}
