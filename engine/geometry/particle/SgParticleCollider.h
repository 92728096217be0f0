#pragma once
// Base of the surfaces particles collide with. Colliders form the controller's second chain; per
// particle and step the chain answers the collider with the earliest collision, which then
// resolves it (bounce, slide, spawn or die).

#include "engine/core/math/SgVector3.h"
#include "engine/geometry/particle/SgParticleModifier.h"

class SgParticleCollider : public SgParticleModifier {
    SG_DECLARE_CLASS(SgParticleCollider, SgParticleModifier)

public:
    // What a collider's own search found.
    enum class Hit {
        NONE,
        FOUND,
        // Found at the start of the step; the colliders after this one are not asked.
        AT_ONCE,
    };

    float GetBounce() const { return bounce_; }
    void SetBounce(float bounce) { bounce_ = bounce; }
    bool GetSpawnOnCollide() const { return spawnOnCollide_; }
    void SetSpawnOnCollide(bool on) { spawnOnCollide_ = on; }
    bool GetDieOnCollide() const { return dieOnCollide_; }
    void SetDieOnCollide(bool on) { dieOnCollide_ = on; }
    // The last collision this collider found.
    const SgVector3& GetCollisionPoint() const { return collisionPoint_; }
    float GetCollisionTime() const { return collisionTime_; }
    // Remembers a collision as the last one found (a pass that searches many particles at once
    // sets the last one it found).
    void SetCollision(float time, const SgVector3& point) {
        collisionTime_ = time;
        collisionPoint_ = point;
    }

    // Joins the controller's collider chain as its head unless already in it.
    void AttachToController(SgParticleSystemController* controller) override;
    // Leaves the controller's collider chain.
    void DetachFromController(SgParticleSystemController* controller) override;

    // Searches this collider's collision between t0 and t1; a collision found sets t1, the
    // collision time and point. Then asks the next collider with the possibly earlier t1. Returns
    // the collider with the earliest collision, or null.
    virtual SgParticleCollider* FindCollision(float t0, float& t1, SgParticleRecord& particle);
    // The derived class changes the velocity, then this base step: the particle moves to the
    // collision point, spawns children there when asked and is removed (false) when it dies on
    // collision; otherwise true.
    virtual bool ResolveCollision(float time, SgParticleRecord& particle);

    // The modifier record, then bounce (float). The spawn and die flags are not stored.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    SgParticleCollider() = default;
    // Searches this collider alone; a hit comes with t1, the collision time and point set.
    virtual Hit FindOwnCollision(float t0, float& t1, SgParticleRecord& particle) = 0;
    void CopyMembersTo(SgParticleCollider* copy);
    // The position of the particle's slot (null without data or vertices).
    SgVector3* PositionOf(const SgParticleRecord& particle) const;

private:
    float bounce_ = 1.0f;
    bool spawnOnCollide_ = false;
    bool dieOnCollide_ = false;
    SgVector3 collisionPoint_;
    float collisionTime_ = 0.0f;
};
