/*
 * Implements SoundLibrary on OpenAL, playing through the system's output device or through a
 * loopback device whose mix the caller pulls with Render. All state sits in one State object
 * behind one mutex, and each method that reads or writes that state or calls OpenAL locks it
 * first. A handle maps to a Voice: 2D and 3D samples hold one buffer with the whole decoded file,
 * streams decode through a SoundFileReader into a small set of buffers that ServiceStream refills,
 * and listeners own no source. Streams are refilled by a thread every kServiceInterval on a device
 * output, between render pieces on a loopback output, and by each StreamStatus call. QuickStartup
 * must succeed before handles can be allocated and Open3DProvider before 3D ones; QuickShutdown,
 * Shutdown and the destructor free every voice and the device.
 */
#include "platform/sound/openal/OpenALSoundLibrary.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/sound/SoundDecoding.h"

namespace platform::sound {

namespace {

// The one 3D provider this library offers, and the one driver handle QuickHandles gives out.
constexpr ProviderHandle kProvider = 0x10;
constexpr DriverHandle kDriver = 0x1;
// Samples queued for a loop count above 1 are the buffer queued that many times; more repeats than
// this play as this many.
constexpr std::int32_t kMaxQueuedLoops = 256;
// Pieces the loopback output renders between two stream refills.
constexpr std::size_t kRenderPieceFrames = 1024;
// How often the device output's thread refills streams.
constexpr auto kServiceInterval = std::chrono::milliseconds(10);

// Maps the 0 to 127 volume scale onto OpenAL gain 0 to 1, clamping values outside it: e.g. 127
// gives 1.0, 64 about 0.504, and -5 gives 0.
float Gain(std::int32_t volume) { return static_cast<float>(std::clamp(volume, 0, 127)) / 127.0f; }

// Pitch is the asked rate over the file's rate: e.g. 44100 for a 22050 Hz file gives 2.0 and 11025
// gives 0.5; a rate of 0 or below ends at the lower limit. A voice with no file rate yet plays at
// 1.
float Pitch(std::int32_t rate, std::uint32_t fileRate) {
    if (fileRate == 0) {
        return 1.0f;
    }
    // OpenAL refuses a pitch of 0 or less; very low and very high rates are held at a limit.
    return std::clamp(static_cast<float>(rate) / static_cast<float>(fileRate), 1.0f / 64.0f, 16.0f);
}

// Find compares this, so a call for one kind does not accept a handle of another.
enum class Kind { Sample2D, Sample3D, Listener, Stream };

// Everything one handle owns: its OpenAL source and buffers plus the settings as the caller gave
// them, which the getters return even where the values sent to OpenAL are clamped.
struct Voice {
    Kind kind = Kind::Sample2D;
    ALuint source = 0;
    ALuint buffer = 0;
    bool hasData = false;
    std::uint32_t fileRate = 0;
    std::uint16_t fileChannels = 0;  // of the file as loaded; positions count its bytes
    // Frames in the loaded buffer; SetSamplePosition clamps to it and SamplePosition folds offsets
    // by it.
    std::uint32_t frames = 0;
    // 0 loops without end; any other count plays that many passes.
    std::int32_t loopCount = 1;
    std::int32_t volume = 127;
    std::int32_t rate = 0;
    // started is set by a start and cleared by a load; paused is set only when a started voice is
    // paused. Status and position calls read both.
    bool started = false;
    bool paused = false;
    // A position set while the voice is not playing waits here, in frames, for the next start.
    bool pendingOffset = false;
    std::uint32_t offsetFrames = 0;
    float minDistance = 1.0f;
    float maxDistance = 1000.0f;
    float coneInner = 360.0f;
    float coneOuter = 360.0f;
    std::int32_t coneOuterVolume = 127;
    float effectsLevel = 0.0f;
    // Streams.
    std::unique_ptr<SoundFileReader> reader;
    ALuint streamBuffers[OpenALSoundLibrary::kStreamBufferCount] = {};
    std::deque<ALuint> freeBuffers;
    std::deque<std::int64_t> queuedStarts;  // file frame at which each queued buffer starts
    // The file frame the reader will give next.
    std::int64_t decodeFrame = 0;
    // Passes still to decode for a finite loop count, counting the one under way.
    std::int32_t loopsLeft = 1;
    // Set once the reader is exhausted with no loops left; no more buffers are filled until
    // RefillFrom clears it.
    bool decoderDone = false;
    // A time set before the stream's first start, which StartStream turns into a frame.
    std::int32_t pendingMs = 0;

    // Data is always 16-bit, so a frame is two bytes per channel: 4 for stereo, 2 for mono.
    std::uint32_t BytesPerFrame() const { return static_cast<std::uint32_t>(fileChannels) * 2u; }
};

}  // namespace

// Its methods expect the caller to hold mutex, except Close, which is handed the lock so it can
// drop it while the service thread ends, and ServiceLoop, which takes it itself.
struct OpenALSoundLibrary::State {
    Output output;
    std::uint32_t loopbackRate;
    mutable std::mutex mutex;
    std::string lastError;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::uint32_t outputRate = 0;
    bool providerOpen = false;
    std::map<Handle, Voice> voices;
    Handle nextHandle = 0x100;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::thread service;
    std::condition_variable wake;
    bool stopService = false;
    // Reused by every FillStreamBuffer call, so after the first growth refills need no new
    // allocation.
    std::vector<std::int16_t> decodeScratch;

    State(Output o, std::uint32_t rate) : output(o), loopbackRate(rate) {}

