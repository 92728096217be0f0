#pragma once
// One named sound of kind 2D, 3D or streamed, or a single-shot copy of one made for one play. A
// sound plays over an engine source (SgSource) and keeps an own scene node that places it; a copy
// sits in one of the sound manager's playing slots while it plays and is freed after it stopped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/objects/SgSource.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgNode.h"
#include "platform/sound/SoundLibrary.h"

class TGEvent;
class TGSoundRegion;
struct TGSoundFileEntry;

class TGSound {
public:
    enum Flags : std::uint32_t { kFlag3D = 1, kFlagStreamed = 2, kFlagDoNotLoad = 4 };
    // Answers of IsDone.
    enum DoneState : std::int32_t { kPlaying = 0, kDone = 1, kNotLoaded = 2, kOther = 3 };

    // Copies the names, makes the own node, loads at once unless kFlagDoNotLoad is set, and enters
    // the sound in the manager's name map (a single-shot copy is never entered).
    TGSound(const char* fileName, const char* soundName, std::uint32_t flags, bool singleShot = false);
    // A playing sound is stopped through its handle first (traced); then it is unloaded, leaves
    // its region, node and the name map, and gives back its file-cache reference.
    ~TGSound();
    TGSound(const TGSound&) = delete;
    TGSound& operator=(const TGSound&) = delete;

    // --- Loading ---
    // A named sound keeps its file data (2D and 3D) or checks that its stream opens; a copy also
    // takes a source and a handle from the pools. The loaded flag; a failure stays failed.
    bool Load();
    // Gives back the source and the handle (a named sound also its file data).
    void Unload();
    bool IsLoaded() const { return loaded_; }
    bool HasLoadFailed() const { return loadFailed_; }

    // --- Playing ---
    // A new single-shot copy plays in a slot; its play handle, or 0 when it could not start (the
    // event, when given, is then posted at once). The event is posted when the copy stops.
    std::uint32_t Play(bool start) { return PlayAndNotify(nullptr, start); }
    std::uint32_t PlayAndNotify(TGEvent* endEvent, bool start);
    // With the start flag the source rewinds to the start position; then the sound is updated once
    // and the source plays. The source's play result.
    bool PlayInternal(bool start);
    // Stops the source, unloads a copy, posts the end-of-play event and leaves the slot. Always true.
    bool Stop();
    // 2 not loaded, 1 a named sound or a copy whose source is done or stopped, 0 playing, 3 else.
    std::int32_t IsDone() const;
    // Envelope and 3D placement (the latter only with update3D).
    void Update(bool update3D);

    // --- Volume and placement ---
    // Stores v as the own volume and gives the source v scaled by the manager's factors; false
    // without a source.
    bool SetVolume(float volume);
    float GetVolume() const { return volume_; }
    bool SetDistances(float minDistance, float maxDistance);
    void SetCone(float innerAngle, float outerAngle, float outerVolume);
    void SetPosition(const SgVector3& position);
    SgVector3 GetPosition() const;
    void SetVelocity(const SgVector3& velocity);
    SgVector3 GetVelocity() const;
    // The source's rate becomes the file's own rate x factor.
    void SetPlaybackRateFactor(float factor);
    float GetPlaybackRateFactor();
    // Seconds; remembered until a source exists.
    void SetStartPosition(float seconds);
    float GetStartPosition() const { return hasStartPosition_ ? startPosition_ : 0.0f; }
    // Seconds the source has played (0 without a source).
    float GetPlayPosition() const;
    // Only for copies with a source.
    void Pause();
    void Resume();
    bool IsPaused() const { return paused_; }
    // A volume envelope point {time, volume}; points are kept in time order.
    void AddEnvelopePoint(float time, float volume);
    std::size_t GetEnvelopeSize() const { return envelope_.size(); }

    // --- Membership ---
    void SetGroup(const char* group);
    const char* GetGroup() const { return group_ ? group_->c_str() : nullptr; }
    // Disabling stops the sound and unloads a loaded copy.
    void SetDisabled(bool disabled);
    bool IsDisabled() const { return disabled_; }
    bool AttachToNode(SgNode* parent);
    bool DetachFromNode();
    SgNode* GetNode() const { return node_; }
    TGSoundRegion* GetRegion() const { return region_; }
    void SetRegion(TGSoundRegion* region) { region_ = region; }

    // --- Fields ---
    const std::string& GetName() const { return soundName_; }
    const std::string& GetFileName() const { return fileName_; }
    bool IsSingleShot() const { return singleShot_; }
    bool IsStreamed() const { return streamed_; }
    bool Is3D() const { return is3D_; }
    bool GetLoop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool IsVoice() const { return voice_; }
    void SetVoice(bool voice) { voice_ = voice; }
    bool IsEffect() const { return effect_; }
    void SetEffect(bool effect) { effect_ = effect; }
    bool IsFourthCategory() const { return fourth_; }
    void SetFourthCategory(bool fourth) { fourth_ = fourth; }
    bool GetUnloadAfterStop() const { return unloadAfterStop_; }
    void SetUnloadAfterStop(bool unload) { unloadAfterStop_ = unload; }
    float GetPriority() const { return priority_; }
    void SetPriority(float priority) { priority_ = priority; }
    std::uint32_t GetPlayHandle() const { return playHandle_; }
    void SetPlayHandle(std::uint32_t handle) { playHandle_ = handle; }
    SgSource* GetSource() const { return source_; }
    // The object id of the end-of-play event (0: none).
    std::uint32_t GetEndEventId() const { return endEventId_; }
    void SetEndEvent(TGEvent* event);

    // Live sounds and their estimated memory (428 bytes per loaded sound plus the cached bytes).
    static std::uint32_t GetLiveCount();
    static std::uint64_t GetMemoryEstimate();

private:
    struct EnvelopePoint {
        float time;
        float volume;
    };
    TGSound* MakeCopy();
    void ReleaseHandle();
    void DropEndEvent();
    void UpdateEnvelope();
    void UpdatePlacement();

    std::optional<std::string> group_;
    std::string fileName_;
    std::string soundName_;
    bool effect_ = true;
    bool voice_ = false;
    bool fourth_ = false;
    bool loaded_ = false;
    bool loadFailed_ = false;
    bool singleShot_ = false;
    bool loop_ = false;
    bool streamed_ = false;
    bool is3D_ = false;
    SgPointer<SgSource> source_;
    platform::sound::Handle handle_ = 0;
    SgPointer<SgNode> node_;
    SgVector3 position_;
    SgVector3 velocity_;
    float coneInner_ = 360.0f;
    float coneOuter_ = 360.0f;
    float coneOuterVolume_ = 1.0f;
    float rateFactor_ = 1.0f;
    bool disabled_ = false;
    bool hasStartPosition_ = false;
    float startPosition_ = 0.0f;
    bool paused_ = false;
    bool unloadAfterStop_ = false;
    float minDistance_ = 100.0f;
    float maxDistance_ = 5000.0f;
    float volume_ = 1.0f;
    float priority_ = 0.5f;
    std::vector<EnvelopePoint> envelope_;
    TGSoundFileEntry* fileEntry_ = nullptr;
    std::uint32_t playHandle_ = 0;
    std::uint32_t endEventId_ = 0;
    TGSoundRegion* region_ = nullptr;
};
