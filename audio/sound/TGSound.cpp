/*
 * Loads, plays and places sounds over engine sources. A named sound sits in the manager's name map
 * and holds only its cached file data, or only checks that its stream opens. Each play makes a
 * single-shot copy with MakeCopy. The copy takes a device handle and a source in Load and sits in
 * a manager slot under a play handle. On Stop it unloads, posts its end event, leaves the slot and
 * is queued for deletion. Each Update applies the volume envelope and places the source relative
 * to the sound's region.
 */
#include "audio/sound/TGSound.h"

#include <algorithm>

#include "audio/objects/SgProvider_Info.h"
#include "audio/objects/SgSoundSystem.h"
#include "audio/sound/TGSoundManager.h"
#include "audio/sound/TGSoundRegion.h"
#include "framework/core/TGEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGStringEvent.h"
#include "framework/module/TGProfileScope.h"
#include "framework/trace/TGTrace.h"

namespace {
// Raised in the constructor and lowered in the destructor, so it counts every TGSound, copies
// included.
std::uint32_t g_liveSounds = 0;
// Counts sounds whose Load succeeded; Unload lowers it only while loaded_ is set, so each success
// is counted once.
std::uint32_t g_loadedSounds = 0;
}  // namespace

std::uint32_t TGSound::GetLiveCount() { return g_liveSounds; }

std::uint64_t TGSound::GetMemoryEstimate() {
    return std::uint64_t{428} * g_loadedSounds + TGSoundManager::Instance().GetCachedBytes();
}

TGSound::TGSound(const char* fileName, const char* soundName, std::uint32_t flags, bool singleShot)
    : fileName_(fileName != nullptr ? fileName : ""),
      soundName_(soundName != nullptr ? soundName : ""),
      singleShot_(singleShot),
      streamed_((flags & kFlagStreamed) != 0),
      is3D_((flags & kFlag3D) != 0),
      node_(new SgNode()) {
    ++g_liveSounds;
    // A copy has the same name as its original, so only named sounds enter the map; a copy
    // entering it would replace the original's entry.
    if (!singleShot_) {
        TGSoundManager::Instance().AddSoundToNameMap(this);
    }
    // kFlagDoNotLoad lets MakeCopy set every field first, because Load pushes the start position,
    // distances, cone, rate and volume to the new source.
    if ((flags & kFlagDoNotLoad) == 0) {
        Load();
    }
}

TGSound::~TGSound() {
    TGSoundManager& manager = TGSoundManager::Instance();
    // Only a copy in a slot has a play handle; it is stopped only while the slot still holds this
    // sound, since a stale handle may name a newer copy.
    if (playHandle_ != 0) {
        TGTRACE(TGSOUND, "Warning: deleting a playing sound.\n");
        if (manager.GetSoundByHandle(playHandle_) == this) {
            manager.StopSoundByHandle(playHandle_);
        }
        manager.LeaveSlot(this);
    }
    Unload();
    if (region_ != nullptr) {
        region_->RemoveSound(this);
    }
    group_.reset();
    if (node_ != nullptr && node_->GetParent() != nullptr) {
        DetachFromNode();
    }
    if (!singleShot_) {
        manager.RemoveSoundFromNameMap(this);
    }
    // Releases the end event only if no Stop has posted it and it has no other holders.
    DropEndEvent();
    node_ = nullptr;
    --g_liveSounds;
}