    // Null for an unknown handle or one of another kind.
    Voice* Find(Handle handle, Kind kind) {
        auto it = voices.find(handle);
        return it != voices.end() && it->second.kind == kind ? &it->second : nullptr;
    }
    // Accepts only 3D samples and listeners, the handles that have a place in space; the placing
    // calls ignore 2D samples and streams.
    Voice* FindPlaced(Handle handle) {
        auto it = voices.find(handle);
        if (it == voices.end() || (it->second.kind != Kind::Sample3D && it->second.kind != Kind::Listener)) {
            return nullptr;
        }
        return &it->second;
    }

    // A second call with a device open returns true at once, so a repeated QuickStartup keeps the
    // first rate. Loopback needs both loopback extension functions; without them it fails before
    // any device exists.
    bool Open(std::uint32_t requestedRate) {
        if (device != nullptr) {
            return true;
        }
        if (output == Output::Loopback) {
            auto openLoopback =
                reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            renderSamples =
                reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            if (openLoopback == nullptr || renderSamples == nullptr) {
                lastError = "OpenAL has no loopback device";
                return false;
            }
            device = openLoopback(nullptr);
            outputRate = loopbackRate;
        } else {
            device = alcOpenDevice(nullptr);
            // For the device output a requested rate of 0 means 44100 Hz; the loopback output
            // always uses the rate given to the constructor.
            outputRate = requestedRate != 0 ? requestedRate : 44100;
        }
        if (device == nullptr) {
            lastError = "cannot open the sound output device";
            return false;
        }
        // The list is key/value pairs ended by 0; the loopback output must also name its sample
        // format, here float stereo so Render can fill float spans.
        std::vector<ALCint> attributes;
        if (output == Output::Loopback) {
            attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT};
        }
        // Plain stereo panning: head-related filtering would make the channel levels depend on the
        // machine's settings.
        attributes.insert(attributes.end(), {ALC_FREQUENCY, static_cast<ALCint>(outputRate), ALC_HRTF_SOFT, ALC_FALSE,
                                             ALC_MONO_SOURCES, 240, ALC_STEREO_SOURCES, 16, 0});
        context = alcCreateContext(device, attributes.data());
        // On failure the context and device are torn down, so the next QuickStartup starts from
        // nothing.
        if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
            lastError = "cannot create the sound context";
            if (context != nullptr) {
                alcDestroyContext(context);
                context = nullptr;
            }
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        // The clamped inverse model makes each source's reference and max distances shape its
        // attenuation.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alListenerf(AL_GAIN, 1.0f);
        // Only the device output gets the service thread; loopback streams are refilled by Render.
        if (output == Output::Device) {
            stopService = false;
            service = std::thread([this] { ServiceLoop(); });
        }
        return true;
    }

