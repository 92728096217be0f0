/*
 * Reads each craft's four figures from the object and weapon type tables and turns a figure into
 * pips against the largest value among the crafts. ComputeCraftPips in the header uses
 * CraftPipCount for each figure.
 */
#include "game/screens/craft/CraftStats.h"

#include <cmath>

#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/WeaponStats.h"
#include "game/world/library/WeaponStatsTable.h"

float CraftFireRate(const WeaponStats& weapon) {
    if (weapon.roundsInBurst < 0 || weapon.delayBetweenBursts <= 0.0f) {
        // Example without bursts: delayBetweenRounds 0.25 gives 5 / 0.25 = 20 shots.
        return weapon.delayBetweenRounds > 0.0f ? CraftStats::kFireRateSeconds / weapon.delayBetweenRounds : 0.0f;
    }
    const auto rounds = static_cast<float>(weapon.roundsInBurst);
    // Example with bursts: 3 rounds at 0.1 s plus a 0.7 s pause makes a 1.0 s burst, so 3 / 1.0 *
    // 5 = 15 shots.
    const float burstTime = rounds * weapon.delayBetweenRounds + weapon.delayBetweenBursts;
    return burstTime > 0.0f ? rounds / burstTime * CraftStats::kFireRateSeconds : 0.0f;
}

std::optional<CraftStats> ReadCraftStats(const ObjStatsTable& types, const WeaponStatsTable& weapons,
                                         const char* objectType) {
    const ObjStats* craft = objectType != nullptr ? types.Find(objectType) : nullptr;
    if (craft == nullptr) {
        return std::nullopt;
    }
    CraftStats stats;
    stats.figures[CraftStats::TOUGHNESS] = craft->hitPoints;
    stats.figures[CraftStats::SPEED] = (craft->horizontalSpeed + craft->verticalSpeed) / 2.0f;
    // Only the first listed weapon is read.
    const WeaponStats* weapon = weapons.Find(craft->weapons[0].c_str());
    if (weapon != nullptr) {
        stats.figures[CraftStats::FIRE_RATE] = CraftFireRate(*weapon);
        if (const ObjStats* projectile = types.Find(weapon->projectile.c_str()); projectile != nullptr) {
            stats.figures[CraftStats::DAMAGE] = projectile->damage;
        }
    }
    return stats;
}

std::int32_t CraftPipCount(float value, float largest) {
    // The negated comparisons also reject NaN values.
    if (!(largest > 0.0f) || !std::isfinite(largest) || !(value > 0.0f)) {
        return 0;
    }
    // Example: 7 against a largest of 9 gives 7.77, so 7 pips; a value equal to the largest gives
    // 10.
    const float pips = std::trunc(value / largest * static_cast<float>(CraftStats::kMaxPips));
    return pips >= static_cast<float>(CraftStats::kMaxPips) ? CraftStats::kMaxPips : static_cast<std::int32_t>(pips);
}
