/*
 * Adds the three attenuation factors to the light. The revision grows whenever they or the world
 * transform change, so renderers convert the light again. Cloning, streaming, comparison and
 * viewer lines add these factors after the SgLight part.
 */
#include "engine/core/properties/SgPointLight.h"

#include "engine/core/object/SgStream.h"

void SgPointLight::SetConstantAttenuation(float value) {
    constant_ = value;
    IncrementRevision();
}

void SgPointLight::SetLinearAttenuation(float value) {
    linear_ = value;
    IncrementRevision();
}

void SgPointLight::SetQuadraticAttenuation(float value) {
    quadratic_ = value;
    IncrementRevision();
}

void SgPointLight::ComputeWorldTransform() {
    // The revision grows on every recompute, even when the transform comes out unchanged, since
    // the position renderers convert comes from it.
    SgAVObject::ComputeWorldTransform();
    IncrementRevision();
}

SgObject* SgPointLight::CreateClone() {
    auto* copy = new SgPointLight;
    CopyMembersTo(copy);
    return copy;
}

void SgPointLight::CopyMembersTo(SgPointLight* copy) {
    // The SgLight step copies the revision too, so the clone starts at the source's revision
    // rather than at 1.
    SgLight::CopyMembersTo(copy);
    copy->constant_ = constant_;
    copy->linear_ = linear_;
    copy->quadratic_ = quadratic_;
}

void SgPointLight::LoadFromStream(SgStream& stream) {
    SgLight::LoadFromStream(stream);
    // Read as constant, linear, quadratic, matching the write order in SaveToStream.
    stream.ReadFloat(constant_);
    stream.ReadFloat(linear_);
    stream.ReadFloat(quadratic_);
}

void SgPointLight::SaveToStream(SgStream& stream) {
    SgLight::SaveToStream(stream);
    stream.WriteFloat(constant_);
    stream.WriteFloat(linear_);
    stream.WriteFloat(quadratic_);
}

bool SgPointLight::IsEqualTo(const SgObject* other) const {
    if (!SgLight::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgPointLight*>(other);
    return constant_ == o->constant_ && linear_ == o->linear_ && quadratic_ == o->quadratic_;
}

void SgPointLight::AddViewerStrings(SgViewerStrings& lines) const {
    SgLight::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fAtten0", constant_));
    lines.push_back(SgViewerStringFloat("m_fAtten1", linear_));
    lines.push_back(SgViewerStringFloat("m_fAtten2", quadratic_));
}
