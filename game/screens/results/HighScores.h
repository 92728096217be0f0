#pragma once
// HighScores: the result of the last game (from the server's end-of-game statistics) and the six
// high-score tables of ten entries each (from the server's high-score messages), which the
// front-end module keeps in "config.cfg".

#include <array>
#include <cstdint>

#include "framework/text/TGString.h"
#include "net/game/NetHandlerHooks.h"

class TGConfig;

// Main thread only.
class HighScores : public NetHighScores {
public:
    static constexpr std::int32_t kEntryCount = 10;

    struct LastResult {
        std::int32_t yourScore = 0;
        std::int32_t buddyScore = 0;
        std::int32_t teamScore = 0;
        std::int32_t yourBatteries = 0;
        std::int32_t yourAliens = 0;
        std::int32_t buddyBatteries = 0;
        std::int32_t buddyAliens = 0;
        std::int32_t batteryTotal = 0;
        std::int32_t alienTotal = 0;
        std::int32_t rider1Score = 0;
        std::int32_t rider2Score = 0;
        std::uint8_t missionWon = 0;
        std::uint8_t madeHighScoreList = 0;
        std::uint8_t ridersPresent = 0;
        // The medal byte of the end-of-game statistics.
        std::uint8_t medal = 0;
    };

    struct Entry {
        TGString name;
        std::int32_t score = 0;
        std::uint8_t valid = 0;
        std::uint8_t flag = 0;
    };
    using Table = std::array<Entry, kEntryCount>;

    // Empty names, the last result reset, every table cleared.
    HighScores();

    // --- NetHighScores ---
    void ResetLastResult() override;
    // The eleven values in the order of LastResult, and the medal byte, which is also the
    // "mission won" flag (1 when the medal byte is not 0).
    void SetLastResult(const std::int32_t (&values)[kResultValueCount], std::uint8_t medal) override;
    // Score, valid and flag of the table's entries back to 0; the names stay. A table outside
    // 0..5 is ignored.
    void ClearTable(std::int32_t table) override;
    // From the best entry down: an unused entry takes the new one; a used one whose score is not
    // above the new score moves down with those below it (the last one drops out) and the new one
    // takes its place, with the flag byte as given. A table outside 0..5 is ignored, as is a score
    // below a full table's.
    void Insert(std::int32_t table, const TGString& name, std::int32_t score, std::uint8_t flag) override;

    void ClearAll();
    const LastResult& GetLastResult() const { return last_; }
    LastResult& GetLastResult() { return last_; }
    // Null outside 0..5.
    const Table* GetTable(std::int32_t table) const;

    // --- Settings ("HighScores" section of the store) ---
    // For every entry whose "HSValid<t>_<e>" is not 0 and whose "HSName<t>_<e>" holds a text:
    // name, "HSScore<t>_<e>" and valid. Other entries are left as they are.
    void Load(const TGConfig& config);
    // "HSValid<t>_<e>" (0 or 1) for every entry; name and score for the valid ones.
    void Save(TGConfig& config) const;
    // The settings store the tables are written to whenever they change (null: none), so that a
    // re-read of the settings finds this run's tables.
    void KeepIn(TGConfig* config) { store_ = config; }

private:
    void WriteToStore() const;

    LastResult last_;
    std::array<Table, kTableCount> tables_;
    TGConfig* store_ = nullptr;
};
