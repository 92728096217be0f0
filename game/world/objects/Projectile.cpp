/*
 * Runs a projectile's flight. Each Update destroys a shot that was spent by a hit on the previous
 * frame, records the position before the move, and steers toward the linked target. It then moves
 * through MovingObj and runs down the remaining life. TestCollision checks the two model roots and
 * dispatches contacts back to OnCollision, which calls OnHit. OnHit picks the struck part along
 * the frame's path, plays the hit effect, damages the object and marks the shot spent. Every
 * projectile takes its name from one shared counter.
 */
#include "game/world/objects/Projectile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/CollisionPairs.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/PlayerObj.h"
#include "platform/AsciiCase.h"

using platform::EqualsIgnoringAsciiCase;
using platform::LowerAsciiInPlace;

namespace {

// Main thread only, as every game object.
std::int32_t nextProjectileNumber = 0;

// Gives the velocity of any object, or zero for one that is not a MovingObj, so a static target
// counts as standing still.
SgVector3 VelocityOf(const BaseObj& object) {
    const auto* moving = TGObjectCast<MovingObj>(const_cast<BaseObj*>(&object));
    return moving != nullptr ? moving->GetVelocity() : SgVector3{};
}

}  // namespace

Projectile::Projectile(std::uint32_t objectId) : MovingObj(objectId) { TakeNextName(); }

Projectile::Projectile(ObjStats* stats) : MovingObj(stats) { TakeNextName(); }

void Projectile::TakeNextName() {
    char name[32];
    std::snprintf(name, sizeof name, "Projectile: %d", static_cast<int>(nextProjectileNumber));
    // The counter wraps from INT32_MAX back to 0 instead of overflowing.
    nextProjectileNumber = nextProjectileNumber == INT32_MAX ? 0 : nextProjectileNumber + 1;
    SetName(name);
}

void Projectile::Reset() {
    MovingObj::Reset();
    // After a reset the shot is unspent and its life runs again on each update.
    hit_ = false;
    held_ = false;
}

float Projectile::CurrentTurnRate() const {
    const ObjStats* type = GetStats();
    if (type == nullptr || type->turnRate <= 0.0f) {
        return 0.0f;
    }
    // Example with life 4, fallOffTime 3 and turnRate 2. At remaining life 0.5, lived is 3.5,
    // which is past 3, and fadeTime is 1, so the rate is 2*0.5/1 = 1. At remaining life 1, lived
    // is exactly 3, which is not past 3, so the full rate of 2 still applies. If fadeTime is 0 or
    // less, the full rate holds for the whole life.
    const float lived = type->life - remainingLife_;
    const float fadeTime = type->life - type->fallOffTime;
    if (type->fallOffTime < lived && fadeTime > 0.0f) {
        return std::max(0.0f, type->turnRate * remainingLife_ / fadeTime);
    }
    return type->turnRate;
}

void Projectile::Update(float time) {
    SgNode* root = GetRootNode();
    if (hit_ && !IsDestroyed()) {
        // A spent shot has done its work: it leaves on the update after its hit.
        Destroy(nullptr, 0);
    }
    if (root != nullptr) {
        // The position is taken before the move, so OnHit can measure how far the shot travelled
        // this frame and cast its pick ray back along that path.
        previousPosition_ = root->GetWorldTranslation();
    }
    if (!IsDestroyed()) {
        Steer();
    }
    MovingObj::Update(time);
    WorldServices* world = GetWorld();
    // Life does not run down while the shot is spent or held. The world's frame time is
    // subtracted, not the time argument.
    if (!hit_ && !held_ && !IsDestroyed() && world != nullptr) {
        remainingLife_ -= world->GetFrameTime();
        if (remainingLife_ <= 0.0f) {
            Destroy(nullptr, 0);
        }
    }
}

