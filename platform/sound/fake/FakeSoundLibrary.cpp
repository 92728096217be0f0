/*
 * Stands in for the sound library in tests. Most calls through the SoundLibrary interface append a
 * formatted line to `calls`; getters, status queries, Enumerate3DProviders, FileSize, FileType and
 * WAVInfo do not. Each handle's state lives in an Object in `objects_`, and allocations check the
 * scripted limits and failure switches (`providers`, `sampleHandleLimit`, `quickStartupFails`,
 * `failingStreams`), failing with 0 or a negative result and a message in `lastError_`. Most
 * per-handle calls look the handle up together with its kind, so a released handle or one of
 * another kind changes nothing; the 3D position, velocity and orientation setters accept any live
 * handle. File reading, type detection, WAV parsing and decoding use the shared SoundDecoding
 * functions, and play time passes only when a test calls AdvancePlays.
 */
#include "platform/sound/fake/FakeSoundLibrary.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "platform/sound/SoundDecoding.h"

namespace platform::sound {

namespace {

// Provider handles are the provider's position plus this, so they never look like 0.
constexpr ProviderHandle kProviderBase = 0x10;

}  // namespace

// Starts with one scripted provider named kSoftwareProviderName that hands out 64 3D handles and
// opens with result 0; tests may edit or extend `providers` before enumerating.
FakeSoundLibrary::FakeSoundLibrary() { providers.push_back({kSoftwareProviderName, 64, 0}); }

// Compares only the first prefix.size() characters of each line, so a line shorter than the prefix
// never matches and an empty prefix matches every line; matches come back in call order.
std::vector<std::string> FakeSoundLibrary::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        if (call.compare(0, prefix.size(), prefix) == 0) {
            out.push_back(call);
        }
    }
    return out;
}

void FakeSoundLibrary::Record(const char* format, ...) {
    // vsnprintf cuts a longer line to 511 characters and still ends it with a null, so the
    // emplace_back below always gets a terminated string.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    calls.emplace_back(line);
}

// Looks up a handle of any kind; null once a handle is released or if it was never issued.
FakeSoundLibrary::Object* FakeSoundLibrary::Find(Handle handle) {
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : &it->second;
}

// Null both for an unknown handle and for a live handle of another kind, which is how the 2D calls
// ignore 3D handles and the other way round.
FakeSoundLibrary::Object* FakeSoundLibrary::FindKind(Handle handle, Object::Kind kind) {
    Object* object = Find(handle);
    return object != nullptr && object->kind == kind ? object : nullptr;
}

// Unknown handles are ignored; the status stays until a load, start, stop, resume or AdvancePlays
// changes it.
void FakeSoundLibrary::SetStatus(Handle handle, std::int32_t status) {
    if (Object* object = Find(handle)) {
        object->status = status;
    }
}

// Handles count up from nextHandle_ and are never handed out twice, so a stale handle can never
// reach a newer object.
Handle FakeSoundLibrary::NewHandle(Object object) {
    const Handle handle = nextHandle_++;
    objects_.emplace(handle, std::move(object));
    return handle;
}

// --- Start-up and shut-down ---

void FakeSoundLibrary::SetRedistDirectory(const char* directory) {
    Record("SetRedistDirectory(%s)", directory != nullptr ? directory : "(null)");
}

// Only sets the flag IsStarted reads; this call cannot be scripted to fail.
std::int32_t FakeSoundLibrary::Startup() {
    Record("Startup()");
    started_ = true;
    return 1;
}

void FakeSoundLibrary::Shutdown() {
    Record("Shutdown()");
    started_ = false;
}

// With quickStartupFails set it returns 0 and leaves the output closed; otherwise the output opens
// with driver handle 1, whatever rate, bits and channels are asked for.
std::int32_t FakeSoundLibrary::QuickStartup(std::int32_t useDigital, std::int32_t useMidi, std::uint32_t outputRate,
                                            std::int32_t outputBits, std::int32_t outputChannels) {
    Record("QuickStartup(%d,%d,%u,%d,%d)", useDigital, useMidi, outputRate, outputBits, outputChannels);
    if (quickStartupFails) {
        lastError_ = "no output device";
        return 0;
    }
    outputOpen_ = true;
    driver_ = 0x1;
    return 1;
}

