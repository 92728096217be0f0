#pragma once
// The sound library in the shape the audio code calls it: start-up and shut-down, 3D providers and
// the listener, 2D and 3D sample handles, file reads and in-memory decoding, streams, volumes,
// rates, positions, distances, cones and status codes. Only the operations and values that the
// audio code uses are here.
//
// The rules every backend follows:
// - Handles are non-zero numbers; 0 means "none" or failure. Sample, 3D sample, listener and
//   stream handles share one number space, so a handle names exactly one thing.
// - Stop is a pause: a stopped handle reports kStatusStopped and resume carries on from there.
//   A handle reports kStatusDone before its first start and after it played out; a stream whose
//   data did not arrive in time (a busy main thread) is restarted by the library and keeps
//   reporting kStatusPlaying: running dry is never "done".
// - Start plays from the position last set (from the beginning when none was set since the last
//   start or since the sample played out).
// - Volume 0..127 is linear gain volume / 127. A playback rate is a sample rate in Hz; the pitch is
//   the rate over the file's own rate.
// - 3D coordinates are left-handed (x right, y up, z forward); velocities are units per
//   millisecond. Distances: full volume up to the minimum distance, then falling as min / distance
//   (inverse distance), clamped at the maximum distance.
// - A stereo file given to a 3D sample is mixed down to mono, since only mono is placed in space.
// - Positions of samples are byte offsets into the 16-bit PCM data of the file as loaded (its own
//   channel count), stream positions are milliseconds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::sound {

using Handle = std::uint32_t;
using DriverHandle = Handle;
using ProviderHandle = Handle;
using SampleHandle = Handle;
using Sample3DHandle = Handle;
using ListenerHandle = Handle;
using StreamHandle = Handle;

// --- Status codes of samples and streams ---
inline constexpr std::int32_t kStatusFree = 1;  // not a handle in use
inline constexpr std::int32_t kStatusDone = 2;  // not started yet, or played out
inline constexpr std::int32_t kStatusPlaying = 4;
inline constexpr std::int32_t kStatusStopped = 8;   // paused by stop; resume carries on
inline constexpr std::int32_t kStatusStarted = 16;  // reported by no backend of this layer

// --- File types ---
inline constexpr std::int32_t kFileTypeUnknown = 0;
inline constexpr std::int32_t kFileTypePcmWav = 1;
inline constexpr std::int32_t kFileTypeAdpcmWav = 2;
inline constexpr std::int32_t kFileTypeMp3 = 13;

// --- WAV format tags ---
inline constexpr std::uint16_t kWaveFormatPcm = 0x0001;
inline constexpr std::uint16_t kWaveFormatMsAdpcm = 0x0002;
inline constexpr std::uint16_t kWaveFormatImaAdpcm = 0x0011;

// Speaker type 0: two speakers.
inline constexpr std::int32_t kSpeakerTypeTwoSpeakers = 0;

// Provider names. The software provider is what OpenAL Soft offers; the hardware one exists only
// where a backend is scripted to have it.
inline constexpr const char* kHardwareProviderName = "Halvorn Hardware 3D Audio";
inline constexpr const char* kSoftwareProviderName = "Halvorn Software 3D Positional Audio";

// Largest sound file read or decoded into memory, and the most 16-bit samples a decoded sound may
// hold (both bound what a short hostile file can make the library allocate).
inline constexpr std::size_t kMaxFileBytes = 64u << 20;
inline constexpr std::size_t kMaxDecodedSamples = 32u << 20;

// What a WAV file's header says, as the audio code reads it.
struct WavInfo {
    std::uint16_t format = 0;  // format tag
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;  // frames per second
    std::uint16_t bits = 0;  // bits per sample (4 for IMA ADPCM)
    std::uint16_t blockAlign = 0;
    std::uint32_t dataOffset = 0;  // of the "data" chunk's contents within the file
    std::uint32_t dataLength = 0;  // bytes of the "data" chunk that lie inside the file
    std::uint32_t samples = 0;     // frames (for ADPCM from the fact chunk or the block count)
};

// One provider as the enumeration hands it out.
struct ProviderEntry {
    ProviderHandle provider = 0;
    std::string name;
};

