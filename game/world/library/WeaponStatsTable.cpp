/*
 * Keeps weapon records by name and builds Weapon or PlayerWeapon objects from them. Load walks the
 * "Weapon" elements under "WeaponStats"; a nameless record is dropped and a repeated name replaces
 * the earlier record.
 */
#include "game/world/library/WeaponStatsTable.h"

#include "framework/data/TGImporter.h"
#include "game/world/library/GameDataFiles.h"
#include "game/world/objects/PlayerWeapon.h"
#include "game/world/objects/Weapon.h"

WeaponStatsTable::WeaponStatsTable() = default;

WeaponStatsTable::~WeaponStatsTable() = default;

// Returns ReadGameDataFile's result rather than always true.
bool WeaponStatsTable::Load(const char* fileName) { return ReadGameDataFile(*this, fileName); }

bool WeaponStatsTable::Load(TGDataReader& reader) {
    if (!reader.EnterElement("WeaponStats")) {
        return true;
    }
    while (reader.EnterElement("Weapon")) {
        auto record = std::make_unique<WeaponStats>();
        record->Read(reader);
        if (!record->name.empty()) {
            // A copy of the name is taken first, so the key does not depend on the record that is
            // being moved into the map.
            const std::string name = record->name;
            records_.Set(name, std::move(record));
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
    return true;
}

const WeaponStats* WeaponStatsTable::Find(const char* name) const {
    const std::unique_ptr<WeaponStats>* record = name != nullptr ? records_.Find(name) : nullptr;
    return record != nullptr ? record->get() : nullptr;
}

std::unique_ptr<Weapon> WeaponStatsTable::CreateWeapon(const char* name) const {
    const WeaponStats* stats = Find(name);
    return stats != nullptr ? std::make_unique<Weapon>(*stats) : nullptr;
}

std::unique_ptr<Weapon> WeaponStatsTable::CreatePlayerWeapon(const char* name) const {
    // Builds a PlayerWeapon from the same stats, returned through a Weapon pointer.
    const WeaponStats* stats = Find(name);
    return stats != nullptr ? std::make_unique<PlayerWeapon>(*stats) : nullptr;
}

void WeaponStatsTable::DeleteAll() { records_.RemoveAll(); }
