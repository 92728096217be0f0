// The mission world's events: scores and their multipliers, voice triggers, special targets,
// batteries and aliens released, loss and win, and the server's game messages.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/DataHelpers.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGIntEvent.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/mission/BatteryMessage.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/ProjectileMessage.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/PlayerObj.h"
#include "net/game/NetPlayerObject.h"

namespace {

// The effect played on a released alien battery's root node by AnnounceBattery.
constexpr const char* kMoteEnterEffect = "MoteEnter";
// A released battery drifts off by up to this much (units per second) along two of the rig's axes.
constexpr float kJitterScale = 0.002f;
// Half of kJitterScale times kJitterRange (0.002 × 50000 = 100), so subtracting it centres each
// drift. A draw of 0 gives −50, and a draw of 49999 gives about +50.
constexpr float kJitterOffset = 50.0f;
constexpr std::uint32_t kJitterRange = 50000;
// The longest power-up the server may grant, in seconds.
constexpr float kMaxPowerupDuration = 3600.0f;

// An event payload of a size known up front, written little-endian from the start.
class PayloadWriter {
public:
    // Writes are not bounds-checked against this size, so callers size the payload exactly for
    // what they put, for example 16 bytes for three floats and a count.
    explicit PayloadWriter(std::size_t size) : bytes_(size) {}
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    void PutU32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_[at_++] = static_cast<std::uint8_t>(value >> shift);
        }
    }
    // Copies the float's bit pattern, so the reader gets the exact value back.
    void PutFloat(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        PutU32(bits);
    }
    // With length 0 the copy is skipped, so a null text is never read.
    void PutBytes(const char* text, std::size_t length) {
        if (length > 0) {
            std::memcpy(bytes_.data() + at_, text, length);
            at_ += length;
        }
    }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// False if any component is NaN or infinite.
