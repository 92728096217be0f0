/*
 * Owns the named sounds by name, a table of playing slots holding single-shot copies, a queue of
 * stopped copies awaiting deletion, and a reference-counted cache of file data. A play handle
 * encodes a slot index plus a base that grows in whole multiples of the slot count. An old handle
 * thus goes stale once its slot is reused after a base change. Update restarts looping streams,
 * stops finished copies, ducks non-voice sounds while a voice plays, and then frees the queued
 * copies. Volume changes are pushed to every playing copy.
 */
#include "audio/sound/TGSoundManager.h"

#include <algorithm>
#include <cstring>

#include "audio/objects/SgSoundSystem.h"
#include "audio/sound/TGSound.h"
#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGStringEvent.h"
#include "framework/trace/TGTrace.h"

namespace {
// Example: 1.5 becomes 1 and -0.2 becomes 0.
float ClampVolume(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

TGSoundManager& TGSoundManager::Instance() {
    // Kept to the end of the program: sounds and events may still name it during exit.
    static TGSoundManager* manager = new TGSoundManager();
    return *manager;
}

TGSoundManager::TGSoundManager(std::uint32_t objectId) : TGEventHandlerObject(objectId) {
    // Lets the handle manager clear every sound through this manager.
    handles_.SetDeleteAllSounds([this] { DeleteAllSounds(); });
}

TGSoundManager::~TGSoundManager() { Shutdown(); }

TGEventHandlerTable& TGSoundManager::ClassHandlerTable() {
    static TGEventHandlerTable table(&TGEventHandlerObject::ClassHandlerTable());
    return table;
}

TGEventHandlerTable* TGSoundManager::GetClassHandlerTable() const { return &ClassHandlerTable(); }

bool TGSoundManager::RegisterHandlers() {
    return RegisterHandlerFunction(&TGMemberHandler<&TGSoundManager::HandleDeleteSoundEvent>, kDeleteSoundHandlerName);
}

bool TGSoundManager::Startup(void* window, const char* redistDirectory) {
    if (!handles_.Startup(window, redistDirectory)) {
        return false;
    }
    // One slot per slot count of the handle manager; SetSlotCount also moves the handle base.
    SetSlotCount(handles_.GetSlotCount());
    return true;
}

void TGSoundManager::Shutdown() {
    if (!handles_.IsStarted()) {
        return;
    }
    handles_.Shutdown();
    DeleteAllSounds();
}

TGSound* TGSoundManager::FindSound(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    auto it = names_.find(name);
    return it != names_.end() ? it->second : nullptr;
}

std::uint32_t TGSoundManager::PlaySound(const char* name) {
    if (!IsStarted()) {
        return 0;
    }
    TGSound* sound = FindSound(name);
    if (sound == nullptr) {
        return 0;
    }
    // Only a sound never tried is traced; PlayAndNotify loads it, and a known failure just returns
    // 0.
    if (!sound->IsLoaded() && !sound->HasLoadFailed()) {
        TGTRACE(TGSOUND, "SOUND WARNING: Sound \"%s\" (filename %s) was not preloaded.  Loading now.\n",
                sound->GetName().c_str(), sound->GetFileName().c_str());
    }
    return sound->PlayAndNotify(nullptr, true);
}

TGSound* TGSoundManager::GetSoundByHandle(std::uint32_t handle) const {
    if (handle == 0 || !IsStarted() || slots_.empty()) {
        return nullptr;
    }
    // The base is a multiple of the slot count, so this gives the slot index. Example: 4 slots,
    // base 8, slot 2 gives handle 11, and (11 - 1) % 4 = 2. The play handle check then rejects a
    // stale handle.
    TGSound* sound = slots_[(handle - 1) % slots_.size()];
    return sound != nullptr && sound->GetPlayHandle() == handle ? sound : nullptr;
}

bool TGSoundManager::StopSoundByHandle(std::uint32_t handle) {
    if (TGSound* sound = GetSoundByHandle(handle)) {
        sound->Stop();
    }
    return true;
}

TGSound* TGSoundManager::FindPlayingByName(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    // Returns the first match in slot order.
    for (TGSound* sound : slots_) {
        if (sound != nullptr && sound->GetName() == name) {
            return sound;
        }
    }
    return nullptr;
}

bool TGSoundManager::StopAllPlayingByName(const char* name) {
    for (TGSound* sound : slots_) {
        if (sound != nullptr && name != nullptr && sound->GetName() == name) {
            sound->Stop();
        }
    }
    return true;
}

bool TGSoundManager::StopAllPlayingByGroup(const char* group) {
    // Stop empties the slot it is called for, so the table is walked by index.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        TGSound* sound = slots_[i];
        if (sound == nullptr) {
            continue;
        }
        const char* own = sound->GetGroup();
        // A null group matches copies that have no group.
        const bool match = group == nullptr ? own == nullptr : (own != nullptr && std::strcmp(own, group) == 0);
        if (match) {
            sound->Stop();
        }
    }
    return true;
}

void TGSoundManager::DeleteGroup(const char* group) {
    StopAllPlayingByGroup(group);
    // Frees the copies just stopped before the named sounds go.
    FreePendingDeletes();
    // Collected first, because each destructor erases its sound from names_ during the walk.
    std::vector<TGSound*> doomed;
    for (auto& [name, sound] : names_) {
        const char* own = sound->GetGroup();
        // A null group deletes no named sound, though the ungrouped copies were stopped above.
        if (group != nullptr && own != nullptr && std::strcmp(own, group) == 0) {
            doomed.push_back(sound);
        }
    }
    for (TGSound* sound : doomed) {
        delete sound;
    }
}

bool TGSoundManager::DeleteSoundByName(const char* name) {
    // Frees queued copies of this name even when no named sound exists.
    FreePendingDeletes(name);
    TGSound* sound = FindSound(name);
    if (sound == nullptr) {
        return false;
    }
    // Stopping queues the playing copies, which the second pass frees before the named sound is
    // deleted.
    StopAllPlayingByName(name);
    FreePendingDeletes(name);
    delete sound;
    return true;
}

void TGSoundManager::DeleteAllSounds() {
    for (TGSound* sound : slots_) {
        if (sound != nullptr) {
            sound->Stop();
        }
    }
    FreePendingDeletes();
    // Each destructor erases its own entry, so the loop takes the new first entry each time and
    // ends when the map is empty.
    while (!names_.empty()) {
        delete names_.begin()->second;
    }
}

void TGSoundManager::RemoveSoundFromNameMap(TGSound* sound) {
    auto it = names_.find(sound->GetName());
    // AddSoundToNameMap lets a later sound of the same name replace the entry, so an older one
    // leaves the map alone when destroyed.
    if (it == names_.end() || it->second != sound) {
        TGTRACE(TGSOUND, "TGSoundManager::RemoveSoundFromNameMap called on nonexistant sound %s.\n",
                sound->GetName().c_str());
        return;
    }
    names_.erase(it);
}

void TGSoundManager::AddSoundToNameMap(TGSound* sound) { names_[sound->GetName()] = sound; }

void TGSoundManager::SetMasterVolume(float volume) {
    master_ = ClampVolume(volume);
    if (IsStarted()) {
        ReapplyVolumes();
    }
}

void TGSoundManager::SetEffectsVolume(float volume) {
    effects_ = ClampVolume(volume);
    if (IsStarted()) {
        ReapplyVolumes();
    }
}

void TGSoundManager::SetVoiceVolume(float volume) {
    voice_ = ClampVolume(volume);
    if (IsStarted()) {
        ReapplyVolumes();
    }
}

// Not pushed at once; Update applies it the next time it moves the duck factor.
void TGSoundManager::SetDuckVolume(float level) { duckLevel_ = ClampVolume(level); }

// Each copy recomputes its source volume from its stored own volume with the current factors.
void TGSoundManager::ReapplyVolumes() {
    for (TGSound* sound : slots_) {
        if (sound != nullptr) {
            sound->SetVolume(sound->GetVolume());
        }
    }
}

void TGSoundManager::Update(bool update3D) {
    if (!IsStarted()) {
        return;
    }
    bool voicePlaying = false;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        TGSound* sound = slots_[i];
        if (sound == nullptr) {
            continue;
        }
        // The source does not loop a stream, so a looping stream that is not paused is restarted
        // from its start position whenever it stops.
        if (sound->IsStreamed() && sound->GetLoop()) {
            if (!sound->IsPaused() && sound->IsDone() != TGSound::kPlaying) {
                sound->PlayInternal(true);
            }
            // A looping stream that plays counts like any other playing sound.
            if (update3D) {
                sound->Update(true);
            }
            if (sound->IsVoice()) {
                voicePlaying = true;
            }
            continue;
        }
        // A finished copy is stopped, which empties its slot and queues it for deletion at the end
        // of this call.
        if (!sound->IsPaused() && sound->IsDone() != TGSound::kPlaying) {
            sound->Stop();
            continue;
        }
        if (update3D) {
            sound->Update(true);
        }
        if (sound->IsVoice()) {
            voicePlaying = true;
        }
    }
    // The duck step reaches its bound at once: the others drop to the duck level in the frame a
    // voice is found playing and come back in the first frame without one.
    if (voicePlaying && duckFactor_ > duckLevel_) {
        // Example: at duck level 0.3, a non-voice sound scaled to 0.6 drops to 0.18 while a voice
        // plays.
        duckFactor_ = duckLevel_;
        ReapplyVolumes();
    } else if (!voicePlaying && duckFactor_ < 1.0f) {
        duckFactor_ = 1.0f;
        ReapplyVolumes();
    }
    // Queued copies are freed only after the walk, since Stop in the loop queues copies rather
    // than deleting them.
    FreePendingDeletes();
    if (SgSoundSystem* system = SgSoundSystem::Existing()) {
        system->Update(true);
    }
}

