#pragma once
// Point light limited to a cone around its world direction (the first axis of its world rotation),
// with a fall-off exponent inside the cone.

#include "engine/core/math/SgVector3.h"
#include "engine/core/properties/SgPointLight.h"

class SgSpotLight : public SgPointLight {
    SG_DECLARE_CLASS(SgSpotLight, SgPointLight)

public:
    // World direction (1, 0, 0) until the first update, angle 0, exponent 0.
    SgSpotLight() = default;

    std::uint32_t GetEffectType() const override { return SPOT_LIGHT; }

    // Valid after the light's world transform was computed.
    const SgVector3& GetWorldDirection() const { return worldDirection_; }
    // Half-angle of the cone in degrees. The setter adds one to the revision.
    float GetSpotAngle() const { return spotAngle_; }
    void SetSpotAngle(float degrees);
    // Fall-off inside the cone. The setter adds one to the revision.
    float GetSpotExponent() const { return spotExponent_; }
    void SetSpotExponent(float exponent);

    // The point light's step (world transform, revision + 1), then the world direction := first
    // column of the world rotation and the revision grows by one more.
    void ComputeWorldTransform() override;

    // A copy with the same world direction, angle and exponent.
    SgObject* CreateClone() override;
    // Record after the SgPointLight part: spot angle, spot exponent (floats).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgPointLight comparison, angle and exponent (not the world direction).
    bool IsEqualTo(const SgObject* other) const override;
    // The SgPointLight lines, the class header, "m_kWorldDir", "m_fSpotAngle", "m_fSpotExponent".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgSpotLight* copy);

private:
    SgVector3 worldDirection_{1.0f, 0.0f, 0.0f};
    float spotAngle_ = 0.0f;
    float spotExponent_ = 0.0f;
};