bool TGSound::Load() {
    TGProfileScope scope("TGSound::Load");
    TGSoundManager& manager = TGSoundManager::Instance();
    // Returning false here leaves loadFailed_ unset, so a later call retries once the manager has
    // started and reserved its handles; a disabled copy never loads.
    if (!manager.IsStarted() || !manager.GetHandleManager().AreHandlesReserved() || (disabled_ && singleShot_)) {
        return false;
    }
    // A failure is lasting: once loadFailed_ is set, every later call returns false without
    // reading the file again.
    if (loaded_ || loadFailed_) {
        return loaded_;
    }
    loaded_ = true;
    if (!streamed_) {
        // Shared through the manager's reference-counted cache; a stream reads its file through
        // its own source instead.
        fileEntry_ = manager.AcquireFile(fileName_.c_str());
        if (fileEntry_ == nullptr) {
            TGTRACE(TGSOUND, "Failed to load sound file \"%s\"\n", fileName_.c_str());
            loaded_ = false;
            loadFailed_ = true;
            return false;
        }
    }
    // A named sound keeps only its file data: handles are lent to the copies that play, so the
    // number of named sounds is not bounded by the handles the device has.
    bool ok = true;
    // Only copies and streams get a source here; a named 2D or 3D sound keeps just its file data.
    if (singleShot_ || streamed_) {
        SgProvider_Info* provider = nullptr;
        if (streamed_) {
            source_ = new SgSource(SgSource::kStream);
            source_->SetFilename(fileName_.c_str(), nullptr);
            ok = source_->LoadStreamed().ok;
        } else {
            handle_ = manager.GetHandleManager().TakeHandle(provider, !is3D_);
            if (handle_ == 0) {
                TGTRACE(TGSOUND,
                        is3D_ ? "No more 3D sound handles available.  Cannot load sound \"%s\"\n"
                              : "No more 2D sound handles available.  Cannot load sound \"%s\"\n",
                        soundName_.c_str());
                ok = false;
            } else {
                source_ = new SgSource(is3D_ ? SgSource::k3DSample : SgSource::k2DSample);
                source_->SetFilename(fileName_.c_str(), provider);
                const SgSoundResult loaded =
                    is3D_ ? source_->Load3D(fileEntry_->data, handle_) : source_->Load2D(fileEntry_->data, handle_);
                ok = loaded.ok;
            }
        }
        if (!ok) {
            TGTRACE(TGSOUND, "Failed to load sound \"%s\": %s\n", fileName_.c_str(),
                    platform::sound::GetSoundLibrary().LastError().c_str());
        } else if (!singleShot_) {
            // The named stream only proves that the file opens.
            source_->Unload();
            SgSoundSystem::Get()->RemoveSource(source_);
            source_ = nullptr;
        }
    }
    // Undoes what was taken so far (source, handle, then the cache reference) and marks the
    // failure as lasting.
    if (!ok) {
        if (source_ != nullptr) {
            source_->Unload();
            SgSoundSystem::Get()->RemoveSource(source_);
            source_ = nullptr;
        }
        ReleaseHandle();
        if (fileEntry_ != nullptr) {
            manager.ReleaseFile(fileEntry_);
            fileEntry_ = nullptr;
        }
        loaded_ = false;
        loadFailed_ = true;
        return false;
    }
    ++g_loadedSounds;
    // A named 2D or 3D sound has no source, so these settings wait in the fields until a copy
    // loads.
    if (source_ != nullptr) {
        if (hasStartPosition_) {
            source_->SetPlayPosition(startPosition_);
        }
        if (is3D_) {
            source_->SetDistances(minDistance_, maxDistance_);
            // Set only when it differs from the default: 360 degrees inner and outer at outer
            // volume 1.
            if (coneInner_ != 360.0f || coneOuter_ != 360.0f || coneOuterVolume_ != 1.0f) {
                source_->SetCone(coneInner_, coneOuter_, coneOuterVolume_);
            }
        }
        // Example: a 22050 Hz file with factor 2 plays at 44100; a file rate of 0 skips the step.
        if (rateFactor_ != 1.0f && source_->GetFileRate() > 0) {
            source_->SetPlaybackRate(
                static_cast<std::int32_t>(static_cast<float>(source_->GetFileRate()) * rateFactor_));
        }
        SetVolume(volume_);
    }
    return true;
}

void TGSound::ReleaseHandle() {
    if (handle_ != 0) {
        TGSoundManager::Instance().GetHandleManager().ReleaseHandle(handle_);
        handle_ = 0;
    }
}

void TGSound::Unload() {
    if (source_ != nullptr) {
        source_->Unload();
        if (SgSoundSystem* system = SgSoundSystem::Existing()) {
            system->RemoveSource(source_);
        }
        source_ = nullptr;
    }
    ReleaseHandle();
    if (fileEntry_ != nullptr) {
        TGSoundManager::Instance().ReleaseFile(fileEntry_);
        fileEntry_ = nullptr;
    }
    if (loaded_) {
        --g_loadedSounds;
    }
    loaded_ = false;
}

