// The mission world's frame: the camera rig, the alien spawner, the broad phase, the objects near
// the camera, the aim target, the players, the sky box, the targets ahead and the removals.

#include <algorithm>
#include <cmath>

#include "app/DataHelpers.h"
#include "engine/core/math/SgVec3.h"
#include "framework/platform/TGPlatform.h"
#include "game/world/Globals.h"
#include "game/world/library/Model.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/PlayerObj.h"

namespace {

// The aim search starts below every alignment and beyond every distance.
constexpr float kNoAlignment = -2.0f;
constexpr float kNoDistance = 1e20f;

}  // namespace

// Runs one frame in a fixed order. The cameras move first, so the gather sphere is centred where
// the camera now is. The single gathered list then drives object updates, weapon fire, the target
// list and removals. Players update in their own loop after the aim target is found.
void Region::Update(float time, float frameTime) {
    // While this is set, DropFromRange nulls entries without compacting them, so the index loops
    // below never see entries shift under them.
    updating_ = true;
    time_ = time;
    frameTime_ = frameTime;
    if (rig_ != nullptr) {
        if (secondCameraActive_) {
            DriftSecondCamera();
        }
        rig_->Update(time);
    }
    RunAlienSpawner(frameTime);
    if (broadPhase_ != nullptr) {
        broadPhase_->Update();
    }
    // Rebuilt once per frame; every later loop in this frame walks this same list and its saved
    // ids.
    GatherObjectsInRange();
    for (std::size_t i = 0; i < inRangeCount_; ++i) {
        // Each loop pairs the pointer with the id saved at gathering, so StillInWorld can spot an
        // object taken out or replaced by an earlier step.
        const InRange entry{inRange_[i], inRangeIds_[i]};
        // Players are left out here because they update in their own loop below, after the aim
        // target is found.
        if (!StillInWorld(entry) || entry.object->IsRemoved() || entry.object->IsA(PlayerObj::TYPE_ID)) {
            continue;
        }
        SgNode* root = entry.object->GetRootNode();
        if (entry.object->IsActive() && entry.object->GetAttachToScene() && root != nullptr && dynamicRoot_ &&
            root->GetParent() != dynamicRoot_.Get()) {
            // Under the dynamic root the moving lights reach it: its drawing states are made anew.
            dynamicRoot_->AttachChild(root);
            root->UpdateProperties();
            root->UpdateEffects();
        }
        entry.object->Update(time);
    }
    if (updateRoot_) {
        updateRoot_->Update(time, true);
    }
    FindAimTarget();
    // The list may change while the players move (a craft may release what it holds).
    const std::vector<PlayerObj*> players = players_;
    for (PlayerObj* player : players) {
        player->Update(time);
    }
    // The sky box is moved to the active camera's position each frame, so the camera never gets
    // nearer to it.
    if (skyBox_ != nullptr && skyBox_->GetRoot() != nullptr) {
        if (const SgCamera* camera = GetActiveCamera()) {
            skyBox_->GetRoot()->SetLocalTranslation(camera->GetWorldTranslation());
        }
        skyBox_->Update(time, true);
    }
    targetsAhead_.clear();
    for (std::size_t i = 0; i < inRangeCount_; ++i) {
        const InRange entry{inRange_[i], inRangeIds_[i]};
        if (StillInWorld(entry) && !entry.object->IsRemoved()) {
            entry.object->FireWeapons(time);
        }
    }
    ListTargetsAhead();
    // Only objects flagged removed during this frame are taken out, and players are never removed
    // here. Entries already nulled fail StillInWorld and are skipped.
    for (std::size_t i = 0; i < inRangeCount_; ++i) {
        const InRange entry{inRange_[i], inRangeIds_[i]};
        if (StillInWorld(entry) && entry.object->IsRemoved() && !entry.object->IsA(PlayerObj::TYPE_ID)) {
            RemoveObject(*entry.object);
        }
    }
    // What was taken out this frame leaves the list before anyone reads it after the frame.
    CloseUpRange();
    updating_ = false;
}

SgCamera* Region::GetActiveCamera() const {
    // The second camera counts only while it is both active and set; otherwise the main camera is
    // returned.
    return secondCameraActive_ && secondCamera_ ? secondCamera_.Get() : mainCamera_.Get();
}

void Region::DriftSecondCamera() {
    if (!secondCamera_) {
        return;
    }
    // fade falls from 1 to 0 over the first second after the snap. At 0.25 s it is 0.75, so the
    // camera moves 0.75 × drift × frameTime this frame; from 1 s on it stands still.
    const float fade = 1.0f - std::min(1.0f, time_ - secondCameraStart_);
    const SgVector3& at = secondCamera_->GetWorldTranslation();
    secondCamera_->SetLocalTranslation(at + secondCameraDrift_ * (fade * frameTime_));
    secondCamera_->Update(time_, true);
}