// Takes at once the first empty or finished slot whose handle has not been handed out since the
// last base change. Failing that it takes the last empty or finished slot seen, then the
// lowest-priority playing copy, but only when the new priority is strictly higher.
std::uint32_t TGSoundManager::AllocateSlot(TGSound* copy, float priority) {
    if (slots_.empty()) {
        return 0;
    }
    int candidate = -1;
    int taken = -1;
    int lowest = -1;
    // Starts at 1, so a playing copy of priority 1 or more is never displaced.
    float lowestPriority = 1.0f;
    for (std::size_t i = 0; i < slots_.size() && taken < 0; ++i) {
        const int index = static_cast<int>(i);
        TGSound* sound = slots_[i];
        if (sound == nullptr) {
            candidate = index;
            if (used_[i] == 0) {
                taken = index;
            }
            continue;
        }
        // Lets a copy that already holds a slot get that slot back.
        if (sound == copy) {
            taken = index;
            continue;
        }
        // Paused copies are never reused.
        if (!sound->IsPaused() && sound->IsDone() != TGSound::kPlaying) {
            candidate = index;
            if (used_[i] == 0) {
                taken = index;
                continue;
            }
        }
        if (sound->GetPriority() < lowestPriority) {
            lowestPriority = sound->GetPriority();
            lowest = index;
        }
    }
    int chosen = taken >= 0 ? taken : candidate;
    if (chosen < 0) {
        // Equal priority loses: 0.5 against a lowest of 0.5 returns 0.
        if (lowest < 0 || !(priority > lowestPriority)) {
            return 0;
        }
        chosen = lowest;
    }
    // Reusing a slot whose handle is still out would repeat that handle, so the base moves on by
    // the slot count. Example: with 4 slots and base 8, slot 2 had handle 11 and now gets 15.
    if (used_[static_cast<std::size_t>(chosen)] != 0) {
        // Every handle handed out before becomes stale.
        handleBase_ += static_cast<std::uint32_t>(slots_.size());
        std::fill(used_.begin(), used_.end(), 0);
    }
    if (TGSound* old = slots_[static_cast<std::size_t>(chosen)]; old != nullptr && old != copy) {
        // The displaced copy is stopped, which posts its end event and queues it for deletion.
        old->Stop();
    }
    // Stays empty until StoreInSlot; used_ marks the handle as handed out.
    slots_[static_cast<std::size_t>(chosen)] = nullptr;
    used_[static_cast<std::size_t>(chosen)] = 1;
    return handleBase_ + 1 + static_cast<std::uint32_t>(chosen);
}