// 0 while the output is closed, so after a failed QuickStartup callers have no driver to allocate
// on.
DriverHandle FakeSoundLibrary::QuickHandles() {
    Record("QuickHandles()");
    return outputOpen_ ? driver_ : 0;
}

// Dropping the driver handle makes later AllocateSampleHandle and OpenStream calls with the old
// driver fail; handles already handed out stay live.
void FakeSoundLibrary::QuickShutdown() {
    Record("QuickShutdown()");
    outputOpen_ = false;
    driver_ = 0;
}

void FakeSoundLibrary::WaveOutClose(DriverHandle driver) { Record("WaveOutClose(%u)", driver); }

// --- Providers and listener ---

bool FakeSoundLibrary::Enumerate3DProviders(std::uint32_t& iterator, ProviderEntry& entry) {
    // Provider i enumerates as kProviderBase + i: with the default single provider the caller gets
    // 0x10 for iterator 0, and false once the iterator reaches 1.
    if (iterator >= providers.size()) {
        return false;
    }
    entry.provider = kProviderBase + iterator;
    entry.name = providers[iterator].name;
    ++iterator;
    return true;
}

std::int32_t FakeSoundLibrary::Open3DProvider(ProviderHandle provider) {
    Record("Open3DProvider(%u)", provider);
    // Unsigned subtraction wraps for a handle below kProviderBase, so both tests are needed; e.g.
    // provider 0x11 with one scripted provider gives index 1, past the end.
    const std::uint32_t index = provider - kProviderBase;
    if (provider < kProviderBase || index >= providers.size()) {
        lastError_ = "unknown provider";
        return -1;
    }
    // A scripted nonzero openResult is passed back unchanged and the provider stays closed.
    if (providers[index].openResult != 0) {
        lastError_ = "provider refused to open";
        return providers[index].openResult;
    }
    openProviders_.insert(provider);
    return 0;
}

// Closing leaves handlesOut_ and the 3D samples already allocated on the provider as they are.
void FakeSoundLibrary::Close3DProvider(ProviderHandle provider) {
    Record("Close3DProvider(%u)", provider);
    openProviders_.erase(provider);
}

void FakeSoundLibrary::Set3DSpeakerType(ProviderHandle provider, std::int32_t speakerType) {
    Record("Set3DSpeakerType(%u,%d)", provider, speakerType);
}

// A listener needs an opened provider but counts against no limit.
ListenerHandle FakeSoundLibrary::Open3DListener(ProviderHandle provider) {
    Record("Open3DListener(%u)", provider);
    if (!IsProviderOpen(provider)) {
        return 0;
    }
    Object listener;
    listener.kind = Object::Kind::Listener;
    listener.provider = provider;
    return NewHandle(listener);
}

// Erases only a live listener; a handle of another kind passed here is left alone.
void FakeSoundLibrary::Close3DListener(ListenerHandle listener) {
    Record("Close3DListener(%u)", listener);
    if (FindKind(listener, Object::Kind::Listener) != nullptr) {
        objects_.erase(listener);
    }
}

// --- Handles ---

Sample3DHandle FakeSoundLibrary::Allocate3DSampleHandle(ProviderHandle provider) {
    Record("Allocate3DSampleHandle(%u)", provider);
    // Fails for an unknown or closed provider, or once handlesOut_ reaches that provider's
    // handleLimit; e.g. with handleLimit 2 the third allocation fails until one is released.
    // operator[] starts the count at 0 for a provider not seen before.
    const std::uint32_t index = provider - kProviderBase;
    if (provider < kProviderBase || index >= providers.size() || !IsProviderOpen(provider) ||
        handlesOut_[provider] >= providers[index].handleLimit) {
        lastError_ = "no 3D sample handle left";
        return 0;
    }
    ++handlesOut_[provider];
    Object sample;
    sample.kind = Object::Kind::Sample3D;
    sample.provider = provider;
    return NewHandle(sample);
}

// Gives the slot back to the provider the sample was allocated on, even if that provider has since
// been closed.
void FakeSoundLibrary::Release3DSampleHandle(Sample3DHandle sample) {
    Record("Release3DSampleHandle(%u)", sample);
    if (Object* object = FindKind(sample, Object::Kind::Sample3D)) {
        --handlesOut_[object->provider];
        objects_.erase(sample);
    }
}