TGSound* TGSound::MakeCopy() {
    auto* copy = new TGSound(fileName_.c_str(), soundName_.c_str(),
                             (is3D_ ? kFlag3D : 0u) | (streamed_ ? kFlagStreamed : 0u) | kFlagDoNotLoad, true);
    if (group_) {
        copy->group_ = group_;
    }
    copy->effect_ = effect_;
    copy->voice_ = voice_;
    copy->fourth_ = fourth_;
    copy->loop_ = loop_;
    copy->unloadAfterStop_ = unloadAfterStop_;
    copy->coneInner_ = coneInner_;
    copy->coneOuter_ = coneOuter_;
    copy->coneOuterVolume_ = coneOuterVolume_;
    copy->minDistance_ = minDistance_;
    copy->maxDistance_ = maxDistance_;
    copy->volume_ = volume_;
    copy->priority_ = priority_;
    copy->rateFactor_ = rateFactor_;
    copy->hasStartPosition_ = hasStartPosition_;
    copy->startPosition_ = startPosition_;
    copy->envelope_ = envelope_;
    // Read from the node, which holds the values the placement uses.
    copy->position_ = GetPosition();
    copy->velocity_ = GetVelocity();
    copy->node_->SetLocalTranslation(node_->GetLocalTranslation());
    copy->node_->SetLocalRotation(node_->GetLocalRotation());
    // Shares the original's parent node and region, so the copy is placed like the original.
    if (node_->GetParent() != nullptr) {
        copy->AttachToNode(node_->GetParent());
    }
    if (region_ != nullptr) {
        region_->AddSound(copy);
    }
    // Copied before Load, so a disabled original yields an unloaded copy, which PlayAndNotify then
    // deletes.
    copy->disabled_ = disabled_;
    copy->Load();
    return copy;
}

std::uint32_t TGSound::PlayAndNotify(TGEvent* endEvent, bool start) {
    TGProfileScope scope("TGSound::PlayAndNotify");
    TGSoundManager& manager = TGSoundManager::Instance();
    // Each early exit posts the end event at once, so a waiter is told even when nothing plays.
    auto fail = [&] {
        if (endEvent != nullptr) {
            TGEventManager::Instance().PostEvent(endEvent);
        }
        return 0u;
    };
    if (singleShot_ || !manager.IsStarted()) {
        return fail();
    }
    if (!loaded_ && !Load()) {
        return fail();
    }
    // May stop a lower-priority copy to make room; null is passed because the copy does not exist
    // yet.
    const std::uint32_t handle = manager.AllocateSlot(nullptr, priority_);
    if (handle == 0) {
        return fail();
    }
    TGSound* copy = MakeCopy();
    // The copy was never stored in a slot, so it is deleted at once rather than queued.
    if (!copy->IsLoaded()) {
        delete copy;
        return fail();
    }
    copy->SetEndEvent(endEvent);
    manager.StoreInSlot(handle, copy);
    // Stop posts the end event the copy now holds, leaves the slot and queues the copy for
    // deletion. So fail() is not called, and the event is not posted twice.
    if (!copy->PlayInternal(start)) {
        copy->Stop();
        return 0;
    }
    return handle;
}

bool TGSound::PlayInternal(bool start) {
    TGProfileScope scope("TGSound::PlayInternal");
    if (source_ == nullptr) {
        return false;
    }
    if (start) {
        source_->SetPlayPosition(GetStartPosition());
    }
    // The source never loops a stream; the manager's Update restarts a looping stream once it
    // stops playing.
    source_->SetLoop(loop_ && !streamed_);
    // Applies the envelope and placement before playback begins.
    Update(true);
    return source_->Play();
}

bool TGSound::Stop() {
    TGProfileScope scope("TGSound::Stop");
    TGSoundManager& manager = TGSoundManager::Instance();
    if (source_ != nullptr && source_->GetStatus() == SgSource::kStatusPlaying) {
        source_->Stop();
    }
    // A copy gives back its source and handle at once; the object itself is freed later by the
    // manager.
    if (singleShot_) {
        Unload();
    }
    // The id is cleared before posting, so a second Stop cannot post the event again.
    if (endEventId_ != 0) {
        TGEvent* event = TGEvent::FindEventById(endEventId_);
        endEventId_ = 0;
        if (event != nullptr) {
            TGEventManager::Instance().PostEvent(event);
        }
    }
    // LeaveSlot succeeds only if the slot still holds this sound; only then is a copy queued for
    // deletion.
    if (playHandle_ != 0 && manager.LeaveSlot(this)) {
        playHandle_ = 0;
        if (singleShot_) {
            manager.AddPendingDelete(this);
        }
    }
    // Deletion by name is posted to the manager instead of done inside Stop, because it deletes
    // the named sound and its copies, which may include this one.
    if (unloadAfterStop_) {
        TGTRACE(TGSOUND, "Unloading single-shot sound \"%s\"...\n", soundName_.c_str());
        auto* event = new TGStringEvent();
        event->SetEventId(TGSoundManager::EVENT_DELETE_SOUND);
        event->SetString(TGString(soundName_.c_str()));
        event->SetDestination(&manager);
        TGEventManager::Instance().PostEvent(event);
    }
    return true;
}

