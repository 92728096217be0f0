/*
 * Sets each particle's colour from colour keys sampled at the particle's fraction of life, and
 * keeps the colour data as a link written as an id. LoadFromStream only consumes the id;
 * LinkFromStream, run afterwards, takes the resolved object. RegisterForSave registers the colour
 * data with the stream before saving.
 */
#include "engine/geometry/particle/SgParticleColorModifier.h"

#include <algorithm>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticlesData.h"

bool SgParticleColorModifier::ApplyToParticle(float time, SgParticleRecord& particle) {
    SgParticlesData* data = GetData();
    if (data != nullptr && data->GetColors() != nullptr && colorData_ && colorData_->GetNumKeys() > 0) {
        std::uint32_t lastIndex = 0;
        SgRGBA color;
        // The sample point is age / lifeSpan: a particle 1.5 into a 6 life span samples the keys
        // at 0.25.
        InterpolateColorKeys(color, particle.age / particle.lifeSpan, colorData_->GetKeys(), lastIndex);
        // Each channel is clamped, so an interpolated 1.2 is stored as 1 and -0.1 as 0.
        color.r = std::clamp(color.r, 0.0f, 1.0f);
        color.g = std::clamp(color.g, 0.0f, 1.0f);
        color.b = std::clamp(color.b, 0.0f, 1.0f);
        color.a = std::clamp(color.a, 0.0f, 1.0f);
        data->GetColors()[particle.vertexIndex] = color;
    }
    return SgParticleModifier::ApplyToParticle(time, particle);
}

SgObject* SgParticleColorModifier::CreateClone() {
    auto* copy = new SgParticleColorModifier;
    CopyMembersTo(copy);
    copy->colorData_ = colorData_;
    return copy;
}

void SgParticleColorModifier::LoadFromStream(SgStream& stream) {
    SgParticleModifier::LoadFromStream(stream);
    stream.ReadLinkId();
}

void SgParticleColorModifier::LinkFromStream(SgStream& stream) {
    SgParticleModifier::LinkFromStream(stream);
    colorData_ = stream.ResolveNextLink<SgColorData>();
}

bool SgParticleColorModifier::RegisterForSave(SgStream& stream) {
    if (!SgParticleModifier::RegisterForSave(stream)) {
        return false;
    }
    // Colour data is registered only after the base registration succeeds, and a null link
    // registers nothing.
    if (colorData_) {
        colorData_->RegisterForSave(stream);
    }
    return true;
}

void SgParticleColorModifier::SaveToStream(SgStream& stream) {
    SgParticleModifier::SaveToStream(stream);
    stream.WriteLinkId(colorData_.Get());
}

bool SgParticleColorModifier::IsEqualTo(const SgObject* other) const {
    if (!SgParticleModifier::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgParticleColorModifier*>(other);
    // Both null compares equal and exactly one null unequal; otherwise the colour data are
    // compared by content.
    if (!colorData_ || !o->colorData_) {
        return !colorData_ && !o->colorData_;
    }
    return colorData_->IsEqualTo(o->colorData_.Get());
}

void SgParticleColorModifier::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleModifier::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringPointer("m_spColorData", colorData_.Get()));
}