    // The lock is dropped while joining because ServiceLoop takes the same mutex for each pass,
    // and joining with it held would wait forever. Voices are freed before the context is
    // destroyed; a call with nothing open only clears the fields again.
    void Close(std::unique_lock<std::mutex>& lock) {
        if (service.joinable()) {
            stopService = true;
            wake.notify_all();
            lock.unlock();
            service.join();
            lock.lock();
        }
        for (auto& [handle, voice] : voices) {
            DeleteVoice(voice);
        }
        voices.clear();
        providerOpen = false;
        if (context != nullptr) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            context = nullptr;
        }
        if (device != nullptr) {
            alcCloseDevice(device);
            device = nullptr;
        }
        outputRate = 0;
    }

    // wait_for releases the mutex while sleeping, so other calls run between passes; stopService
    // is checked again after waking so no pass runs once Close has asked the thread to stop.
    void ServiceLoop() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopService) {
            wake.wait_for(lock, kServiceInterval);
            if (!stopService) {
                ServiceAll();
            }
        }
    }

    // Buffers are detached from the source before they are deleted, since OpenAL will not delete a
    // buffer still attached or queued. Listener voices hold no source or buffer and free nothing.
    void DeleteVoice(Voice& voice) {
        if (voice.source != 0) {
            alSourceStop(voice.source);
            alSourcei(voice.source, AL_BUFFER, 0);
            alDeleteSources(1, &voice.source);
        }
        if (voice.buffer != 0) {
            alDeleteBuffers(1, &voice.buffer);
        }
        if (voice.kind == Kind::Stream) {
            alDeleteBuffers(static_cast<ALsizei>(kStreamBufferCount), voice.streamBuffers);
        }
    }

    // Needs an open context. The error state is cleared first so the checks after alGenSources and
    // alGenBuffers see only these calls' errors; if the stream buffers cannot be made, the new
    // source is deleted again and 0 returned.
    Handle NewSource(Kind kind) {
        if (context == nullptr) {
            lastError = "no sound output open";
            return 0;
        }
        alGetError();
        Voice voice;
        voice.kind = kind;
        alGenSources(1, &voice.source);
        if (alGetError() != AL_NO_ERROR || voice.source == 0) {
            lastError = "no more sound sources";
            return 0;
        }
        // 3D samples sit in world space with rolloff; every other source is placed at the
        // listener, relative and at the origin, with rolloff 0, so distance never lowers its
        // level.
        const bool placed = kind == Kind::Sample3D;
        alSourcei(voice.source, AL_SOURCE_RELATIVE, placed ? AL_FALSE : AL_TRUE);
        alSource3f(voice.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(voice.source, AL_ROLLOFF_FACTOR, placed ? 1.0f : 0.0f);
        alSourcef(voice.source, AL_REFERENCE_DISTANCE, voice.minDistance);
        alSourcef(voice.source, AL_MAX_DISTANCE, voice.maxDistance);
        if (kind == Kind::Stream) {
            alGenBuffers(static_cast<ALsizei>(kStreamBufferCount), voice.streamBuffers);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteSources(1, &voice.source);
                lastError = "no more sound buffers";
                return 0;
            }
        }
        const Handle handle = nextHandle++;
        voices.emplace(handle, std::move(voice));
        return handle;
    }

    void Release(Handle handle, Kind kind) {
        if (Voice* voice = Find(handle, kind)) {
            DeleteVoice(*voice);
            voices.erase(handle);
        }
    }

    // --- Samples ---

    std::int32_t SetFile(Handle handle, Kind kind, std::span<const std::uint8_t> data) {
        // Reloading replaces the buffer: the source is stopped and detached before the old buffer
        // is deleted. fileChannels keeps the file's channel count even when a 3D sample is mixed
        // to mono, so byte positions count the file's bytes. A load clears started, paused and any
        // pending offset, resets pitch to 1 to match rate equal to the file rate, and keeps volume
        // and loop count.
        Voice* voice = Find(handle, kind);
        if (voice == nullptr) {
            return 0;
        }
        if (DetectFileType(data) != kFileTypePcmWav) {
            lastError = "not a PCM WAV file";
            return 0;
        }
        std::optional<Pcm16> pcm = DecodeSound(data, &lastError);
        if (!pcm) {
            return 0;
        }
        const std::uint16_t fileChannels = pcm->channels;
        // OpenAL positions only mono sources in space, so 3D samples are mixed down.
        if (kind == Kind::Sample3D) {
            pcm = MixDownToMono(*pcm);
        }
        alSourceStop(voice->source);
        alSourcei(voice->source, AL_BUFFER, 0);
        if (voice->buffer != 0) {
            alDeleteBuffers(1, &voice->buffer);
            voice->buffer = 0;
        }
        alGetError();
        alGenBuffers(1, &voice->buffer);
        alBufferData(voice->buffer, pcm->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm->samples.data(),
                     static_cast<ALsizei>(pcm->samples.size() * sizeof(std::int16_t)), static_cast<ALsizei>(pcm->rate));
        if (alGetError() != AL_NO_ERROR) {
            lastError = "the sound output refused the data";
            if (voice->buffer != 0) {
                alDeleteBuffers(1, &voice->buffer);
            }
            voice->buffer = 0;
            voice->hasData = false;
            return 0;
        }
        voice->hasData = true;
        voice->fileRate = pcm->rate;
        voice->fileChannels = fileChannels;
        voice->frames = static_cast<std::uint32_t>(pcm->Frames());
        voice->rate = static_cast<std::int32_t>(pcm->rate);
        voice->started = false;
        voice->paused = false;
        voice->pendingOffset = false;
        alSourcef(voice->source, AL_PITCH, 1.0f);
        return 1;
    }

    // AL_INITIAL is the answer if the query leaves state unset, e.g. for a voice with no source.
    ALint SourceState(const Voice& voice) const {
        ALint state = AL_INITIAL;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        return state;
    }

    // Detaching the buffer also empties any queue left by the last start. An endless loop plays
    // the buffer once with AL_LOOPING; a finite count queues the same buffer loopCount times, e.g.
    // 3 queues three entries and the source stops after the third. A pending offset is applied
    // after the rewind, which would otherwise reset it.
    void StartSample(Handle handle, Kind kind) {
        Voice* voice = Find(handle, kind);
        if (voice == nullptr || !voice->hasData) {
            return;
        }
        alSourceStop(voice->source);
        alSourcei(voice->source, AL_BUFFER, 0);
        if (voice->loopCount == 0) {
            alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(voice->buffer));
            alSourcei(voice->source, AL_LOOPING, AL_TRUE);
        } else {
            alSourcei(voice->source, AL_LOOPING, AL_FALSE);
            const std::int32_t repeats = std::min(voice->loopCount, kMaxQueuedLoops);
            for (std::int32_t i = 0; i < repeats; ++i) {
                alSourceQueueBuffers(voice->source, 1, &voice->buffer);
            }
        }
        alSourceRewind(voice->source);
        if (voice->pendingOffset) {
            alSourcei(voice->source, AL_SAMPLE_OFFSET, static_cast<ALint>(voice->offsetFrames));
        }
        voice->pendingOffset = false;
        voice->started = true;
        voice->paused = false;
        alSourcePlay(voice->source);
    }

    // Pauses only a started voice that OpenAL reports as playing, so a finished voice stays done
    // rather than turning stopped.
    void StopSample(Handle handle, Kind kind) {
        Voice* voice = Find(handle, kind);
        if (voice != nullptr && voice->started && !voice->paused && SourceState(*voice) == AL_PLAYING) {
            alSourcePause(voice->source);
            voice->paused = true;
        }
    }

    // Only a voice paused by StopSample resumes.
    void ResumeSample(Handle handle, Kind kind) {
        Voice* voice = Find(handle, kind);
        if (voice != nullptr && voice->paused) {
            voice->paused = false;
            alSourcePlay(voice->source);
        }
    }

    // A loaded voice never started, or whose source stopped by itself, reports done; a paused one
    // reports stopped whatever the source says.
    std::int32_t SampleStatus(Handle handle, Kind kind) {
        Voice* voice = Find(handle, kind);
        if (voice == nullptr) {
            return kStatusFree;
        }
        if (!voice->hasData || !voice->started) {
            return kStatusDone;
        }
        if (voice->paused) {
            return kStatusStopped;
        }
        return SourceState(*voice) == AL_PLAYING ? kStatusPlaying : kStatusDone;
    }

    // Byte positions become frames of the file as loaded, e.g. 1000 bytes in a stereo file is
    // frame 250; frames past the end are held at the last frame. A playing or paused voice moves
    // at once, any other waits for StartSample.
    void SetSamplePosition(Handle handle, Kind kind, std::uint32_t bytes) {
        Voice* voice = Find(handle, kind);
        if (voice == nullptr || !voice->hasData) {
            return;
        }
        const std::uint32_t frame = std::min(bytes / voice->BytesPerFrame(), voice->frames - 1);
        const ALint state = SourceState(*voice);
        if (voice->started && (state == AL_PLAYING || state == AL_PAUSED)) {
            alSourcei(voice->source, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
        } else {
            voice->pendingOffset = true;
            voice->offsetFrames = frame;
        }
    }

    // The offset can count across the repeats queued for a loop count, so it is folded into one
    // pass before becoming bytes: e.g. 1000 frames per pass, offset 2300, stereo gives 300 frames,
    // 1200 bytes. A voice not playing reports its pending offset, or 0.
    std::uint32_t SamplePosition(Handle handle, Kind kind) {
        Voice* voice = Find(handle, kind);
        if (voice == nullptr || !voice->hasData) {
            return 0;
        }
        const ALint state = SourceState(*voice);
        if (voice->started && (state == AL_PLAYING || state == AL_PAUSED)) {
            ALint offset = 0;
            alGetSourcei(voice->source, AL_SAMPLE_OFFSET, &offset);
            return static_cast<std::uint32_t>(offset) % voice->frames * voice->BytesPerFrame();
        }
        return voice->pendingOffset ? voice->offsetFrames * voice->BytesPerFrame() : 0;
    }

    // The clamped volume is also what the getters return.
    void SetVolume(Voice* voice, std::int32_t volume) {
        if (voice != nullptr) {
            voice->volume = std::clamp(volume, 0, 127);
            alSourcef(voice->source, AL_GAIN, Gain(voice->volume));
        }
    }

    // The rate is kept as given for the getters; only the pitch sent to OpenAL is limited.
    void SetRate(Voice* voice, std::int32_t rate) {
        if (voice != nullptr) {
            voice->rate = rate;
            alSourcef(voice->source, AL_PITCH, Pitch(rate, voice->fileRate));
        }
    }

    // --- Streams ---

    // Decodes the next buffer's worth of the stream into `buffer` and queues it; false when the
    // stream has nothing more to give.
    bool FillStreamBuffer(Voice& voice, ALuint buffer) {
        // Fills up to kStreamBufferFrames frames, rewinding the reader at each end of file while
        // loops remain, so one buffer can hold the end of one pass and the start of the next. With
        // loopCount 2 and loopsLeft 2, the first end rewinds and leaves 1 and the second ends the
        // stream: two passes. The recorded start is the decode frame of the buffer's first frame,
        // which StreamMsPosition reads.
        const std::size_t channels = voice.reader->Channels();
        decodeScratch.resize(kStreamBufferFrames * channels);
        std::size_t filled = 0;
        const std::int64_t startFrame = voice.decodeFrame;
        bool rewoundEmpty = false;
        while (filled < kStreamBufferFrames && !voice.decoderDone) {
            const std::size_t got =
                voice.reader->Read(decodeScratch.data() + filled * channels, kStreamBufferFrames - filled);
            filled += got;
            voice.decodeFrame += static_cast<std::int64_t>(got);
            if (got > 0) {
                rewoundEmpty = false;
                continue;
            }
            // End of the file: go round again while loops remain. A file that gives nothing even
            // right after a rewind ends the stream instead of spinning.
            const bool again = voice.loopCount == 0 || voice.loopsLeft > 1;
            if (!again || rewoundEmpty || !voice.reader->Seek(0)) {
                voice.decoderDone = true;
                break;
            }
            if (voice.loopCount != 0) {
                --voice.loopsLeft;
            }
            voice.decodeFrame = 0;
            rewoundEmpty = true;
        }
        // Nothing decoded leaves the buffer unqueued and still free; decoderDone is set by then.
        if (filled == 0) {
            return false;
        }
        alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, decodeScratch.data(),
                     static_cast<ALsizei>(filled * channels * sizeof(std::int16_t)),
                     static_cast<ALsizei>(voice.reader->Rate()));
        alSourceQueueBuffers(voice.source, 1, &buffer);
        voice.queuedStarts.push_back(startFrame);
        return true;
    }

    // Takes back the buffers the source has played, refills them, and restarts a source that ran
    // dry while data remains: running dry is not the end of a stream.
    void ServiceStream(Voice& voice) {
        // Nothing is refilled before StartStream, whose RefillFrom queues the first buffers.
        if (!voice.started) {
            return;
        }
        ALint processed = 0;
        alGetSourcei(voice.source, AL_BUFFERS_PROCESSED, &processed);
        // Each processed buffer drops the oldest recorded start, keeping queuedStarts.front()
        // matched to the buffer now playing.
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(voice.source, 1, &buffer);
            if (!voice.queuedStarts.empty()) {
                voice.queuedStarts.pop_front();
            }
            voice.freeBuffers.push_back(buffer);
        }
        while (!voice.freeBuffers.empty() && !voice.decoderDone) {
            if (!FillStreamBuffer(voice, voice.freeBuffers.front())) {
                break;
            }
            voice.freeBuffers.pop_front();
        }
        // OpenAL stops a source whose queue ran out while decoding lagged; playing it again once
        // buffers are queued carries the stream on, unless it was paused.
        ALint queued = 0;
        alGetSourcei(voice.source, AL_BUFFERS_QUEUED, &queued);
        if (!voice.paused && queued > 0 && SourceState(voice) != AL_PLAYING) {
            alSourcePlay(voice.source);
        }
    }

    // Runs under the lock, from the service thread, from Render between pieces, or through
    // StreamStatus for one stream.
    void ServiceAll() {
        for (auto& [handle, voice] : voices) {
            if (voice.kind == Kind::Stream) {
                ServiceStream(voice);
            }
        }
    }

    // Empties the stream's queue, moves its decoder to `frame` and fills the queue again.
    void RefillFrom(Voice& voice, std::int64_t frame) {
        // Stopping and detaching unqueue every buffer, so all kStreamBufferCount buffers become
        // free. loopsLeft restarts from loopCount, so after a seek the passes already played count
        // again.
        alSourceStop(voice.source);
        alSourcei(voice.source, AL_BUFFER, 0);
        voice.queuedStarts.clear();
        voice.freeBuffers.assign(voice.streamBuffers, voice.streamBuffers + kStreamBufferCount);
        voice.reader->Seek(frame);
        voice.decodeFrame = frame;
        voice.decoderDone = false;
        voice.loopsLeft = voice.loopCount;
        while (!voice.freeBuffers.empty() && FillStreamBuffer(voice, voice.freeBuffers.front())) {
            voice.freeBuffers.pop_front();
        }
    }
};