// Copies the main camera's world pose onto the detached second camera and starts it drifting with
// the rig's path velocity at this moment. Returns false, changing nothing, when either camera or
// the rig is missing.
bool Region::SnapCameraToViewpoint() {
    if (!secondCamera_ || !mainCamera_ || rig_ == nullptr) {
        return false;
    }
    // The viewpoint hangs on its own: its local transform is its world one.
    if (SgNode* parent = secondCamera_->GetParent()) {
        parent->DetachChild(secondCamera_.Get());
    }
    secondCamera_->SetLocalRotation(mainCamera_->GetWorldRotation());
    secondCamera_->SetLocalTranslation(mainCamera_->GetWorldTranslation());
    secondCamera_->Update(time_, true);
    secondCameraActive_ = true;
    secondCameraStart_ = time_;
    secondCameraDrift_ = rig_->GetPathVelocity();
    return true;
}

// --- Alien spawner -------------------------------------------------------------------------------

void Region::AddAliensToSpawn(std::int32_t count) {
    if (count > 0) {
        // Adds without overflow: with 2147483645 queued, adding 5 gives INT32_MAX instead of
        // wrapping. A count of 0 or less is ignored.
        aliensToSpawn_ = aliensToSpawn_ > INT32_MAX - count ? INT32_MAX : aliensToSpawn_ + count;
    }
}

void Region::RunAlienSpawner(float dt) {
    // The countdown keeps running down even while nothing may spawn. So once spawning is allowed
    // again, the first alien comes at once and then one per spawnMoteInterval.
    spawnCountdown_ -= dt;
    if (aliensToSpawn_ <= 0 || !IsLocalSpawnAllowed() || spawnCountdown_ > 0.0f || rig_ == nullptr ||
        !rig_->IsSpawnAllowed(time_)) {
        return;
    }
    spawnCountdown_ = globals_.spawnMoteInterval;
    SgVector3 position, velocity;
    GetSpawnPointAhead(position, velocity);
    // Weights over the battery kinds: only the fifth is non-zero, so the single battery made is
    // always that kind.
    static constexpr float kAlienOnly[kBatteryKinds] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    SpawnBatteries(1, 1.0f, kAlienOnly, position, velocity);
    --aliensToSpawn_;
}

// Picks a random point around kSpawnAhead along the rig's forward axis (column 0), spread along
// columns 1 and 2, and aims it at a point kSpawnGoal ahead. The speed equals the distance to that
// point, held within kSpawnMinSpeed..kSpawnMaxSpeed. The rig's path velocity is then added on top.
void Region::GetSpawnPointAhead(SgVector3& position, SgVector3& velocity) const {
    const SgVector3 origin = rig_ != nullptr ? rig_->GetWorldPosition() : SgVector3{};
    const SgMatrix3x3 axes = rig_ != nullptr ? rig_->GetWorldRotation() : SgMatrix3x3{};
    const SgVector3 forward = axes.GetColumn(0), up = axes.GetColumn(1), side = axes.GetColumn(2);
    const float r1 = RandomSignedUnitFloat(), r2 = RandomSignedUnitFloat(), r3 = RandomSignedUnitFloat();
    position = origin + forward * (kSpawnAhead + kSpawnAheadSpread * r1) + up * (kSpawnSideSpread * r2) +
               side * (kSpawnSideSpread * r3);
    SgVector3 toCourse = origin + forward * kSpawnGoal - position;
    const float distance = SgVec3::Normalize(toCourse);
    const SgVector3 own = rig_ != nullptr ? rig_->GetPathVelocity() : SgVector3{};
    velocity = own + toCourse * std::clamp(distance, kSpawnMinSpeed, kSpawnMaxSpeed);
}

// --- Objects near the camera ---------------------------------------------------------------------

void Region::GatherObjectsInRange() {
    // Emptied first, so with no broad phase, main camera or rig, every loop of the frame sees an
    // empty list.
    inRangeCount_ = 0;
    if (broadPhase_ == nullptr || !mainCamera_ || rig_ == nullptr) {
        return;
    }
    // Static objects are gathered too: only what is gathered is drawn, updated and removed.
    inRangeCount_ = broadPhase_->FindInSphere(inRange_.data(), kMaxObjectsInRange, mainCamera_->GetWorldTranslation(),
                                              rig_->GetFar(), false);
    for (std::size_t i = 0; i < inRangeCount_; ++i) {
        inRangeIds_[i] = inRange_[i]->GetObjectId();
    }
}

bool Region::StillInWorld(const InRange& entry) const {
    // Three checks apply. The entry must not have been nulled by DropFromRange. Its saved id must
    // still lead to this very pointer, so a reused address under another id fails. The object must
    // still be in the world.
    return entry.object != nullptr && FindObjectById(entry.id) == entry.object && entry.object->IsInWorld();
}