std::int32_t TGSound::IsDone() const {
    if (!loaded_) {
        return kNotLoaded;
    }
    // A named sound never plays itself, so it counts as done.
    if (!singleShot_ || source_ == nullptr) {
        return kDone;
    }
    switch (source_->GetStatus()) {
        case SgSource::kStatusDone:
        case SgSource::kStatusStopped:
            return kDone;
        case SgSource::kStatusPlaying:
            return kPlaying;
        default:
            return kOther;
    }
}

void TGSound::SetEndEvent(TGEvent* event) {
    // Only the id is kept; the event is looked up again when it is posted or dropped.
    DropEndEvent();
    endEventId_ = event != nullptr ? event->GetObjectId() : 0;
}

void TGSound::DropEndEvent() {
    if (endEventId_ == 0) {
        return;
    }
    TGEvent* event = TGEvent::FindEventById(endEventId_);
    endEventId_ = 0;
    // An event still in use or already queued is left alone, so its other holders keep it.
    if (event != nullptr && event->GetUseCount() == 0 && !TGEventManager::Instance().IsQueued(event)) {
        event->Release();
    }
}

bool TGSound::SetVolume(float volume) {
    volume_ = volume;
    const TGSoundManager& manager = TGSoundManager::Instance();
    // Example: master 0.8, own volume 0.5 and an effect at effects volume 0.5, with no ducking,
    // gives 0.2.
    float w = manager.GetMasterVolume() * volume;
    // Voice takes precedence over effect; a switched-off category mutes the sound rather than
    // leaving it unscaled.
    if (voice_) {
        w = manager.AreVoicesEnabled() ? manager.GetVoiceVolume() * w : 0.0f;
    } else if (effect_) {
        w = manager.AreEffectsEnabled() ? manager.GetEffectsVolume() * w : 0.0f;
    }
    // Applied on top of the voice or effect scale and gated by the effects switch.
    if (fourth_) {
        w = manager.AreEffectsEnabled() ? manager.GetFourthVolume() * w : 0.0f;
    }
    // Only voices escape ducking; the manager's Update sets the duck factor.
    if (!voice_) {
        w *= manager.GetDuckFactor();
    }
    // The own volume is stored even without a source, so Load can apply it later.
    if (source_ == nullptr) {
        return false;
    }
    return source_->SetVolume(w);
}

bool TGSound::SetDistances(float minDistance, float maxDistance) {
    minDistance_ = minDistance;
    maxDistance_ = maxDistance;
    return source_ != nullptr && source_->SetDistances(minDistance, maxDistance);
}

void TGSound::SetCone(float innerAngle, float outerAngle, float outerVolume) {
    // Unchanged values return early and skip the source call.
    if (innerAngle == coneInner_ && outerAngle == coneOuter_ && outerVolume == coneOuterVolume_) {
        return;
    }
    coneInner_ = innerAngle;
    coneOuter_ = outerAngle;
    coneOuterVolume_ = outerVolume;
    if (source_ != nullptr) {
        source_->SetCone(innerAngle, outerAngle, outerVolume);
    }
}

void TGSound::SetPosition(const SgVector3& position) {
    position_ = position;
    node_->SetLocalTranslation(position);
}

SgVector3 TGSound::GetPosition() const { return node_->GetLocalTranslation(); }

void TGSound::SetVelocity(const SgVector3& velocity) {
    velocity_ = velocity;
    node_->SetLocalVelocity(velocity);
}

SgVector3 TGSound::GetVelocity() const { return node_->GetLocalVelocity(); }

void TGSound::SetPlaybackRateFactor(float factor) {
    rateFactor_ = factor;
    if (source_ != nullptr && source_->GetFileRate() > 0) {
        source_->SetPlaybackRate(static_cast<std::int32_t>(static_cast<float>(source_->GetFileRate()) * factor));
    }
}

float TGSound::GetPlaybackRateFactor() {
    if (source_ != nullptr && source_->GetFileRate() > 0) {
        rateFactor_ = static_cast<float>(source_->GetPlaybackRate()) / static_cast<float>(source_->GetFileRate());
    }
    return 1.0f;
}

void TGSound::SetStartPosition(float seconds) {
    hasStartPosition_ = true;
    startPosition_ = seconds;
    if (source_ != nullptr) {
        source_->SetPlayPosition(seconds);
    }
}

float TGSound::GetPlayPosition() const { return source_ != nullptr ? source_->GetPlayPosition() : 0.0f; }

void TGSound::Pause() {
    if (!singleShot_ || source_ == nullptr) {
        return;
    }
    // paused_ keeps the manager's Update and AllocateSlot from treating the stopped source as
    // finished.
    paused_ = true;
    source_->Stop();
}

void TGSound::Resume() {
    if (!singleShot_ || source_ == nullptr) {
        return;
    }
    paused_ = false;
    source_->Resume();
}

