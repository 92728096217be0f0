/*
 * Fires one player shot. It finds the owner's fire point for this weapon and makes a projectile of
 * the weapon's type, then places the projectile at the fire point with that point's rotation. It
 * sends the shot along the line from the view position through the cross-hair node, or along the
 * view direction when there is no cross-hair. Weapon::StartProjectile then applies the shared
 * launch end.
 */
#include "game/world/objects/PlayerWeapon.h"

#include "engine/core/math/SgVec3.h"
#include "game/world/library/WeaponStats.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Projectile.h"

bool PlayerWeapon::Fire() {
    auto* owner = TGObjectCast<ComponentObj>(GetOwner());
    WorldServices* world = owner != nullptr ? owner->GetWorld() : nullptr;
    if (world == nullptr) {
        return false;
    }
    std::int32_t component = -1;
    std::int32_t point = -1;
    // component and point are out-parameters that FindFirePoint fills; only the returned fire
    // point is used here.
    FirePoint* firePoint = owner->FindFirePoint(GetWeaponNumber(), component, point);
    if (firePoint == nullptr || firePoint->node == nullptr) {
        return false;
    }
    Projectile* projectile = CreateProjectile();
    if (projectile == nullptr) {
        return false;
    }
    SgNode* root = projectile->GetRootNode();
    if (root == nullptr) {
        // A projectile that was made but cannot be placed goes back to its type rather than being
        // dropped.
        GiveBack(projectile);
        return false;
    }
    projectile->SetSide(owner->GetSide());
    root->SetLocalTranslation(firePoint->node->GetWorldTranslation());
    root->SetLocalRotation(firePoint->node->GetWorldRotation());
    ViewFrame view;
    world->GetViewFrame(view);
    const auto* player = TGObjectCast<PlayerObj>(owner);
    const SgNode* crossHair = player != nullptr ? player->GetCrossHairNode() : nullptr;
    SgVector3 direction = crossHair != nullptr ? crossHair->GetWorldTranslation() - view.position : view.direction;
    // If the cross-hair sits exactly at the view position the line has zero length, so the shot
    // falls back to the view direction.
    if (SgVec3::Normalize(direction) == 0.0f) {
        direction = view.direction;
    }
    // The rig's velocity is added so the shot keeps pace with the moving view. For example,
    // launchSpeed 300 along x with view velocity (0,0,20) gives (300,0,20).
    projectile->SetVelocity(direction * GetStats().launchSpeed + view.velocity);
    projectile->AimAlong(direction);
    StartProjectile(*projectile, *firePoint, direction);
    return true;
}
