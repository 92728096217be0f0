// The mission world's services to armed objects, and the server's orders to them: a partner's
// shot, a component destroyed, a keyframe object's commands.

#include <cmath>

#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundManager.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "game/world/Globals.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/ProjectileMessage.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/Weapon.h"
#include "net/game/GameConnectionEvent.h"

namespace {

// Component numbers the server may name.
constexpr std::int32_t kMaxComponentIndex = 127;

}  // namespace

// Returns null when there are no players. A draw that falls outside the list falls back to the
// first player, so the index stays in range whatever Random returns.
PlayerObj* Region::PickRandomPlayer() {
    if (players_.empty()) {
        return nullptr;
    }
    const std::uint32_t place = TGPlatform::Instance().Random(static_cast<std::uint32_t>(players_.size()), 0);
    return players_[place < players_.size() ? place : 0];
}

// The frame is filled only when the rig carries a camera; otherwise it is left as it was and the
// result is false. Up and right are columns 1 and 2 of the rig's world rotation.
bool Region::GetViewFrame(ViewFrame& frame) const {
    const SgCamera* camera = rig_ != nullptr ? rig_->GetCamera() : nullptr;
    if (camera == nullptr) {
        return false;
    }
    frame.position = rig_->GetWorldPosition();
    frame.direction = rig_->GetViewDirection();
    const SgMatrix3x3 rotation = rig_->GetWorldRotation();
    frame.up = rotation.GetColumn(1);
    frame.right = rotation.GetColumn(2);
    frame.velocity = rig_->GetPathVelocity();
    return true;
}

// The event's own reference is released after the broadcast whether or not it went out, and the
// result is BroadcastGameEvent's.
bool Region::SendIntToServer(std::int32_t eventId, std::int32_t value) {
    auto* event = new GameConnectionIntEvent;
    event->SetEventId(eventId);
    event->SetValue(value);
    const bool sent = BroadcastGameEvent(*event, 1);
    event->Release();
    return sent;
}

void Region::SwapSkyBox(const char* modelName) { MakeSkyBox(modelName); }

// Unlike SetScoreMultiplier, which keeps an entry already there, this replaces the kind's entry
// outright with a linear multiplier shared by all players and a cap of 0.
void Region::SetScoreMultiplierValue(std::int32_t kind, float value) {
    multipliers_[kind] = ScoreMultiplierEntry::Make(ScoreMultiplierEntry::LINEAR, false, value, 0);
}

// Does nothing for a null name, before the sound manager has started, or when no sound has that
// name.
void Region::PlayNamedSound(const char* name) {
    TGSoundManager& manager = TGSoundManager::Instance();
    if (name == nullptr || !manager.IsStarted()) {
        return;
    }
    if (TGSound* sound = manager.FindSound(name)) {
        sound->Play(true);
    }
}

std::int32_t Region::GetPlayerDifficulty(const PlayerObj* player) const {
    // The local player's from the game settings, a remote one's from its replicated record.
    return player != nullptr ? player->GetDifficulty() : Globals::HARD;
}

float Region::GetEnemyInaccuracy(std::int32_t difficulty) const {
    return globals_.GetEnemyInaccuracyMultiplier(difficulty);
}

bool Region::DestroyComponent(std::uint16_t handle, std::int32_t index, std::int32_t partner) {
    auto* armed = TGObjectCast<ComponentObj>(FindObjectByHandle(handle));
    if (armed == nullptr || index < 0 || index > kMaxComponentIndex || index >= armed->GetComponentCount() ||
        (partner != 0 && partner != 1)) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: no component %d of handle %u to destroy\n", index,
                static_cast<unsigned>(handle));
        return false;
    }
    armed->DestroyComponent(index, PartnerPlayer(partner), nullptr, true);
    return true;
}

// Time must be finite and not negative, and the handle must name a keyframe object in the world.
// The result is whether RunCommandAt ran the command value at that time.
bool Region::TriggerCommandActions(float time, std::uint16_t handle, std::uint8_t value) {
    auto* scripted = TGObjectCast<KeyframeObj>(FindObjectByHandle(handle));
    if (!std::isfinite(time) || time < 0.0f || scripted == nullptr) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: no keyframe object of handle %u to run commands of\n",
                static_cast<unsigned>(handle));
        return false;
    }
    return scripted->RunCommandAt(value, time);
}

// Builds a partner's shot from its message: it finds the shooter, target and weapon by handle and
// number, launches from any fire point, enters the projectile under the partner's handle, and then
// runs it forward by the time already elapsed.
bool Region::FireRemoteProjectile(std::span<const std::uint8_t> bytes) {
    const std::optional<ProjectileMessage> message = ProjectileMessage::Read(bytes);
    if (!message) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: a projectile message of %zu bytes is refused\n", bytes.size());
        return false;
    }
    auto* shooter = TGObjectCast<ComponentObj>(FindObjectByHandle(message->shooter));
    BaseObj* target = FindObjectByHandle(message->target);
    Weapon* weapon = shooter != nullptr ? shooter->GetWeapon(message->weapon) : nullptr;
    // The projectile's handle must be free, so a repeated message cannot put a second shot under
    // the same handle.
    if (shooter == nullptr || target == nullptr || IsHandleInUse(message->projectile) || weapon == nullptr) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: a projectile message names no shot that can be fired\n");
        return false;
    }
    std::int32_t component = -1;
    std::int32_t point = -1;
    // The partner's client decided the shot: any live part with a fire point of the weapon serves.
    FirePoint* firePoint = shooter->FindFirePoint(message->weapon, component, point, true);
    Projectile* projectile = firePoint != nullptr ? weapon->Launch(*firePoint, *target) : nullptr;
    if (projectile == nullptr) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: the shooter of a projectile message cannot fire\n");
        return false;
    }
    // Entering the partner's handle lets later messages from the server name this shot.
    RegisterHandle(*projectile, message->projectile);
    // For example, with elapsed 0.05 and a frame of 0.02, the steps are 0.02, 0.02 and 0.01,
    // provided kMaxCatchUpSteps allows three. The loop stops early if the projectile is destroyed
    // or the step limit is reached, and any time still left is not caught up.
    if (message->elapsed > 0.0f && frameTime_ > 0.0f) {
        // Catch the shot up to where it is on the partner's screen, in a few steps of at most a
        // frame each.
        const float savedTime = time_;
        const float savedFrame = frameTime_;
        float left = message->elapsed;
        for (int step = 0; step < kMaxCatchUpSteps && left > 0.0f && !projectile->IsDestroyed(); ++step) {
            frameTime_ = left < savedFrame ? left : savedFrame;
            time_ += frameTime_;
            left -= frameTime_;
            projectile->Update(time_);
        }
        // Restoring both values leaves the world's own clock unchanged by the catch-up.
        time_ = savedTime;
        frameTime_ = savedFrame;
    }
    return true;
}