bool IsFiniteVector(const SgVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// --- Scores --------------------------------------------------------------------------------------

void Region::SetScoreMultiplier(std::int32_t kind, std::int32_t method, bool perPlayer, float multiplier,
                                std::int32_t cap) {
    // try_emplace keeps an entry already present for the kind, so the first setting wins.
    // SetScoreMultiplierValue is the call that replaces one.
    multipliers_.try_emplace(kind, ScoreMultiplierEntry::Make(method, perPlayer, multiplier, cap));
}

const ScoreMultiplierEntry* Region::FindScoreMultiplier(std::int32_t kind) const {
    const auto found = multipliers_.find(kind);
    return found != multipliers_.end() ? &found->second : nullptr;
}

// A per-player entry keeps two counts: slot 1 for the player at place 1, slot 0 for everyone else.
// A shared entry always uses slot 0. Kinds with no entry are ignored.
void Region::ResetScoreCount(std::int32_t kind, PlayerObj* player) {
    const auto found = multipliers_.find(kind);
    if (found == multipliers_.end()) {
        return;
    }
    const std::int32_t place = GetPlayerPlace(player);
    found->second.counts[found->second.perPlayer && place == 1 ? 1 : 0] = 0;
}

// Without an entry for the kind, the base score is only cut to significant digits. Only the local
// player's award is shown, as 16 bytes: the position's x, y and z as floats, then the score.
std::int32_t Region::AwardScore(std::int32_t kind, std::int32_t baseScore, PlayerObj* player,
                                const SgVector3& position) {
    std::int32_t score = 0;
    const auto found = multipliers_.find(kind);
    if (found != multipliers_.end()) {
        const std::int32_t place = GetPlayerPlace(player);
        score = found->second.Award(found->second.perPlayer && place == 1 ? 1 : 0, baseScore);
    } else {
        score = CutToSignificantDigits(baseScore);
    }
    if (player != nullptr && player == GetLocalPlayer()) {
        PayloadWriter writer(16);
        writer.PutFloat(position.x);
        writer.PutFloat(position.y);
        writer.PutFloat(position.z);
        writer.PutU32(static_cast<std::uint32_t>(score));
        const std::vector<std::uint8_t>& payload = writer.Bytes();
        auto* shown = new TGBufferEvent;
        shown->SetEventId(EVENT_SHOW_SCORE);
        shown->SetTime(time_);
        shown->SetBuffer(payload.data(), static_cast<std::int32_t>(payload.size()), false);
        TGEventManager::Instance().DispatchEvent(shown);
        shown->Release();
    }
    return score;
}

// --- Voice triggers and plain events --------------------------------------------------------------

void Region::TriggerVoiceSet(const char* trigger, std::uint32_t word) {
    // A null trigger is sent with length 0 and no text. The payload is a 4-byte length, the text
    // without its terminator, then a 4-byte word; for example, "MissionWin" makes 4 + 10 + 4 = 18
    // bytes.
    const std::size_t length = trigger != nullptr ? std::strlen(trigger) : 0;
    PayloadWriter writer(8 + length);
    writer.PutU32(static_cast<std::uint32_t>(length));
    writer.PutBytes(trigger, length);
    writer.PutU32(word);
    const std::vector<std::uint8_t>& payload = writer.Bytes();
    auto* event = new TGBufferEvent;
    event->SetEventId(EVENT_VOICE_TRIGGER);
    event->SetTime(time_);
    event->SetBuffer(payload.data(), static_cast<std::int32_t>(payload.size()), false);
    TGEventManager::Instance().DispatchEvent(event);
    event->Release();
}

// A bare event carrying only its id and the world's current time.
void Region::DispatchEvent(std::int32_t eventId) {
    auto* event = new TGEvent;
    event->SetEventId(eventId);
    event->SetTime(time_);
    TGEventManager::Instance().DispatchEvent(event);
    event->Release();
}

// --- Special targets -----------------------------------------------------------------------------

void Region::RegisterSpecialTarget(std::int32_t number) { specialTargets_.Register(number); }

std::int32_t Region::GetSpecialTarget(std::int32_t number) const { return specialTargets_.Resolve(number); }

std::int32_t Region::GetSpecialTargetCount(std::int32_t number) const { return specialTargets_.GetCount(number); }

// False when Lower refuses the number; Lower also sets resolved and emptied. The group event goes
// to the mission handler only when the group has emptied and announce is set.
bool Region::OnSpecialTargetDestroyed(std::int32_t number, bool announce) {
    std::int32_t resolved = number;
    bool emptied = false;
    if (!specialTargets_.Lower(number, resolved, emptied)) {
        return false;
    }
    // Where nobody else decides, a special target destroyed frees an alien.
    if (IsLocalSpawnAllowed()) {
        AddAliensToSpawn(1);
    }
    if (emptied && announce) {
        auto* event = new TGIntEvent;
        event->SetEventId(EVENT_SPECIAL_GROUP_DESTROYED);
        event->SetValue(resolved);
        event->SetTime(time_);
        event->SetSource(TGObjectCast<TGEventHandlerObject>(GetEventSource()));
        event->SetDestination(GetMissionEventHandler());
        TGEventManager::Instance().PostEvent(event);
    }
    return true;
}

// --- Batteries -----------------------------------------------------------------------------------

BaseObj* Region::SpawnBattery(const SgVector3& position, const SgVector3& velocity, std::int32_t kind) {
    // Refused for a non-finite position or velocity, a kind outside 0..kBatteryKinds−1, or no type
    // table. The type name is Battery followed by kind+1, so kind 0 makes Battery1.
    if (!IsFiniteVector(position) || !IsFiniteVector(velocity) || kind < 0 || kind >= kBatteryKinds ||
        types_ == nullptr) {
        return nullptr;
    }
    char typeName[16];
    std::snprintf(typeName, sizeof typeName, "Battery%d", static_cast<int>(kind + 1));
    BaseObj* battery = types_->CreateObject(typeName, this);
    if (battery == nullptr) {
        return nullptr;
    }
    battery->SetPosition(position);
    if (auto* moving = TGObjectCast<MovingObj>(battery)) {
        // Without a rig, the drift axes come from a default-constructed matrix.
        const SgMatrix3x3 axes = rig_ != nullptr ? rig_->GetWorldRotation() : SgMatrix3x3{};
        TGPlatform& platform = TGPlatform::Instance();
        const float s1 = static_cast<float>(platform.Random(kJitterRange, 0));
        const float s2 = static_cast<float>(platform.Random(kJitterRange, 0));
        // Both drifts spread evenly about 0.
        moving->SetVelocity(velocity + axes.GetColumn(0) * (kJitterScale * s1 - kJitterOffset) +
                            axes.GetColumn(1) * (kJitterScale * s2 - kJitterOffset));
    }
    if (auto* pickUp = TGObjectCast<GrabbableObj>(battery)) {
        pickUp->SetKind(kind);
        pickUp->SetRemainingLife(kBatteryLifetime);
    }
    AddObject(*battery, false);
    // An alien battery is attached to the rig only after AddObject has entered it in the world.
    if (auto* pickUp = TGObjectCast<GrabbableObj>(battery); pickUp != nullptr && kind == BATTERY_ALIEN && rig_) {
        pickUp->AttachToRig(*rig_);
    }
    AnnounceBattery(*battery, kind);
    // Every result record counts the release under its kind, stopping at INT32_MAX rather than
    // overflowing.
    for (const std::unique_ptr<ResultRecord>& record : results_) {
        std::int32_t& released = (*record)[kReleasedCounts + static_cast<std::size_t>(kind)];
        released = released < INT32_MAX ? released + 1 : released;
    }
    return battery;
}

// Kinds below alien announce a cell only until a cell has been collected (ApplyPowerup sets
// cellCollected_). The alien kind also plays the mote effect and dispatches EVENT_MOTE_RELEASED.
// Kinds above it announce a Morv.
void Region::AnnounceBattery(BaseObj& battery, std::int32_t kind) {
    if (kind < BATTERY_ALIEN) {
        if (!cellCollected_) {
            TriggerVoiceSet("CellReleased", 0);
        }
    } else if (kind == BATTERY_ALIEN) {
        TriggerVoiceSet("MoteReleased", 0);
        if (effects_ != nullptr && battery.GetRootNode() != nullptr) {
            effects_->PlayEffect(kMoteEnterEffect, battery.GetRootNode(), SgVector3{}, this, true, battery.GetRadius(),
                                 nullptr);
        }
        DispatchEvent(EVENT_MOTE_RELEASED);
    } else {
        TriggerVoiceSet("MorvReleased", 0);
    }
}

// Kind 3 is used when the chance fails or no running sum of weights reaches the draw. For example,
// with weights 0.2 and 0.3 first and a draw of 0.4, the sum 0.2 falls short and 0.5 reaches it, so
// kind 1 is chosen.
void Region::SpawnBatteries(std::int32_t count, float chance, const float (&weights)[kBatteryKinds],
                            const SgVector3& position, const SgVector3& velocity) {
    for (std::int32_t n = 0; n < count; ++n) {
        std::int32_t kind = 3;
        if (RandomUnitFloat() < chance) {
            const float draw = RandomUnitFloat();
            float sum = 0.0f;
            for (std::int32_t k = 0; k < kBatteryKinds; ++k) {
                sum += weights[k];
                if (sum > 0.0f && sum >= draw) {
                    kind = k;
                    break;
                }
            }
        }
        BaseObj* battery = SpawnBattery(position, velocity, kind);
        // Handles are handed out in order from nextHandle_. Past 65535 it wraps to 0, and from
        // then on no more handles are given.
        if (battery != nullptr && nextHandle_ != 0) {
            RegisterHandle(*battery, nextHandle_);
            nextHandle_ = static_cast<std::uint16_t>(nextHandle_ + 1);
        }
    }
}

// Entries with handle 0, an out-of-range kind, or a handle already in use are skipped. The result
// counts the batteries made.
std::int32_t Region::CreateBatteries(std::span<const std::uint8_t> bytes) {
    const std::optional<BatteryMessage> message = BatteryMessage::Read(bytes);
    if (!message) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: a battery message of %zu bytes is refused\n", bytes.size());
        return 0;
    }
    std::int32_t made = 0;
    for (const BatteryMessage::Entry& entry : message->entries) {
        if (entry.handle == 0 || entry.kind >= kBatteryKinds || IsHandleInUse(entry.handle)) {
            TGTRACE(TGTRACE_GAME_GENERAL, "Region: battery entry (handle %u, kind %u) skipped\n",
                    static_cast<unsigned>(entry.handle), static_cast<unsigned>(entry.kind));
            continue;
        }
        // Copied for each entry because GetSpawnPointAhead rewrites them for alien entries only.
        SgVector3 position = message->position;
        SgVector3 velocity = message->velocity;
        if (entry.kind == BATTERY_ALIEN) {
            GetSpawnPointAhead(position, velocity);
        }
        if (BaseObj* battery = SpawnBattery(position, velocity, entry.kind)) {
            RegisterHandle(*battery, entry.handle);
            ++made;
        }
    }
    return made;
}