void Projectile::Steer() {
    // Steering needs a positive rate, a live target with a root, a world and its own root; any one
    // missing leaves the course as it is.
    const float rate = CurrentTurnRate();
    BaseObj* target = GetLinkedObject();
    WorldServices* world = GetWorld();
    SgNode* root = GetRootNode();
    if (rate <= 0.0f || target == nullptr || !target->IsAlive() || target->GetRootNode() == nullptr ||
        world == nullptr || root == nullptr) {
        return;
    }
    SgVector3 toTarget = target->GetRootNode()->GetWorldTranslation() - root->GetWorldTranslation();
    if (SgVec3::Normalize(toTarget) == 0.0f) {
        return;
    }
    ViewFrame view;
    if (world->GetViewFrame(view) && SgVec3::Dot(toTarget, view.direction) >= 0.0f) {
        // The target is already nearer the camera than the shot: it has been passed.
        return;
    }
    const SgVector3 targetVelocity = VelocityOf(*target);
    // Steering works relative to the target: the shot's course relative to the target is turned,
    // then the target's velocity is added back. The speed relative to the target stays the same.
    SgVector3 relative = GetVelocity() - targetVelocity;
    const float speed = SgVec3::Normalize(relative);
    if (speed == 0.0f) {
        return;
    }
    const float c = SgVec3::Dot(toTarget, relative);
    // A course already within kStraightCosine of the target's direction is left alone. So is one
    // pointing almost straight away, where the turning plane is ill-defined.
    if (!(c > -kStraightCosine && c < kStraightCosine)) {
        return;
    }
    // The turn is capped at frame time times rate and never goes past the remaining angle. For
    // example, at 0.5 rad off, rate 2 and frame time 0.1, the course turns 0.2 rad.
    const float angle = std::min(std::acos(c), world->GetFrameTime() * rate);
    // Turn within the plane of the course and the target's direction, toward the target.
    SgVector3 across = toTarget - relative * c;
    if (SgVec3::Normalize(across) == 0.0f) {
        return;
    }
    // across is a unit vector at right angles to relative, so this cos/sin mix turns relative by
    // angle and keeps its unit length.
    const SgVector3 turned = relative * std::cos(angle) + across * std::sin(angle);
    const SgVector3 velocity = turned * speed + targetVelocity;
    SetVelocity(velocity);
    AimAlong(velocity);
}

bool Projectile::TestCollision(BaseObj& other, float frameTime) {
    SgNode* own = GetRootNode();
    SgNode* theirs = other.GetRootNode();
    // A spent shot reports no further contacts.
    if (hit_ || own == nullptr || theirs == nullptr) {
        return false;
    }
    const SgCollisionParticipant self{own, own, CollisionPairs::kRootDepth, CollisionPairs::kRootLeafThreshold};
    const SgCollisionParticipant them{theirs, theirs, CollisionPairs::kRootDepth, CollisionPairs::kRootLeafThreshold};
    if (!own->TestCollisions(frameTime, self, them)) {
        return false;
    }
    CollisionPairs::Dispatch(*this, other, frameTime);
    return true;
}

void Projectile::OnCollision(BaseObj* other, std::int32_t) {
    OnHit(other, GetStats() != nullptr ? GetStats()->damage : 0.0f);
}

void Projectile::OnHit(BaseObj* other, float damage) {
    // The firer itself and any hit after the shot is spent are ignored.
    if (other == nullptr || hit_ || other->GetObjectId() == firerId_) {
        return;
    }
    const ObjStats* type = GetStats();
    // With no type there is no damage or effect data, so only the player voice check runs.
    if (type == nullptr) {
        AnnounceHitOnPlayer(*other);
        return;
    }
    SgNode* root = GetRootNode();
    BaseObj* firer = firerId_ != 0 ? TGObjectCast<BaseObj>(FindObjectById(firerId_)) : nullptr;
    const SgAVObject* struck = nullptr;
    SgVector3 hitPoint;
    SgVector3 origin;
    SgVector3 direction;
    if (other->IsA(MovingObj::TYPE_ID) && root != nullptr && other->GetModel() != nullptr) {
        // The pick ray starts back along the relative course by the distance moved this frame. For
        // example, a shot now at (10,0,0) that moved 5 units along +x starts the ray at (5,0,0).
        direction = GetVelocity() - VelocityOf(*other);
        SgVec3::Normalize(direction);
        const SgVector3 current = root->GetWorldTranslation();
        const float travel = SgVec3::Length(current - previousPosition_);
        origin = current - direction * travel;
        // No pick is made when the shot has no velocity relative to the object, because the ray
        // would have no direction.
        if (SgVec3::SquaredLength(direction) > 0.0f) {
            struck = other->GetModel()->PickProxy(origin, direction, hitPoint);
        }
    }
    if (struck == nullptr) {
        // When no part was struck, a hit effect at the root plays only for projectiles and
        // players.
        if (other->IsA(Projectile::TYPE_ID) || other->IsA(PlayerObj::TYPE_ID)) {
            PlayHitEffect(*other, nullptr);
        }
    } else {
        PlayHitEffect(*other, &hitPoint);
        if (auto* armed = TGObjectCast<ComponentObj>(other); armed != nullptr && armed->GetComponentCount() > 0) {
            // Components take the same damage along the same ray, on top of the whole-object
            // damage below.
            armed->HitComponents(origin, direction, damage, firer, true);
        }
    }
    other->TakeDamage(damage, firer, 0);
    // A shot whose type can be hit stays live after passing through another projectile. Any other
    // hit spends it, and the next Update destroys it.
    if (!(type->canBeHit && other->IsA(Projectile::TYPE_ID))) {
        hit_ = true;
    }
    AnnounceHitOnPlayer(*other);
    PlaySound(SOUND_WEAPON_HIT, nullptr);
}

