#pragma once
// Light from a point (the world translation) whose strength falls off with distance by constant,
// linear and quadratic attenuation.

#include "engine/core/properties/SgLight.h"

class SgPointLight : public SgLight {
    SG_DECLARE_CLASS(SgPointLight, SgLight)

public:
    // Attenuation constant 0, linear 1, quadratic 0.
    SgPointLight() = default;

    std::uint32_t GetEffectType() const override { return POINT_LIGHT; }

    // Each setter adds one to the revision, as the colour setters do.
    float GetConstantAttenuation() const { return constant_; }
    void SetConstantAttenuation(float value);
    float GetLinearAttenuation() const { return linear_; }
    void SetLinearAttenuation(float value);
    float GetQuadraticAttenuation() const { return quadratic_; }
    void SetQuadraticAttenuation(float value);

    // The SgAVObject world transform, then the revision grows by one.
    void ComputeWorldTransform() override;

    SgObject* CreateClone() override;
    // Record after the SgLight part: constant, linear, quadratic attenuation (floats).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgLight comparison and the three attenuations.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgLight lines, the class header, "m_fAtten0", "m_fAtten1", "m_fAtten2".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgPointLight* copy);

private:
    float constant_ = 0.0f;
    float linear_ = 1.0f;
    float quadratic_ = 0.0f;
};
