#include "audio/sound/TGSoundRegion.h"

#include <map>
#include <string>

#include "audio/sound/TGSound.h"
#include "framework/trace/TGTrace.h"

namespace {
std::map<std::string, TGSoundRegion*>& Regions() {
    static auto* regions = new std::map<std::string, TGSoundRegion*>();
    return *regions;
}
}  // namespace

TGSoundRegion::TGSoundRegion(const char* name, std::uint32_t objectId)
    : TGObject(objectId), name_(name != nullptr ? name : "") {
    auto it = Regions().find(name_);
    if (it != Regions().end()) {
        TGTRACE(TGSOUND, "Duplicate region (%s) created.  Deleting old region.\n", name_.c_str());
        delete it->second;
    }
    Regions()[name_] = this;
}

TGSoundRegion::~TGSoundRegion() {
    while (!sounds_.empty()) {
        RemoveSound(sounds_.front());
    }
    auto it = Regions().find(name_);
    if (it != Regions().end() && it->second == this) {
        Regions().erase(it);
    }
}

TGSoundRegion* TGSoundRegion::FindRegion(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    auto it = Regions().find(name);
    return it != Regions().end() ? it->second : nullptr;
}

void TGSoundRegion::DeleteAllRegions() {
    while (!Regions().empty()) {
        delete Regions().begin()->second;
    }
}

void TGSoundRegion::SetTransform(const SgVector3& position, const SgVector3& forward, const SgVector3& up) {
    position_ = position;
    const SgVector3 third(forward.y * up.z - forward.z * up.y, forward.z * up.x - forward.x * up.z,
                          forward.x * up.y - forward.y * up.x);
    rotation_.SetColumns(forward, up, third);
}

void TGSoundRegion::SetState(std::int32_t state) {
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
    sounds_.remove(sound);
    if (sound != nullptr && sound->GetRegion() == this) {
        sound->SetRegion(nullptr);
    }
}