// The interface every backend implements. All calls come from the audio code's thread; backends
// that refill streams on a thread of their own lock inside.
class SoundLibrary {
public:
    virtual ~SoundLibrary() = default;

    // --- Start-up and shut-down ---
    virtual void SetRedistDirectory(const char* directory) = 0;
    // Both answer 1; the library's own start-up and shut-down around everything else.
    virtual std::int32_t Startup() = 0;
    virtual void Shutdown() = 0;
    // Opens the output: 0 on failure (LastError says why).
    virtual std::int32_t QuickStartup(std::int32_t useDigital, std::int32_t useMidi, std::uint32_t outputRate,
                                      std::int32_t outputBits, std::int32_t outputChannels) = 0;
    // The digital driver of the output opened by QuickStartup (0 without one).
    virtual DriverHandle QuickHandles() = 0;
    virtual void QuickShutdown() = 0;
    virtual void WaveOutClose(DriverHandle driver) = 0;
    // The text of the last failure ("" when none).
    virtual std::string LastError() const = 0;

    // --- 3D providers and the listener ---
    // The provider after position `iterator` (0 starts); false at the end. The iterator moves on.
    virtual bool Enumerate3DProviders(std::uint32_t& iterator, ProviderEntry& entry) = 0;
    // 0 when the provider opened.
    virtual std::int32_t Open3DProvider(ProviderHandle provider) = 0;
    virtual void Close3DProvider(ProviderHandle provider) = 0;
    virtual void Set3DSpeakerType(ProviderHandle provider, std::int32_t speakerType) = 0;
    // 0 when the provider is not open.
    virtual ListenerHandle Open3DListener(ProviderHandle provider) = 0;
    virtual void Close3DListener(ListenerHandle listener) = 0;

    // --- Handles ---
    // 0 when the provider (or the driver) has no more.
    virtual Sample3DHandle Allocate3DSampleHandle(ProviderHandle provider) = 0;
    virtual void Release3DSampleHandle(Sample3DHandle sample) = 0;
    virtual void Set3DSampleEffectsLevel(Sample3DHandle sample, float level) = 0;
    virtual SampleHandle AllocateSampleHandle(DriverHandle driver) = 0;
    virtual void ReleaseSampleHandle(SampleHandle sample) = 0;

    // --- File data ---
    // Bytes of a file; -1 when it cannot be read.
    virtual std::int64_t FileSize(const char* fileName) = 0;
    // The whole file; nothing when it cannot be read or is larger than kMaxFileBytes.
    virtual std::optional<std::vector<std::uint8_t>> FileRead(const char* fileName) = 0;
    virtual std::int32_t FileType(std::span<const std::uint8_t> data) = 0;
    // False when the data is no WAV file the library can read.
    virtual bool WAVInfo(std::span<const std::uint8_t> data, WavInfo& info) = 0;
    // ADPCM WAV (or MP3) data decoded into a 16-bit PCM WAV file; nothing on failure (LastError).
    virtual std::optional<std::vector<std::uint8_t>> DecompressADPCM(std::span<const std::uint8_t> data) = 0;
    virtual std::optional<std::vector<std::uint8_t>> DecompressASI(std::span<const std::uint8_t> data,
                                                                   const char* fileName) = 0;
    // Gives a PCM WAV file to a handle (which keeps a copy of what it needs); false (0) when the
    // data is refused. The handle's rate becomes the file's rate, its position 0, its status done.
    virtual std::int32_t SetSampleFile(SampleHandle sample, std::span<const std::uint8_t> data) = 0;
    virtual std::int32_t Set3DSampleFile(Sample3DHandle sample, std::span<const std::uint8_t> data) = 0;

    // --- 2D samples ---
    virtual void SetSampleLoopCount(SampleHandle sample, std::int32_t count) = 0;  // 0 endless
    virtual void StartSample(SampleHandle sample) = 0;
    virtual void StopSample(SampleHandle sample) = 0;
    virtual void ResumeSample(SampleHandle sample) = 0;
    virtual std::int32_t SampleStatus(SampleHandle sample) = 0;
    virtual void SetSampleVolume(SampleHandle sample, std::int32_t volume) = 0;
    virtual std::int32_t SampleVolume(SampleHandle sample) = 0;
    virtual void SetSamplePlaybackRate(SampleHandle sample, std::int32_t rate) = 0;
    virtual std::int32_t SamplePlaybackRate(SampleHandle sample) = 0;
    virtual void SetSamplePosition(SampleHandle sample, std::uint32_t bytes) = 0;
    virtual std::uint32_t SamplePosition(SampleHandle sample) = 0;

