#pragma once
// A test hook that ends the updater at a chosen point of a copy, as a crash or a power cut would,
// so tests can check that every installation file is then wholly old or wholly new.
//
// HALVORN_UPDATER_KILL_AT="<point>:<n>" ends the process when the n-th file (counted from 1 in
// copying order) reaches <point>. Without the variable nothing happens.

#include <cstddef>

enum class KillPoint {
    kBeforeWrite,   // "before-write": the temporary file exists, nothing is written yet
    kInsideWrite,   // "inside-write": the first block is written
    kAfterWrite,    // "after-write": every byte is written, nothing flushed yet
    kBeforeRename,  // "before-rename": every file is written; this one is about to be renamed
};

// Name of the environment variable.
inline constexpr const char* kKillPointVariable = "HALVORN_UPDATER_KILL_AT";

// Name of a point as the variable spells it.
const char* KillPointName(KillPoint point);

// Ends the process at once when the variable names this point and file.
void ReachKillPoint(KillPoint point, std::size_t fileNumber);
