#pragma once
// AwardEvaluator: which of the five awards a game's result earns, and their record in the
// player's settings section, which the craft selection screen reads back. A game's awards are
// worked out and recorded once; the award dialog only shows the list.

#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/results/HighScores.h"

class TGConfig;

class AwardEvaluator {
public:
    static constexpr std::int32_t kAwardCount = 5;

    // The awards earned, in order 1..5: 1 the mission was won; 2 team score, 3 own score, 4 own
    // aliens, 5 own batteries, each at least its threshold. `thresholds` are the game settings'
    // five award values; awards n = 2..5 use thresholds[n - 1] (the first is not a threshold).
    static std::vector<std::int32_t> Evaluate(const HighScores::LastResult& result,
                                              const std::int32_t (&thresholds)[kAwardCount]);

    // Records the awards in `section`: "WonAward1" is set to 1, "WonAward2".."WonAward5" count up
    // by one (a missing counter counts as 0). Numbers outside 1..5 are skipped.
    static void Record(TGConfig& config, const std::string& section, const std::vector<std::int32_t>& awards);

    // "WonAward<n>".
    static std::string KeyOf(std::int32_t award);
};