void FakeSoundLibrary::Set3DSampleEffectsLevel(Sample3DHandle sample, float level) {
    Record("Set3DSampleEffectsLevel(%u,%g)", sample, level);
    if (Object* object = FindKind(sample, Object::Kind::Sample3D)) {
        object->effectsLevel = level;
    }
}

// Only the current, nonzero driver handle is accepted, and at most sampleHandleLimit 2D handles
// may be live at once.
SampleHandle FakeSoundLibrary::AllocateSampleHandle(DriverHandle driver) {
    Record("AllocateSampleHandle(%u)", driver);
    if (driver == 0 || driver != driver_ || samplesOut_ >= sampleHandleLimit) {
        lastError_ = "no sample handle left";
        return 0;
    }
    ++samplesOut_;
    // A default Object is a Sample2D with status done and no data loaded.
    return NewHandle(Object{});
}

// Only a live 2D handle lowers the count, so releasing twice cannot push samplesOut_ below the
// live count.
void FakeSoundLibrary::ReleaseSampleHandle(SampleHandle sample) {
    Record("ReleaseSampleHandle(%u)", sample);
    if (FindKind(sample, Object::Kind::Sample2D) != nullptr) {
        --samplesOut_;
        objects_.erase(sample);
    }
}

// --- File data ---

std::int64_t FakeSoundLibrary::FileSize(const char* fileName) {
    // Opening at the end makes tellg the size in bytes; a null name becomes an empty name that
    // fails to open and gives -1. Unlike FileRead this is not recorded.
    std::ifstream file(fileName != nullptr ? fileName : "", std::ios::binary | std::ios::ate);
    return file ? static_cast<std::int64_t>(file.tellg()) : -1;
}

std::optional<std::vector<std::uint8_t>> FakeSoundLibrary::FileRead(const char* fileName) {
    Record("FileRead(%s)", fileName != nullptr ? fileName : "(null)");
    // Files that cannot be opened and files over kMaxFileBytes give nullopt before any bytes are
    // read; a short read also gives nullopt.
    const std::int64_t size = FileSize(fileName);
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes) {
        return std::nullopt;
    }
    std::ifstream file(fileName, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return std::nullopt;
    }
    return bytes;
}

std::int32_t FakeSoundLibrary::FileType(std::span<const std::uint8_t> data) { return DetectFileType(data); }

bool FakeSoundLibrary::WAVInfo(std::span<const std::uint8_t> data, WavInfo& info) {
    return ReadWavInfo(data, info, &lastError_);
}

