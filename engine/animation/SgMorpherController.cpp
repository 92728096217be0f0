/*
 * Base for controllers that blend morph targets into a vertex array supplied by a derived class.
 * Update only records the time and whether a blend is due; a derived class can read NeedsUpdate
 * and GetUpdateTime, call BlendTargets and then ClearNeedsUpdate. Linking, or copying when the
 * source has data, calls DataChanged so the derived class can react to new data.
 */
#include "engine/animation/SgMorpherController.h"

#include <algorithm>
#include <cfloat>

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgAVObject.h"

SgMorpherController::SgMorpherController(SgMorphData* data) : data_(data) {
    if (data_) {
        ComputeKeyRange();
    }
}

// Takes the smallest first and largest last key time over all targets; targets without a time
// range are skipped. With no usable keys the range stays FLT_MAX to -FLT_MAX.
void SgMorpherController::ComputeKeyRange() {
    float lo = FLT_MAX;
    float hi = -FLT_MAX;
    for (std::uint32_t k = 0; data_ && k < data_->GetNumTargets(); ++k) {
        float first = 0.0f, last = 0.0f;
        if (data_->GetTarget(k).weights.GetTimeRange(first, last)) {
            lo = std::min(lo, first);
            hi = std::max(hi, last);
        }
    }
    SetKeyTimes(lo, hi);
}

void SgMorpherController::Update(float time) {
    if (!data_) {
        return;
    }
    updateTime_ = time;
    // Always-update makes a blend due even when inactive or at an unchanged time.
    needsUpdate_ = alwaysUpdate_ || (IsActive() && (IsUpdateForced() || time != GetLastTime()));
}

void SgMorpherController::BlendTargets(float keyTime) {
    if (!data_) {
        return;
    }
    const std::span<SgVector3> out = GetOutputVertices();
    // n bounds every target's copy by the output size: with 100 output vertices and 120 per
    // target, only 100 are written.
    const std::size_t n = std::min<std::size_t>(out.size(), data_->GetNumVertsPerTarget());
    if (!accumulate_) {
        std::fill(out.begin(), out.end(), SgVector3::ZERO);
    }
    for (std::uint32_t k = 0; k < data_->GetNumTargets(); ++k) {
        SgMorphData::MorphTarget& target = data_->GetTarget(k);
        float weight = 0.0f;
        if (k == 0 && data_->GetRelativeTargets()) {
            // Weight 1 adds the base shape once into the cleared output; when accumulating the
            // base gets weight 0.
            weight = accumulate_ ? 0.0f : 1.0f;
        } else if (!target.weights.IsEmpty()) {
            weight = InterpolateFloatKeys(keyTime, target.weights, target.lastIndex);
        } else {
            continue;
        }
        const std::size_t count = std::min(n, target.vertices.size());
        for (std::size_t v = 0; v < count; ++v) {
            // Weights are not normalised: two targets at 0.5 each give their average, at 1 each
            // their sum.
            out[v] += target.vertices[v] * weight;
        }
    }
}

bool SgMorpherController::TargetIsRequiredType() const { return SgDynamicCast<SgAVObject>(GetTarget()) != nullptr; }

void SgMorpherController::CopyMembersTo(SgMorpherController* copy) {
    SgTimeController::CopyMembersTo(copy);
    if (data_) {
        copy->data_ = data_;
        copy->DataChanged();
    }
}

void SgMorpherController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    stream.ReadLinkId();
    if (stream.GetVersion() >= kAlwaysUpdateVersion) {
        stream.ReadBool(alwaysUpdate_);
    }
}

void SgMorpherController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    data_ = stream.ResolveNextLink<SgMorphData>();
    DataChanged();
}

bool SgMorpherController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    if (data_) {
        data_->RegisterForSave(stream);
    }
    return true;
}

void SgMorpherController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteLinkId(data_.Get());
    stream.WriteBool(alwaysUpdate_);
}

bool SgMorpherController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgMorpherController*>(other);
    // Controllers without data are equal only to controllers without data.
    if (!data_ || !o->data_) {
        return !data_ && !o->data_;
    }
    return data_->IsEqualTo(o->data_.Get());
}