void TGSound::AddEnvelopePoint(float time, float volume) {
    // upper_bound puts a new point after points with the same time; example: times 0, 1, 2 plus a
    // new 1 give 0, 1, new 1, 2.
    auto at = std::upper_bound(envelope_.begin(), envelope_.end(), time,
                               [](float t, const EnvelopePoint& p) { return t < p.time; });
    envelope_.insert(at, {time, volume});
}

void TGSound::SetGroup(const char* group) {
    if (group != nullptr) {
        group_ = group;
    } else {
        group_.reset();
    }
}

void TGSound::SetDisabled(bool disabled) {
    disabled_ = disabled;
    // Stop also posts any end event and, for a copy, frees its slot.
    if (disabled) {
        Stop();
        if (singleShot_ && loaded_) {
            Unload();
        }
    }
}

bool TGSound::AttachToNode(SgNode* parent) {
    // Detaches first, so the node never has two parents; a null parent leaves it detached and
    // returns false.
    if (node_->GetParent() != nullptr) {
        DetachFromNode();
    }
    return parent != nullptr && parent->AttachChild(node_);
}

bool TGSound::DetachFromNode() {
    SgNode* parent = node_->GetParent();
    if (parent == nullptr) {
        TGTRACE(TGSOUND, "Warning: TGSound::DetachFromNode with no parent.\n");
        return false;
    }
    // keep holds the node while the parent lets go of it.
    SgPointer<SgNode> keep = node_;
    parent->DetachChild(node_);
    return true;
}

void TGSound::Update(bool update3D) {
    UpdateEnvelope();
    if (update3D) {
        UpdatePlacement();
    }
}

// Drops the points already passed but keeps the last of them at the front, then interpolates
// between the first two points.
void TGSound::UpdateEnvelope() {
    if (envelope_.empty() || source_ == nullptr) {
        return;
    }
    const float t = source_->GetPlayPosition();
    std::size_t last = 0;
    bool passed = false;
    for (std::size_t i = 0; i < envelope_.size(); ++i) {
        if (envelope_[i].time <= t) {
            last = i;
            passed = true;
        }
    }
    float volume;
    // Before the first point is reached, that point's volume applies.
    if (!passed) {
        volume = envelope_.front().volume;
    } else {
        // Example: points (0,1) and (2,0) at t = 1 keep both and give 0.5; at t = 3 the first is
        // erased, and the volume of the one point left, 0, is used.
        envelope_.erase(envelope_.begin(), envelope_.begin() + static_cast<std::ptrdiff_t>(last));
        // A lone point, or two points at the same time, gives a step, which also avoids dividing
        // by zero.
        if (envelope_.size() == 1 || envelope_[1].time == envelope_[0].time) {
            volume = envelope_.size() == 1 ? envelope_[0].volume : envelope_[1].volume;
        } else {
            const EnvelopePoint& a = envelope_[0];
            const EnvelopePoint& b = envelope_[1];
            // Clamped at 1, so the volume never goes past the second point's.
            const float f = std::min(1.0f, (t - a.time) / (b.time - a.time));
            volume = a.volume + (b.volume - a.volume) * f;
        }
    }
    // Once the final point is reached and applied, the envelope is emptied, so later updates leave
    // the volume alone.
    if (envelope_.size() == 1 && envelope_[0].volume == volume) {
        envelope_.clear();
    }
    SetVolume(volume);
}

// Converts the node's world placement into the region's frame. Translation and velocity use the
// transposed region rotation, and rotation uses the transposed region rotation times the node's.
void TGSound::UpdatePlacement() {
    if (source_ == nullptr || node_ == nullptr) {
        return;
    }
    SgVector3 regionPosition;
    SgMatrix3x3 regionRotation;
    if (region_ != nullptr) {
        regionPosition = region_->GetPosition();
        regionRotation = region_->GetRotation();
    } else if (is3D_) {
        TGTRACE(TGSOUND, "3D sound (%s) has no Region, in Update.\n", soundName_.c_str());
    }
    // Refreshes the node's world transform before it is read.
    node_->Update(0.0f, false);
    const SgVector3 relative = regionRotation.Transpose() * (node_->GetWorldTranslation() - regionPosition);
    source_->SetLocalTranslation(relative);
    source_->SetLocalRotation(regionRotation.TransposeTimes(node_->GetWorldRotation()));
    source_->SetLocalVelocity(regionRotation.Transpose() * node_->GetWorldVelocity());
    source_->Update(0.0f, false);
    if (is3D_) {
        source_->Update3D();
    }
}
