#pragma once
// Base of the four light kinds: a dimmer and ambient, diffuse and specular colours.

#include "engine/core/math/SgRGB.h"
#include "engine/core/properties/SgDynamicEffect.h"

class SgLight : public SgDynamicEffect {
    SG_DECLARE_CLASS(SgLight, SgDynamicEffect)

public:
    // Tells every renderer, from the head of the renderer list, to drop what it converted from
    // this light, then takes the light out of the nodes it affects.
    ~SgLight() override;

    // Each setter adds one to the revision, so renderers convert the light again.
    float GetDimmer() const { return dimmer_; }
    void SetDimmer(float dimmer);
    const SgRGB& GetAmbientColor() const { return ambient_; }
    void SetAmbientColor(const SgRGB& color);
    const SgRGB& GetDiffuseColor() const { return diffuse_; }
    void SetDiffuseColor(const SgRGB& color);
    const SgRGB& GetSpecularColor() const { return specular_; }
    void SetSpecularColor(const SgRGB& color);

    // Record after the SgDynamicEffect part: dimmer (float); ambient, diffuse, specular (r, g, b
    // floats each).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgDynamicEffect comparison, equal dimmers and colours.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgDynamicEffect lines, "--- SgLight ---", "m_fDimmer", "m_kAmb", "m_kDiff", "m_kSpec".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // Dimmer 1.0, white colours.
    SgLight() = default;
    // The SgDynamicEffect copy step, the dimmer and the colours.
    void CopyMembersTo(SgLight* copy);

private:
    float dimmer_ = 1.0f;
    SgRGB ambient_{1.0f, 1.0f, 1.0f};
    SgRGB diffuse_{1.0f, 1.0f, 1.0f};
    SgRGB specular_{1.0f, 1.0f, 1.0f};
};
