/*
 * Scores repeated awards of one kind. Make fills an entry and picks a default multiplier. Award
 * bumps one of two counters and scales the base score by it; Saturate keeps the double product
 * inside the 32-bit range, and CutToSignificantDigits trims the result.
 */
#include "game/world/mission/ScoreMultiplierEntry.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

std::int32_t Saturate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

ScoreMultiplierEntry ScoreMultiplierEntry::Make(std::int32_t method, bool perPlayer, float multiplier,
                                                std::int32_t cap) {
    ScoreMultiplierEntry entry;
    entry.method = method;
    entry.perPlayer = perPlayer;
    entry.cap = cap;
    entry.multiplier = multiplier != 0.0f ? multiplier : (method == LINEAR ? 1.0f : 2.0f);
    return entry;
}

std::int32_t ScoreMultiplierEntry::Award(int counter, std::int32_t baseScore) {
    // Counter 1 uses the second slot; 0 and every other value share the first.
    std::int32_t& count = counts[counter == 1 ? 1 : 0];
    std::int32_t score = baseScore;
    if (method == LINEAR) {
        // The count is raised before scoring, so with multiplier 1.5 and base 100 the awards go
        // 150, 300, 450. The count stops at the 32-bit maximum.
        count = count < std::numeric_limits<std::int32_t>::max() ? count + 1 : count;
        score = Saturate(static_cast<double>(count) * multiplier * baseScore);
    } else if (method == GEOMETRIC) {
        // Scored before the count is raised: multiplier 2 and base 100 give 100, 200, 400.
        score = Saturate(std::pow(static_cast<double>(multiplier), count) * baseScore);
        count = count < std::numeric_limits<std::int32_t>::max() ? count + 1 : count;
    }
    if (cap > 0 && score > cap) {
        score = cap;
    }
    return CutToSignificantDigits(score);
}

std::int32_t CutToSignificantDigits(std::int32_t score) {
    // Held in 64 bits so that the magnitude of INT32_MIN fits. For example, -987 becomes -980 and
    // 7 stays 7.
    std::int64_t magnitude = score < 0 ? -std::int64_t{score} : score;
    const std::int64_t keep = magnitude < 100 ? 10 : 100;
    std::int64_t scale = 1;
    while (magnitude >= keep) {
        magnitude /= 10;
        scale *= 10;
    }
    const std::int64_t cut = magnitude * scale;
    return static_cast<std::int32_t>(score < 0 ? -cut : cut);
}