void Projectile::PlayHitEffect(BaseObj& other, const SgVector3* hitPoint) {
    WorldServices* world = GetWorld();
    SgNode* otherRoot = other.GetRootNode();
    if (world == nullptr || world->GetEffectLibrary() == nullptr || otherRoot == nullptr || GetStats() == nullptr ||
        GetStats()->hitEffect.empty()) {
        return;
    }
    // The hit point is converted into the struck object's root space. Without a hit point the
    // effect sits at that root's origin.
    const SgVector3 at = hitPoint != nullptr ? ComponentObj::PointToLocal(*otherRoot, *hitPoint) : SgVector3{};
    const SgVector3 velocity = VelocityOf(other);
    world->GetEffectLibrary()->PlayEffect(GetStats()->hitEffect.c_str(), otherRoot, at, world, true, 1.0f, &velocity);
}

void Projectile::AnnounceHitOnPlayer(const BaseObj& other) {
    WorldServices* world = GetWorld();
    if (world == nullptr || !other.IsA(PlayerObj::TYPE_ID) || firerId_ == 0) {
        return;
    }
    const auto* firer = TGObjectCast<BaseObj>(FindObjectById(firerId_));
    if (firer == nullptr) {
        return;
    }
    // The kZazazeriviFirer voice takes precedence. Otherwise only a guided shot (turn rate above
    // 0) triggers kHitByMissile, and an unguided one triggers nothing.
    if (firer->GetStats() != nullptr && EqualsIgnoringAsciiCase(firer->GetStats()->name, kZazazeriviFirer)) {
        world->TriggerVoiceSet(kHitByZazazerivi, 0);
    } else if (GetStats() != nullptr && GetStats()->turnRate > 0.0f) {
        world->TriggerVoiceSet(kHitByMissile, 0);
    }
}

void Projectile::AimAtPoint(const SgVector3& point) {
    if (const SgNode* root = GetRootNode()) {
        AimAlong(point - root->GetWorldTranslation());
    }
}

void Projectile::AimAlong(const SgVector3& direction) {
    SgNode* root = GetRootNode();
    SgVector3 forward = direction;
    if (root == nullptr || SgVec3::Normalize(forward) == 0.0f) {
        return;
    }
    // World z serves as the reference up axis unless forward lies within about 2.6 degrees of it;
    // then y is used, so the projection below stays well defined.
    SgVector3 reference{0.0f, 0.0f, 1.0f};
    if (std::fabs(SgVec3::Dot(forward, reference)) > 0.999f) {
        reference = {0.0f, 1.0f, 0.0f};
    }
    SgVector3 up = reference - forward * SgVec3::Dot(reference, forward);
    SgVec3::Normalize(up);
    // up × forward gives side, so the columns forward, side, up form a right-handed frame with
    // forward on x.
    const SgVector3 side = SgVec3::Cross(up, forward);
    SgMatrix3x3 rotation;
    rotation.SetColumns(forward, side, up);
    root->SetLocalRotation(rotation);
}
