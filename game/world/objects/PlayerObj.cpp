/*
 * The player's ship. It keeps the score in the statistics array and turns hits into a spin, during
 * which it is indestructible and IsAlive is false. It runs a power-up timer that switches rapid
 * fire on every weapon, and it links to a NetPlayerObject. A record this player creates
 * (CreateNetPlayerObject) is filled by SendInputState from the cross-hair and the firing and spin
 * switches. A record attached from outside (AttachNetPlayerObject) is read back by
 * ApplyRemoteInput into aim, firing and spin. The difficulty picks the spin time and the score
 * deduction from the Globals tables.
 */
#include "game/world/objects/PlayerObj.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/animation/SgLookAtController.h"
#include "framework/config/TGConfig.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/files/TGFile.h"
#include "framework/files/TGFileStream.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "game/world/Globals.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/mission/SpaceDust.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/Weapon.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/NetPlayerObject.h"
#include "platform/PlainName.h"

namespace {

// The sixteen bytes of a shown score: the position as three floats, then the score.
void PutShownScore(std::uint8_t (&bytes)[16], const SgVector3& position, std::int32_t score) {
    // Bytes 0 to 11 hold x, y and z as floats and bytes 12 to 15 the score, each copied in native
    // byte order.
    const float values[3] = {position.x, position.y, position.z};
    std::memcpy(bytes, values, sizeof values);
    std::memcpy(bytes + 12, &score, sizeof score);
}

}  // namespace

PlayerObj::PlayerObj(std::uint32_t objectId) : ComponentObj(objectId) { Construct(); }

PlayerObj::PlayerObj(ObjStats* stats) : ComponentObj(stats) { Construct(); }

// Both constructors end here, so every player gets the name kName.
void PlayerObj::Construct() { SetName(kName); }

// --- Score and statistics ------------------------------------------------------------------------

void PlayerObj::AddScore(std::int32_t amount) {
    if (statistics_ == nullptr) {
        return;
    }
    // The sum is formed in 64 bits and clamped, so the score stops at the int32 limits instead of
    // wrapping; for example, the maximum plus 5 stays at the maximum.
    const std::int64_t sum = std::int64_t{statistics_[0]} + amount;
    statistics_[0] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                                        std::numeric_limits<std::int32_t>::max()));
}

std::int32_t PlayerObj::ApplyScoreDeduction(std::int32_t amount) {
    if (amount < 0) {
        return 0;
    }
    // The amount is rounded down to tens, with a floor of 10: 37 takes 30, 5 takes 10, and 0 also
    // takes 10.
    const std::int32_t taken = std::max(amount / 10 * 10, 10);
    if (statistics_ != nullptr) {
        // The score never goes below 0; with a score of 25 and 30 taken it becomes 0, yet the
        // shown value is still -30.
        statistics_[0] = std::max(0, statistics_[0] - std::min(statistics_[0], taken));
    }
    SgVector3 shownAt;
    if (const SgNode* root = GetRootNode()) {
        // The score is shown half a radius along column 1 of the root's world rotation; without a
        // root it is shown at a default-constructed vector.
        shownAt = root->GetWorldTranslation() + root->GetWorldRotation().GetColumn(1) * (0.5f * GetRadius());
    }
    std::uint8_t bytes[16];
    PutShownScore(bytes, shownAt, -taken);
    auto* shown = new TGBufferEvent;
    shown->SetEventId(Region::EVENT_SHOW_SCORE);
    shown->SetBuffer(bytes, sizeof bytes, false);
    TGEventManager::Instance().DispatchEvent(shown);
    shown->Release();
    return taken;
}

void PlayerObj::CountPickup(std::int32_t kind) {
    // Kinds outside 0 to kBatteryKinds-1 are ignored; entry kGrabbedCounts plus kind counts the
    // grabs of each kind.
    if (statistics_ != nullptr && kind >= 0 && kind < Region::kBatteryKinds) {
        ++statistics_[Region::kGrabbedCounts + kind];
    }
}

