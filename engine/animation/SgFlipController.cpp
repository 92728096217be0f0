/*
 * Shows a list of counted textures as a flip-book whose frames evenly share the span from the
 * start time. Each change of frames or pace recomputes the duration (frames times seconds per
 * frame) and the high key time. An update maps the scaled time to a frame and sets that texture on
 * the affected map of the texturing-property target, creating the map when the slot is empty.
 * Loading only counts the texture link ids; linking resolves that many into the list.
 */
#include "engine/animation/SgFlipController.h"

#include <algorithm>
#include <memory>

#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/geometry/image/SgTexture.h"

void SgFlipController::SetTexture(SgTexture* texture, std::uint32_t index) {
    if (index >= textures_.size()) {
        // Widened to size_t before adding one, so the new size is not computed in 32 bits.
        textures_.resize(std::size_t{index} + 1);
    }
    textures_[index] = texture;
    RecomputeTimes();
}

SgTexture* SgFlipController::GetTexture(std::uint32_t index) const {
    return index < textures_.size() ? textures_[index].Get() : nullptr;
}

void SgFlipController::SetSecondsPerFrame(float seconds) {
    secondsPerFrame_ = seconds;
    RecomputeTimes();
}

void SgFlipController::SetStartTime(float time) {
    flipStartTime_ = time;
    // Uses the stored duration: 4 frames at 0.25 s with a start of 2 give the range 2 to 3.
    SetKeyTimes(time, time + duration_);
}

void SgFlipController::RecomputeTimes() {
    duration_ = static_cast<float>(textures_.size()) * secondsPerFrame_;
    // The low key time stays as SetStartTime left it; only the high end follows the new duration.
    SetKeyTimes(GetLoKeyTime(), flipStartTime_ + duration_);
    if (currentIndex_ >= textures_.size()) {
        currentIndex_ = 0;
    }
}

void SgFlipController::Update(float time) {
    if (!IsActive() || (!IsUpdateForced() && time == GetLastTime())) {
        return;
    }
    const std::uint32_t count = GetFrameCount();
    // No frames or no time to show them in: there is no frame to pick.
    if (count == 0 || !(duration_ > 0.0f)) {
        return;
    }
    // With low key time 2, duration 1 and 4 frames, scaled time 2.6 gives 0.6 * 4 = 2.4, so frame
    // 2; time 3 gives 4.0, which is not below 4, so the last frame, 3. The min keeps the index in
    // range if float(count) rounds up for very large counts.
    const float position = (ComputeScaledTime(time) - GetLoKeyTime()) * static_cast<float>(count) / duration_;
    // Negative positions count as too large, as an unsigned index would.
    currentIndex_ = position >= 0.0f && position < static_cast<float>(count)
                        ? std::min(static_cast<std::uint32_t>(position), count - 1)
                        : count - 1;
    auto* property = SgDynamicCast<SgTexturingProperty>(GetTarget());
    if (property == nullptr) {
        return;
    }
    SgTexture* frame = textures_[currentIndex_].Get();
    // An existing map only gets the new texture; its clamp, filter and other settings stay.
    if (SgTexturingProperty::Map* map = property->GetMap(affectedMap_)) {
        map->SetTexture(frame);
        return;
    }
    if (affectedMap_ > kMaxNewMapSlot) {
        return;
    }
    using P = SgTexturingProperty;
    if (affectedMap_ == P::BUMP_MAP) {
        auto bump = std::make_unique<P::BumpMap>();
        bump->SetTexture(frame);
        bump->SetClampMode(P::WRAP_S_WRAP_T);
        bump->SetFilterMode(P::FILTER_BILERP);
        bump->SetTextureCoordinateSet(0);
        bump->SetLumaScale(1.0f);
        bump->SetLumaOffset(0.0f);
        bump->SetBumpMat(0, 0, 0.5f);
        bump->SetBumpMat(0, 1, 0.0f);
        bump->SetBumpMat(1, 0, 0.0f);
        bump->SetBumpMat(1, 1, 0.5f);
        property->SetMap(affectedMap_, std::move(bump));
    } else {
        property->SetMap(affectedMap_, std::make_unique<P::Map>(frame, 0, P::WRAP_S_WRAP_T, P::FILTER_BILERP));
    }
}

bool SgFlipController::TargetIsRequiredType() const {
    return SgDynamicCast<SgTexturingProperty>(GetTarget()) != nullptr;
}

SgObject* SgFlipController::CreateClone() {
    auto* copy = new SgFlipController;
    CopyMembersTo(copy);
    copy->affectedMap_ = affectedMap_;
    // The start time goes first and sets the low key time that the later RecomputeTimes calls
    // keep; each SetTexture recomputes too, and the last call covers a copy with no frames.
    copy->SetStartTime(flipStartTime_);
    copy->SetSecondsPerFrame(secondsPerFrame_);
    for (std::uint32_t i = 0; i < GetFrameCount(); ++i) {
        copy->SetTexture(textures_[i].Get(), i);
    }
    copy->RecomputeTimes();
    return copy;
}

void SgFlipController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    stream.ReadUInt32(affectedMap_);
    stream.ReadFloat(flipStartTime_);
    stream.ReadFloat(secondsPerFrame_);
    std::uint32_t count = 0;
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, 4)) {
        return;
    }
    // The count is checked only when the input's size is known: stop at the first short read.
    std::uint32_t read = 0;
    while (read < count && stream.ReadLinkId()) {
        ++read;
    }
    // Only the count is kept here; the link step resolves that many links into the list.
    loadedCount_ = read;
}

void SgFlipController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    // Without a target the ids are not resolved, but loadedCount_ is still reset so a later link
    // resolves none.
    if (GetTarget() != nullptr) {
        for (std::uint32_t i = 0; i < loadedCount_ && !stream.HasFailed(); ++i) {
            SgTexture* texture = stream.ResolveNextLink<SgTexture>();
            if (i >= textures_.size()) {
                textures_.resize(std::size_t{i} + 1);
            }
            textures_[i] = texture;
        }
    }
    loadedCount_ = 0;
    RecomputeTimes();
}

bool SgFlipController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    // Runs only after the base registration succeeds, and only for non-null frames.
    for (const SgPointer<SgTexture>& texture : textures_) {
        if (texture) {
            texture->RegisterForSave(stream);
        }
    }
    return true;
}

void SgFlipController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteUInt32(affectedMap_);
    stream.WriteFloat(flipStartTime_);
    stream.WriteFloat(secondsPerFrame_);
    // There is one WriteLinkId call per entry, null frames included, so the count matches what
    // LoadFromStream reads back.
    stream.WriteUInt32(GetFrameCount());
    for (const SgPointer<SgTexture>& texture : textures_) {
        stream.WriteLinkId(texture.Get());
    }
}

bool SgFlipController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgFlipController*>(other);
    return affectedMap_ == o->affectedMap_ && flipStartTime_ == o->flipStartTime_ && duration_ == o->duration_ &&
           secondsPerFrame_ == o->secondsPerFrame_;
}
