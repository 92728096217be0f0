#pragma once
// Projectile: a shot in flight, guided or not: it homes on its target with a turn rate that fades
// out near the end of its life, expires when its life runs out, and, when it meets another object,
// finds the part it struck along its path, plays its hit effect and damages what it hit.

#include <cstdint>

#include "engine/core/math/SgVector3.h"
#include "game/world/objects/MovingObj.h"

class Projectile : public MovingObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8018;
    static constexpr const char* kZazazeriviFirer = "Zazazerivi";
    static constexpr const char* kHitByZazazerivi = "HitByZazazerivi";
    static constexpr const char* kHitByMissile = "HitByMissile";
    // Guidance leaves alone a course within this cosine of the target's direction.
    static constexpr float kStraightCosine = 0.99999f;

    // Named "Projectile: <n>" from a program-wide counter that starts at 0; remaining life 1.0, no
    // firer, not spent.
    explicit Projectile(std::uint32_t objectId = 0);
    explicit Projectile(ObjStats* stats);

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || MovingObj::IsA(typeId); }
    const char* GetClassName() const override { return "Projectile"; }

    // The base reset, not spent.
    void Reset() override;
    // Guidance toward a live target, the move, and the life running down; a spent shot is destroyed
    // on the update after its hit.
    void Update(float time) override;
    // The engine's collision test of the two model roots over the frame; on contact the collision
    // dispatch tells this shot what it met. True on contact.
    bool TestCollision(BaseObj& other, float frameTime);
    // What the collision dispatch reports: the hit rule with the type's damage.
    void OnCollision(BaseObj* other, std::int32_t kind) override;
    // The hit rule: never the firer, never once spent; the struck proxy found along the path, the
    // hit effect, the component hit, the damage, the spent flag (a hittable shot flies through
    // other shots), the voice trigger of a hit on a player, and the "WeaponHit" sound.
    void OnHit(BaseObj* other, float damage);
    // Points the model root's x axis from its position toward `point` (nothing when they meet).
    void AimAtPoint(const SgVector3& point);
    // Points the model root's x axis along `direction`.
    void AimAlong(const SgVector3& direction);

    // The turn rate (radians per second) the guidance may use at this point of the life: the
    // type's, fading linearly to 0 over the time after its fall-off time.
    float CurrentTurnRate() const;

    // The object id of the object that fired it; 0 for none.
    std::uint32_t GetFirerId() const { return firerId_; }
    void SetFirerId(std::uint32_t id) { firerId_ = id; }
    float GetRemainingLife() const { return remainingLife_; }
    void SetRemainingLife(float seconds) { remainingLife_ = seconds; }
    bool IsSpent() const { return hit_; }
    const SgVector3& GetPreviousPosition() const { return previousPosition_; }

private:
    void TakeNextName();
    void Steer();
    void PlayHitEffect(BaseObj& other, const SgVector3* hitPoint);
    void AnnounceHitOnPlayer(const BaseObj& other);

    bool hit_ = false;
    bool held_ = false;
    float remainingLife_ = 1.0f;
    std::uint32_t firerId_ = 0;
    SgVector3 previousPosition_;
};
