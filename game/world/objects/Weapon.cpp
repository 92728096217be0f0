/*
 * Runs one weapon of an armed object. The owner calls Update each frame to apply refire and burst
 * timing and, when due, the virtual Fire. The base Fire picks a target and a fire point and calls
 * Launch, which makes, places and aims a projectile of the weapon's type. StartProjectile is the
 * shared end of every launch, this class's and PlayerWeapon's alike. It offsets the shot, sets its
 * life and firer, shows the muzzle flash, plays the sound and hands the shot to the world.
 */
#include "game/world/objects/Weapon.h"

#include "engine/core/math/SgVec3.h"
#include "framework/platform/TGPlatform.h"
#include "game/world/library/AnimationLibrary.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/WeaponStats.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Projectile.h"

namespace {

// A random offset in [-1, 1) for the aim error of enemy fire.
float SpreadDraw() { return (static_cast<float>(TGPlatform::Instance().Random(10000, 0)) - 5000.0f) * 0.0002f; }

}  // namespace

void Weapon::GiveBack(BaseObj* object) {
    if (object == nullptr) {
        return;
    }
    // An object that has a type goes back to it through ReleaseObject; only an object without a
    // type is deleted here.
    if (object->GetStats() != nullptr) {
        object->GetStats()->ReleaseObject(object);
    } else {
        delete object;
    }
}

bool Weapon::Reset() {
    // With -1, elapsed on the first Update is now+1. At time 0 and a round delay of 0.5, the
    // weapon can fire at once.
    lastShotTime_ = -1.0f;
    roundsFired_ = 0;
    rapidFire_ = false;
    return false;
}

bool Weapon::Update() {
    WorldServices* world = owner_ != nullptr ? owner_->GetWorld() : nullptr;
    if (stats_ == nullptr || world == nullptr) {
        return false;
    }
    if (ObjStatsTable* types = world->GetTypeTable()) {
        const ObjStats* projectileType = types->Find(stats_->projectile.c_str());
        // Shots that other shots can hit are fired only where the world allows local spawning.
        // Elsewhere this weapon stays silent even when its timing is met.
        if (projectileType != nullptr && projectileType->canBeHit && !world->IsLocalSpawnAllowed()) {
            return false;
        }
    }
    const float now = world->GetTime();
    const float elapsed = now - lastShotTime_;
    float roundDelay = stats_->delayBetweenRounds;
    float burstDelay = stats_->delayBetweenBursts;
    // Example: a round delay of 0.2 becomes 0.15 under rapid fire, and a burst delay of 2 becomes
    // 1.5.
    if (rapidFire_) {
        roundDelay *= kRapidFireFactor;
        if (burstDelay > 0.0f) {
            burstDelay *= kRapidFireFactor;
        }
    }
    // roundsInBurst 0 means there are no bursts. With 3 rounds, the shot after the third must wait
    // the burst delay; the count then resets, and the round-delay check still applies.
    if (stats_->roundsInBurst > 0 && roundsFired_ >= stats_->roundsInBurst) {
        if (elapsed < burstDelay) {
            return false;
        }
        roundsFired_ = 0;
    }
    // The timer and the count change only when Fire succeeds, so a failed shot is tried again next
    // frame.
    if (!(elapsed > roundDelay) || !Fire()) {
        return false;
    }
    ++roundsFired_;
    lastShotTime_ = now;
    return true;
}

bool Weapon::Fire() {
    auto* owner = TGObjectCast<ComponentObj>(owner_);
    if (owner == nullptr) {
        return false;
    }
    BaseObj* target = owner->GetLinkedObject();
    // A friendly owner with no linked target holds fire; any other owner takes a player the world
    // picks.
    if (target == nullptr && owner->GetSide() != BaseObj::FRIENDLY && owner->GetWorld() != nullptr) {
        target = owner->GetWorld()->PickRandomPlayer();
    }
    if (target == nullptr) {
        return false;
    }
    std::int32_t component = -1;
    std::int32_t point = -1;
    FirePoint* firePoint = owner->FindFirePoint(weaponNumber_, component, point);
    return firePoint != nullptr && Launch(*firePoint, *target) != nullptr;
}

Projectile* Weapon::CreateProjectile() const {
    WorldServices* world = owner_ != nullptr ? owner_->GetWorld() : nullptr;
    ObjStatsTable* types = world != nullptr ? world->GetTypeTable() : nullptr;
    if (types == nullptr) {
        return nullptr;
    }
    BaseObj* made = types->CreateObject(stats_->projectile.c_str(), world);
    auto* projectile = TGObjectCast<Projectile>(made);
    // Anything made that is not a Projectile goes straight back to its type.
    if (projectile == nullptr) {
        GiveBack(made);
    }
    return projectile;
}