// Both decompress calls decode with DecodeSound and wrap the result as a PCM WAV with MakePcmWav,
// so their output loads through SetFile; a decoding failure leaves its message in lastError_.
std::optional<std::vector<std::uint8_t>> FakeSoundLibrary::DecompressADPCM(std::span<const std::uint8_t> data) {
    Record("DecompressADPCM(%zu)", data.size());
    std::optional<Pcm16> pcm = DecodeSound(data, &lastError_);
    return pcm ? std::optional(MakePcmWav(*pcm)) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> FakeSoundLibrary::DecompressASI(std::span<const std::uint8_t> data,
                                                                         const char* fileName) {
    Record("DecompressASI(%zu,%s)", data.size(), fileName != nullptr ? fileName : "(null)");
    std::optional<Pcm16> pcm = DecodeSound(data, &lastError_);
    return pcm ? std::optional(MakePcmWav(*pcm)) : std::nullopt;
}

// Loads nothing unless the handle is live and of the given kind and the bytes are a PCM WAV with a
// readable header. A load resets the position, leaves the handle done rather than playing, and
// sets the playback rate to the file's rate. seconds is info.samples divided by info.rate, e.g.
// 44100 at 22050 Hz gives 2.0; a rate of 0 gives 0.
std::int32_t FakeSoundLibrary::SetFile(Handle handle, Object::Kind kind, std::span<const std::uint8_t> data) {
    Object* object = FindKind(handle, kind);
    WavInfo info;
    if (object == nullptr || DetectFileType(data) != kFileTypePcmWav || !ReadWavInfo(data, info, &lastError_)) {
        return 0;
    }
    object->hasData = true;
    object->fileRate = info.rate;
    object->rate = static_cast<std::int32_t>(info.rate);
    object->channels = info.channels;
    object->position = 0;
    object->status = kStatusDone;
    object->seconds = info.rate > 0 ? static_cast<float>(info.samples) / static_cast<float>(info.rate) : 0.0f;
    return 1;
}

// Each playing 2D or 3D sample with a finite loop count gains the time and turns done once played
// reaches seconds times loopCount; e.g. 2.0 seconds with loopCount 3 ends after 6.0 seconds in
// total. Streams, stopped samples and endless loops are skipped, and Stop keeps played, so a
// resumed play carries on counting.
void FakeSoundLibrary::AdvancePlays(float seconds) {
    for (auto& [handle, object] : objects_) {
        const bool sample = object.kind == Object::Kind::Sample2D || object.kind == Object::Kind::Sample3D;
        if (!sample || object.status != kStatusPlaying || object.loopCount == 0) {
            continue;
        }
        object.played += seconds;
        if (object.played >= object.seconds * static_cast<float>(object.loopCount)) {
            object.status = kStatusDone;
        }
    }
}

// Records the byte count, not the bytes.
std::int32_t FakeSoundLibrary::SetSampleFile(SampleHandle sample, std::span<const std::uint8_t> data) {
    Record("SetSampleFile(%u,%zu)", sample, data.size());
    return SetFile(sample, Object::Kind::Sample2D, data);
}

std::int32_t FakeSoundLibrary::Set3DSampleFile(Sample3DHandle sample, std::span<const std::uint8_t> data) {
    Record("Set3DSampleFile(%u,%zu)", sample, data.size());
    return SetFile(sample, Object::Kind::Sample3D, data);
}

// --- Playing ---

void FakeSoundLibrary::Start(Handle handle, Object::Kind kind) {
    // Streams in the fake never get hasData, so they may start without it; samples start only
    // after a successful load. Each start resets the play clock to 0.
    if (Object* object = FindKind(handle, kind);
        object != nullptr && (object->hasData || kind == Object::Kind::Stream)) {
        object->status = kStatusPlaying;
        object->played = 0.0f;
    }
}

// Only a playing handle stops and only a stopped one resumes; a done or never-started handle
// ignores both.
void FakeSoundLibrary::Stop(Handle handle, Object::Kind kind) {
    if (Object* object = FindKind(handle, kind); object != nullptr && object->status == kStatusPlaying) {
        object->status = kStatusStopped;
    }
}

void FakeSoundLibrary::Resume(Handle handle, Object::Kind kind) {
    if (Object* object = FindKind(handle, kind); object != nullptr && object->status == kStatusStopped) {
        object->status = kStatusPlaying;
    }
}

// Each FAKE_SETTER defines a setter that records Method(handle,value) with the given printf format
// and writes the value only into a live handle of kind K.
#define FAKE_SETTER(Method, K, Field, Type, Fmt)                  \
    void FakeSoundLibrary::Method(Handle handle, Type value) {    \
        Record(#Method "(%u," Fmt ")", handle, value);            \
        if (Object* object = FindKind(handle, Object::Kind::K)) { \
            object->Field = value;                                \
        }                                                         \
    }
// Each FAKE_GETTER returns the field cast to Type, or 0 for an unknown handle or one of another
// kind.
#define FAKE_GETTER(Method, K, Field, Type)                              \
    Type FakeSoundLibrary::Method(Handle handle) {                       \
        const Object* object = FindKind(handle, Object::Kind::K);        \
        return object != nullptr ? static_cast<Type>(object->Field) : 0; \
    }

// Sample positions are bytes and stream positions milliseconds, both kept in the one position
// field; StreamMsPosition reads it back as a signed value.
FAKE_SETTER(SetSampleLoopCount, Sample2D, loopCount, std::int32_t, "%d")
FAKE_SETTER(SetSampleVolume, Sample2D, volume, std::int32_t, "%d")
FAKE_SETTER(SetSamplePlaybackRate, Sample2D, rate, std::int32_t, "%d")
FAKE_SETTER(SetSamplePosition, Sample2D, position, std::uint32_t, "%u")
FAKE_GETTER(SampleVolume, Sample2D, volume, std::int32_t)
FAKE_GETTER(SamplePlaybackRate, Sample2D, rate, std::int32_t)
FAKE_GETTER(SamplePosition, Sample2D, position, std::uint32_t)
FAKE_SETTER(Set3DSampleLoopCount, Sample3D, loopCount, std::int32_t, "%d")
FAKE_SETTER(Set3DSampleVolume, Sample3D, volume, std::int32_t, "%d")
FAKE_SETTER(Set3DSamplePlaybackRate, Sample3D, rate, std::int32_t, "%d")
FAKE_SETTER(Set3DSampleOffset, Sample3D, position, std::uint32_t, "%u")
FAKE_GETTER(Sample3DVolume, Sample3D, volume, std::int32_t)
FAKE_GETTER(Sample3DPlaybackRate, Sample3D, rate, std::int32_t)
FAKE_GETTER(Sample3DOffset, Sample3D, position, std::uint32_t)
FAKE_SETTER(SetStreamLoopCount, Stream, loopCount, std::int32_t, "%d")
FAKE_SETTER(SetStreamVolume, Stream, volume, std::int32_t, "%d")
FAKE_SETTER(SetStreamPlaybackRate, Stream, rate, std::int32_t, "%d")
FAKE_GETTER(StreamVolume, Stream, volume, std::int32_t)
FAKE_GETTER(StreamPlaybackRate, Stream, rate, std::int32_t)
FAKE_GETTER(StreamMsPosition, Stream, position, std::int32_t)

#undef FAKE_SETTER
#undef FAKE_GETTER

void FakeSoundLibrary::StartSample(SampleHandle sample) {
    Record("StartSample(%u)", sample);
    Start(sample, Object::Kind::Sample2D);
}

void FakeSoundLibrary::StopSample(SampleHandle sample) {
    Record("StopSample(%u)", sample);
    Stop(sample, Object::Kind::Sample2D);
}

void FakeSoundLibrary::ResumeSample(SampleHandle sample) {
    Record("ResumeSample(%u)", sample);
    Resume(sample, Object::Kind::Sample2D);
}

// An unknown or released handle reports kStatusFree, which tells it apart from a loaded sample
// that is done.
std::int32_t FakeSoundLibrary::SampleStatus(SampleHandle sample) {
    const Object* object = FindKind(sample, Object::Kind::Sample2D);
    return object != nullptr ? object->status : kStatusFree;
}

void FakeSoundLibrary::Start3DSample(Sample3DHandle sample) {
    Record("Start3DSample(%u)", sample);
    Start(sample, Object::Kind::Sample3D);
}

void FakeSoundLibrary::Stop3DSample(Sample3DHandle sample) {
    Record("Stop3DSample(%u)", sample);
    Stop(sample, Object::Kind::Sample3D);
}

void FakeSoundLibrary::Resume3DSample(Sample3DHandle sample) {
    Record("Resume3DSample(%u)", sample);
    Resume(sample, Object::Kind::Sample3D);
}

std::int32_t FakeSoundLibrary::Sample3DStatus(Sample3DHandle sample) {
    const Object* object = FindKind(sample, Object::Kind::Sample3D);
    return object != nullptr ? object->status : kStatusFree;
}

// The distances are stored as given, with no check of order or sign.
void FakeSoundLibrary::Set3DSampleDistances(Sample3DHandle sample, float maxDistance, float minDistance) {
    Record("Set3DSampleDistances(%u,%g,%g)", sample, maxDistance, minDistance);
    if (Object* object = FindKind(sample, Object::Kind::Sample3D)) {
        object->maxDistance = maxDistance;
        object->minDistance = minDistance;
    }
}

// An unknown handle leaves both outputs untouched, so callers keep whatever they passed in.
void FakeSoundLibrary::Sample3DDistances(Sample3DHandle sample, float& maxDistance, float& minDistance) {
    if (const Object* object = FindKind(sample, Object::Kind::Sample3D)) {
        maxDistance = object->maxDistance;
        minDistance = object->minDistance;
    }
}

void FakeSoundLibrary::Set3DSampleCone(Sample3DHandle sample, float innerAngle, float outerAngle,
                                       std::int32_t outerVolume) {
    Record("Set3DSampleCone(%u,%g,%g,%d)", sample, innerAngle, outerAngle, outerVolume);
    if (Object* object = FindKind(sample, Object::Kind::Sample3D)) {
        object->coneInner = innerAngle;
        object->coneOuter = outerAngle;
        object->coneOuterVolume = outerVolume;
    }
}

void FakeSoundLibrary::Sample3DCone(Sample3DHandle sample, float& innerAngle, float& outerAngle,
                                    std::int32_t& outerVolume) {
    if (const Object* object = FindKind(sample, Object::Kind::Sample3D)) {
        innerAngle = object->coneInner;
        outerAngle = object->coneOuter;
        outerVolume = object->coneOuterVolume;
    }
}

// Uses Find rather than FindKind, so a handle of any kind, listeners and 2D samples included,
// takes the position.
void FakeSoundLibrary::Set3DPosition(Handle handle, float x, float y, float z) {
    Record("Set3DPosition(%u,%g,%g,%g)", handle, x, y, z);
    if (Object* object = Find(handle)) {
        object->position3D[0] = x;
        object->position3D[1] = y;
        object->position3D[2] = z;
    }
}

void FakeSoundLibrary::Set3DVelocityVector(Handle handle, float dx, float dy, float dz) {
    Record("Set3DVelocityVector(%u,%g,%g,%g)", handle, dx, dy, dz);
    if (Object* object = Find(handle)) {
        object->velocity[0] = dx;
        object->velocity[1] = dy;
        object->velocity[2] = dz;
    }
}

// Stored as the forward vector then the up vector, the same layout as the Object default.
void FakeSoundLibrary::Set3DOrientation(Handle handle, float fx, float fy, float fz, float ux, float uy, float uz) {
    Record("Set3DOrientation(%u,%g,%g,%g,%g,%g,%g)", handle, fx, fy, fz, ux, uy, uz);
    if (Object* object = Find(handle)) {
        const float values[6] = {fx, fy, fz, ux, uy, uz};
        std::copy(values, values + 6, object->orientation);
    }
}

// --- Streams ---

StreamHandle FakeSoundLibrary::OpenStream(DriverHandle driver, const char* fileName, std::int32_t memory) {
    // A null name counts as empty and fails like a name listed in failingStreams; a stream also
    // needs the current driver handle.
    const std::string name = fileName != nullptr ? fileName : "";
    Record("OpenStream(%u,%s,%d)", driver, name.c_str(), memory);
    if (driver == 0 || driver != driver_ || name.empty() || failingStreams.count(name) != 0) {
        lastError_ = "cannot open stream";
        return 0;
    }
    Object stream;
    stream.kind = Object::Kind::Stream;
    stream.fileName = name;
    // Every fake stream reports 22050 Hz whatever the file holds; the file itself is never opened.
    stream.fileRate = 22050;
    stream.rate = 22050;
    return NewHandle(stream);
}

void FakeSoundLibrary::CloseStream(StreamHandle stream) {
    Record("CloseStream(%u)", stream);
    if (FindKind(stream, Object::Kind::Stream) != nullptr) {
        objects_.erase(stream);
    }
}

// A nonzero onOff stops a playing stream and zero resumes a stopped one, under the same Stop and
// Resume rules as samples.
void FakeSoundLibrary::PauseStream(StreamHandle stream, std::int32_t onOff) {
    Record("PauseStream(%u,%d)", stream, onOff);
    if (onOff != 0) {
        Stop(stream, Object::Kind::Stream);
    } else {
        Resume(stream, Object::Kind::Stream);
    }
}

void FakeSoundLibrary::StartStream(StreamHandle stream) {
    Record("StartStream(%u)", stream);
    Start(stream, Object::Kind::Stream);
}

std::int32_t FakeSoundLibrary::StreamStatus(StreamHandle stream) {
    const Object* object = FindKind(stream, Object::Kind::Stream);
    return object != nullptr ? object->status : kStatusFree;
}

// Negative times are held at 0; the time is stored whether the stream is playing or not.
void FakeSoundLibrary::SetStreamMsPosition(StreamHandle stream, std::int32_t milliseconds) {
    Record("SetStreamMsPosition(%u,%d)", stream, milliseconds);
    if (Object* object = FindKind(stream, Object::Kind::Stream)) {
        object->position = static_cast<std::uint32_t>(milliseconds < 0 ? 0 : milliseconds);
    }
}

}  // namespace platform::sound
