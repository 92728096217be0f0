/*
 * Keeps the buddies as a vector of owned entries sorted by TGString::Compare with false, searched
 * through LowerBound, so Find, InsertSorted and Remove each cost one binary search. Names are
 * trimmed of wide white space before they enter. Load fills the list from the owner's settings
 * section, Add and Remove tell the link when there is one, and Save writes the names back as
 * numbered keys before emptying the list and the owner.
 */
#include "game/screens/online/BuddyList.h"

#include <algorithm>
#include <string>

#include "framework/config/TGConfig.h"
#include "game/screens/SettingsSection.h"

namespace {

// White space of the wide character set: the ASCII controls and space, next line, no-break space
// and the Unicode spaces and separators.
bool IsWideSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// For "  Ace " (length 6), begin stops at 2 and end at 5, giving Substring(2, 3), which is "Ace";
// an all-space name gives an empty string.
TGString TrimWide(const TGString& name) {
    std::int32_t begin = 0;
    std::int32_t end = name.GetLength();
    while (begin < end && IsWideSpace(name.GetAt(begin))) {
        ++begin;
    }
    while (end > begin && IsWideSpace(name.GetAt(end - 1))) {
        --end;
    }
    return name.Substring(begin, end - begin);
}

std::string BuddyKey(std::int32_t index) { return "Buddy" + std::to_string(index); }

}  // namespace

BuddyList::BuddyList(TGConfig& config, BuddyServerLink* link) : config_(config), link_(link) {}

BuddyList::~BuddyList() = default;

// STATE_ONLINE maps to the busy icon like STATE_BUSY; any value outside 0 to 3 falls to offline.
BuddyList::Icon BuddyList::IconForState(std::int32_t state) {
    switch (state) {
        case STATE_AVAILABLE:
            return ICON_ONLINE;
        case STATE_ONLINE:
        case STATE_BUSY:
            return ICON_BUSY;
        default:
            return ICON_OFFLINE;
    }
}

std::vector<std::unique_ptr<BuddyList::Entry>>::iterator BuddyList::LowerBound(const TGString& name) {
    return std::lower_bound(
        entries_.begin(), entries_.end(), name,
        [](const std::unique_ptr<Entry>& entry, const TGString& key) { return entry->name.Compare(key, false) < 0; });
}

BuddyList::Entry* BuddyList::Find(const TGString& name) {
    const auto it = LowerBound(name);
    if (it == entries_.end() || (*it)->name.Compare(name, false) != 0) {
        return nullptr;
    }
    return it->get();
}

// Returns false for a name already present under the comparison, which is how Load skips repeated
// names.
bool BuddyList::InsertSorted(const TGString& name) {
    const auto it = LowerBound(name);
    if (it != entries_.end() && (*it)->name.Compare(name, false) == 0) {
        return false;
    }
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entries_.insert(it, std::move(entry));
    return true;
}

void BuddyList::Load(const TGString& callsign) {
    Clear();
    owner_ = callsign;
    const std::string section = SettingsSectionName(owner_);
    // The count, not i, bounds the loop, so skipped blank or repeated names do not use up any of
    // the 16 places.
    for (std::int32_t i = 0; GetCount() < kMaxBuddies; ++i) {
        const TGString* name = config_.GetString(section.c_str(), BuddyKey(i).c_str());
        if (name == nullptr) {
            break;
        }
        const TGString trimmed = TrimWide(*name);
        if (!trimmed.IsEmpty()) {
            InsertSorted(trimmed);
        }
    }
}

bool BuddyList::Add(const TGString& name) {
    const TGString trimmed = TrimWide(name);
    if (trimmed.IsEmpty()) {
        return false;
    }
    // An already listed name succeeds before the size check, so it returns true even on a full
    // list, and nothing is sent again.
    if (Find(trimmed) != nullptr) {
        return true;
    }
    if (GetCount() >= kMaxBuddies) {
        return false;
    }
    // The own-callsign check needs the link; without one, the player's own name can be added.
    if (link_ != nullptr && link_->GetOwnCallsign().Compare(trimmed, false) == 0) {
        return false;
    }
    InsertSorted(trimmed);
    if (link_ != nullptr) {
        link_->SendAddBuddy(trimmed);
    }
    return true;
}

bool BuddyList::Remove(const TGString& name) {
    const auto it = LowerBound(name);
    if (it == entries_.end() || (*it)->name.Compare(name, false) != 0) {
        return false;
    }
    if (link_ != nullptr) {
        // The entry's stored name is sent, not the argument.
        link_->SendRemoveBuddy((*it)->name);
    }
    entries_.erase(it);
    return true;
}

const BuddyList::Entry* BuddyList::GetEntry(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(entries_.size())) {
        return nullptr;
    }
    return entries_[static_cast<std::size_t>(index)].get();
}

TGString BuddyList::GetName(std::int32_t index) {
    const Entry* entry = GetEntry(index);
    return entry != nullptr ? entry->name : TGString();
}

void BuddyList::SetState(const TGString& name, std::int32_t state) {
    if (Entry* entry = Find(name); entry != nullptr) {
        entry->state = state;
    }
}

void BuddyList::SetCraft(const TGString& name, std::int32_t craft) {
    if (Entry* entry = Find(name); entry != nullptr) {
        entry->craft = craft;
    }
}

void BuddyList::Save() {
    const std::string section = SettingsSectionName(owner_);
    if (!owner_.IsEmpty()) {
        // For a list saved as Buddy0 to Buddy5 that now holds three names, all six keys are
        // removed first, then Buddy0 to Buddy2 are written.
        for (std::int32_t i = 0; config_.HasKey(section.c_str(), BuddyKey(i).c_str()); ++i) {
            config_.RemoveKey(section.c_str(), BuddyKey(i).c_str());
        }
        for (std::int32_t i = 0; i < GetCount(); ++i) {
            config_.SetString(section.c_str(), BuddyKey(i).c_str(), entries_[static_cast<std::size_t>(i)]->name);
        }
    }
    // The list and the owner are emptied even when an empty owner skipped the write.
    Clear();
}

void BuddyList::Clear() {
    entries_.clear();
    owner_.Clear();
}