// --- Loss and win --------------------------------------------------------------------------------

void Region::AnnounceMissionLoss() {
    // The loss listener is told on every call. The voice set plays once, and never after a win.
    loss_ = true;
    playing_ = false;
    if (TGEventHandlerObject* listener = GetLossListener()) {
        auto* event = new TGEvent;
        event->SetEventId(EVENT_LOSS);
        event->SetTime(time_);
        event->SetDestination(listener);
        TGEventManager::Instance().PostEvent(event);
    }
    if (won_ || lossAnnounced_) {
        return;
    }
    // The voice set carries the end of the mission to the HUD by its event id.
    TriggerVoiceSet("MissionLoss", EVENT_END_MISSION);
    lossAnnounced_ = true;
}

// True when the server's grab is taken: either a villain recorded as caught by NoteCaughtVillain,
// or a live pick-up handed to this player, which wins if it is the villain.
bool Region::GrabObject(std::int32_t player, std::uint16_t handle) {
    PlayerObj* grabber = GetPlayer(player);
    if (grabber == nullptr) {
        return false;
    }
    // This client's own catch comes back from the server as its grab: the hook that reached the
    // villain told the server, and the server's word is the win, whether the hook still pulls the
    // villain in or has already pulled it out of the world.
    if (TakeCaughtVillain(player, handle)) {
        WinMission();
        return true;
    }
    auto* pickUp = TGObjectCast<GrabbableObj>(FindObjectByHandle(handle));
    if (pickUp == nullptr) {
        return false;
    }
    const Grapple* own = grabber->GetPlayerGrapple();
    if (own != nullptr &&
        (own->GetGrabbedId() == pickUp->GetObjectId() || pickUp->GetGrabberId() == own->GetObjectId())) {
        // This player's hook reaches for it, holds it or has just pulled it in.
        if (pickUp->GetKind() != BATTERY_VILLAIN) {
            return false;
        }
        WinMission();
        return true;
    }
    // A pick-up that is no longer active, alive or in the world cannot be handed over.
    if (!pickUp->IsActive() || !pickUp->IsAlive() || pickUp->IsRemoved()) {
        return false;
    }
    // Held by another player's hook: it lets go, and this player's hook pulls it in as a grab of
    // this client's own would (the server has decided; nothing is told back).
    for (PlayerObj* other : players_) {
        Grapple* grapple = other != grabber ? other->GetPlayerGrapple() : nullptr;
        if (grapple != nullptr && pickUp->GetGrabberId() == grapple->GetObjectId()) {
            grapple->Release();
        }
    }
    if (!grabber->GrabObject(pickUp, nullptr, true)) {
        // No hook free to pull it in: it goes to the grabber at once, out of the world at the end
        // of the frame.
        pickUp->SetGrabber(nullptr);
        pickUp->SetRemoved(true);
    }
    // A villain reaching the grabber by either path wins the mission.
    if (pickUp->GetKind() == BATTERY_VILLAIN) {
        WinMission();
    }
    return true;
}

