#pragma once
// A sound library that plays nothing: it records every call as a line of text, keeps the state
// the getters read back, and can be scripted (providers with handle limits, failing start-up,
// failing provider opens and stream opens, the status a handle reports). File types, WAV headers
// and decoding are the real ones, so loading behaves as with a device.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sound/SoundLibrary.h"

namespace platform::sound {

class FakeSoundLibrary : public SoundLibrary {
public:
    struct ProviderScript {
        std::string name;
        std::int32_t handleLimit = 64;  // 3D handles it hands out
        std::int32_t openResult = 0;    // what Open3DProvider answers (0 = opened)
    };

    // What the fake keeps of one handle.
    struct Object {
        enum class Kind { Sample2D, Sample3D, Listener, Stream } kind = Kind::Sample2D;
        ProviderHandle provider = 0;
        std::int32_t status = kStatusDone;
        bool hasData = false;
        std::uint32_t fileRate = 0;
        std::uint16_t channels = 0;
        std::int32_t loopCount = 1;
        float seconds = 0.0f;  // how long one pass of the loaded sample lasts
        float played = 0.0f;   // seconds played since the last start (AdvancePlays)
        std::int32_t volume = 127;
        std::int32_t rate = 0;
        std::uint32_t position = 0;  // bytes, or milliseconds for streams
        float minDistance = 1.0f;
        float maxDistance = 1000.0f;
        float coneInner = 360.0f;
        float coneOuter = 360.0f;
        std::int32_t coneOuterVolume = 127;
        float effectsLevel = 0.0f;
        float position3D[3] = {0, 0, 0};
        float velocity[3] = {0, 0, 0};
        float orientation[6] = {0, 0, 1, 0, 1, 0};
        std::string fileName;
    };

    // One software provider with 64 handles, 64 2D handles.
    FakeSoundLibrary();

    // --- Script ---
    std::vector<ProviderScript> providers;
    std::int32_t sampleHandleLimit = 64;
    bool quickStartupFails = false;
    // Stream opens of these file names fail.
    std::set<std::string> failingStreams;

    // --- Recording ---
    std::vector<std::string> calls;
    // Calls whose line starts with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    void ClearCalls() { calls.clear(); }

    // The state of a live handle; null for an unknown or released one.
    Object* Find(Handle handle);
    // Makes a handle report `status` until its next start, stop or resume.
    void SetStatus(Handle handle, std::int32_t status);
    std::size_t LiveHandleCount() const { return objects_.size(); }
    // Lets `seconds` pass for the playing 2D and 3D samples: one that has played all its passes
    // (not an endless loop, loop count 0) reports done, as on a device. Without it plays never end.
    void AdvancePlays(float seconds);
    bool IsProviderOpen(ProviderHandle provider) const { return openProviders_.count(provider) != 0; }
    bool IsStarted() const { return started_; }
    bool IsOutputOpen() const { return outputOpen_; }

    void SetRedistDirectory(const char* directory) override;
    std::int32_t Startup() override;
    void Shutdown() override;
    std::int32_t QuickStartup(std::int32_t useDigital, std::int32_t useMidi, std::uint32_t outputRate,
                              std::int32_t outputBits, std::int32_t outputChannels) override;
    DriverHandle QuickHandles() override;
    void QuickShutdown() override;
    void WaveOutClose(DriverHandle driver) override;
    std::string LastError() const override { return lastError_; }

    bool Enumerate3DProviders(std::uint32_t& iterator, ProviderEntry& entry) override;
    std::int32_t Open3DProvider(ProviderHandle provider) override;
    void Close3DProvider(ProviderHandle provider) override;
    void Set3DSpeakerType(ProviderHandle provider, std::int32_t speakerType) override;
    ListenerHandle Open3DListener(ProviderHandle provider) override;
    void Close3DListener(ListenerHandle listener) override;

    Sample3DHandle Allocate3DSampleHandle(ProviderHandle provider) override;
    void Release3DSampleHandle(Sample3DHandle sample) override;
    void Set3DSampleEffectsLevel(Sample3DHandle sample, float level) override;
    SampleHandle AllocateSampleHandle(DriverHandle driver) override;
    void ReleaseSampleHandle(SampleHandle sample) override;

