/*
 * Keeps four owned weapon slots for a component object; mounting a weapon tells it its owner and
 * slot, and a reset passes on to every mounted weapon.
 */
#include "game/world/ComponentObj.h"

#include "game/world/Weapon.h"

ComponentObj::ComponentObj(std::uint32_t objectId) : MovingObj(objectId) {}

ComponentObj::ComponentObj(ObjStats* stats) : MovingObj(stats) {}

ComponentObj::~ComponentObj() = default;

void ComponentObj::Reset() {
    MovingObj::Reset();
    // Empty slots are skipped, so the slots may be filled sparsely, e.g. only slot 2.
    for (const std::unique_ptr<Weapon>& weapon : weapons_) {
        if (weapon != nullptr) {
            weapon->Reset();
        }
    }
}

void ComponentObj::SetWeapon(int slot, std::unique_ptr<Weapon> weapon) {
    if (slot < 0 || slot >= kWeaponSlots) {
        return;
    }
    // The owner is set before the move, because `weapon` is empty afterwards; a null weapon just
    // empties the slot and deletes what was there.
    if (weapon != nullptr) {
        weapon->SetOwner(this, slot);
    }
    weapons_[slot] = std::move(weapon);
}

Weapon* ComponentObj::GetWeapon(int slot) const {
    return slot >= 0 && slot < kWeaponSlots ? weapons_[slot].get() : nullptr;
}