// Called from RemoveObject. When a villain pick-up with a handle leaves the world while a player's
// hook holds it, the player's place and the handle are recorded, dropping the oldest record at
// kMaxCaughtVillains, so the server's later grab can still be matched.
void Region::NoteCaughtVillain(BaseObj& object) {
    const auto* pickUp = TGObjectCast<GrabbableObj>(&object);
    if (pickUp == nullptr || pickUp->GetKind() != BATTERY_VILLAIN || pickUp->GetNetworkId() == 0 ||
        pickUp->GetGrabberId() == 0) {
        return;
    }
    for (std::size_t place = 0; place < players_.size(); ++place) {
        const Grapple* grapple = players_[place]->GetPlayerGrapple();
        if (grapple != nullptr && grapple->GetObjectId() == pickUp->GetGrabberId()) {
            if (caughtVillains_.size() >= kMaxCaughtVillains) {
                caughtVillains_.erase(caughtVillains_.begin());
            }
            caughtVillains_.push_back({static_cast<std::int32_t>(place), pickUp->GetNetworkId()});
            return;
        }
    }
}

// Each record matches one grab only, because it is erased when found.
bool Region::TakeCaughtVillain(std::int32_t player, std::uint16_t handle) {
    const auto found = std::find(caughtVillains_.begin(), caughtVillains_.end(), CaughtVillain{player, handle});
    if (found == caughtVillains_.end()) {
        return false;
    }
    caughtVillains_.erase(found);
    return true;
}

