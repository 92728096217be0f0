/*
 * Keeps a light's dimmer and colours in step with renderers: every setter bumps the revision so
 * cached conversions are rebuilt, and the destructor has renderers purge their data. Cloning,
 * streaming and comparison each run the SgDynamicEffect step first and then the light's own
 * fields, in the same order.
 */
#include "engine/core/properties/SgLight.h"

#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgViewerStringColor.h"
#include "engine/core/scene/SgRenderer.h"

// This body runs before the SgDynamicEffect destructor, so renderers purge the light while it is
// still attached to its nodes.
SgLight::~SgLight() { SgRenderer::BroadcastPurgeEffectData(this); }

void SgLight::SetDimmer(float dimmer) {
    dimmer_ = dimmer;
    IncrementRevision();
}

void SgLight::SetAmbientColor(const SgRGB& color) {
    ambient_ = color;
    IncrementRevision();
}

void SgLight::SetDiffuseColor(const SgRGB& color) {
    diffuse_ = color;
    IncrementRevision();
}

void SgLight::SetSpecularColor(const SgRGB& color) {
    specular_ = color;
    IncrementRevision();
}

void SgLight::CopyMembersTo(SgLight* copy) {
    SgDynamicEffect::CopyMembersTo(copy);
    copy->dimmer_ = dimmer_;
    copy->ambient_ = ambient_;
    copy->diffuse_ = diffuse_;
    copy->specular_ = specular_;
}

void SgLight::LoadFromStream(SgStream& stream) {
    SgDynamicEffect::LoadFromStream(stream);
    // Loading assigns the fields directly without touching the revision; the order must match
    // SaveToStream.
    stream.ReadFloat(dimmer_);
    ambient_.LoadFromStream(stream);
    diffuse_.LoadFromStream(stream);
    specular_.LoadFromStream(stream);
}

void SgLight::SaveToStream(SgStream& stream) {
    SgDynamicEffect::SaveToStream(stream);
    stream.WriteFloat(dimmer_);
    ambient_.SaveToStream(stream);
    diffuse_.SaveToStream(stream);
    specular_.SaveToStream(stream);
}

bool SgLight::IsEqualTo(const SgObject* other) const {
    if (!SgDynamicEffect::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgLight*>(other);
    // Exact float comparison, so colours that differ only by rounding count as different.
    return dimmer_ == o->dimmer_ && ambient_ == o->ambient_ && diffuse_ == o->diffuse_ && specular_ == o->specular_;
}

void SgLight::AddViewerStrings(SgViewerStrings& lines) const {
    SgDynamicEffect::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fDimmer", dimmer_));
    lines.push_back(SgViewerStringColor("m_kAmb", ambient_));
    lines.push_back(SgViewerStringColor("m_kDiff", diffuse_));
    lines.push_back(SgViewerStringColor("m_kSpec", specular_));
}
