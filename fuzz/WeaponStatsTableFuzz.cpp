// Feeds arbitrary bytes to the weapon reader as "Data/weapons.xml" and makes a weapon and a player
// weapon of a name it may hold.

#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/objects/PlayerWeapon.h"
#include "game/world/objects/Weapon.h"

namespace weapon_stats_table_fuzz {

HALVORN_FUZZ_INITIALIZE(WeaponStatsTableFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-weapons-fuzz");
    return 0;
}

HALVORN_FUZZ_TARGET(WeaponStatsTableFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    WeaponStatsTable table;
    halvorn::fuzz::ReadXml({reinterpret_cast<const char*>(data), size},
                           [&](TGDataReader& reader) { table.Load(reader); });
    for (const char* name : {"Laser", "Gun", ""}) {
        if (std::unique_ptr<Weapon> weapon = table.CreateWeapon(name)) {
            weapon->Reset();
        }
        table.CreatePlayerWeapon(name);
    }
    table.DeleteAll();
    return 0;
}

}  // namespace weapon_stats_table_fuzz
