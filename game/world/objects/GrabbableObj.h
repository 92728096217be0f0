#pragma once
// GrabbableObj: a pick-up (battery cell, power-up cell, alien, villain). It tumbles about a random
// axis and vanishes after 15 seconds unless a player catches it with the grapple; while grabbed it
// follows the grabber's hook; when the grapple pulls it in, the player collects it and its effect
// applies: shield, rapid fire, a smart bomb that destroys enemies on screen, or plain score.

#include <cstdint>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVector3.h"
#include "game/world/objects/MovingObj.h"

class Camera;
class PlayerObj;
class WorldServices;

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
    // A smart bomb destroys at most this many enemies.
    static constexpr std::int32_t kMaxSmartBombKills = 10;
    static constexpr float kSmartBombDamage = 1e13f;

    // Named "GrabbableObj: <n>" from a program-wide counter; 15 s to live, no grabber, a plain cell,
    // tumbling about a random axis at a random rate within -pi..pi per second (random stream 0).
    explicit GrabbableObj(std::uint32_t objectId = 0);
    explicit GrabbableObj(ObjStats* stats);

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || MovingObj::IsA(typeId); }
    const char* GetClassName() const override { return "GrabbableObj"; }

    // The base reset, no grabber, a new tumble.
    void Reset() override;
    // Moves; while held it follows the grabber's hook; free, it lives out its 15 s and tumbles.
    void Update(float time) override;
    // Aliens ride with the camera rig (their place and velocity kept in the rig's frame); the
    // others move as any moving object.
    void Move() override;

    // The object id of the object holding it; 0 when free.
    std::uint32_t GetGrabberId() const { return grabberId_; }
    void SetGrabberId(std::uint32_t id) { grabberId_ = id; }
    // Held by `grabber` (null lets go); a grab plays the type's grab effect and "Grabbed" sound.
    void SetGrabber(BaseObj* grabber);
    // Keeps its velocity and place relative to the rig, in the rig's frame.
    void AttachToRig(const Camera& rig);
    // The player pulled it in: its effect applies at a point half the craft's radius ahead.
    void Collect(PlayerObj* player);
    // The effect of a collected pick-up of `kind` for `player`, stamped at `time` (a late one gives
    // a shorter shield or rapid fire); `points` is the type's, `smartBombCount` the enemies one
    // smart bomb destroys (at most kMaxSmartBombKills). Returns the score awarded.
    static std::int32_t ApplyPickup(PlayerObj* player, WorldServices* world, std::int32_t kind, std::int32_t points,
                                    std::int32_t smartBombCount, float time, const SgVector3& position);

    std::int32_t GetKind() const { return kind_; }
    void SetKind(std::int32_t kind) { kind_ = kind; }
    float GetRemainingLife() const { return remainingLife_; }
    void SetRemainingLife(float seconds) { remainingLife_ = seconds; }
    const SgVector3& GetSpinAxis() const { return spinAxis_; }
    float GetSpinRate() const { return spinRate_; }

private:
    void Construct();
    void NewTumble();
    static std::int32_t SmartBomb(PlayerObj& player, WorldServices& world, std::int32_t count);

    float remainingLife_ = kLifetime;
    std::uint32_t grabberId_ = 0;
    std::int32_t kind_ = CELL;
    SgVector3 spinAxis_;
    float spinAngle_ = 0.0f;
    float spinRate_ = 0.0f;
    SgVector3 rigVelocity_;
    SgVector3 rigPosition_;
    bool riding_ = false;
};
