#pragma once
// ComponentObj: a moving object made of parts (big enemies, ships, the players' craft) that carries
// up to four weapons.

#include <memory>

#include "game/world/MovingObj.h"

class Weapon;

class ComponentObj : public MovingObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8013;
    static constexpr int kWeaponSlots = 4;

    explicit ComponentObj(std::uint32_t objectId = 0);
    explicit ComponentObj(ObjStats* stats);
    // Deletes the mounted weapons.
    ~ComponentObj() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || MovingObj::IsA(typeId); }
    const char* GetClassName() const override { return "ComponentObj"; }

    // The BaseObj reset, then every mounted weapon's.
    void Reset() override;

    // Mounts a weapon at slot 0..3 (replacing and deleting one there): the weapon takes this
    // object as its owner and the slot as its weapon number. Nothing for another slot.
    void SetWeapon(int slot, std::unique_ptr<Weapon> weapon);
    // The weapon of a slot; null when none or for another slot.
    Weapon* GetWeapon(int slot) const;

private:
    std::unique_ptr<Weapon> weapons_[kWeaponSlots];
};