void TGSoundManager::StoreInSlot(std::uint32_t handle, TGSound* copy) {
    // Same index mapping as GetSoundByHandle.
    slots_[(handle - 1) % slots_.size()] = copy;
    copy->SetPlayHandle(handle);
}

bool TGSoundManager::LeaveSlot(TGSound* copy) {
    if (copy->GetPlayHandle() == 0 || slots_.empty()) {
        return false;
    }
    // Only the slot still holding this copy is emptied, so a stale handle never clears a newer
    // copy.
    TGSound*& slot = slots_[(copy->GetPlayHandle() - 1) % slots_.size()];
    if (slot != copy) {
        return false;
    }
    slot = nullptr;
    copy->SetPlayHandle(0);
    return true;
}

void TGSoundManager::AddPendingDelete(TGSound* copy) {
    // Duplicates are ignored, so a copy is never deleted twice.
    if (std::find(pendingDeletes_.begin(), pendingDeletes_.end(), copy) == pendingDeletes_.end()) {
        pendingDeletes_.push_back(copy);
    }
}

void TGSoundManager::FreePendingDeletes(const char* name) {
    std::vector<TGSound*> doomed;
    // A null name frees every queued copy; matching copies leave the queue before any is deleted.
    for (auto it = pendingDeletes_.begin(); it != pendingDeletes_.end();) {
        if (name == nullptr || (*it)->GetName() == name) {
            doomed.push_back(*it);
            it = pendingDeletes_.erase(it);
        } else {
            ++it;
        }
    }
    for (TGSound* sound : doomed) {
        delete sound;
    }
}

