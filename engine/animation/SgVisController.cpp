/*
 * Drives a scene-graph object's app-culled flag from a shared SgVisData. Each Update turns the
 * time into a key time, finds the bool key in force and culls the target while that key is false.
 * The key data is resolved by link at load time, registered with the controller at save time, and
 * shared by clones.
 */
#include "engine/animation/SgVisController.h"

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgAVObject.h"

SgVisController::SgVisController(SgVisData* data) : data_(data) {}

void SgVisController::SetVisData(SgVisData* data) {
    data_ = data;
    // The search start refers to the old key list, so it goes back to 0 and the next lookup starts
    // from the first key.
    lastIndex_ = 0;
}

void SgVisController::Update(float time) {
    // Without data or keys the target's flag is left as it is rather than forced either way.
    if (!IsActive() || (!IsUpdateForced() && time == GetLastTime()) || !data_ || data_->GetNumKeys() == 0) {
        return;
    }
    // lastIndex_ carries the search position from one update to the next, so time that keeps
    // moving forward does not search from the start each time.
    const bool visible = InterpolateBoolKeys(ComputeScaledTime(time), data_->GetKeys(), lastIndex_);
    // A target that is not an SgAVObject is left untouched, even though the keys were still
    // sampled.
    if (auto* object = SgDynamicCast<SgAVObject>(GetTarget())) {
        object->SetAppCulled(!visible);
    }
}

bool SgVisController::TargetIsRequiredType() const { return SgDynamicCast<SgAVObject>(GetTarget()) != nullptr; }

SgObject* SgVisController::CreateClone() {
    // The clone points at the same data object; only the controller itself is copied.
    auto* copy = new SgVisController(data_.Get());
    CopyMembersTo(copy);
    return copy;
}

void SgVisController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    // Only the id is recorded now; the data object is created later in the load and is resolved in
    // LinkFromStream.
    stream.ReadLinkId();
}

void SgVisController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    data_ = stream.ResolveNextLink<SgVisData>();
}

bool SgVisController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    if (data_) {
        // Registering the data gives it a table position, so WriteLinkId in SaveToStream can find
        // its link id.
        data_->RegisterForSave(stream);
    }
    return true;
}

void SgVisController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteLinkId(data_.Get());
}

bool SgVisController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgVisController*>(other);
    // When either side has no data, the two are equal only when both lack it.
    if (!data_ || !o->data_) {
        return !data_ && !o->data_;
    }
    return data_->IsEqualTo(o->data_.Get());
}

void SgVisController::AddViewerStrings(SgViewerStrings& lines) const {
    SgTimeController::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