std::int32_t PlayerObj::GetDifficulty() const {
    std::int32_t difficulty = Globals::HARD;
    // The local player, and a remote one without a record, read the config setting; other players
    // use the difficulty in their record. Any value outside EASY to HARD becomes HARD, which keeps
    // the index into spinTime and scoreDeduction in range.
    if (IsLocalPlayer() || netObject_.get() == nullptr) {
        difficulty = TGConfig::Instance().GetInt("GameSetting", "Difficulty");
    } else {
        difficulty = netObject_->getDifficulty();
    }
    return difficulty >= Globals::EASY && difficulty <= Globals::HARD ? difficulty : Globals::HARD;
}

float PlayerObj::SpinTimeSetting() const { return Globals::Instance().spinTime[GetDifficulty()]; }

// --- Hits and spin -------------------------------------------------------------------------------

bool PlayerObj::IsAlive() const { return ComponentObj::IsAlive() && !spinning_; }

void PlayerObj::StartSpin(float duration) {
    // A spin already running only has its remaining time replaced by duration; a new spin ignores
    // duration and uses the difficulty's spin time.
    if (spinning_) {
        spinTimeLeft_ = duration;
        return;
    }
    spinning_ = true;
    SetDestructibility(INDESTRUCTIBLE);
    spinElapsed_ = 0.0f;
    spinTimeLeft_ = SpinTimeSetting();
    if (dizzy_ != nullptr && dizzy_->GetRoot() != nullptr) {
        // The dizzy model is shown starting at scale 0.
        dizzy_->GetRoot()->SetLocalScale(0.0f);
        dizzy_->SetVisible(true);
    }
    if (IsLocalPlayer()) {
        PlaySound(SOUND_SPIN, nullptr);
    }
}

void PlayerObj::OnCollision(BaseObj* other, std::int32_t kind) {
    auto* shot = TGObjectCast<Projectile>(other);
    // The player's own shots and any hit during a spin are ignored. A spin time of 0 or less for
    // the difficulty turns hits off entirely, voice lines included.
    if ((shot != nullptr && shot->GetFirerId() == GetObjectId()) || spinning_) {
        return;
    }
    if (SpinTimeSetting() <= 0.0f) {
        return;
    }
    // Only the local player, or a player outside any region, starts the spin here; other players
    // do not.
    if (IsLocalPlayer() || GetRegion() == nullptr) {
        StartSpin(SpinTimeSetting());
    }
    WorldServices* world = GetWorld();
    if (shot != nullptr) {
        shot->SetDestroyed(true);
        if (const BaseObj* firer = TGObjectCast<BaseObj>(FindObjectById(shot->GetFirerId()));
            firer != nullptr && world != nullptr) {
            const ObjStats* firerType = firer->GetStats();
            const ObjStats* shotType = shot->GetStats();
            // A firer whose type is named "Zazazerivi" gets its own voice line first; otherwise a
            // shot type with a turn rate above 0 gets the missile line.
            if (firerType != nullptr && strcasecmp(firerType->name.c_str(), "Zazazerivi") == 0) {
                world->TriggerVoiceSet("HitByZazazerivi", 0);
            } else if (shotType != nullptr && shotType->turnRate > 0.0f) {
                world->TriggerVoiceSet("HitByMissile", 0);
            }
        }
    }
    if (other != nullptr && world != nullptr && other->GetStats() != nullptr &&
        strcasecmp(other->GetStats()->name.c_str(), "LavaAsteroidHit") == 0) {
        world->TriggerVoiceSet("CollideAsteroid", 0);
    }
}

