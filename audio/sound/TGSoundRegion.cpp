/*
 * Keeps a process-wide map from region name to region, which regions enter when built with a name
 * or read from a stream and leave when destroyed. Each region owns a list of sounds whose region
 * pointer it sets and clears, and it passes the disabled state on to them. The stream form stores
 * the rotation as a quaternion, which is checked and scaled to unit length before any field of the
 * region changes.
 */
#include "audio/sound/TGSoundRegion.h"

#include <cmath>
#include <map>
#include <string>

#include "audio/sound/SoundStreamForm.h"
#include "audio/sound/TGSound.h"
#include "engine/core/math/SgQuat.h"
#include "framework/core/TGLoadedObjectMap.h"
#include "framework/core/TGStreamValues.h"
#include "framework/trace/TGTrace.h"

namespace {
std::map<std::string, TGSoundRegion*>& Regions() {
    // The map is allocated on the heap and never destroyed, so regions deleted late in program
    // exit can still find it.
    static auto* regions = new std::map<std::string, TGSoundRegion*>();
    return *regions;
}

// Scales a stored quaternion to length 1, so its matrix is a rotation whatever its writer's
// rounding (and no huge component overflows the matrix); false for one of length 0.
bool MakeUnit(SgQuat& q) {
    // The sum is taken in double so that large float components do not overflow when squared; for
    // example (2,0,0,0) gives length 2 and becomes (1,0,0,0).
    const double length = std::sqrt(static_cast<double>(q.w) * q.w + static_cast<double>(q.x) * q.x +
                                    static_cast<double>(q.y) * q.y + static_cast<double>(q.z) * q.z);
    // The negated comparison also rejects a NaN length.
    if (!(length > 0.0) || !std::isfinite(length)) {
        return false;
    }
    if (length != 1.0) {
        q = SgQuat(static_cast<float>(q.w / length), static_cast<float>(q.x / length), static_cast<float>(q.y / length),
                   static_cast<float>(q.z / length));
    }
    return true;
}

}  // namespace

TGSoundRegion::TGSoundRegion(const char* name, std::uint32_t objectId)
    : TGObject(objectId), name_(name != nullptr ? name : "") {
    if (name != nullptr) {
        EnterMap();
    }
}

TGSoundRegion::~TGSoundRegion() {
    while (!sounds_.empty()) {
        // RemoveSound takes the front sound out of the list and clears its region pointer, so the
        // loop shrinks the list until it is empty.
        RemoveSound(sounds_.front());
    }
    LeaveMap();
    // The region leaves the loaded-object map only if LoadFromStream entered it there.
    if (inLoadedMap_) {
        TGLoadedObjectMap::Remove(GetObjectId(), this);
    }
}

void TGSoundRegion::EnterMap() {
    auto it = Regions().find(name_);
    // When a region is re-entered under its own name, it is not deleted. The old region's
    // destructor erases its own entry before this region takes the slot.
    if (it != Regions().end() && it->second != this) {
        TGTRACE(TGSOUND, "Duplicate region (%s) created.  Deleting old region.\n", name_.c_str());
        delete it->second;
    }
    Regions()[name_] = this;
    inMap_ = true;
}

void TGSoundRegion::LeaveMap() {
    if (!inMap_) {
        return;
    }
    auto it = Regions().find(name_);
    // The entry is erased only when it belongs to this region, so a region that has taken over the
    // name keeps its entry.
    if (it != Regions().end() && it->second == this) {
        Regions().erase(it);
    }
    inMap_ = false;
}

bool TGSoundRegion::SaveToStream(TGStream& stream) const {
    SgQuat rotation;
    rotation.FromMatrix(rotation_);
    // The && chain stops at the first write that fails and returns false.
    return TGObject::SaveToStream(stream) && WriteSoundName(stream, name_) &&
           TGStreamValues::WriteI32(stream, state_) && TGStreamValues::WriteF32(stream, position_.x) &&
           TGStreamValues::WriteF32(stream, position_.y) && TGStreamValues::WriteF32(stream, position_.z) &&
           TGStreamValues::WriteF32(stream, rotation.w) && TGStreamValues::WriteF32(stream, rotation.x) &&
           TGStreamValues::WriteF32(stream, rotation.y) && TGStreamValues::WriteF32(stream, rotation.z);
}

