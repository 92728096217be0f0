#pragma once
// GrabbableObj: a pick-up (battery cell, power-up cell, alien, villain) that tumbles until a player
// catches it with the grapple.

#include <cstdint>

#include "engine/core/math/SgVector3.h"
#include "game/world/MovingObj.h"

class GrabbableObj : public MovingObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x801A;
    // Pick-up kinds, in the order of a type's six battery weights.
    enum Kind : std::int32_t {
        SHIELD_CELL = 0,
        REFIRE_CELL = 1,
        SMART_BOMB_CELL = 2,
        CELL = 3,
        ALIEN = 4,
        VILLAIN = 5
    };
    static constexpr float kLifetime = 15.0f;

    // Named "GrabbableObj: <n>" from a program-wide counter; 15 s to live, no grabber, a plain cell,
    // tumbling about a random axis at a random rate within -pi..pi per second (random stream 0).
    explicit GrabbableObj(std::uint32_t objectId = 0);
    explicit GrabbableObj(ObjStats* stats);

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || MovingObj::IsA(typeId); }
    const char* GetClassName() const override { return "GrabbableObj"; }

    // The object id of the object holding it; 0 when free.
    std::uint32_t GetGrabberId() const { return grabberId_; }
    void SetGrabberId(std::uint32_t id) { grabberId_ = id; }
    std::int32_t GetKind() const { return kind_; }
    void SetKind(std::int32_t kind) { kind_ = kind; }
    float GetRemainingLife() const { return remainingLife_; }
    const SgVector3& GetSpinAxis() const { return spinAxis_; }
    float GetSpinRate() const { return spinRate_; }

private:
    void Construct();

    float remainingLife_ = kLifetime;
    std::uint32_t grabberId_ = 0;
    std::int32_t kind_ = CELL;
    SgVector3 spinAxis_;
    float spinRate_ = 0.0f;
};
