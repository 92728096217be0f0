/*
 * Holds special-target counts and their groups. Load opens a game data file, and Read appends each
 * group found, with limits on group count and size. Register and Lower change per-number counts.
 * Lower goes through Resolve, so the group's first live member is the one lowered; groups
 * therefore need to be read before Lower for grouping to apply.
 */
#include "game/world/mission/SpecialTargets.h"

#include <limits>

#include "framework/data/TGImporter.h"
#include "framework/trace/TGTrace.h"
#include "game/world/library/GameDataFiles.h"

bool SpecialTargets::Load(const char* fileName) {
    TGImporter reader;
    if (fileName == nullptr || !OpenGameDataFile(reader, fileName)) {
        return false;
    }
    const bool read = Read(reader);
    reader.Close();
    return read;
}

bool SpecialTargets::Read(TGDataReader& reader) {
    if (!reader.EnterElement("SpecialTargetGroups")) {
        return false;
    }
    while (reader.EnterElement("SpecialTargetGroup")) {
        std::vector<std::int32_t> group;
        std::int32_t number = 0;
        bool cut = false;
        // Numbers past the limit are still read, so the reader moves past them, but they are
        // dropped.
        while (reader.ReadInt("TargetNumber", number)) {
            if (group.size() < kMaxGroupSize) {
                group.push_back(number);
            } else {
                cut = true;
            }
        }
        if (cut) {
            TGTRACE(TGTRACE_GAME_GENERAL, "SpecialTargets: a group holds more than %zu numbers; the rest is skipped\n",
                    kMaxGroupSize);
        }
        if (groups_.size() < kMaxGroups) {
            // An empty group is kept too; it matches no number.
            groups_.push_back(std::move(group));
        } else {
            TGTRACE(TGTRACE_GAME_GENERAL, "SpecialTargets: more than %zu groups; the rest is skipped\n", kMaxGroups);
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
    return true;
}

void SpecialTargets::Clear() {
    groups_.clear();
    counts_.clear();
}

void SpecialTargets::Register(std::int32_t number) {
    // operator[] creates the entry at 0 on first use, so the first Register gives 1.
    std::int32_t& count = counts_[number];
    if (count < std::numeric_limits<std::int32_t>::max()) {
        ++count;
    }
}

std::int32_t SpecialTargets::GetCount(std::int32_t number) const {
    // Uses find rather than operator[], so reading never adds an entry.
    const auto found = counts_.find(number);
    return found != counts_.end() ? found->second : 0;
}

std::int32_t SpecialTargets::Resolve(std::int32_t number) const {
    for (const std::vector<std::int32_t>& group : groups_) {
        bool holds = false;
        for (const std::int32_t member : group) {
            holds = holds || member == number;
        }
        if (!holds) {
            continue;
        }
        // Only the first group holding the number counts. With group {5, 7}, count 5 at 0 and 7 at
        // 2, Resolve(5) gives 7 and Lower(5) brings 7 to 1.
        for (const std::int32_t member : group) {
            if (GetCount(member) > 0) {
                return member;
            }
        }
        return number;
    }
    return number;
}

bool SpecialTargets::Lower(std::int32_t number, std::int32_t& resolved, bool& emptied) {
    resolved = Resolve(number);
    emptied = false;
    const auto found = counts_.find(resolved);
    // resolved is set even when this returns false; a number never registered, or already at 0,
    // lowers nothing.
    if (found == counts_.end() || found->second <= 0) {
        return false;
    }
    --found->second;
    emptied = found->second == 0;
    return true;
}
