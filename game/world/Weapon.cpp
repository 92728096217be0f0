/*
 * Puts the weapon's refire and burst state back to its constructed values.
 */
#include "game/world/Weapon.h"

bool Weapon::Reset() {
    lastShotTime_ = -1.0f;
    roundsFired_ = 0;
    rapidFire_ = false;
    return false;
}
