#pragma once
// The sound library over OpenAL Soft. Samples are OpenAL sources playing one buffer of the decoded
// file; streams decode their file piece by piece into a ring of queued buffers. One provider is
// offered (kSoftwareProviderName): OpenAL Soft mixes in software.
//
// Output goes either to the default device, whose streams are refilled by a thread of the library
// every few milliseconds (so they keep playing while the caller's thread is busy), or to OpenAL
// Soft's loopback device, which renders only when asked (Render) and refills the streams between
// the pieces it renders, exactly as the device's mixer would pull them. Tests use the loopback
// output: it needs no sound card and gives the same samples on every run.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/sound/SoundLibrary.h"

namespace platform::sound {

class OpenALSoundLibrary : public SoundLibrary {
public:
    enum class Output { Device, Loopback };

    // Frames per second of the loopback output unless another rate is asked for.
    static constexpr std::uint32_t kDefaultLoopbackRate = 44100;
    // Frames of one stream buffer, and the buffers a stream keeps queued.
    static constexpr std::uint32_t kStreamBufferFrames = 8192;
    static constexpr std::uint32_t kStreamBufferCount = 4;

    explicit OpenALSoundLibrary(Output output, std::uint32_t loopbackRate = kDefaultLoopbackRate);
    ~OpenALSoundLibrary() override;
    OpenALSoundLibrary(const OpenALSoundLibrary&) = delete;
    OpenALSoundLibrary& operator=(const OpenALSoundLibrary&) = delete;

    // Loopback output only: renders stereo frames (interleaved left, right; floats of -1..1) into
    // `stereo`, whose size must be even. False (and silence) without an open loopback output.
    bool Render(std::span<float> stereo);
    // Frames per second of the open output; 0 when none is open.
    std::uint32_t OutputRate() const;

    void SetRedistDirectory(const char* directory) override;
    std::int32_t Startup() override;
    void Shutdown() override;
    std::int32_t QuickStartup(std::int32_t useDigital, std::int32_t useMidi, std::uint32_t outputRate,
                              std::int32_t outputBits, std::int32_t outputChannels) override;
    DriverHandle QuickHandles() override;
    void QuickShutdown() override;
    void WaveOutClose(DriverHandle driver) override;
    std::string LastError() const override;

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
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::sound
