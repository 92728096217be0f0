/*
 * Drives a light's colours from position keys whose x, y and z are read as red, green and blue.
 * Each update samples the keys at the scaled time, clamps each channel and writes ambient, diffuse
 * and specular together. The ambient flag bit picks which colour gets the result and which get
 * black. The key data is counted and travels through the stream as one link id: read in
 * LoadFromStream, resolved in LinkFromStream and written in SaveToStream.
 */
#include "engine/animation/SgLightColorController.h"

#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgLight.h"

namespace {

// 0..1; NaN gives 0.
float ClampLightChannel(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

SgLightColorController::SgLightColorController(SgPosData* data) : data_(data) { SetAmbient(false); }

void SgLightColorController::SetColorData(SgPosData* data) {
    data_ = data;
    // The cached key index belongs to the old data, so the next search starts from the first key.
    lastIndex_ = 0;
}

void SgLightColorController::SetAmbient(bool ambient) {
    SetFlags(static_cast<std::uint16_t>(ambient ? GetFlags() | kAmbientBit : GetFlags() & ~kAmbientBit));
}

void SgLightColorController::Update(float time) {
    // Without data or keys there is nothing to sample. In that case the light keeps whatever
    // colours it had.
    if (!IsActive() || (!IsUpdateForced() && time == GetLastTime()) || !data_ || data_->GetNumKeys() == 0) {
        return;
    }
    SgVector3 v;
    // lastIndex_ is a search hint that the interpolation updates, which speeds up the next call
    // when time moves forward.
    InterpolatePositionKeys(v, ComputeScaledTime(time), data_->GetKeys(), lastIndex_);
    // Example: a sample of (1.4, 0.5, -0.2) becomes the colour (1, 0.5, 0).
    const SgRGB color(ClampLightChannel(v.x), ClampLightChannel(v.y), ClampLightChannel(v.z));
    auto* light = SgDynamicCast<SgLight>(GetTarget());
    // The keys are sampled before this check, so lastIndex_ still advances when the target is not
    // a light.
    if (light == nullptr) {
        return;
    }
    const SgRGB black(0.0f, 0.0f, 0.0f);
    const bool ambient = GetAmbient();
    light->SetAmbientColor(ambient ? color : black);
    light->SetDiffuseColor(ambient ? black : color);
    light->SetSpecularColor(ambient ? black : color);
}

bool SgLightColorController::TargetIsRequiredType() const { return SgDynamicCast<SgLight>(GetTarget()) != nullptr; }

SgObject* SgLightColorController::CreateClone() {
    auto* copy = new SgLightColorController(data_.Get());
    CopyMembersTo(copy);
    return copy;
}

void SgLightColorController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    // Only the id is read here; LinkFromStream resolves it once every object exists. The read
    // order must match the writes in SaveToStream.
    stream.ReadLinkId();
}

void SgLightColorController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    data_ = stream.ResolveNextLink<SgPosData>();
}

bool SgLightColorController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    if (data_) {
        data_->RegisterForSave(stream);
    }
    return true;
}

void SgLightColorController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteLinkId(data_.Get());
}

bool SgLightColorController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgLightColorController*>(other);
    if (GetAmbient() != o->GetAmbient()) {
        return false;
    }
    // If either side has no data, the two are equal only when both have none.
    if (!data_ || !o->data_) {
        return !data_ && !o->data_;
    }
    return data_->IsEqualTo(o->data_.Get());
}

void SgLightColorController::AddViewerStrings(SgViewerStrings& lines) const {
    SgTimeController::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