void PlayerObj::Destroy(BaseObj* killer, std::int32_t kind) {
    // A destruction during a spin does nothing, so one spin brings at most one deduction.
    if (spinning_) {
        return;
    }
    StartSpin(SpinTimeSetting());
    // Under server synchronization the region is told of the hit and no score is taken here;
    // otherwise the difficulty's fraction of the score is deducted.
    if (Globals::Instance().waitForServerSynchronization) {
        if (Region* region = GetRegion()) {
            GameConnectionEvent hit;
            hit.SetEventId(EVENT_PLAYER_HIT);
            region->BroadcastGameEvent(hit, 1);
        }
    } else {
        const float cut = Globals::Instance().scoreDeduction[GetDifficulty()] * static_cast<float>(GetScore());
        // Products at or above 2147483520, the largest float below 2^31, become the int32 maximum
        // so the cast cannot overflow; a fraction of 0.1 on a score of 1234 gives 123, which
        // ApplyScoreDeduction rounds down to 120.
        const std::int32_t amount =
            cut >= 2147483520.0f ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(cut);
        if (amount > 0) {
            ApplyScoreDeduction(amount);
        }
    }
    WorldServices* world = GetWorld();
    EffectLibrary* effects = world != nullptr ? world->GetEffectLibrary() : nullptr;
    if (GetStats() != nullptr && effects != nullptr && !GetStats()->deathEffect.empty() && GetRootNode() != nullptr) {
        effects->PlayEffect(GetStats()->deathEffect.c_str(), GetRootNode(), SgVector3{}, world, true, GetRadius(),
                            nullptr);
    }
}

// The velocity is the camera rig's path velocity, and zero without a rig.
SgVector3 PlayerObj::GetVelocity() const {
    const Camera* rig = GetRig();
    return rig != nullptr ? rig->GetPathVelocity() : SgVector3{};
}

// --- Power-up ------------------------------------------------------------------------------------

void PlayerObj::AddPowerUpTime(float seconds) {
    // The negated test also rejects NaN; times add up across calls, and every weapon is switched
    // to rapid fire.
    if (!(seconds > 0.0f)) {
        return;
    }
    powerUpTimeLeft_ += seconds;
    for (int slot = 0; slot < kWeaponSlots; ++slot) {
        if (Weapon* weapon = GetWeapon(slot)) {
            weapon->SetRapidFire(true);
        }
    }
}

void PlayerObj::UpdatePowerUp() {
    if (powerUpTimeLeft_ <= 0.0f) {
        return;
    }
    // The timer counts down by the world's frame time; without a world it stands still.
    powerUpTimeLeft_ -= GetWorld() != nullptr ? GetWorld()->GetFrameTime() : 0.0f;
    // At zero the timer is clamped, and rapid fire is turned off on every slot.
    if (powerUpTimeLeft_ <= 0.0f) {
        powerUpTimeLeft_ = 0.0f;
        for (int slot = 0; slot < kWeaponSlots; ++slot) {
            if (Weapon* weapon = GetWeapon(slot)) {
                weapon->SetRapidFire(false);
            }
        }
    }
}

// --- Network -------------------------------------------------------------------------------------

void PlayerObj::AttachNetPlayerObject(NetPlayerObject* object) {
    // A player has at most one record, attached or created; any later call of either method is
    // ignored.
    if (ownedNetObject_.get() != nullptr || netObject_.get() != nullptr) {
        return;
    }
    netObject_ = object;
}

void PlayerObj::CreateNetPlayerObject() {
    if (ownedNetObject_.get() != nullptr || netObject_.get() != nullptr) {
        return;
    }
    // The created record takes this player's difficulty; recording to a file is optional and needs
    // a name.
    ownedNetObject_ = new NetPlayerObject;
    ownedNetObject_->setDifficulty(GetDifficulty());
    const char* name = Globals::Instance().saveNetPlayerFile;
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    // The recording is created in the installation folder under a plain name, never through a
    // link; a recording that cannot be made is left out.
    if (!platform::IsPlainName(name)) {
        TGTRACE(TGTRACE_GAME_GENERAL, "PlayerObj: the recording file \"%s\" is not a plain name; nothing records\n",
                name);
        return;
    }
    auto stream = std::make_unique<TGFileStream>();
    if (!stream->OpenBelow(TGPlatform::Instance().GetBaseDirectory(), name, TGFile::MODE_WRITE, TGFile::FLAG_NO_LINK)) {
        TGTRACE(TGTRACE_GAME_GENERAL, "PlayerObj: the recording file \"%s\" does not open; nothing records\n", name);
        return;
    }
    ownedNetObject_->setRecordingStream(std::move(stream));
}