    // --- 3D samples ---
    virtual void Set3DSampleLoopCount(Sample3DHandle sample, std::int32_t count) = 0;
    virtual void Start3DSample(Sample3DHandle sample) = 0;
    virtual void Stop3DSample(Sample3DHandle sample) = 0;
    virtual void Resume3DSample(Sample3DHandle sample) = 0;
    virtual std::int32_t Sample3DStatus(Sample3DHandle sample) = 0;
    virtual void Set3DSampleVolume(Sample3DHandle sample, std::int32_t volume) = 0;
    virtual std::int32_t Sample3DVolume(Sample3DHandle sample) = 0;
    virtual void Set3DSamplePlaybackRate(Sample3DHandle sample, std::int32_t rate) = 0;
    virtual std::int32_t Sample3DPlaybackRate(Sample3DHandle sample) = 0;
    virtual void Set3DSampleOffset(Sample3DHandle sample, std::uint32_t bytes) = 0;
    virtual std::uint32_t Sample3DOffset(Sample3DHandle sample) = 0;
    // Note the order: maximum first.
    virtual void Set3DSampleDistances(Sample3DHandle sample, float maxDistance, float minDistance) = 0;
    virtual void Sample3DDistances(Sample3DHandle sample, float& maxDistance, float& minDistance) = 0;
    // Angles in degrees; the outer volume 0..127.
    virtual void Set3DSampleCone(Sample3DHandle sample, float innerAngle, float outerAngle,
                                 std::int32_t outerVolume) = 0;
    virtual void Sample3DCone(Sample3DHandle sample, float& innerAngle, float& outerAngle,
                              std::int32_t& outerVolume) = 0;
    // For 3D samples and the listener.
    virtual void Set3DPosition(Handle object, float x, float y, float z) = 0;
    virtual void Set3DVelocityVector(Handle object, float dx, float dy, float dz) = 0;
    virtual void Set3DOrientation(Handle object, float forwardX, float forwardY, float forwardZ, float upX, float upY,
                                  float upZ) = 0;

    // --- Streams ---
    // A stream of a sound file on disk; 0 when it cannot be opened or decoded (LastError).
    virtual StreamHandle OpenStream(DriverHandle driver, const char* fileName, std::int32_t memory) = 0;
    virtual void CloseStream(StreamHandle stream) = 0;
    // 1 pauses, 0 resumes.
    virtual void PauseStream(StreamHandle stream, std::int32_t onOff) = 0;
    virtual void SetStreamLoopCount(StreamHandle stream, std::int32_t count) = 0;
    virtual void StartStream(StreamHandle stream) = 0;
    virtual std::int32_t StreamStatus(StreamHandle stream) = 0;
    virtual void SetStreamVolume(StreamHandle stream, std::int32_t volume) = 0;
    virtual std::int32_t StreamVolume(StreamHandle stream) = 0;
    virtual void SetStreamPlaybackRate(StreamHandle stream, std::int32_t rate) = 0;
    virtual std::int32_t StreamPlaybackRate(StreamHandle stream) = 0;
    virtual void SetStreamMsPosition(StreamHandle stream, std::int32_t milliseconds) = 0;
    virtual std::int32_t StreamMsPosition(StreamHandle stream) = 0;
};

// The library the audio code calls: the one installed last, else an OpenAL Soft library on the
// default output device (made on first use).
SoundLibrary& GetSoundLibrary();
// Installs `library` (kept by the caller, who uninstalls it with null before destroying it).
void SetSoundLibrary(SoundLibrary* library);

// Installs a library for the lifetime of the object and puts the previous one back afterwards.
class ScopedSoundLibrary {
public:
    explicit ScopedSoundLibrary(SoundLibrary& library);
    ~ScopedSoundLibrary();
    ScopedSoundLibrary(const ScopedSoundLibrary&) = delete;
    ScopedSoundLibrary& operator=(const ScopedSoundLibrary&) = delete;

private:
    SoundLibrary* previous_;
};

}  // namespace platform::sound
