#pragma once
// Material colours (ambient, diffuse, specular, emissive), shininess and alpha, with a changed bit
// and a revision that lets renderers cache what they derive from a material.

#include <cstdint>

#include "engine/core/math/SgRGB.h"
#include "engine/core/properties/SgProperty.h"

class SgMaterialProperty : public SgProperty {
    SG_DECLARE_CLASS(SgMaterialProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = MATERIAL;
    // Flag bit 0: the material changed since its last commit.
    static constexpr std::uint16_t kChangedBit = 0x0001;
    // A stored shininess at or below this is replaced by kDefaultShininess when loading.
    static constexpr float kMinShininess = 1.0f;
    static constexpr float kDefaultShininess = 4.0f;

    // Changed bit set; the next material index of the program; ambient and diffuse (0.5, 0.5, 0.5),
    // specular and emissive black, shininess 4.0, alpha 1.0, revision 1.
    SgMaterialProperty();
    // Tells every renderer, from the head of the renderer list, to drop what it derived from this
    // material.
    ~SgMaterialProperty() override;

    std::uint32_t GetType() const override { return kType; }

    // Whoever changes the colours, shininess or alpha sets the changed bit as well; the setters
    // below do not.
    bool IsChanged() const { return GetFlagBit(0); }
    void SetChanged(bool changed) { SetFlagBit(0, changed); }
    // When the changed bit is set: clears it and adds one to the revision; true then.
    bool CommitChange();
    std::uint32_t GetRevision() const { return revision_; }
    // Unique per material of the program: each constructed material takes the next value of a
    // program-wide counter that starts at 1.
    std::uint32_t GetIndex() const { return index_; }

    const SgRGB& GetAmbientColor() const { return ambient_; }
    void SetAmbientColor(const SgRGB& color) { ambient_ = color; }
    const SgRGB& GetDiffuseColor() const { return diffuse_; }
    void SetDiffuseColor(const SgRGB& color) { diffuse_ = color; }
    const SgRGB& GetSpecularColor() const { return specular_; }
    void SetSpecularColor(const SgRGB& color) { specular_ = color; }
    const SgRGB& GetEmittance() const { return emissive_; }
    void SetEmittance(const SgRGB& color) { emissive_ = color; }
    float GetShininess() const { return shininess_; }
    void SetShininess(float shininess) { shininess_ = shininess; }
    float GetAlpha() const { return alpha_; }
    void SetAlpha(float alpha) { alpha_ = alpha; }

    // A copy with its own index and revision 1; colours, shininess, alpha and the flags (changed
    // bit included) are copied.
    SgObject* CreateClone() override;
    // Record after the SgProperty part: ambient, diffuse, specular, emissive (r, g, b floats each),
    // shininess, alpha. A shininess at or below 1.0 loads as 4.0 (NaN stays). Index and revision
    // are the new object's own.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObjectNET comparison, the four colours, shininess and alpha (not the flags, index or
    // revision).
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header, "m_amb", "m_diff", "m_spec", "m_emit", "m_fShine"
    // and "m_fAlpha".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgMaterialProperty* copy);

private:
    std::uint32_t index_;
    SgRGB ambient_{0.5f, 0.5f, 0.5f};
    SgRGB diffuse_{0.5f, 0.5f, 0.5f};
    SgRGB specular_{0.0f, 0.0f, 0.0f};
    SgRGB emissive_{0.0f, 0.0f, 0.0f};
    float shininess_ = kDefaultShininess;
    float alpha_ = 1.0f;
    std::uint32_t revision_ = 1;
};