// A loopback rate of 0 means kDefaultLoopbackRate.
OpenALSoundLibrary::OpenALSoundLibrary(Output output, std::uint32_t loopbackRate)
    : state_(std::make_unique<State>(output, loopbackRate == 0 ? kDefaultLoopbackRate : loopbackRate)) {}

// Stops the service thread if one runs and frees every voice and the device.
OpenALSoundLibrary::~OpenALSoundLibrary() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->Close(lock);
}

// Only an open loopback output renders, and the span must hold whole stereo frames; otherwise it
// is zero-filled and false returned. Rendering in pieces of kRenderPieceFrames lets streams refill
// between them: e.g. 3000 frames render as 1024, 1024 and 952, with ServiceAll before each.
bool OpenALSoundLibrary::Render(std::span<float> stereo) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    State& s = *state_;
    if (s.output != Output::Loopback || s.device == nullptr || stereo.size() % 2 != 0) {
        std::fill(stereo.begin(), stereo.end(), 0.0f);
        return false;
    }
    std::size_t done = 0;
    const std::size_t frames = stereo.size() / 2;
    while (done < frames) {
        const std::size_t piece = std::min(kRenderPieceFrames, frames - done);
        s.ServiceAll();
        s.renderSamples(s.device, stereo.data() + done * 2, static_cast<ALCsizei>(piece));
        done += piece;
    }
    return true;
}