// Nulls every entry holding the object, duplicates included. Outside Update the list is compacted
// at once; during Update it is compacted only at the end.
void Region::DropFromRange(const BaseObj& object) {
    for (std::size_t i = 0; i < inRangeCount_; ++i) {
        if (inRange_[i] == &object) {
            inRange_[i] = nullptr;
            inRangeIds_[i] = 0;
        }
    }
    if (!updating_) {
        CloseUpRange();
    }
}

// A stable compaction that keeps order and moves each id with its pointer: [A, null, B] with count
// 3 becomes [A, B] with count 2.
void Region::CloseUpRange() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < inRangeCount_; ++i) {
        if (inRange_[i] != nullptr) {
            inRange_[kept] = inRange_[i];
            inRangeIds_[kept] = inRangeIds_[i];
            ++kept;
        }
    }
    inRangeCount_ = kept;
}

// A model hit by the ray gets alignment 1 and its pick distance. Any other object needs the cosine
// toward its root above grappleCosine, and gets that cosine plus its distance and
// kUnpickedDistancePenalty. The highest alignment wins, then the shortest distance, so a direct
// hit beats a near miss.
void Region::FindAimTarget() {
    aimTargetId_ = 0;
    if (!mainCamera_) {
        return;
    }
    const SgVector3 origin = mainCamera_->GetWorldTranslation();
    SgVector3 direction = mainCamera_->GetWorldDirection();
    const PlayerObj* player = GetLocalPlayer();
    // The aim runs from the camera through the crosshair when there is one. A crosshair exactly at
    // the camera gives no direction, so the camera's own direction is kept.
    if (const SgNode* crossHair = player != nullptr ? player->GetCrossHairNode() : nullptr) {
        SgVector3 toCrossHair = crossHair->GetWorldTranslation() - origin;
        if (SgVec3::Normalize(toCrossHair) > 0.0f) {
            direction = toCrossHair;
        }
    }
    // These start below any cosine and beyond any distance, so the first eligible object always
    // takes the place.
    float bestAlignment = kNoAlignment;
    float bestDistance = kNoDistance;
    for (std::size_t i = 0; i < inRangeCount_; ++i) {
        const InRange entry{inRange_[i], inRangeIds_[i]};
        if (!StillInWorld(entry) || !entry.object->IsA(GrabbableObj::TYPE_ID) || !entry.object->IsAlive() ||
            !entry.object->IsActive()) {
            continue;
        }
        const Model* model = entry.object->GetModel();
        const SgNode* root = entry.object->GetRootNode();
        if (model == nullptr || root == nullptr) {
            continue;
        }
        float alignment = 1.0f;
        float distance = model->PickDistance(origin, direction);
        if (distance == -1.0f) {
            SgVector3 toObject = root->GetWorldTranslation() - origin;
            distance = SgVec3::Normalize(toObject) + kUnpickedDistancePenalty;
            alignment = SgVec3::Dot(direction, toObject);
            if (alignment <= globals_.grappleCosine) {
                continue;
            }
        }
        if (alignment > bestAlignment || (alignment == bestAlignment && distance < bestDistance)) {
            bestAlignment = alignment;
            bestDistance = distance;
            aimTargetId_ = entry.id;
        }
    }
}

void Region::ListTargetsAhead() {
    for (std::size_t i = 0; i < inRangeCount_ && targetsAhead_.size() < kMaxTargetsAhead; ++i) {
        const InRange entry{inRange_[i], inRangeIds_[i]};
        if (StillInWorld(entry) && IsTargetAhead(*entry.object)) {
            targetsAhead_.push_back(entry.id);
        }
    }
}

// Counts only alive, active non-players that carry a special target number above 0 or an effect,
// or are grabbables of the two listed kinds. Of these, only objects strictly in front of the rig's
// view plane qualify; one exactly beside it is left out.
bool Region::IsTargetAhead(const BaseObj& object) const {
    if (!object.IsAlive() || object.IsA(PlayerObj::TYPE_ID) || !object.IsActive()) {
        return false;
    }
    bool worthShowing = object.GetSpecialTargetNumber() > 0 || object.HasEffect();
    if (object.IsA(GrabbableObj::TYPE_ID)) {
        const std::int32_t kind = static_cast<const GrabbableObj&>(object).GetKind();
        worthShowing = worthShowing || kind == BATTERY_ALIEN || kind == BATTERY_VILLAIN;
    }
    const SgNode* root = object.GetRootNode();
    if (!worthShowing || root == nullptr || rig_ == nullptr) {
        return false;
    }
    return SgVec3::Dot(root->GetWorldTranslation() - rig_->GetWorldPosition(), rig_->GetViewDirection()) > 0.0f;
}

// --- Who decides ---------------------------------------------------------------------------------

bool Region::IsLocalSpawnAllowed() const {
    // While waiting for the server's synchronization, no spawning happens locally.
    if (globals_.waitForServerSynchronization) {
        return false;
    }
    // A run without a server (practice, or a lost connection) has nobody else to decide.
    return players_.size() == 1 || !HasConnection();
}
