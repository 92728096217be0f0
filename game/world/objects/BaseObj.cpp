/*
 * Implements the shared life of a mission object. It owns a model whose proxy volumes get world
 * vertices, collision trees and the contact recorder callback. It turns damage into destruction
 * under the world's rule on local decisions, and on destruction it plays the death sound and
 * effect, scores a player killer and counts down a special target. The methods that use the
 * optional world pointer test it for null, and AnnounceSpecialTarget runs only after Destroy has
 * tested it. Destroy only sets destroyed_; the next Update turns that into removed_, and IsAlive
 * is false from Destroy on.
 */
#include "game/world/objects/BaseObj.h"

#include "audio/sound/TGPlayGroup.h"
#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundManager.h"
#include "engine/core/scene/SgNode.h"
#include "framework/core/TGEventManager.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/ContactRecorder.h"
#include "game/world/mission/SpecialTargetDestroyedEvent.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/PlayerObj.h"

BaseObj::BaseObj(std::uint32_t objectId) : TGEventHandlerObject(objectId) {}

// The side is copied from the record once, here; later changes to the record do not reach this
// object, and SetSide overrides it.
BaseObj::BaseObj(ObjStats* stats) : TGEventHandlerObject(0), stats_(stats) {
    if (stats_ != nullptr) {
        side_ = stats_->side;
    }
}

BaseObj::~BaseObj() { ReleaseModel(); }

void BaseObj::ReleaseModel() {
    if (model_ == nullptr) {
        return;
    }
    // Undoes the CreateWorldVertices of each proxy in SetModel before the model leaves this
    // object.
    for (std::uint32_t i = 0; i < model_->GetProxyCount(); ++i) {
        if (const Model::ProxyEntry* entry = model_->GetProxy(i)) {
            entry->node->DestroyWorldVertices();
        }
    }
    // Without a library the reset below deletes the model; with one the library takes it. Either
    // way model_ ends null.
    ModelLibrary* library = model_->GetLibrary();
    if (library != nullptr) {
        library->DestroyModel(std::move(model_));
    }
    model_.reset();
}

// --- The family's operations ----------------------------------------------------------------------

void BaseObj::EnableCollision() {
    if (model_ != nullptr) {
        model_->EnableAllProxies();
    }
}

void BaseObj::Reset() {
    // Life and side are not restored here; a pooled object that is reused keeps whatever life it
    // was left with unless the caller sets it.
    linkedObjectId_ = 0;
    destroyed_ = false;
    removed_ = false;
    if (stats_ != nullptr) {
        destructibility_ = stats_->destructible;
    }
}

void BaseObj::SetModel(std::unique_ptr<Model> model, std::int32_t proxyMode) {
    // The old model goes back first, so its proxies free their world vertices before the new
    // model's proxies are wired.
    ReleaseModel();
    model_ = std::move(model);
    if (model_ == nullptr) {
        return;
    }
    if (SgNode* root = model_->GetRoot()) {
        root->SetCollisionPropagation(SgAVObject::NONE);
    }
    for (std::uint32_t i = 0; i < model_->GetProxyCount(); ++i) {
        if (const Model::ProxyEntry* entry = model_->GetProxy(i)) {
            entry->node->CreateWorldVertices();
            entry->node->CreateCollisionTree(static_cast<std::uint32_t>(proxyMode));
            // The callback data is this object; the destructor hands the model back before the
            // object goes, so no proxy outlives it.
            entry->node->SetCollisionCallback(&ContactRecorder::RecordContact, this);
        }
    }
}

void BaseObj::TakeDamage(float amount, BaseObj* source, std::int32_t kind) {
    if (destructibility_ == INDESTRUCTIBLE) {
        return;
    }
    // Example: life 100 and amount 30 leave 70 and return; a further 80 leaves -10 and falls
    // through. A negative amount raises life.
    life_ -= amount;
    if (life_ > 0.0f) {
        return;
    }
    if (destructibility_ == DAMAGEABLE) {
        // A damageable object is held just above 0 and never reaches Destroy through damage.
        life_ = 1.0f;
        return;
    }
    // Where the server decides, a non-player object waits at or below 0 for its destruction
    // message; an object in no world has nobody to wait for.
    const bool local = world_ == nullptr || world_->IsLocalSpawnAllowed();
    // A player is destroyed on the spot even where the server decides for other objects.
    if (local || IsA(PlayerObj::TYPE_ID)) {
        Destroy(source, kind);
    }
}

void BaseObj::Destroy(BaseObj* killer, std::int32_t kind) {
    // A second destruction (a script, then the server, say) must not score, count or announce
    // again.
    if (destroyed_) {
        return;
    }
    // An object already marked removed is destroyed without the death sound.
    if (!removed_) {
        PlaySound(SOUND_DEATH, nullptr);
    }
    // Set before the effect and the scoring, so a Destroy reached again from those calls returns
    // at the top.
    destroyed_ = true;
    SgNode* root = GetRootNode();
    if (stats_ != nullptr && world_ != nullptr && world_->GetEffectLibrary() != nullptr &&
        !stats_->deathEffect.empty()) {
        world_->GetEffectLibrary()->PlayEffect(stats_->deathEffect.c_str(), root, SgVector3{}, world_, true,
                                               GetRadius(), nullptr);
    }
    // Only a killer that casts to PlayerObj scores; any other killer, or none, leaves player null.
    PlayerObj* player = TGObjectCast<PlayerObj>(killer);
    if (player != nullptr && stats_ != nullptr && world_ != nullptr) {
        const SgVector3 position = root != nullptr ? root->GetWorldTranslation() : SgVector3{};
        // AwardScore returns the amount after multipliers, cap and rounding, and that amount is
        // what the player's own total receives.
        player->AddScore(world_->AwardScore(scoreKey_, stats_->points, player, position));
    }
    // Numbers of 0 or below mean the object belongs to no special target group.
    if (specialTarget_ > 0 && world_ != nullptr) {
        AnnounceSpecialTarget(player);
    }
}