// 0 while no output is open.
std::uint32_t OpenALSoundLibrary::OutputRate() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->outputRate;
}

// --- Start-up and shut-down ---

void OpenALSoundLibrary::SetRedistDirectory(const char*) {}

// Nothing needs starting before QuickStartup, so this always reports success.
std::int32_t OpenALSoundLibrary::Startup() { return 1; }

// Closes the output the same way QuickShutdown does.
void OpenALSoundLibrary::Shutdown() { QuickShutdown(); }

// Only useDigital is checked; the MIDI, bit depth and channel arguments are ignored, and the rate
// is used only for the device output.
std::int32_t OpenALSoundLibrary::QuickStartup(std::int32_t useDigital, std::int32_t, std::uint32_t outputRate,
                                              std::int32_t, std::int32_t) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (useDigital == 0) {
        state_->lastError = "no digital output asked for";
        return 0;
    }
    return state_->Open(outputRate) ? 1 : 0;
}

DriverHandle OpenALSoundLibrary::QuickHandles() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->device != nullptr ? kDriver : 0;
}

void OpenALSoundLibrary::QuickShutdown() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->Close(lock);
}

void OpenALSoundLibrary::WaveOutClose(DriverHandle) {}

std::string OpenALSoundLibrary::LastError() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lastError;
}

// --- Providers and listener ---

bool OpenALSoundLibrary::Enumerate3DProviders(std::uint32_t& iterator, ProviderEntry& entry) {
    // A single provider: iterator 0 yields kProvider and any later value ends the enumeration.
    if (iterator != 0) {
        return false;
    }
    entry.provider = kProvider;
    entry.name = kSoftwareProviderName;
    ++iterator;
    return true;
}

std::int32_t OpenALSoundLibrary::Open3DProvider(ProviderHandle provider) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The provider opens only once an output context exists; closing the output closes it again.
    if (provider != kProvider || state_->context == nullptr) {
        state_->lastError = "the 3D provider needs an open output";
        return -1;
    }
    state_->providerOpen = true;
    return 0;
}

void OpenALSoundLibrary::Close3DProvider(ProviderHandle provider) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (provider == kProvider) {
        state_->providerOpen = false;
    }
}

void OpenALSoundLibrary::Set3DSpeakerType(ProviderHandle, std::int32_t) {}

// Listener handles own no source, so every one of them steers the single OpenAL listener.
ListenerHandle OpenALSoundLibrary::Open3DListener(ProviderHandle provider) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    State& s = *state_;
    if (provider != kProvider || !s.providerOpen) {
        return 0;
    }
    Voice listener;
    listener.kind = Kind::Listener;
    const Handle handle = s.nextHandle++;
    s.voices.emplace(handle, std::move(listener));
    return handle;
}

void OpenALSoundLibrary::Close3DListener(ListenerHandle listener) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->Find(listener, Kind::Listener) != nullptr) {
        state_->voices.erase(listener);
    }
}

// --- Handles ---

Sample3DHandle OpenALSoundLibrary::Allocate3DSampleHandle(ProviderHandle provider) {
    // No limit applies beyond the sources OpenAL can give; running out fails in NewSource.
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (provider != kProvider || !state_->providerOpen) {
        state_->lastError = "the 3D provider is not open";
        return 0;
    }
    return state_->NewSource(Kind::Sample3D);
}

void OpenALSoundLibrary::Release3DSampleHandle(Sample3DHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->Release(sample, Kind::Sample3D);
}

