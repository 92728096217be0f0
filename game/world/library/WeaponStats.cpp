/*
 * Reads one weapon's names and timing from a "Weapon" element; values the element lacks keep their
 * defaults.
 */
#include "game/world/library/WeaponStats.h"

#include "framework/data/TGDataReader.h"

namespace {

// Leaves `out` unchanged when the value is missing; a value without text gives an empty string.
void ReadWeaponText(TGDataReader& reader, const char* name, std::string& out) {
    const char* text = nullptr;
    if (reader.ReadString(name, text)) {
        out = text != nullptr ? text : "";
    }
}

}  // namespace

void WeaponStats::Read(TGDataReader& reader) {
    ReadWeaponText(reader, "Name", name);
    ReadWeaponText(reader, "Projectile", projectile);
    ReadWeaponText(reader, "MuzzleFlash", muzzleFlash);
    reader.ReadInt("RoundsInBurst", roundsInBurst);
    reader.ReadFloat("DelayBetweenRounds", delayBetweenRounds);
    reader.ReadFloat("DelayBetweenBursts", delayBetweenBursts);
    reader.ReadFloat("LaunchSpeed", launchSpeed);
}
