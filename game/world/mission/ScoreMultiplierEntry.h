#pragma once
// ScoreMultiplierEntry: how the awards of one scoring kind grow as they repeat: linearly or
// geometrically with the number of awards before, up to a cap, counted for all players together
// or for each player apart. Awards are shown cut to one or two significant digits.

#include <cstdint>

struct ScoreMultiplierEntry {
    enum Method : std::int32_t { LINEAR = 0, GEOMETRIC = 1 };

    // The entry of a kind as the world sets it: a multiplier of exactly 0 becomes 1.0 for the
    // linear method and 2.0 for any other.
    static ScoreMultiplierEntry Make(std::int32_t method, bool perPlayer, float multiplier, std::int32_t cap);

    // The award of `baseScore` on counter 0 or 1 (any other number: 0), which rises by one.
    // Linear: (count after the rise) x multiplier x base; geometric: multiplier ^ (count before)
    // x base; another method: the base. The value is held to the 32-bit range (not a number: 0),
    // limited to the cap when the cap is above 0, and cut to its significant digits.
    std::int32_t Award(int counter, std::int32_t baseScore);

    std::int32_t method = LINEAR;
    std::int32_t counts[2] = {0, 0};
    // 0 or less: no cap.
    std::int32_t cap = 0;
    float multiplier = 1.0f;
    bool perPlayer = false;
};

// One significant digit below 100 (47 gives 40), two from 100 on (1234 gives 1200), by whole
// divisions by 10 and multiplying back; a negative score is cut by its magnitude.
std::int32_t CutToSignificantDigits(std::int32_t score);
