/*
 * Drives one colour of a material property from position keys whose x, y and z are read as red,
 * green and blue. Update samples the keys at the scaled time, resuming the key search from
 * lastIndex_, clamps each channel and writes the colour chosen by the field bits of the flags
 * before marking the material changed. Loading reads only the data's link id, which LinkFromStream
 * later resolves, and saving registers the data before writing that link id.
 */
#include "engine/animation/SgMaterialColorController.h"

#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgMaterialProperty.h"

namespace {

// 0..1; NaN gives 0.
float ClampMaterialChannel(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// Field selection starts as ambient; flag bits outside the field mask keep whatever the base set.
SgMaterialColorController::SgMaterialColorController(SgPosData* data) : data_(data) { SetField(AMBIENT); }

void SgMaterialColorController::SetColorData(SgPosData* data) {
    data_ = data;
    lastIndex_ = 0;
}

void SgMaterialColorController::SetField(std::uint16_t field) {
    // The value is shifted into bits 4-6 and masked, so only its low three bits survive: 9 (binary
    // 1001) stores 1, which is DIFFUSE. Other flag bits are preserved.
    SetFlags(static_cast<std::uint16_t>((GetFlags() & ~kFieldMask) | ((field << kFieldShift) & kFieldMask)));
}

void SgMaterialColorController::Update(float time) {
    // Returning here leaves the material's colour as it was.
    if (!IsActive() || (!IsUpdateForced() && time == GetLastTime()) || !data_ || data_->GetNumKeys() == 0) {
        return;
    }
    SgVector3 v;
    InterpolatePositionKeys(v, ComputeScaledTime(time), data_->GetKeys(), lastIndex_);
    // Out-of-range keys are pulled into 0..1: a sample of (1.4, -0.2, 0.5) becomes (1, 0, 0.5).
    const SgRGB color(ClampMaterialChannel(v.x), ClampMaterialChannel(v.y), ClampMaterialChannel(v.z));
    auto* material = SgDynamicCast<SgMaterialProperty>(GetTarget());
    if (material == nullptr) {
        return;
    }
    switch (GetField()) {
        case AMBIENT:
            material->SetAmbientColor(color);
            break;
        case DIFFUSE:
            material->SetDiffuseColor(color);
            break;
        case SPECULAR:
            material->SetSpecularColor(color);
            break;
        case EMISSIVE:
            material->SetEmittance(color);
            break;
        // Field values 4 to 7 return before the material is marked changed.
        default:
            return;
    }
    material->SetChanged(true);
}

bool SgMaterialColorController::TargetIsRequiredType() const {
    return SgDynamicCast<SgMaterialProperty>(GetTarget()) != nullptr;
}

SgObject* SgMaterialColorController::CreateClone() {
    auto* copy = new SgMaterialColorController(data_.Get());
    CopyMembersTo(copy);
    return copy;
}

void SgMaterialColorController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    stream.ReadLinkId();
}

void SgMaterialColorController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    data_ = stream.ResolveNextLink<SgPosData>();
}

bool SgMaterialColorController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    if (data_) {
        data_->RegisterForSave(stream);
    }
    return true;
}

void SgMaterialColorController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteLinkId(data_.Get());
}

bool SgMaterialColorController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgMaterialColorController*>(other);
    if (GetField() != o->GetField()) {
        return false;
    }
    if (!data_ || !o->data_) {
        return !data_ && !o->data_;
    }
    return data_->IsEqualTo(o->data_.Get());
}

void SgMaterialColorController::AddViewerStrings(SgViewerStrings& lines) const {
    SgTimeController::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
