/*
 * Pick-ups that tumble about a random axis until they expire, follow a grapple hook while held,
 * and apply their effect when collected. Construct names the object and starts a tumble. Update
 * either pins the root to the grabber, looked up again by object id each frame so a vanished
 * grabber frees the pick-up, or counts down the lifetime and spins. Aliens riding the camera rig
 * move in the rig's frame through AttachToRig and Move. Collect feeds ApplyPickup, which counts
 * the pick-up, applies shield, rapid fire or a smart bomb, plays voices and awards score;
 * SmartBomb picks the nearest enemies on screen.
 */
#include "game/world/objects/GrabbableObj.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/core/scene/SgCamera.h"
#include "framework/platform/TGPlatform.h"
#include "game/world/Globals.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/Component.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/PlayerObj.h"

namespace {

// Main thread only, as every game object.
std::int32_t nextGrabbableNumber = 0;

}  // namespace

GrabbableObj::GrabbableObj(std::uint32_t objectId) : MovingObj(objectId) { Construct(); }

GrabbableObj::GrabbableObj(ObjStats* stats) : MovingObj(stats) { Construct(); }

void GrabbableObj::Construct() {
    char name[32];
    std::snprintf(name, sizeof name, "GrabbableObj: %d", static_cast<int>(nextGrabbableNumber));
    // The counter wraps to 0 instead of overflowing past INT32_MAX, so names repeat only after
    // that many pick-ups.
    nextGrabbableNumber = nextGrabbableNumber == INT32_MAX ? 0 : nextGrabbableNumber + 1;
    SetName(name);
    NewTumble();
}

void GrabbableObj::NewTumble() {
    TGPlatform& platform = TGPlatform::Instance();
    // Each axis component is a fresh draw shifted down by 100000, so components of either sign
    // come out before the axis is normalized.
    const auto draw = [&platform] { return static_cast<float>(platform.Random(200001, 0)) - 100000.0f; };
    const float x = draw();
    const float y = draw();
    const float z = draw();
    spinAxis_ = {x, y, z};
    SgVec3::Normalize(spinAxis_);
    spinAngle_ = 0.0f;
    // RandomUnit is centred by subtracting 0.5 and scaled by 2*pi, giving a rate in radians per
    // second of either sign.
    spinRate_ = (platform.RandomUnit(0) - 0.5f) * 3.1415927f * 2.0f;
}

void GrabbableObj::Reset() {
    MovingObj::Reset();
    // Only the id is cleared here; unlike SetGrabber(nullptr), nothing else runs, so no effect or
    // sound plays.
    grabberId_ = 0;
    remainingLife_ = kLifetime;
    riding_ = false;
    NewTumble();
}

void GrabbableObj::SetGrabber(BaseObj* grabber) {
    // The id is stored before the null check, so a null grabber both frees the pick-up and returns
    // before any effect or sound.
    grabberId_ = grabber != nullptr ? grabber->GetObjectId() : 0;
    if (grabber == nullptr) {
        return;
    }
    WorldServices* world = GetWorld();
    SgNode* root = GetRootNode();
    // The grab effect needs every link present: stats with a non-empty effect name, a world, its
    // effect library and a root node; the sound plays even when the effect is skipped.
    if (GetStats() != nullptr && !GetStats()->grabEffect.empty() && world != nullptr &&
        world->GetEffectLibrary() != nullptr && root != nullptr) {
        world->GetEffectLibrary()->PlayEffect(GetStats()->grabEffect.c_str(), nullptr, root->GetWorldTranslation(),
                                              world, false, GetRadius(), nullptr);
    }
    PlaySound(SOUND_GRABBED, nullptr);
}

void GrabbableObj::AttachToRig(const Camera& rig) {
    const SgNode* root = GetRootNode();
    if (root == nullptr) {
        return;
    }
    const SgMatrix3x3 rotation = rig.GetWorldRotation();
    // The root hangs under the world's unmoved node: its own velocity is its world velocity.
    rigVelocity_ = rotation.Transpose() * (root->GetLocalVelocity() - rig.GetPathVelocity());
    rigPosition_ = rotation.Transpose() * (root->GetWorldTranslation() - rig.GetWorldPosition());
    riding_ = true;
}

void GrabbableObj::Move() {
    const auto* region = dynamic_cast<const Region*>(GetWorld());
    const Camera* rig = region != nullptr ? region->GetCameraRig() : nullptr;
    SgNode* root = GetRootNode();
    // Only an alien that AttachToRig has set riding, inside a Region that has a rig, leaves the
    // ordinary motion; every other case, including a world that is not a Region, moves as a
    // MovingObj.
    if (kind_ != ALIEN || !riding_ || rig == nullptr || root == nullptr) {
        MovingObj::Move();
        return;
    }
    // The offset is integrated in the rig's frame, then rotated and added to the rig's current
    // place, so the alien keeps its drift relative to the camera however the rig turns or travels.
    rigPosition_ = rigPosition_ + rigVelocity_ * GetWorld()->GetFrameTime();
    const SgMatrix3x3 rotation = rig->GetWorldRotation();
    root->SetLocalTranslation(rig->GetWorldPosition() + rotation * rigPosition_);
}

