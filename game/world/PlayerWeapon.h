#pragma once
// PlayerWeapon: a weapon of a player's craft, which fires along the player's line of aim.

#include "game/world/Weapon.h"

class PlayerWeapon : public Weapon {
public:
    explicit PlayerWeapon(const WeaponStats& stats) : Weapon(stats) {}
};
