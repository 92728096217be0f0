#pragma once
// A scene object that plays one sample or stream of the sound library and, as a 3D sample, follows
// its world transform. Sources enter the sound system's list at construction; the list holds a
// reference, so a source lives until SgSoundSystem::RemoveSource takes it out.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/objects/SgSoundResult.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgAVObject.h"
#include "platform/sound/SoundLibrary.h"

class SgProvider_Info;

class SgSource : public SgAVObject {
    SG_DECLARE_CLASS(SgSource, SgAVObject)

public:
    enum Kind : std::uint32_t { k3DSample = 0, k2DSample = 1, kStream = 2 };

    // The library's status as the source reports it.
    enum Status : std::int32_t {
        kStatusDone = 0,
        kStatusPlaying = 1,
        kStatusStopped = 2,
        kStatusFree = 3,
        kStatusStarted = 4,
        kStatusUnknown = 6,  // also: not loaded
    };

    // Bits of the flags word above the SgAVObject's bits 0-2.
    static constexpr std::uint16_t kConeSetBit = 0x0008;
    static constexpr std::uint16_t kLoadedBit = 0x0010;
    static constexpr std::uint16_t kLoopBit = 0x0020;
    static constexpr std::uint16_t kStreamedBit = 0x0040;

    // Registers with the sound system; kind 2 sets the streamed bit.
    explicit SgSource(std::uint32_t kind = k3DSample);
    // Unloads, then leaves the sound system's list.
    ~SgSource() override;

    // --- File and loading ---
    // Takes a new file name (null: none) and provider. The same name while a handle is held
    // changes nothing; another name unloads first. A 3D source without a handle opens the given
    // provider when it is not open.
    void SetFilename(const char* fileName, SgProvider_Info* provider);
    // Loads sound data on the caller's handle: a 2D sample (kind 1) or a 3D sample (kind 0). PCM
    // WAV goes to the handle as it is, ADPCM WAV and MP3 are decoded first and kept by the source.
    // A failure for the wrong kind, a null handle, data already loaded (reported), an unknown file
    // type or data the library refuses.
    SgSoundResult Load2D(std::span<const std::uint8_t> data, platform::sound::SampleHandle handle);
    SgSoundResult Load3D(std::span<const std::uint8_t> data, platform::sound::Sample3DHandle handle);
    // Opens the file name as a stream (kind 2 only); a reported failure otherwise.
    SgSoundResult LoadStreamed();
    // Stops using the handle (a stream is paused and closed) and frees decoded data.
    void Unload();
    bool IsLoaded() const { return (GetFlags() & kLoadedBit) != 0 && handle_ != 0; }

    // --- Playing ---
    // Endless when the loop bit is set, else once. False when not loaded.
    bool Play();
    // Stop is a pause; resume carries on.
    bool Stop();
    bool Resume();
    Status GetStatus() const;
    // 0..1, clamped; kept as volume x 127 in whole steps. False without a handle.
    bool SetVolume(float volume);
    // The library's volume / 127; 0 without a handle.
    float GetVolume() const;
    // Samples per second. False (0) without a handle.
    bool SetPlaybackRate(std::int32_t rate);
    std::int32_t GetPlaybackRate() const;
    // Seconds from the start.
    bool SetPlayPosition(float seconds);
    float GetPlayPosition() const;

    // --- 3D (3D samples holding a handle; otherwise setters answer false and getters leave their
    // outputs untouched) ---
    bool SetDistances(float minDistance, float maxDistance);
    bool GetDistances(float& minDistance, float& maxDistance) const;
    // Angles in degrees, the outer volume 0..1; sets the cone bit.
    bool SetCone(float innerAngle, float outerAngle, float outerVolume);
    bool GetCone(float& innerAngle, float& outerAngle, float& outerVolume) const;
    // Pushes the world position, scaled velocity and (with a cone) the orientation.
    void Update3D();

    // --- Fields ---
    std::uint32_t GetKind() const { return kind_; }
    std::int32_t GetFileRate() const { return fileRate_; }
    const char* GetFileName() const { return fileName_ ? fileName_->c_str() : nullptr; }
    const char* GetBareFileName() const { return bareFileName_ ? bareFileName_->c_str() : nullptr; }
    SgProvider_Info* GetProvider() const { return provider_; }
    platform::sound::Handle GetHandle() const { return handle_; }
    bool GetLoop() const { return (GetFlags() & kLoopBit) != 0; }
    void SetLoop(bool loop);
    const SgVector3& GetForward() const { return forward_; }
    const SgVector3& GetUp() const { return up_; }
    void SetForward(const SgVector3& forward) { forward_ = forward; }
    void SetUp(const SgVector3& up) { up_ = up; }

    // --- Engine object operations ---
    // A new 3D-kind source with the SgAVObject part, kind, file name, provider and vectors, and
    // the cone, distances and volume handed to its setters (which act once it holds a handle).
    SgObject* CreateClone() override;
    // Record after the SgAVObject part: kind, file name, provider name (kind 0 only), forward, up,
    // cone (inner, outer, outer volume), distances (min, max), a reserved byte, volume, a reserved
    // float. A record never brings a handle: the loaded bit is cleared.
    void LoadFromStream(SgStream& stream) override;
    // The same fields; cone, distances and volume as the handle reports them, or without a handle
    // as last given to the setters; the reserved fields are written as 0.
    void SaveToStream(SgStream& stream) override;
    // The SgAVObject test, kind, provider record, file names, vectors, loop bit, cone, distances
    // and volume (as saved).
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

    // The stream's create function: a new 3D-kind source loads its record; one whose record fails
    // leaves the sound system's list again, so a bad file leaves no source behind.
    static void CreateFromStream(SgStream& stream);

private:
    struct Placement {
        float coneInner = 360.0f;
        float coneOuter = 360.0f;
        float coneOuterVolume = 1.0f;
        float minDistance = 1.0f;
        float maxDistance = 1000.0f;
        float volume = 1.0f;
    };
    // The values a record carries: read from the handle when there is one.
    Placement CurrentPlacement() const;
    bool LoadSample(std::span<const std::uint8_t> data, platform::sound::Handle handle, bool is3D);
    bool Has3DHandle() const { return kind_ == k3DSample && handle_ != 0; }
    void SetFlagBit(std::uint16_t bit, bool on);

    std::int32_t fileRate_ = 0;
    std::optional<std::string> fileName_;
    std::optional<std::string> bareFileName_;
    std::uint32_t kind_ = k3DSample;
    // Counted, so that a source never points at a provider record the system has let go.
    SgPointer<SgProvider_Info> provider_;
    platform::sound::Handle handle_ = 0;
    std::vector<std::uint8_t> ownedData_;
    std::uint32_t bytesPerFrame_ = 0;
    SgVector3 forward_{-1.0f, 0.0f, 0.0f};
    SgVector3 up_{0.0f, 1.0f, 0.0f};
    Placement given_;
};