void BaseObj::AnnounceSpecialTarget(BaseObj* killer) {
    const std::int32_t group = world_->GetSpecialTarget(specialTarget_);
    // The object's number is first mapped to its group's current number. The count is lowered even
    // when there is no player killer; the event and the voice trigger follow only when a player
    // killed it and the count really fell.
    if (!world_->OnSpecialTargetDestroyed(group, true) || killer == nullptr) {
        return;
    }
    auto* event = new SpecialTargetDestroyedEvent;
    event->SetEventId(EVENT_SPECIAL_TARGET_DESTROYED);
    event->SetTime(world_->GetTime());
    if (const SgNode* root = GetRootNode()) {
        event->position = root->GetWorldTranslation();
    }
    event->radius = GetRadius();
    event->remaining = world_->GetSpecialTargetCount(group);
    TGEventManager::Instance().DispatchEvent(event);
    // Dispatch delivers the event at once, so this reference can be dropped right after.
    event->Release();
    world_->TriggerVoiceSet(kSpecialTargetTrigger, 0);
}

void BaseObj::SetActive(bool active) {
    if (model_ != nullptr) {
        model_->SetVisible(active);
    }
}

bool BaseObj::IsActive() const { return model_ != nullptr && model_->IsVisible(); }

void BaseObj::Update(float) {
    if (destroyed_) {
        // Removal waits for the Update after destruction, so the object stays in place for the
        // rest of the frame in which it died.
        removed_ = true;
    }
}

void BaseObj::FireWeapons(float) {}

void BaseObj::RefreshNode() {
    if (SgNode* root = GetRootNode()) {
        root->Update(0.0f, true);
        root->UpdateProperties();
        root->UpdateEffects();
    }
}

void BaseObj::AddCommand(const char*, float) {}

bool BaseObj::IsAlive() const { return !destroyed_ && !removed_; }

void BaseObj::OnCollision(BaseObj*, std::int32_t) {}

// --- Plain operations -----------------------------------------------------------------------------

float BaseObj::GetRadius() const { return model_ != nullptr ? model_->GetRadius() : 1.0f; }

BaseObj* BaseObj::GetLinkedObject() const {
    // Resolved again on each call, so a linked object that has gone returns null instead of a
    // stale pointer.
    return linkedObjectId_ != 0 ? TGObjectCast<BaseObj>(FindObjectById(linkedObjectId_)) : nullptr;
}

bool BaseObj::AddToBroadPhase() { return world_ != nullptr && world_->AddToBroadPhase(*this); }

void BaseObj::RemoveFromBroadPhase() {
    if (world_ != nullptr) {
        world_->RemoveFromBroadPhase(*this);
    }
}

void BaseObj::PlaySound(std::int32_t kind, SgNode* node) {
    if (stats_ == nullptr || kind < 0 || kind >= SOUND_KIND_COUNT) {
        return;
    }
    TGSoundManager& manager = TGSoundManager::Instance();
    if (!manager.IsStarted()) {
        return;
    }
    // Only the fire slot and the two grapple slots keep a handle; both grapple kinds share one, so
    // a failure sound cuts off the extend sound.
    std::uint32_t* kept = kind == SOUND_FIRE                                           ? &fireSound_
                          : kind == SOUND_GRAPPLE_EXTEND || kind == SOUND_GRAPPLE_FAIL ? &grappleSound_
                                                                                       : nullptr;
    // The previous sound is stopped only if the manager still knows its handle, but the handle is
    // cleared anyway. An empty entry for the new kind therefore silences the old sound without
    // replacing it.
    if (kept != nullptr && *kept != 0) {
        if (manager.GetSoundByHandle(*kept) != nullptr) {
            manager.StopSoundByHandle(*kept);
        }
        *kept = 0;
    }
    const std::string& entry = stats_->sounds[kind];
    if (entry.empty()) {
        return;
    }
    SgNode* at = node != nullptr ? node : GetRootNode();
    // A play group returns no handle, so a kept slot stays 0 and the next sound of that slot has
    // nothing to stop.
    if (stats_->soundIsPlayGroup[kind]) {
        TGPlayGroup::Play(entry.c_str(), at);
        return;
    }
    TGSound* sound = manager.FindSound(entry.c_str());
    if (sound == nullptr) {
        return;
    }
    if (at != nullptr) {
        sound->AttachToNode(at);
    }
    // The handle from Play is stored so that the next sound of the same slot can stop this one.
    const std::uint32_t handle = sound->Play(true);
    if (kept != nullptr) {
        *kept = handle;
    }
}

void BaseObj::SetPosition(const SgVector3& position) {
    if (SgNode* root = GetRootNode()) {
        root->SetLocalTranslation(position);
    }
}

SgNode* BaseObj::GetRootNode() const { return model_ != nullptr ? model_->GetRoot() : nullptr; }
