#pragma once
// PlayerWeapon: a weapon of a player's craft, which fires along the player's line of aim.

#include "game/world/objects/Weapon.h"

class PlayerWeapon : public Weapon {
public:
    explicit PlayerWeapon(const WeaponStats& stats) : Weapon(stats) {}

    // One shot from the craft's next fire point of this weapon, along the line from the camera
    // rig's position through the craft's cross-hair, at the weapon's speed plus the rig's. True
    // whenever a projectile was made.
    bool Fire() override;
};