void OpenALSoundLibrary::Set3DSampleEffectsLevel(Sample3DHandle sample, float level) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // No room effects are mixed; the level is kept for the getter's sake only.
    if (Voice* voice = state_->Find(sample, Kind::Sample3D)) {
        voice->effectsLevel = level;
    }
}

// The driver handle is checked here and the open context in NewSource.
SampleHandle OpenALSoundLibrary::AllocateSampleHandle(DriverHandle driver) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (driver != kDriver) {
        state_->lastError = "no such driver";
        return 0;
    }
    return state_->NewSource(Kind::Sample2D);
}

void OpenALSoundLibrary::ReleaseSampleHandle(SampleHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->Release(sample, Kind::Sample2D);
}

// --- File data ---

std::int64_t OpenALSoundLibrary::FileSize(const char* fileName) {
    std::ifstream file(fileName != nullptr ? fileName : "", std::ios::binary | std::ios::ate);
    return file ? static_cast<std::int64_t>(file.tellg()) : -1;
}

// The file is read outside the lock, which is taken only to set lastError; unreadable and
// oversized files get different messages.
std::optional<std::vector<std::uint8_t>> OpenALSoundLibrary::FileRead(const char* fileName) {
    const std::int64_t size = FileSize(fileName);
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->lastError = size < 0 ? "cannot read the file" : "file too large";
        return std::nullopt;
    }
    std::ifstream file(fileName, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->lastError = "cannot read the file";
        return std::nullopt;
    }
    return bytes;
}

std::int32_t OpenALSoundLibrary::FileType(std::span<const std::uint8_t> data) { return DetectFileType(data); }

// Parsed without the lock into a local message, copied into lastError only on failure.
bool OpenALSoundLibrary::WAVInfo(std::span<const std::uint8_t> data, WavInfo& info) {
    std::string error;
    if (ReadWavInfo(data, info, &error)) {
        return true;
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lastError = error;
    return false;
}

// Decoding and rewrapping as a PCM WAV with MakePcmWav run outside the lock; only a failure's
// message is stored under it.
std::optional<std::vector<std::uint8_t>> OpenALSoundLibrary::DecompressADPCM(std::span<const std::uint8_t> data) {
    std::string error;
    if (std::optional<Pcm16> pcm = DecodeSound(data, &error)) {
        return MakePcmWav(*pcm);
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lastError = error;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> OpenALSoundLibrary::DecompressASI(std::span<const std::uint8_t> data,
                                                                           const char*) {
    // Uses the same decoder as DecompressADPCM; the file name is not used.
    return DecompressADPCM(data);
}

std::int32_t OpenALSoundLibrary::SetSampleFile(SampleHandle sample, std::span<const std::uint8_t> data) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->SetFile(sample, Kind::Sample2D, data);
}

std::int32_t OpenALSoundLibrary::Set3DSampleFile(Sample3DHandle sample, std::span<const std::uint8_t> data) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->SetFile(sample, Kind::Sample3D, data);
}

// --- 2D and 3D samples ---

#define SAMPLE_PAIR(Name2D, Name3D, Body)                \
    void OpenALSoundLibrary::Name2D(Handle handle) {     \
        std::lock_guard<std::mutex> lock(state_->mutex); \
        state_->Body(handle, Kind::Sample2D);            \
    }                                                    \
    void OpenALSoundLibrary::Name3D(Handle handle) {     \
        std::lock_guard<std::mutex> lock(state_->mutex); \
        state_->Body(handle, Kind::Sample3D);            \
    }
// Each SAMPLE_PAIR line defines the 2D and 3D public calls, which lock and forward to the State
// method of the same name with their kind, so both kinds share one implementation.
SAMPLE_PAIR(StartSample, Start3DSample, StartSample)
SAMPLE_PAIR(StopSample, Stop3DSample, StopSample)
SAMPLE_PAIR(ResumeSample, Resume3DSample, ResumeSample)
#undef SAMPLE_PAIR

std::int32_t OpenALSoundLibrary::SampleStatus(SampleHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->SampleStatus(sample, Kind::Sample2D);
}

std::int32_t OpenALSoundLibrary::Sample3DStatus(Sample3DHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->SampleStatus(sample, Kind::Sample3D);
}

// Negative counts are held at 0, an endless loop; the count takes effect at the next start.
void OpenALSoundLibrary::SetSampleLoopCount(SampleHandle sample, std::int32_t count) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (Voice* voice = state_->Find(sample, Kind::Sample2D)) {
        voice->loopCount = std::max(count, 0);
    }
}

void OpenALSoundLibrary::Set3DSampleLoopCount(Sample3DHandle sample, std::int32_t count) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (Voice* voice = state_->Find(sample, Kind::Sample3D)) {
        voice->loopCount = std::max(count, 0);
    }
}

void OpenALSoundLibrary::SetSampleVolume(SampleHandle sample, std::int32_t volume) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->SetVolume(state_->Find(sample, Kind::Sample2D), volume);
}

void OpenALSoundLibrary::Set3DSampleVolume(Sample3DHandle sample, std::int32_t volume) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->SetVolume(state_->Find(sample, Kind::Sample3D), volume);
}

std::int32_t OpenALSoundLibrary::SampleVolume(SampleHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const Voice* voice = state_->Find(sample, Kind::Sample2D);
    return voice != nullptr ? voice->volume : 0;
}

std::int32_t OpenALSoundLibrary::Sample3DVolume(Sample3DHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const Voice* voice = state_->Find(sample, Kind::Sample3D);
    return voice != nullptr ? voice->volume : 0;
}

void OpenALSoundLibrary::SetSamplePlaybackRate(SampleHandle sample, std::int32_t rate) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->SetRate(state_->Find(sample, Kind::Sample2D), rate);
}