void GrabbableObj::Update(float time) {
    MovingObj::Update(time);
    WorldServices* world = GetWorld();
    SgNode* root = GetRootNode();
    const float dt = world != nullptr ? world->GetFrameTime() : 0.0f;
    // While a grabber with that id still exists, the pick-up sits at the grabber's root plus one
    // frame of its own velocity, and neither lifetime nor tumble advances.
    if (const BaseObj* grabber = grabberId_ != 0 ? TGObjectCast<BaseObj>(FindObjectById(grabberId_)) : nullptr) {
        if (root != nullptr && grabber->GetRootNode() != nullptr) {
            root->SetLocalTranslation(grabber->GetRootNode()->GetWorldTranslation() + GetVelocity() * dt);
        }
        return;
    }
    if (IsDestroyed()) {
        return;
    }
    // The lifetime counts down only while free; at 15 s and a 1/30 s frame time it lasts 450
    // frames before Destroy.
    remainingLife_ -= dt;
    if (remainingLife_ <= 0.0f) {
        Destroy(nullptr, 0);
        return;
    }
    // The angle accumulates without wrapping and is rebuilt into a fresh rotation about the fixed
    // axis every frame.
    spinAngle_ += dt * spinRate_;
    if (root != nullptr) {
        SgMatrix3x3 rotation;
        rotation.MakeRotationAboutVector(spinAngle_, spinAxis_);
        root->SetLocalRotation(rotation);
    }
}

void GrabbableObj::Collect(PlayerObj* player) {
    if (player == nullptr) {
        return;
    }
    const ObjStats* type = GetStats();
    const std::int32_t points = type != nullptr ? type->points : 0;
    // The bomb count is the type's per-difficulty enemy count, indexed by the player's difficulty;
    // with no stats both points and bombs are 0.
    const std::int32_t bombs = type != nullptr ? type->enemiesDestroyed[player->GetDifficulty()] : 0;
    SgVector3 at;
    if (const SgNode* root = player->GetRootNode()) {
        // The award point is the craft's root pushed half its radius along the first column of its
        // world rotation; with no root it stays at the default vector.
        at = root->GetWorldTranslation() + root->GetWorldRotation().GetColumn(0) * (0.5f * player->GetRadius());
    }
    WorldServices* world = GetWorld();
    // The world's current time is passed as the stamp, so a pick-up collected here is never late.
    ApplyPickup(player, world, kind_, points, bombs, world != nullptr ? world->GetTime() : 0.0f, at);
}

std::int32_t GrabbableObj::ApplyPickup(PlayerObj* player, WorldServices* world, std::int32_t kind, std::int32_t points,
                                       std::int32_t smartBombCount, float time, const SgVector3& position) {
    // Kinds outside SHIELD_CELL..VILLAIN are refused before anything is counted or scored,
    // returning 0.
    if (player == nullptr || world == nullptr || kind < SHIELD_CELL || kind > VILLAIN) {
        return 0;
    }
    auto* region = dynamic_cast<Region*>(world);
    const Globals& globals = Globals::Instance();
    const std::int32_t difficulty = player->GetDifficulty();
    player->CountPickup(kind);
    // Kinds 0 to 3 are all cells: each marks a cell collected in the Region and, after the switch,
    // also plays "CellGrabbed".
    if (kind <= CELL && region != nullptr) {
        region->SetCellCollected();
    }
    // Lateness shortens timed power-ups; e.g. a shield time of 10 stamped 2 s ago gives 8 s. A
    // stamp in the future is clamped to no lateness rather than lengthening them.
    const float late = std::max(world->GetTime() - time, 0.0f);
    const auto restartBatteryCount = [&] {
        if (region != nullptr) {
            region->ResetScoreCount(Region::SCORE_BATTERY, player);
        }
    };
    std::int32_t scoreKind = Region::SCORE_BATTERY;
    switch (kind) {
        case SHIELD_CELL:
            player->StartShield(globals.shieldTime[difficulty] - late);
            world->TriggerVoiceSet("ShieldGrabbed", 0);
            // Each power-up cell restarts the player's battery score count in the Region, while a
            // plain CELL leaves the count running.
            restartBatteryCount();
            break;
        case REFIRE_CELL:
            player->AddPowerUpTime(globals.refireTime[difficulty] - late);
            world->TriggerVoiceSet("RefireGrabbed", 0);
            restartBatteryCount();
            break;
        case SMART_BOMB_CELL:
            // The smart bomb runs only where the world spawns locally, but its voice and score
            // still apply everywhere; its kill count is held to at most 10.
            if (world->IsLocalSpawnAllowed()) {
                SmartBomb(*player, *world, std::min(smartBombCount, kMaxSmartBombKills));
            }
            world->TriggerVoiceSet("SmartBombGrabbed", 0);
            restartBatteryCount();
            break;
        case CELL:
            break;
        case ALIEN:
            scoreKind = Region::SCORE_MOTE;
            world->TriggerVoiceSet("MoteGrabbed", 0);
            break;
        // VILLAIN lands here: mote scoring like an alien, but no voice of its own.
        default:
            scoreKind = Region::SCORE_MOTE;
            break;
    }
    if (kind <= CELL) {
        world->TriggerVoiceSet("CellGrabbed", 0);
    }
    // The world decides the final score from the kind and the type's points; the same value is
    // added to the player and returned.
    const std::int32_t score = world->AwardScore(scoreKind, points, player, position);
    player->AddScore(score);
    return score;
}

