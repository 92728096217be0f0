/*
 * Keeps the spot cone's angle and exponent, and derives the world direction when the world
 * transform is computed. Each change to these adds to the revision. Cloning, saving and comparison
 * extend the point light's steps. The world direction is copied but neither stored nor compared,
 * so a loaded light gets it only at its next update.
 */
#include "engine/core/properties/SgSpotLight.h"

#include "engine/core/object/SgStream.h"

void SgSpotLight::SetSpotAngle(float degrees) {
    spotAngle_ = degrees;
    IncrementRevision();
}

void SgSpotLight::SetSpotExponent(float exponent) {
    spotExponent_ = exponent;
    IncrementRevision();
}

void SgSpotLight::ComputeWorldTransform() {
    SgPointLight::ComputeWorldTransform();
    // Column 0 of the world rotation is where the local x axis points, matching the direction's
    // starting value (1, 0, 0).
    worldDirection_ = GetWorldRotation().GetColumn(0);
    IncrementRevision();
}

SgObject* SgSpotLight::CreateClone() {
    auto* copy = new SgSpotLight;
    CopyMembersTo(copy);
    return copy;
}

void SgSpotLight::CopyMembersTo(SgSpotLight* copy) {
    SgPointLight::CopyMembersTo(copy);
    copy->worldDirection_ = worldDirection_;
    copy->spotAngle_ = spotAngle_;
    copy->spotExponent_ = spotExponent_;
}

void SgSpotLight::LoadFromStream(SgStream& stream) {
    SgPointLight::LoadFromStream(stream);
    // The two floats are read in the order SaveToStream writes them; changing one side means
    // changing the other.
    stream.ReadFloat(spotAngle_);
    stream.ReadFloat(spotExponent_);
}

void SgSpotLight::SaveToStream(SgStream& stream) {
    SgPointLight::SaveToStream(stream);
    stream.WriteFloat(spotAngle_);
    stream.WriteFloat(spotExponent_);
}

bool SgSpotLight::IsEqualTo(const SgObject* other) const {
    if (!SgPointLight::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgSpotLight*>(other);
    return spotAngle_ == o->spotAngle_ && spotExponent_ == o->spotExponent_;
}

void SgSpotLight::AddViewerStrings(SgViewerStrings& lines) const {
    SgPointLight::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringVector3("m_kWorldDir", worldDirection_));
    lines.push_back(SgViewerStringFloat("m_fSpotAngle", spotAngle_));
    lines.push_back(SgViewerStringFloat("m_fSpotExponent", spotExponent_));
}
