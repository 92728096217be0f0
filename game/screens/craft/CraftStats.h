#pragma once
// CraftStats: the four figures the craft selection compares (toughness, speed, fire rate, damage)
// read from the object and weapon types, and their rows of pips: each figure against the largest
// of the six crafts, in tenths.

#include <array>
#include <cstdint>
#include <optional>

class ObjStatsTable;
class WeaponStatsTable;
struct WeaponStats;

struct CraftStats {
    static constexpr std::int32_t kCount = 4;
    static constexpr std::int32_t kMaxPips = 10;
    enum Figure : std::int32_t { TOUGHNESS = 0, SPEED = 1, FIRE_RATE = 2, DAMAGE = 3 };
    // The time over which the fire rate counts shots.
    static constexpr float kFireRateSeconds = 5.0f;

    std::array<float, kCount> figures{};
};

// Pip counts (0..10) of the four figures.
using CraftPips = std::array<std::int32_t, CraftStats::kCount>;

// Shots a weapon fires in five seconds: rounds at their own delay when it fires no bursts (rounds
// in a burst negative or no pause between bursts), else whole bursts with their pause. A delay that
// leaves no time between shots counts as no fire (0), never a division by zero.
float CraftFireRate(const WeaponStats& weapon);

// The figures of an object type: its hit points, the mean of its two speeds, and from its first
// weapon the fire rate and its projectile type's damage (0 without a weapon or projectile). None
// when the type is unknown.
std::optional<CraftStats> ReadCraftStats(const ObjStatsTable& types, const WeaponStatsTable& weapons,
                                         const char* objectType);

// Each figure divided by its largest value over the crafts that have figures, times 10, truncated
// and held to 0..10. A craft without figures gets no pips and does not count for the largest; a
// largest value of 0 (or less) gives every craft 0 pips of that figure.
template <std::size_t N>
std::array<CraftPips, N> ComputeCraftPips(const std::array<std::optional<CraftStats>, N>& crafts);

// The pips of one figure against a largest value (the rule above).
std::int32_t CraftPipCount(float value, float largest);

template <std::size_t N>
std::array<CraftPips, N> ComputeCraftPips(const std::array<std::optional<CraftStats>, N>& crafts) {
    std::array<float, CraftStats::kCount> largest{};
    for (const std::optional<CraftStats>& craft : crafts) {
        if (!craft) {
            continue;
        }
        for (std::size_t f = 0; f < largest.size(); ++f) {
            largest[f] = craft->figures[f] > largest[f] ? craft->figures[f] : largest[f];
        }
    }
    std::array<CraftPips, N> pips{};
    for (std::size_t row = 0; row < N; ++row) {
        if (!crafts[row]) {
            continue;
        }
        for (std::size_t f = 0; f < largest.size(); ++f) {
            pips[row][f] = CraftPipCount(crafts[row]->figures[f], largest[f]);
        }
    }
    return pips;
}