void TGSoundManager::SetSlotCount(std::int32_t count) {
    // Moves the base past every handle of the old table, so none of them stays valid.
    handleBase_ += static_cast<std::uint32_t>(slots_.size());
    for (TGSound* sound : slots_) {
        if (sound != nullptr) {
            sound->Stop();
        }
    }
    // A negative count gives an empty table, in which AllocateSlot always returns 0.
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    slots_.assign(n, nullptr);
    used_.assign(n, 0);
    // Rounds the base up to a multiple of the new count, so (handle - 1) modulo the count gives
    // the slot. Example: base 32 with 12 slots becomes 36.
    if (n > 0) {
        handleBase_ = (handleBase_ + static_cast<std::uint32_t>(n) - 1) / static_cast<std::uint32_t>(n) *
                      static_cast<std::uint32_t>(n);
    }
}

TGSoundFileEntry* TGSoundManager::AcquireFile(const char* fileName) {
    auto it = cache_.find(fileName);
    if (it != cache_.end()) {
        ++it->second->references;
        return it->second;
    }
    auto data = platform::sound::GetSoundLibrary().FileRead(fileName);
    // An empty file counts as a failure and is not cached.
    if (!data || data->empty()) {
        return nullptr;
    }
    // Starts with one reference, held by the caller.
    auto* entry = new TGSoundFileEntry{1, std::move(*data), fileName};
    cachedBytes_ += entry->data.size();
    cache_[fileName] = entry;
    return entry;
}

void TGSoundManager::ReleaseFile(TGSoundFileEntry* entry) {
    // The entry stays findable for as long as anyone holds it, so a file is never cached twice.
    if (entry == nullptr || --entry->references > 0) {
        return;
    }
    cache_.erase(entry->fileName);
    cachedBytes_ -= entry->data.size();
    delete entry;
}

void TGSoundManager::HandleDeleteSoundEvent(TGEvent* event) {
    if (auto* text = TGObjectCast<TGStringEvent>(event)) {
        // A missing narrow string becomes an empty name.
        const std::string name = text->GetString().GetNarrow() != nullptr ? text->GetString().GetNarrow() : "";
        DeleteSoundByName(name.c_str());
    }
    // Passed on whether or not the event was a string event.
    CallNextHandler(event);
}