    std::int64_t FileSize(const char* fileName) override;
    std::optional<std::vector<std::uint8_t>> FileRead(const char* fileName) override;
    std::int32_t FileType(std::span<const std::uint8_t> data) override;
    bool WAVInfo(std::span<const std::uint8_t> data, WavInfo& info) override;
    std::optional<std::vector<std::uint8_t>> DecompressADPCM(std::span<const std::uint8_t> data) override;
    std::optional<std::vector<std::uint8_t>> DecompressASI(std::span<const std::uint8_t> data,
                                                           const char* fileName) override;
    std::int32_t SetSampleFile(SampleHandle sample, std::span<const std::uint8_t> data) override;
    std::int32_t Set3DSampleFile(Sample3DHandle sample, std::span<const std::uint8_t> data) override;

    void SetSampleLoopCount(SampleHandle sample, std::int32_t count) override;
    void StartSample(SampleHandle sample) override;
    void StopSample(SampleHandle sample) override;
    void ResumeSample(SampleHandle sample) override;
    std::int32_t SampleStatus(SampleHandle sample) override;
    void SetSampleVolume(SampleHandle sample, std::int32_t volume) override;
    std::int32_t SampleVolume(SampleHandle sample) override;
    void SetSamplePlaybackRate(SampleHandle sample, std::int32_t rate) override;
    std::int32_t SamplePlaybackRate(SampleHandle sample) override;
    void SetSamplePosition(SampleHandle sample, std::uint32_t bytes) override;
    std::uint32_t SamplePosition(SampleHandle sample) override;

    void Set3DSampleLoopCount(Sample3DHandle sample, std::int32_t count) override;
    void Start3DSample(Sample3DHandle sample) override;
    void Stop3DSample(Sample3DHandle sample) override;
    void Resume3DSample(Sample3DHandle sample) override;
    std::int32_t Sample3DStatus(Sample3DHandle sample) override;
    void Set3DSampleVolume(Sample3DHandle sample, std::int32_t volume) override;
    std::int32_t Sample3DVolume(Sample3DHandle sample) override;
    void Set3DSamplePlaybackRate(Sample3DHandle sample, std::int32_t rate) override;
    std::int32_t Sample3DPlaybackRate(Sample3DHandle sample) override;
    void Set3DSampleOffset(Sample3DHandle sample, std::uint32_t bytes) override;
    std::uint32_t Sample3DOffset(Sample3DHandle sample) override;
    void Set3DSampleDistances(Sample3DHandle sample, float maxDistance, float minDistance) override;
    void Sample3DDistances(Sample3DHandle sample, float& maxDistance, float& minDistance) override;
    void Set3DSampleCone(Sample3DHandle sample, float innerAngle, float outerAngle, std::int32_t outerVolume) override;
    void Sample3DCone(Sample3DHandle sample, float& innerAngle, float& outerAngle, std::int32_t& outerVolume) override;
    void Set3DPosition(Handle object, float x, float y, float z) override;
    void Set3DVelocityVector(Handle object, float dx, float dy, float dz) override;
    void Set3DOrientation(Handle object, float forwardX, float forwardY, float forwardZ, float upX, float upY,
                          float upZ) override;

    StreamHandle OpenStream(DriverHandle driver, const char* fileName, std::int32_t memory) override;
    void CloseStream(StreamHandle stream) override;
    void PauseStream(StreamHandle stream, std::int32_t onOff) override;
    void SetStreamLoopCount(StreamHandle stream, std::int32_t count) override;
    void StartStream(StreamHandle stream) override;
    std::int32_t StreamStatus(StreamHandle stream) override;
    void SetStreamVolume(StreamHandle stream, std::int32_t volume) override;
    std::int32_t StreamVolume(StreamHandle stream) override;
    void SetStreamPlaybackRate(StreamHandle stream, std::int32_t rate) override;
    std::int32_t StreamPlaybackRate(StreamHandle stream) override;
    void SetStreamMsPosition(StreamHandle stream, std::int32_t milliseconds) override;
    std::int32_t StreamMsPosition(StreamHandle stream) override;

private:
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    Handle NewHandle(Object object);
    Object* FindKind(Handle handle, Object::Kind kind);
    std::int32_t SetFile(Handle handle, Object::Kind kind, std::span<const std::uint8_t> data);
    void Start(Handle handle, Object::Kind kind);
    void Stop(Handle handle, Object::Kind kind);
    void Resume(Handle handle, Object::Kind kind);

    std::map<Handle, Object> objects_;
    std::set<ProviderHandle> openProviders_;
    std::map<ProviderHandle, std::int32_t> handlesOut_;
    std::int32_t samplesOut_ = 0;
    Handle nextHandle_ = 0x100;
    DriverHandle driver_ = 0;
    bool started_ = false;
    bool outputOpen_ = false;
    std::string lastError_;
};

}  // namespace platform::sound
