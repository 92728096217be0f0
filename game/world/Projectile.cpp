/*
 * Gives every projectile, whichever constructor builds it, a numbered name taken from one counter
 * that all projectiles share.
 */
#include "game/world/Projectile.h"

#include <cstdio>

namespace {

// Main thread only, as every game object.
std::int32_t nextProjectileNumber = 0;

}  // namespace

Projectile::Projectile(std::uint32_t objectId) : MovingObj(objectId) { TakeNextName(); }

Projectile::Projectile(ObjStats* stats) : MovingObj(stats) { TakeNextName(); }

void Projectile::TakeNextName() {
    char name[32];
    std::snprintf(name, sizeof name, "Projectile: %d", static_cast<int>(nextProjectileNumber));
    // After INT32_MAX the counter goes back to 0 instead of overflowing, so names then repeat.
    nextProjectileNumber = nextProjectileNumber == INT32_MAX ? 0 : nextProjectileNumber + 1;
    SetName(name);
}