// Only the first call marks the win and triggers the voice set.
void Region::WinMission() {
    if (!won_) {
        won_ = true;
        TriggerVoiceSet("MissionWin", EVENT_END_MISSION);
    }
}

// --- Server messages -----------------------------------------------------------------------------

PlayerObj* Region::PartnerPlayer(std::int32_t partner) const {
    // Null for any partner number other than 0 or 1.
    return partner == 0 || partner == 1 ? GetPlayer(partner) : nullptr;
}

bool Region::DestroyMissionObject(std::int32_t partner, std::uint16_t handle) {
    BaseObj* object = FindObjectByHandle(handle);
    // The crafts are no mission objects: each player's own game decides when its craft is hit.
    if (object == nullptr || object->IsA(PlayerObj::TYPE_ID)) {
        return false;
    }
    object->Destroy(PartnerPlayer(partner), 0);
    return true;
}

// Refused for no such partner, a kind outside the battery kinds, a negative amount, or a duration
// that is non-finite, negative, or over an hour.
bool Region::ApplyPowerup(std::int32_t partner, std::int32_t kind, std::int32_t amount, float duration) {
    PlayerObj* player = PartnerPlayer(partner);
    if (player == nullptr || kind < 0 || kind >= kBatteryKinds || amount < 0 || !std::isfinite(duration) ||
        duration < 0.0f || duration > kMaxPowerupDuration) {
        return false;
    }
    // The server decided the pick-up: its kind is counted, a shield or rapid fire runs for the
    // duration from now, a smart bomb shows (the server destroys what it hits), the amount scores.
    player->CountPickup(kind);
    // Kinds up to CELL count as a collected cell, which silences later CellReleased announcements.
    if (kind <= GrabbableObj::CELL) {
        cellCollected_ = true;
    }
    switch (kind) {
        case GrabbableObj::SHIELD_CELL:
            player->StartShield(duration);
            break;
        case GrabbableObj::REFIRE_CELL:
            player->AddPowerUpTime(duration);
            break;
        case GrabbableObj::SMART_BOMB_CELL:
            player->SetSmartBomb();
            break;
        default:
            break;
    }
    player->AddScore(amount);
    return true;
}

// Negative deductions are refused.
bool Region::ApplyScoreDeduction(std::int32_t partner, std::int32_t amount) {
    PlayerObj* player = PartnerPlayer(partner);
    if (player == nullptr || amount < 0) {
        return false;
    }
    player->ApplyScoreDeduction(amount);
    return true;
}

// Only a NetPlayerObject is taken; any other arrival gives false.
bool Region::OnNetObjectArrived(HNet::NetObject* object) {
    auto* player = dynamic_cast<NetPlayerObject*>(object);
    return player != nullptr && AttachRemotePlayer(player);
}

// Taken only with exactly two players and the second still without a net object, so a second
// arrival is refused.
bool Region::AttachRemotePlayer(NetPlayerObject* object) {
    if (object == nullptr || players_.size() != 2 || players_[1]->GetNetPlayerObject() != nullptr) {
        return false;
    }
    players_[1]->AttachNetPlayerObject(object);
    return true;
}