std::int32_t GrabbableObj::SmartBomb(PlayerObj& player, WorldServices& world, std::int32_t count) {
    auto* region = dynamic_cast<Region*>(&world);
    SgCamera* camera = region != nullptr ? region->GetMainCamera() : nullptr;
    // With nothing to kill or no main camera the player's smart bomb state is still set, so the
    // pick-up is spent with 0 kills.
    if (count <= 0 || camera == nullptr) {
        player.SetSmartBomb();
        return 0;
    }
    struct Candidate {
        BaseObj* object;
        float distance;
    };
    std::vector<Candidate> kept;
    const SgVector3 eye = camera->GetWorldTranslation();
    region->ForEachObject([&](BaseObj& object) {
        const ObjStats* type = object.GetStats();
        const auto* armed = TGObjectCast<ComponentObj>(&object);
        // An object qualifies when active, alive, collidable, on another side, a KeyframeObj with
        // a root, and either destructible or a ComponentObj with live parts; it must also project
        // onto the viewport below.
        const bool target = object.IsActive() && object.IsAlive() && type != nullptr && type->collidable &&
                            object.GetSide() != player.GetSide() &&
                            (object.GetDestructibility() == DESTRUCTIBLE ||
                             (armed != nullptr && armed->GetRemainingComponents() > 0)) &&
                            object.IsA(KeyframeObj::TYPE_ID) && object.GetRootNode() != nullptr;
        float x = 0.0f;
        float y = 0.0f;
        if (!target || !camera->WorldToViewport(object.GetRootNode()->GetWorldTranslation(), x, y)) {
            return;
        }
        const float distance = SgVec3::Length(object.GetRootNode()->GetWorldTranslation() - eye);
        // The first `count` qualifying objects fill the list; after that a nearer object replaces
        // the farthest kept. E.g. count 2 holding 50 and 80, then 30 arrives: 80 is replaced,
        // leaving 50 and 30.
        if (static_cast<std::int32_t>(kept.size()) < count) {
            kept.push_back({&object, distance});
            return;
        }
        auto farthest = std::max_element(
            kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
        if (distance < farthest->distance) {
            *farthest = {&object, distance};
        }
    });
    std::int32_t kills = 0;
    // The kept list is in replacement order, not sorted by distance, so when kills run out the
    // objects left are not necessarily the farthest.
    for (const Candidate& candidate : kept) {
        if (kills >= count) {
            break;
        }
        auto* armed = TGObjectCast<ComponentObj>(candidate.object);
        // An object with live parts is never damaged as a whole; if none of its parts qualifies it
        // uses no kill and is skipped.
        if (armed != nullptr && armed->GetRemainingComponents() > 0) {
            // The parts that show, carry a weapon and can still be hurt go, one kill each.
            for (std::int32_t index = 0; index < armed->GetComponentCount() && kills < count; ++index) {
                const Component* part = armed->GetComponent(index);
                if (part != nullptr && !part->IsDestroyed() && part->HasFlag(Component::FLAG_FIRING) &&
                    part->GetHitPoints() > 0.0f && part->GetNode() != nullptr && !part->GetNode()->GetAppCulled()) {
                    armed->DestroyComponent(index, &player, nullptr, true);
                    ++kills;
                }
            }
            continue;
        }
        // The huge damage is meant to kill any other target outright, and each such target counts
        // as one kill.
        candidate.object->TakeDamage(kSmartBombDamage, &player, 0);
        ++kills;
    }
    player.SetSmartBomb();
    return kills;
}
