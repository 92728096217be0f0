#pragma once
// The one sound manager: every named sound by name, the table of playing slots whose play handles
// address a playing copy, the volume factors (master, effects, voice, a fourth category), voice
// ducking, the sound-file cache and the handle pools it lends from. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio/objects/TGSoundHandleManager.h"
#include "framework/core/TGEventHandlerObject.h"

class TGEvent;
class TGEventHandlerTable;
class TGSound;

// One cached sound file, shared by every sound of that file name; freed with its last reference.
struct TGSoundFileEntry {
    std::int32_t references = 0;
    std::vector<std::uint8_t> data;
    std::string fileName;
};

class TGSoundManager : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 769;
    static constexpr std::int32_t EVENT_DELETE_SOUND = 0x20005;
    static constexpr const char* kDeleteSoundHandlerName = "TGSoundManager::HandleDeleteSoundEvent";

    // The program's manager, made on first use and kept to the end.
    static TGSoundManager& Instance();

    explicit TGSoundManager(std::uint32_t objectId = 0);
    ~TGSoundManager() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "TGSoundManager"; }
    TGEventHandlerTable* GetClassHandlerTable() const override;
    static TGEventHandlerTable& ClassHandlerTable();

    // --- Start-up (the handle manager does the work) ---
    bool Startup(void* window, const char* redistDirectory);
    // Deletes every sound, releases the handles and shuts the sound system down.
    void Shutdown();
    bool IsStarted() const { return handles_.IsStarted(); }
    TGSoundHandleManager& GetHandleManager() { return handles_; }

    // --- Named sounds and playing copies (nothing, 0 or null while not started) ---
    TGSound* FindSound(const char* name) const;
    // Plays a new copy of the named sound; its handle, 0 when unknown or it did not start.
    std::uint32_t PlaySound(const char* name);
    // The playing copy of a live handle; null for 0, a stale handle or when not started.
    TGSound* GetSoundByHandle(std::uint32_t handle) const;
    bool StopSoundByHandle(std::uint32_t handle);
    // The first slot's sound of that name (slot order), or null.
    TGSound* FindPlayingByName(const char* name) const;
    // Stops every slot sound whose name equals (byte-wise); true.
    bool StopAllPlayingByName(const char* name);
    // Stops every slot sound of the group (null: those without a group); true.
    bool StopAllPlayingByGroup(const char* group);
    void DeleteGroup(const char* group);
    // True when a named sound of that name was deleted.
    bool DeleteSoundByName(const char* name);
    void DeleteAllSounds();
    void RemoveSoundFromNameMap(TGSound* sound);
    // Enters a named sound (a sound of the same name already there is replaced in the map).
    void AddSoundToNameMap(TGSound* sound);

    // --- Volumes, clamped to [0, 1]; the three volume setters act only while started and then
    // re-apply every slot sound's volume ---
    void SetMasterVolume(float volume);
    void SetEffectsVolume(float volume);
    void SetVoiceVolume(float volume);
    void SetDuckVolume(float level);
    float GetMasterVolume() const { return master_; }
    float GetEffectsVolume() const { return effects_; }
    float GetVoiceVolume() const { return voice_; }
    float GetFourthVolume() const { return fourth_; }
    float GetDuckLevel() const { return duckLevel_; }
    float GetDuckFactor() const { return duckFactor_; }
    bool AreEffectsEnabled() const { return effectsEnabled_; }
    bool AreVoicesEnabled() const { return voicesEnabled_; }
    void SetEffectsEnabled(bool enabled) { effectsEnabled_ = enabled; }
    void SetVoicesEnabled(bool enabled) { voicesEnabled_ = enabled; }

    // Per frame: restarts looping streams that ended, stops copies that are done, updates the
    // others, ducks or releases the other sounds, frees stopped copies, updates the listener.
    void Update(bool update3D);

    // --- Slots (used by TGSound) ---
    // A slot for a copy of priority p: its play handle, 0 when none can be had.
    std::uint32_t AllocateSlot(TGSound* copy, float priority);
    void StoreInSlot(std::uint32_t handle, TGSound* copy);
    // Empties the slot that holds the copy under its handle; false when it is not there.
    bool LeaveSlot(TGSound* copy);
    void AddPendingDelete(TGSound* copy);
    void FreePendingDeletes(const char* name = nullptr);
    // Rebuilds the slot table with a new count: every slot sound is stopped, the handle base grows.
    void SetSlotCount(std::int32_t count);
    std::int32_t GetSlotCount() const { return static_cast<std::int32_t>(slots_.size()); }
    std::size_t GetNamedCount() const { return names_.size(); }

    // --- The sound-file cache ---
    TGSoundFileEntry* AcquireFile(const char* fileName);
    void ReleaseFile(TGSoundFileEntry* entry);
    std::size_t GetCachedFileCount() const { return cache_.size(); }
    std::uint64_t GetCachedBytes() const { return cachedBytes_; }

    // The delete-sound handler (event 0x20005): deletes the named sound of the event's name.
    void HandleDeleteSoundEvent(TGEvent* event);
    static bool RegisterHandlers();

private:
    void ReapplyVolumes();

    float master_ = 1.0f;
    float effects_ = 1.0f;
    float voice_ = 1.0f;
    float fourth_ = 1.0f;
    bool effectsEnabled_ = true;
    bool voicesEnabled_ = true;
    float duckFactor_ = 1.0f;
    float duckLevel_ = 0.8f;
    std::map<std::string, TGSound*> names_;
    std::vector<TGSound*> slots_;
    std::vector<std::uint8_t> used_;
    std::uint32_t handleBase_ = 0;
    std::vector<TGSound*> pendingDeletes_;
    std::map<std::string, TGSoundFileEntry*> cache_;
    std::uint64_t cachedBytes_ = 0;
    TGSoundHandleManager handles_;
};
