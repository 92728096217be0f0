/*
 * Holds the last game's result and kTableCount high-score tables of kEntryCount entries, ordered
 * best first. The network hooks fill them, and every table change is written through Save to the
 * settings store set by KeepIn, when there is one. Load and Save map each entry to three keys in
 * the "HighScores" section.
 */
#include "game/screens/results/HighScores.h"

#include <cstdio>

#include "framework/config/TGConfig.h"

namespace {

constexpr const char* kSection = "HighScores";

struct EntryKeys {
    char valid[32];
    char name[32];
    char score[32];
};

// Table 2, entry 7 gives "HSValid2_7", "HSName2_7" and "HSScore2_7".
EntryKeys KeysFor(std::int32_t table, std::int32_t entry) {
    EntryKeys keys{};
    std::snprintf(keys.valid, sizeof keys.valid, "HSValid%d_%d", table, entry);
    std::snprintf(keys.name, sizeof keys.name, "HSName%d_%d", table, entry);
    std::snprintf(keys.score, sizeof keys.score, "HSScore%d_%d", table, entry);
    return keys;
}

bool IsTable(std::int32_t table) { return table >= 0 && table < NetHighScores::kTableCount; }

}  // namespace

HighScores::HighScores() {
    // store_ is still null here, so ClearAll's writes are skipped.
    ResetLastResult();
    ClearAll();
}

void HighScores::ResetLastResult() { last_ = LastResult{}; }

void HighScores::SetLastResult(const std::int32_t (&values)[kResultValueCount], std::uint8_t medal) {
    last_.yourScore = values[0];
    last_.buddyScore = values[1];
    last_.teamScore = values[2];
    last_.yourBatteries = values[3];
    last_.yourAliens = values[4];
    last_.buddyBatteries = values[5];
    last_.buddyAliens = values[6];
    last_.batteryTotal = values[7];
    last_.alienTotal = values[8];
    last_.rider1Score = values[9];
    last_.rider2Score = values[10];
    last_.medal = medal;
    // The statistics' one flag byte lands where the result keeps "mission won": it is what the
    // win or loss screen, the debriefing and the awards read. No field of the statistics carries
    // "made the high-score list" or "riders present"; those stay 0 online.
    last_.missionWon = medal != 0 ? 1 : 0;
}

void HighScores::ClearTable(std::int32_t table) {
    if (!IsTable(table)) {
        return;
    }
    // Names are kept, and Save afterwards writes only valid 0 for these entries, so their old name
    // and score keys stay in the store.
    for (Entry& entry : tables_[static_cast<std::size_t>(table)]) {
        entry.score = 0;
        entry.valid = 0;
        entry.flag = 0;
    }
    // Each table triggers its own full Save, so ClearAll writes the store kTableCount times.
    WriteToStore();
}

void HighScores::WriteToStore() const {
    if (store_ != nullptr) {
        Save(*store_);
    }
}

void HighScores::ClearAll() {
    for (std::int32_t table = 0; table < kTableCount; ++table) {
        ClearTable(table);
    }
}

void HighScores::Insert(std::int32_t table, const TGString& name, std::int32_t score, std::uint8_t flag) {
    if (!IsTable(table)) {
        return;
    }
    Table& entries = tables_[static_cast<std::size_t>(table)];
    // Scores 90, 70, 50 with the rest unused, inserting 70: slot 1 matches (70 <= 70), entries
    // 1..8 shift down with the old 9 lost, and the new entry sits above the equal one. In a full
    // table with every score above the new one, the loop ends without a change.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        if (entry.valid == 0 || entry.score <= score) {
            // An unused slot is filled in place with no shift.
            if (entry.valid != 0) {
                // Copying from the bottom up reads each entry before it is overwritten; the last
                // slot's old entry is overwritten and dropped.
                for (std::size_t j = entries.size() - 1; j > i; --j) {
                    entries[j] = entries[j - 1];
                }
            }
            entry.name = name;
            entry.score = score;
            entry.valid = 1;
            entry.flag = flag;
            WriteToStore();
            return;
        }
    }
}

const HighScores::Table* HighScores::GetTable(std::int32_t table) const {
    return IsTable(table) ? &tables_[static_cast<std::size_t>(table)] : nullptr;
}

void HighScores::Load(const TGConfig& config) {
    for (std::int32_t table = 0; table < kTableCount; ++table) {
        for (std::int32_t index = 0; index < kEntryCount; ++index) {
            const EntryKeys keys = KeysFor(table, index);
            const TGString* name = config.GetString(kSection, keys.name);
            // A cleared entry keeps its name key in the store: only a valid flag of 1 brings it back.
            if (!config.HasKey(kSection, keys.valid) || config.GetInt(kSection, keys.valid) == 0 || name == nullptr) {
                continue;
            }
            Entry& entry = tables_[static_cast<std::size_t>(table)][static_cast<std::size_t>(index)];
            entry.name = *name;
            // The flag byte is neither loaded nor saved, so a loaded entry keeps whatever flag it
            // had.
            entry.score = config.GetInt(kSection, keys.score);
            entry.valid = 1;
        }
    }
}

void HighScores::Save(TGConfig& config) const {
    for (std::int32_t table = 0; table < kTableCount; ++table) {
        for (std::int32_t index = 0; index < kEntryCount; ++index) {
            const EntryKeys keys = KeysFor(table, index);
            const Entry& entry = tables_[static_cast<std::size_t>(table)][static_cast<std::size_t>(index)];
            // Valid 0 is written for every unused entry, so a later Load skips it even though its
            // name key may remain.
            config.SetInt(kSection, keys.valid, entry.valid != 0 ? 1 : 0);
            if (entry.valid != 0) {
                config.SetString(kSection, keys.name, entry.name);
                config.SetInt(kSection, keys.score, entry.score);
            }
        }
    }
}