bool TGSoundRegion::LoadFromStream(TGStream& stream) {
    std::string name;
    std::int32_t state = kEnabled;
    SgVector3 position;
    SgQuat rotation;
    const auto finite = [&stream](float& value) {
        return TGStreamValues::ReadF32(stream, value) && std::isfinite(value);
    };
    // Every field is read and checked into locals before anything is assigned, so a failed read
    // leaves the region unchanged.
    if (!TGObject::LoadFromStream(stream) || !ReadSoundName(stream, name) || !TGStreamValues::ReadI32(stream, state) ||
        !finite(position.x) || !finite(position.y) || !finite(position.z) || !finite(rotation.w) ||
        !finite(rotation.x) || !finite(rotation.y) || !finite(rotation.z)) {
        TGTRACE(TGSOUND, "TGSoundRegion: the stored region is damaged; it is not read\n");
        return false;
    }
    if (!MakeUnit(rotation)) {
        TGTRACE(TGSOUND, "TGSoundRegion: the stored rotation is no rotation; the region is not read\n");
        return false;
    }
    // The region leaves the map under its old name before it is renamed, so no stale entry
    // remains.
    LeaveMap();
    name_ = std::move(name);
    EnterMap();
    inLoadedMap_ = TGLoadedObjectMap::Enter(GetObjectId(), this);
    position_ = position;
    rotation.ToMatrix(rotation_);
    // The state is applied last, after the new frame is in place, so the member sounds take it
    // through SetState.
    SetState(state);
    return true;
}

TGSoundRegion* TGSoundRegion::FindRegion(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    auto it = Regions().find(name);
    return it != Regions().end() ? it->second : nullptr;
}

void TGSoundRegion::DeleteAllRegions() {
    // Each delete runs LeaveMap, which removes that region's entry, so the map shrinks on every
    // pass.
    while (!Regions().empty()) {
        delete Regions().begin()->second;
    }
}

void TGSoundRegion::SetTransform(const SgVector3& position, const SgVector3& forward, const SgVector3& up) {
    position_ = position;
    // The third column is forward × up; for example forward (1,0,0) and up (0,1,0) give (0,0,1).
    const SgVector3 third(forward.y * up.z - forward.z * up.y, forward.z * up.x - forward.x * up.z,
                          forward.x * up.y - forward.y * up.x);
    rotation_.SetColumns(forward, up, third);
}

void TGSoundRegion::SetState(std::int32_t state) {
    // The old disabled state is undone first, so going from disabled to disabled re-enables each
    // sound and then disables it again.
    if (state_ == kDisabled) {
        for (TGSound* sound : sounds_) {
            sound->SetDisabled(false);
        }
    }
    state_ = state;
    if (state_ == kDisabled) {
        // Disabling a copy may free it from the slot table, but never unlinks it from here.
        for (TGSound* sound : sounds_) {
            sound->SetDisabled(true);
        }
    }
}

bool TGSoundRegion::AddSound(TGSound* sound) {
    if (sound == nullptr) {
        return false;
    }
    // A sound is unlinked from its former region first, so it is listed in only one region at a
    // time.
    if (sound->GetRegion() != nullptr) {
        sound->GetRegion()->RemoveSound(sound);
    }
    sound->SetRegion(this);
    sounds_.push_back(sound);
    if (state_ == kDisabled) {
        sound->SetDisabled(true);
    }
    return true;
}

void TGSoundRegion::RemoveSound(TGSound* sound) {
    // list::remove drops every occurrence. The sound's pointer is cleared only if it still names
    // this region.
    sounds_.remove(sound);
    if (sound != nullptr && sound->GetRegion() == this) {
        sound->SetRegion(nullptr);
    }
}