void OpenALSoundLibrary::Set3DSamplePlaybackRate(Sample3DHandle sample, std::int32_t rate) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->SetRate(state_->Find(sample, Kind::Sample3D), rate);
}

std::int32_t OpenALSoundLibrary::SamplePlaybackRate(SampleHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const Voice* voice = state_->Find(sample, Kind::Sample2D);
    return voice != nullptr ? voice->rate : 0;
}

std::int32_t OpenALSoundLibrary::Sample3DPlaybackRate(Sample3DHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const Voice* voice = state_->Find(sample, Kind::Sample3D);
    return voice != nullptr ? voice->rate : 0;
}

void OpenALSoundLibrary::SetSamplePosition(SampleHandle sample, std::uint32_t bytes) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->SetSamplePosition(sample, Kind::Sample2D, bytes);
}

void OpenALSoundLibrary::Set3DSampleOffset(Sample3DHandle sample, std::uint32_t bytes) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->SetSamplePosition(sample, Kind::Sample3D, bytes);
}

std::uint32_t OpenALSoundLibrary::SamplePosition(SampleHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->SamplePosition(sample, Kind::Sample2D);
}

std::uint32_t OpenALSoundLibrary::Sample3DOffset(Sample3DHandle sample) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->SamplePosition(sample, Kind::Sample3D);
}

void OpenALSoundLibrary::Set3DSampleDistances(Sample3DHandle sample, float maxDistance, float minDistance) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (Voice* voice = state_->Find(sample, Kind::Sample3D)) {
        // The getters return these values as given, not the clamped ones sent below.
        voice->maxDistance = maxDistance;
        voice->minDistance = minDistance;
        // OpenAL refuses negative distances (and NaN); those are held at 0.
        alSourcef(voice->source, AL_REFERENCE_DISTANCE, minDistance > 0.0f ? minDistance : 0.0f);
        alSourcef(voice->source, AL_MAX_DISTANCE, maxDistance > 0.0f ? maxDistance : 0.0f);
    }
}

void OpenALSoundLibrary::Sample3DDistances(Sample3DHandle sample, float& maxDistance, float& minDistance) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (const Voice* voice = state_->Find(sample, Kind::Sample3D)) {
        maxDistance = voice->maxDistance;
        minDistance = voice->minDistance;
    }
}

void OpenALSoundLibrary::Set3DSampleCone(Sample3DHandle sample, float innerAngle, float outerAngle,
                                         std::int32_t outerVolume) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (Voice* voice = state_->Find(sample, Kind::Sample3D)) {
        voice->coneInner = innerAngle;
        voice->coneOuter = outerAngle;
        voice->coneOuterVolume = outerVolume;
        // Angles are held to 0 through 360 degrees, with negatives and NaN going to 0; the outer
        // volume uses the same 0 to 127 scale as Gain.
        auto angle = [](float a) { return a >= 0.0f ? std::min(a, 360.0f) : 0.0f; };
        alSourcef(voice->source, AL_CONE_INNER_ANGLE, angle(innerAngle));
        alSourcef(voice->source, AL_CONE_OUTER_ANGLE, angle(outerAngle));
        alSourcef(voice->source, AL_CONE_OUTER_GAIN, Gain(outerVolume));
    }
}

void OpenALSoundLibrary::Sample3DCone(Sample3DHandle sample, float& innerAngle, float& outerAngle,
                                      std::int32_t& outerVolume) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (const Voice* voice = state_->Find(sample, Kind::Sample3D)) {
        innerAngle = voice->coneInner;
        outerAngle = voice->coneOuter;
        outerVolume = voice->coneOuterVolume;
    }
}

// The callers' coordinates are left-handed and OpenAL's right-handed: z changes sign here, once.
void OpenALSoundLibrary::Set3DPosition(Handle object, float x, float y, float z) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // e.g. (1, 2, 3) from the caller reaches OpenAL as (1, 2, -3); 2D samples and streams are
    // ignored.
    if (Voice* voice = state_->FindPlaced(object)) {
        if (voice->kind == Kind::Listener) {
            alListener3f(AL_POSITION, x, y, -z);
        } else {
            alSource3f(voice->source, AL_POSITION, x, y, -z);
        }
    }
}

void OpenALSoundLibrary::Set3DVelocityVector(Handle object, float dx, float dy, float dz) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Units per millisecond in, units per second for OpenAL.
    if (Voice* voice = state_->FindPlaced(object)) {
        if (voice->kind == Kind::Listener) {
            // e.g. 0.5 units per millisecond along z reaches OpenAL as -500 units per second.
            alListener3f(AL_VELOCITY, dx * 1000.0f, dy * 1000.0f, -dz * 1000.0f);
        } else {
            alSource3f(voice->source, AL_VELOCITY, dx * 1000.0f, dy * 1000.0f, -dz * 1000.0f);
        }
    }
}

void OpenALSoundLibrary::Set3DOrientation(Handle object, float fx, float fy, float fz, float ux, float uy, float uz) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A listener takes both forward and up vectors; a source takes only the forward one as its
    // direction, and its up vector is dropped.
    if (Voice* voice = state_->FindPlaced(object)) {
        if (voice->kind == Kind::Listener) {
            const ALfloat orientation[6] = {fx, fy, -fz, ux, uy, -uz};
            alListenerfv(AL_ORIENTATION, orientation);
        } else {
            alSource3f(voice->source, AL_DIRECTION, fx, fy, -fz);
        }
    }
}

// --- Streams ---

