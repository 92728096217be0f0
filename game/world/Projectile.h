#pragma once
// Projectile: a shot in flight, guided or not, with a life, a firer and a hit flag.

#include <cstdint>

#include "game/world/MovingObj.h"

class Projectile : public MovingObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8018;

    // Named "Projectile: <n>" from a program-wide counter that starts at 0; remaining life 1.0, no
    // firer, not spent.
    explicit Projectile(std::uint32_t objectId = 0);
    explicit Projectile(ObjStats* stats);

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || MovingObj::IsA(typeId); }
    const char* GetClassName() const override { return "Projectile"; }

    // The object id of the object that fired it; 0 for none.
    std::uint32_t GetFirerId() const { return firerId_; }
    void SetFirerId(std::uint32_t id) { firerId_ = id; }
    float GetRemainingLife() const { return remainingLife_; }
    void SetRemainingLife(float seconds) { remainingLife_ = seconds; }
    bool IsSpent() const { return hit_; }

private:
    void TakeNextName();

    bool hit_ = false;
    float remainingLife_ = 1.0f;
    std::uint32_t firerId_ = 0;
};
