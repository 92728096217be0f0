/*
 * Turns a finished game's result into an ascending list of award numbers, and counts a list into a
 * settings section under "WonAward<n>" keys. Evaluate and Record share no state; the caller passes
 * Evaluate's list on to Record.
 */
#include "game/screens/results/AwardEvaluator.h"

#include <cstdint>

#include "framework/config/TGConfig.h"

std::vector<std::int32_t> AwardEvaluator::Evaluate(const HighScores::LastResult& result,
                                                   const std::int32_t (&thresholds)[kAwardCount]) {
    // Slot n - 1 holds award n, which the loop below relies on. thresholds[0] is never read,
    // because award 1 depends only on missionWon.
    const bool earned[kAwardCount] = {
        result.missionWon != 0,
        result.teamScore >= thresholds[1],
        result.yourScore >= thresholds[2],
        result.yourAliens >= thresholds[3],
        result.yourBatteries >= thresholds[4],
    };
    std::vector<std::int32_t> awards;
    // The ascending loop keeps the list sorted: a won mission whose only other met threshold is
    // thresholds[2] gives {1, 3}.
    for (std::int32_t n = 1; n <= kAwardCount; ++n) {
        if (earned[n - 1]) {
            awards.push_back(n);
        }
    }
    return awards;
}

void AwardEvaluator::Record(TGConfig& config, const std::string& section, const std::vector<std::int32_t>& awards) {
    for (const std::int32_t award : awards) {
        if (award < 1 || award > kAwardCount) {
            continue;
        }
        const std::string key = KeyOf(award);
        // Award 1 is a flag, so repeated wins leave it at 1 instead of counting.
        if (award == 1) {
            config.SetInt(section.c_str(), key.c_str(), 1);
            continue;
        }
        const std::int32_t count =
            config.HasKey(section.c_str(), key.c_str()) ? config.GetInt(section.c_str(), key.c_str()) : 0;
        // The counter stops at INT32_MAX instead of wrapping. Every occurrence in the list adds
        // one, so a number listed twice counts twice.
        config.SetInt(section.c_str(), key.c_str(), count < INT32_MAX ? count + 1 : count);
    }
}

std::string AwardEvaluator::KeyOf(std::int32_t award) { return "WonAward" + std::to_string(award); }
