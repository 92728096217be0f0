/*
 * Fills a weapon record from the data reader one field at a time. A text field the reader does not
 * find keeps its prior value.
 */
#include "game/world/WeaponStats.h"

#include "framework/data/TGDataReader.h"

namespace {

void ReadText(TGDataReader& reader, const char* name, std::string& out) {
    const char* text = nullptr;
    if (reader.ReadString(name, text)) {
        // A string that is found but null becomes empty instead of being assigned from a null
        // pointer.
        out = text != nullptr ? text : "";
    }
}

}  // namespace

void WeaponStats::Read(TGDataReader& reader) {
    ReadText(reader, "Name", name);
    ReadText(reader, "Projectile", projectile);
    ReadText(reader, "MuzzleFlash", muzzleFlash);
    reader.ReadInt("RoundsInBurst", roundsInBurst);
    reader.ReadFloat("DelayBetweenRounds", delayBetweenRounds);
    reader.ReadFloat("DelayBetweenBursts", delayBetweenBursts);
    reader.ReadFloat("LaunchSpeed", launchSpeed);
}
