#pragma once
// WeaponStatsTable: the weapons of "Data/weapons.xml" by name, and the weapon objects made from
// them for armed objects.

#include <cstdint>
#include <memory>

#include "engine/core/containers/SgTStringMap.h"
#include "game/world/library/WeaponStats.h"

class PlayerWeapon;
class TGDataReader;
class Weapon;

// Main thread only. Owns its records; names are compared exactly.
class WeaponStatsTable {
public:
    static constexpr std::uint32_t kBuckets = 37;

    WeaponStatsTable();
    ~WeaponStatsTable();
    WeaponStatsTable(const WeaponStatsTable&) = delete;
    WeaponStatsTable& operator=(const WeaponStatsTable&) = delete;

    // Reads every "Weapon" element under "WeaponStats" of the data file `fileName`; a record
    // replaces one of the same name, one without a name is not kept. False only when the file
    // cannot be opened.
    bool Load(const char* fileName);
    bool Load(TGDataReader& reader);

    // The record of a weapon name, or null.
    const WeaponStats* Find(const char* name) const;
    // A new weapon (player weapon) bound to the named record; null for an unknown name.
    std::unique_ptr<Weapon> CreateWeapon(const char* name) const;
    std::unique_ptr<Weapon> CreatePlayerWeapon(const char* name) const;
    // Deletes every record.
    void DeleteAll();
    std::uint32_t GetCount() const { return records_.GetCount(); }

private:
    SgTStringMap<std::unique_ptr<WeaponStats>> records_{kBuckets};
};