float PlayerObj::SentTime(float time) {
    // NaN, zero and negative times send 0; times above kMaxSentTime are capped at it.
    if (!(time > 0.0f)) {
        return 0.0f;
    }
    return time > kMaxSentTime ? kMaxSentTime : time;
}

void PlayerObj::PlaceCrossHair() {
    const float d = GetAimDistance();
    if (SgNode* node = crossHairNode_.Get()) {
        // The cross-hair sits at the aim distance on x, with aimV_ on y and aimH_ on z; the camera
        // aim node gets a third of the offset, so an aimH_ of 3 becomes 1 there.
        node->SetLocalTranslation({d, aimV_, aimH_});
    }
    if (SgNode* node = cameraAimNode_.Get()) {
        node->SetLocalTranslation({d, aimV_ / 3.0f, aimH_ / 3.0f});
        node->Update(0.0f, true);
    }
    if (crossHair_ != nullptr) {
        crossHair_->Update(0.0f, true);
    }
}

void PlayerObj::SendInputState(float time) {
    NetPlayerObject* record = ownedNetObject_.get();
    if (record == nullptr) {
        return;
    }
    const float d = GetAimDistance();
    // The field of view is in degrees, and half of it is turned into radians, so t1 is the
    // half-width of the view at unit distance. Dividing z by t1 times d gives the axis value: a 90
    // degree view, d of 10 and z of 5 give 0.5.
    const float t1 = std::tan(GetHorizontalFov() * 3.14159265f / 360.0f);
    const float t2 = std::tan(GetVerticalFov() * 3.14159265f / 360.0f);
    // Zero factors skip the axes, since they would make the division by t1 times d or t2 times d
    // undefined.
    if (const SgNode* node = crossHairNode_.Get(); node != nullptr && t1 > 0.0f && t2 > 0.0f && d > 0.0f) {
        const SgVector3& at = node->GetLocalTranslation();
        record->setInputAxes(at.z / (t1 * d), at.y / (t2 * d));
    }
    // The switches are written only when they change from the last values sent.
    if (firingWish_ != lastSentFiring_) {
        record->setFirstSwitch(firingWish_);
        lastSentFiring_ = firingWish_;
    }
    if (spinning_ != lastSentSpinning_) {
        record->setSecondSwitch(spinning_);
        lastSentSpinning_ = spinning_;
    }
    record->setGameTime(SentTime(time));
}

void PlayerObj::ApplyRemoteInput() {
    const NetPlayerObject* record = netObject_.get();
    if (record == nullptr) {
        return;
    }
    const float d = GetAimDistance();
    const float t1 = std::tan(GetHorizontalFov() * 3.14159265f / 360.0f);
    const float t2 = std::tan(GetVerticalFov() * 3.14159265f / 360.0f);
    // This is the reverse of SendInputState: an axis of 0.5, with t1 of 1 and d of 10, puts aimH_
    // at 5.
    aimH_ = t1 * d * record->getAxisX();
    aimV_ = t2 * d * record->getAxisY();
    if (SgNode* node = crossHairNode_.Get()) {
        node->SetLocalTranslation({d, aimV_, aimH_});
    }
    firingWish_ = record->getFirstSwitch();
    // While the second switch stays set, each call sets the remaining spin time to kRemoteSpinTime
    // once a spin is running; a cleared switch calls ClearSpinElapsed.
    if (record->getSecondSwitch()) {
        StartSpin(kRemoteSpinTime);
    } else {
        ClearSpinElapsed();
    }
}
