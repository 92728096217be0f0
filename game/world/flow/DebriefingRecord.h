#pragma once
// DebriefingRecord: the local player's results of the last mission, as the debriefing screens show
// them. The mission flow fills it when it leaves a mission that ran; a mission that did not load (no
// world or no player) leaves it empty.

#include <cstdint>

struct DebriefingRecord {
    // The first word of the player's result record (the score).
    std::int32_t score = 0;
    // Cells (battery kinds 0 to 3 together) and aliens (kind 4) the player grabbed.
    std::int32_t grabbedCells = 0;
    std::int32_t grabbedAliens = 0;
    bool won = false;
    // Cells and aliens released in the mission.
    std::int32_t releasedCells = 0;
    std::int32_t releasedAliens = 0;
    // Set when the values come from a mission; false for the empty record.
    bool filled = false;

    // Back to the empty record.
    void Clear() { *this = DebriefingRecord{}; }

    // The program's record, which the mission flow writes and the debriefing screens read.
    static DebriefingRecord& Instance();
};