StreamHandle OpenALSoundLibrary::OpenStream(DriverHandle driver, const char* fileName, std::int32_t) {
    // The reader is opened before a source is made, so a file that will not open costs no source;
    // if NewSource then fails, the reader is freed on return. The memory argument is ignored, and
    // the stream stays silent until StartStream queues its first buffers.
    std::lock_guard<std::mutex> lock(state_->mutex);
    State& s = *state_;
    if (driver != kDriver || s.context == nullptr) {
        s.lastError = "no sound output open";
        return 0;
    }
    auto reader = std::make_unique<SoundFileReader>();
    if (!reader->Open(fileName, &s.lastError)) {
        return 0;
    }
    const Handle handle = s.NewSource(Kind::Stream);
    if (handle == 0) {
        return 0;
    }
    Voice& voice = s.voices.at(handle);
    voice.fileRate = reader->Rate();
    voice.fileChannels = reader->Channels();
    voice.rate = static_cast<std::int32_t>(reader->Rate());
    voice.reader = std::move(reader);
    voice.hasData = true;
    return handle;
}

void OpenALSoundLibrary::CloseStream(StreamHandle stream) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->Release(stream, Kind::Stream);
}

// Ignored before the first start; pausing twice or resuming an unpaused stream does nothing.
void OpenALSoundLibrary::PauseStream(StreamHandle stream, std::int32_t onOff) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    Voice* voice = state_->Find(stream, Kind::Stream);
    if (voice == nullptr || !voice->started) {
        return;
    }
    if (onOff != 0 && !voice->paused) {
        voice->paused = true;
        alSourcePause(voice->source);
    } else if (onOff == 0 && voice->paused) {
        voice->paused = false;
        alSourcePlay(voice->source);
    }
}

// loopsLeft is set here too, but StartStream and each seek set it again from loopCount.
void OpenALSoundLibrary::SetStreamLoopCount(StreamHandle stream, std::int32_t count) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (Voice* voice = state_->Find(stream, Kind::Stream)) {
        voice->loopCount = std::max(count, 0);
        voice->loopsLeft = voice->loopCount;
    }
}

// A time saved by SetStreamMsPosition before the start becomes a frame, e.g. 1500 ms at 22050 Hz
// is frame 33075, and is then cleared. Every start refills the whole queue from that frame, or
// from 0.
void OpenALSoundLibrary::StartStream(StreamHandle stream) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    Voice* voice = state_->Find(stream, Kind::Stream);
    if (voice == nullptr) {
        return;
    }
    const std::int64_t frame = static_cast<std::int64_t>(voice->pendingMs) * voice->fileRate / 1000;
    voice->pendingMs = 0;
    state_->RefillFrom(*voice, frame);
    voice->started = true;
    voice->paused = false;
    alSourcePlay(voice->source);
}

// Refills first, so polling the status keeps a stream going even when nothing else services it.
// Done only once the decoder is exhausted and the source has nothing queued or has stopped
// playing.
std::int32_t OpenALSoundLibrary::StreamStatus(StreamHandle stream) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    Voice* voice = state_->Find(stream, Kind::Stream);
    if (voice == nullptr) {
        return kStatusFree;
    }
    if (!voice->started) {
        return kStatusDone;
    }
    if (voice->paused) {
        return kStatusStopped;
    }
    state_->ServiceStream(*voice);
    ALint queued = 0;
    alGetSourcei(voice->source, AL_BUFFERS_QUEUED, &queued);
    if (voice->decoderDone && (queued == 0 || state_->SourceState(*voice) != AL_PLAYING)) {
        return kStatusDone;
    }
    return kStatusPlaying;
}

void OpenALSoundLibrary::SetStreamVolume(StreamHandle stream, std::int32_t volume) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->SetVolume(state_->Find(stream, Kind::Stream), volume);
}

std::int32_t OpenALSoundLibrary::StreamVolume(StreamHandle stream) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const Voice* voice = state_->Find(stream, Kind::Stream);
    return voice != nullptr ? voice->volume : 0;
}

void OpenALSoundLibrary::SetStreamPlaybackRate(StreamHandle stream, std::int32_t rate) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->SetRate(state_->Find(stream, Kind::Stream), rate);
}

std::int32_t OpenALSoundLibrary::StreamPlaybackRate(StreamHandle stream) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const Voice* voice = state_->Find(stream, Kind::Stream);
    return voice != nullptr ? voice->rate : 0;
}

// Before the first start the time is kept for StartStream; after it the queue is refilled from the
// new time and plays again unless paused.
void OpenALSoundLibrary::SetStreamMsPosition(StreamHandle stream, std::int32_t milliseconds) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    Voice* voice = state_->Find(stream, Kind::Stream);
    if (voice == nullptr) {
        return;
    }
    const std::int32_t ms = std::max(milliseconds, 0);
    if (!voice->started) {
        voice->pendingMs = ms;
        return;
    }
    state_->RefillFrom(*voice, static_cast<std::int64_t>(ms) * voice->fileRate / 1000);
    if (!voice->paused) {
        alSourcePlay(voice->source);
    }
}

// Before a start it returns the pending time; with nothing queued, the decode position; otherwise
// the start frame of the oldest queued buffer plus OpenAL's offset, e.g. start 44100 and offset
// 22050 at 44100 Hz gives 1500 ms.
std::int32_t OpenALSoundLibrary::StreamMsPosition(StreamHandle stream) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    Voice* voice = state_->Find(stream, Kind::Stream);
    if (voice == nullptr || voice->fileRate == 0) {
        return 0;
    }
    if (!voice->started) {
        return voice->pendingMs;
    }
    if (voice->queuedStarts.empty()) {
        return static_cast<std::int32_t>(voice->decodeFrame * 1000 / voice->fileRate);
    }
    ALint offset = 0;
    alGetSourcei(voice->source, AL_SAMPLE_OFFSET, &offset);
    return static_cast<std::int32_t>((voice->queuedStarts.front() + offset) * 1000 / voice->fileRate);
}

}  // namespace platform::sound
