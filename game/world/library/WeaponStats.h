#pragma once
// WeaponStats: one weapon of "Data/weapons.xml": the projectile type it fires, its muzzle flash and
// its timing.

#include <cstdint>
#include <string>

class TGDataReader;

struct WeaponStats {
    std::string name;
    // An object type name.
    std::string projectile;
    // An effect name.
    std::string muzzleFlash;
    std::int32_t roundsInBurst = 1;
    float delayBetweenRounds = 1.0f;
    float delayBetweenBursts = 1.0f;
    // Units per second.
    float launchSpeed = 1000.0f;

    // Reads the values of one "Weapon" element the reader is inside, in file order; a missing
    // value keeps its default.
    void Read(TGDataReader& reader);
};
