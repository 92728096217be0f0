/*
 * Keeps a registry of named play groups for the whole program. Names are matched with ASCII
 * letters folded to lower case. Each group holds sound names with positive weights. Play draws a
 * number from the set source, or from the platform, picks an entry by weight and plays that sound
 * through the sound manager.
 */
#include "audio/sound/TGPlayGroup.h"

#include <map>

#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundManager.h"
#include "framework/platform/TGPlatform.h"

namespace {
std::string Key(const char* name) {
    std::string key(name);
    for (char& c : key) {
        // Only A–Z are folded: "Boom" and "BOOM" share a key, but letters outside ASCII do not
        // fold.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

std::map<std::string, TGPlayGroup*>& Groups() {
    // The map is never destroyed; groups are freed only by DeleteAll.
    static auto* groups = new std::map<std::string, TGPlayGroup*>();
    return *groups;
}

TGPlayGroup::RandomSource& Source() {
    static TGPlayGroup::RandomSource source;
    return source;
}
}  // namespace

TGPlayGroup* TGPlayGroup::Find(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    auto it = Groups().find(Key(name));
    return it != Groups().end() ? it->second : nullptr;
}

TGPlayGroup* TGPlayGroup::GetOrCreate(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    if (TGPlayGroup* group = Find(name)) {
        return group;
    }
    auto* group = new TGPlayGroup(name);
    // Stored under the folded key while the group keeps the name as given.
    Groups()[Key(name)] = group;
    return group;
}

void TGPlayGroup::DeleteAll() {
    for (auto& [key, group] : Groups()) {
        delete group;
    }
    Groups().clear();
}

std::size_t TGPlayGroup::GetCount() { return Groups().size(); }

void TGPlayGroup::SetRandomSource(RandomSource source) { Source() = std::move(source); }

void TGPlayGroup::AddEntry(const char* soundName, float chance) {
    // A chance of 0 or below could only ever be picked by mistake, and a negative one would
    // shrink the total under the others.
    if (soundName == nullptr || !(chance > 0.0f)) {
        return;
    }
    const std::string key = Key(soundName);
    for (const Entry& entry : entries_) {
        // A repeated name, compared after folding, is ignored, and the first chance stays.
        if (Key(entry.soundName.c_str()) == key) {
            return;
        }
    }
    entries_.push_back({soundName, chance});
    total_ += chance;
}

int TGPlayGroup::Pick(float r) const {
    if (!(total_ > 0.0f)) {
        return -1;
    }
    // With chances 1 and 3 (total 4) and r = 0.5, x ≈ 2 − 0.00001. Subtracting 1 leaves about
    // 0.99999, which is above 0; subtracting 3 reaches 0 or below, so entry 1 is picked. At r =
    // 0.25 the small subtraction leaves x just under 1, so entry 0 is picked.
    float x = r * total_ - 0.00001f;
    int last = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        last = static_cast<int>(i);
        x -= entries_[i].chance;
        if (x <= 0.0f) {
            return last;
        }
    }
    // Rounding of the sum can leave a sliver past the last entry: it belongs to the last one.
    return last;
}

std::uint32_t TGPlayGroup::Play(const char* groupName, SgNode* node) {
    TGPlayGroup* group = Find(groupName);
    if (group == nullptr) {
        return 0;
    }
    // An empty source function falls back to the platform's random value.
    const float r = Source() ? Source()() : TGPlatform::Instance().RandomUnit();
    const int index = group->Pick(r);
    if (index < 0) {
        return 0;
    }
    TGSound* sound =
        TGSoundManager::Instance().FindSound(group->entries_[static_cast<std::size_t>(index)].soundName.c_str());
    if (sound == nullptr) {
        return 0;
    }
    if (node != nullptr) {
        sound->AttachToNode(node);
    }
    // The handle Play gives back is returned; every early exit above returns 0.
    return sound->Play(true);
}
