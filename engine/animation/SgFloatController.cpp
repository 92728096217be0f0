/*
 * Base of float-sampling controllers: it holds a counted, shareable float data object and samples
 * its keys at the scaled time with its own search index. The data is streamed as one link id that
 * the link step resolves.
 */
#include "engine/animation/SgFloatController.h"

#include "engine/core/object/SgStream.h"

void SgFloatController::SetFloatData(SgFloatData* data) {
    data_ = data;
    // The old index points into the old array, so the search starts again at the first key.
    lastIndex_ = 0;
}

const SgKeyArray* SgFloatController::GetKeys(std::uint32_t& count, std::uint32_t& type) const {
    if (!data_) {
        count = type = 0;
        return nullptr;
    }
    count = data_->GetNumKeys();
    type = data_->GetType();
    return &data_->GetKeys();
}

bool SgFloatController::Sample(float time, float& value) {
    if (!IsActive() || GetTarget() == nullptr || (!IsUpdateForced() && time == GetLastTime())) {
        return false;
    }
    std::uint32_t count = 0, type = 0;
    const SgKeyArray* keys = GetKeys(count, type);
    // An empty array has no value to write; the target keeps the one it has.
    if (keys == nullptr || count == 0) {
        return false;
    }
    // lastIndex_ keeps the segment that was found, so the next forward sample starts its scan
    // there.
    value = InterpolateFloatKeys(ComputeScaledTime(time), *keys, lastIndex_);
    return true;
}

void SgFloatController::CopyMembersTo(SgFloatController* copy) {
    SgTimeController::CopyMembersTo(copy);
    // The copy's search index keeps its default of 0.
    copy->data_ = data_;
}

void SgFloatController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    // Only the id is consumed here; LinkFromStream resolves it into data_.
    stream.ReadLinkId();
}

void SgFloatController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    data_ = stream.ResolveNextLink<SgFloatData>();
}

bool SgFloatController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    if (data_) {
        data_->RegisterForSave(stream);
    }
    return true;
}

void SgFloatController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteLinkId(data_.Get());
}

bool SgFloatController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgFloatController*>(other);
    // Two controllers without data are equal; one with data and one without are not.
    if (!data_ || !o->data_) {
        return !data_ && !o->data_;
    }
    return data_->IsEqualTo(o->data_.Get());
}