Projectile* Weapon::Launch(FirePoint& firePoint, BaseObj& target) {
    WorldServices* world = owner_ != nullptr ? owner_->GetWorld() : nullptr;
    SgNode* fireNode = firePoint.node.Get();
    if (world == nullptr || fireNode == nullptr) {
        return nullptr;
    }
    Projectile* projectile = CreateProjectile();
    // GiveBack does nothing on null, so this one call covers both failures.
    if (projectile == nullptr || projectile->GetRootNode() == nullptr) {
        GiveBack(projectile);
        return nullptr;
    }
    if (owner_->GetStats() != nullptr && !owner_->GetStats()->fireAnimation.empty() &&
        world->GetAnimationLibrary() != nullptr) {
        world->GetAnimationLibrary()->PlayAnimation(owner_, owner_->GetStats()->fireAnimation.c_str(), false);
    }
    projectile->SetSide(owner_->GetSide());
    projectile->SetLinkedObjectId(target.GetObjectId());

    const SgVector3 start = fireNode->GetWorldTranslation();
    const SgNode* targetRoot = target.GetRootNode();
    SgVector3 aim = targetRoot != nullptr ? targetRoot->GetWorldTranslation() : start;
    if (auto* player = TGObjectCast<PlayerObj>(&target)) {
        // The spread is the target's diameter scaled by the difficulty's inaccuracy. Each axis
        // draws from [-1,1). For example, radius 2, inaccuracy 0.5 and a draw of 0.4 move the aim
        // 0.8 units along the view's right.
        const float spread = 2.0f * target.GetRadius() * world->GetEnemyInaccuracy(world->GetPlayerDifficulty(player));
        const float u = SpreadDraw();
        const float w = SpreadDraw();
        ViewFrame view;
        world->GetViewFrame(view);
        aim += view.right * (u * spread) + view.up * (w * spread);
    }
    SgNode* root = projectile->GetRootNode();
    root->SetLocalTranslation(start);
    root->SetLocalRotation(fireNode->GetWorldRotation());

    const auto* movingTarget = TGObjectCast<MovingObj>(&target);
    const SgVector3 targetVelocity = movingTarget != nullptr ? movingTarget->GetVelocity() : SgVector3{};
    const ObjStats* type = projectile->GetStats();
    SgVector3 direction;
    // An unguided shot flies straight at the spread aim point. A guided shot leaves along the fire
    // node's z axis and relies on Steer to turn it.
    if (type == nullptr || type->turnRate <= 0.0f) {
        direction = aim - start;
        if (SgVec3::Normalize(direction) == 0.0f) {
            // If the aim point is at the fire node itself, the shot only takes the owner's
            // velocity.
            const auto* movingOwner = TGObjectCast<MovingObj>(owner_);
            projectile->SetVelocity(movingOwner != nullptr ? movingOwner->GetVelocity() : SgVector3{});
        } else {
            // The target's velocity is added, so relative to the target the shot travels straight
            // down the aim line.
            projectile->SetVelocity(direction * stats_->launchSpeed + targetVelocity);
        }
        if (targetRoot != nullptr) {
            // The model faces the target's true position, not the spread aim point.
            projectile->AimAtPoint(targetRoot->GetWorldTranslation());
        }
    } else {
        direction = fireNode->GetWorldRotation() * SgVector3{0.0f, 0.0f, 1.0f};
        projectile->SetVelocity(direction * stats_->launchSpeed + targetVelocity);
        projectile->AimAlong(direction);
    }
    StartProjectile(*projectile, firePoint, direction);
    return projectile;
}

void Weapon::StartProjectile(Projectile& projectile, FirePoint& firePoint, const SgVector3& direction) {
    WorldServices* world = owner_->GetWorld();
    if (Model* model = projectile.GetModel()) {
        model->Update(0.0f, false);
    }
    projectile.EnableCollision();
    // Life comes from the projectile's type, or 1 second when it has none.
    projectile.SetRemainingLife(projectile.GetStats() != nullptr ? projectile.GetStats()->life : 1.0f);
    projectile.SetFirerId(owner_->GetObjectId());
    if (SgNode* root = projectile.GetRootNode()) {
        const float clearance = projectile.GetModel() != nullptr ? projectile.GetModel()->GetRadius() : 1.0f;
        // The shot moves out by its model's radius along the launch direction; for example, radius
        // 1.5 moves it 1.5 units. The root is then updated at zero time.
        root->SetLocalTranslation(root->GetLocalTranslation() + direction * clearance);
        root->Update(0.0f, false);
    }
    EffectLibrary* effects = world->GetEffectLibrary();
    SgNode* componentNode = firePoint.component != nullptr ? firePoint.component->GetNode() : nullptr;
    // A new flash starts only when the fire point has none or its last flash object is gone, so
    // rapid shots share one flash. Its id is kept on the fire point.
    if ((firePoint.flashId == 0 || FindObjectById(firePoint.flashId) == nullptr) && !stats_->muzzleFlash.empty() &&
        effects != nullptr && componentNode != nullptr && firePoint.node != nullptr) {
        const SgVector3 at = ComponentObj::PointToLocal(*componentNode, firePoint.node->GetWorldTranslation());
        firePoint.flashId = effects->PlayEffect(stats_->muzzleFlash.c_str(), componentNode, at, world, true,
                                                firePoint.component->GetRadius(), nullptr);
    }
    owner_->PlaySound(BaseObj::SOUND_FIRE, nullptr);
    // The world takes the shot only after all of its setup is done.
    world->AddSpawnedObject(projectile);
}
