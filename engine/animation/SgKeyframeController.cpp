/*
 * Drives a scene-graph object's local transform from shared keyframe data. SetKeyframeData makes
 * the key range the union of the three channels' time ranges. Update turns the controller time
 * into a key time and samples each channel that has keys, and each channel keeps its own last key
 * index for the interpolation. Streaming stores only a link to the data, resolved in
 * LinkFromStream, while the key range travels in the SgTimeController record.
 */
#include "engine/animation/SgKeyframeController.h"

#include <cfloat>

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgAVObject.h"

SgKeyframeController::SgKeyframeController(SgKeyframeData* data) {
    if (data != nullptr) {
        SetKeyframeData(data);
    }
}

void SgKeyframeController::SetKeyframeData(SgKeyframeData* data) {
    data_ = data;
    // The indices point into the old arrays, so they restart at 0.
    lastRotation_ = lastPosition_ = lastScale_ = 0;
    // Any channel's range replaces these limits. For example, rotation 0..2 and position 1..4 give
    // 0..4; with no data, or no channel that has a time range, the range stays FLT_MAX..-FLT_MAX.
    float lo = FLT_MAX;
    float hi = -FLT_MAX;
    if (data_) {
        for (const SgKeyArray* keys : {&data_->GetRotationKeys(), &data_->GetPositionKeys(), &data_->GetScaleKeys()}) {
            float first = 0.0f, last = 0.0f;
            if (keys->GetTimeRange(first, last)) {
                lo = first < lo ? first : lo;
                hi = last > hi ? last : hi;
            }
        }
    }
    SetKeyTimes(lo, hi);
}

void SgKeyframeController::Update(float time) {
    if (!IsActive() || (!IsUpdateForced() && time == GetLastTime())) {
        return;
    }
    const float keyTime = ComputeScaledTime(time);
    // A target that is not a scene-graph object gets nothing written.
    auto* target = SgDynamicCast<SgAVObject>(GetTarget());
    if (!data_ || target == nullptr) {
        return;
    }
    if (!data_->GetRotationKeys().IsEmpty()) {
        SgQuat q;
        InterpolateRotationKeys(q, keyTime, data_->GetRotationKeys(), lastRotation_);
        SgMatrix3x3 rotation;
        q.ToMatrix(rotation);
        target->SetLocalRotation(rotation);
    }
    if (!data_->GetPositionKeys().IsEmpty()) {
        SgVector3 position;
        InterpolatePositionKeys(position, keyTime, data_->GetPositionKeys(), lastPosition_);
        target->SetLocalTranslation(position);
    }
    if (!data_->GetScaleKeys().IsEmpty()) {
        const float scale = InterpolateFloatKeys(keyTime, data_->GetScaleKeys(), lastScale_);
        target->SetLocalScale(scale < 0.0f ? 0.0f : scale);
    }
}

bool SgKeyframeController::TargetIsRequiredType() const { return SgDynamicCast<SgAVObject>(GetTarget()) != nullptr; }

SgObject* SgKeyframeController::CreateClone() {
    auto* copy = new SgKeyframeController;
    CopyMembersTo(copy);
    if (data_) {
        // Keeps the copied key range: SetKeyframeData would recompute the same one.
        const float lo = copy->GetLoKeyTime(), hi = copy->GetHiKeyTime();
        copy->SetKeyframeData(data_);
        copy->SetKeyTimes(lo, hi);
    }
    return copy;
}

void SgKeyframeController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    // Only the id is read here; LinkFromStream resolves it as the next link, so the two must keep
    // this order.
    stream.ReadLinkId();
}

void SgKeyframeController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    data_ = stream.ResolveNextLink<SgKeyframeData>();
}

bool SgKeyframeController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    // The data is registered too, so it is saved alongside the controller.
    if (data_) {
        data_->RegisterForSave(stream);
    }
    return true;
}

void SgKeyframeController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteLinkId(data_.Get());
}

bool SgKeyframeController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgKeyframeController*>(other);
    if (!data_ || !o->data_) {
        return !data_ && !o->data_;
    }
    return data_->IsEqualTo(o->data_.Get());
}

void SgKeyframeController::AddViewerStrings(SgViewerStrings& lines) const {
    SgTimeController::AddViewerStrings(lines);
    // kClassInfo is this class's own, so the header names SgKeyframeController even for derived
    // objects.
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
