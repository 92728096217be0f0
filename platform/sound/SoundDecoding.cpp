/*
 * Decodes sound files held in memory into interleaved 16-bit PCM, writes PCM back out as a WAV or
 * MP3 image, and streams frames from a file on disk. DecodeSound sniffs the bytes with
 * DetectFileType. Plain PCM WAV is converted here from the chunk offsets that ReadWavInfo finds.
 * ADPCM WAV and MP3 go through libsndfile, which reads the same bytes through the Memory*
 * virtual-I/O callbacks, and ADPCM output is then cut to its fact chunk. EncodeMp3 runs libsndfile
 * the other way, into a GrowingFile. SoundFileReader keeps one libsndfile handle open on a file
 * and tracks its own frame position, so Read can stop at a fact-chunk length.
 */
#include "platform/sound/SoundDecoding.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::sound {

namespace {

// Little-endian reads from raw bytes; the caller makes sure that 2 or 4 bytes are present.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A null error pointer means the caller wants no message.
void SetError(std::string* error, const char* text) {
    if (error != nullptr) {
        *error = text;
    }
}

// The RIFF size at offset 4 is not checked.
bool IsRiffWave(std::span<const std::uint8_t> data) {
    return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 &&
           std::memcmp(data.data() + 8, "WAVE", 4) == 0;
}

// An MPEG audio frame header of layer III, or an ID3v2 tag in front of one.
bool LooksLikeMp3(std::span<const std::uint8_t> data) {
    // An ID3v2 tag alone is taken as MP3, without looking at the frame behind it.
    if (data.size() >= 3 && std::memcmp(data.data(), "ID3", 3) == 0) {
        return true;
    }
    // The first two bytes must carry the 11 frame-sync bits.
    if (data.size() < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) {
        return false;
    }
    const int version = (data[1] >> 3) & 3;  // 1 is reserved
    const int layer = (data[1] >> 1) & 3;    // 1 is layer III
    const int bitrate = data[2] >> 4;        // 15 is invalid
    const int rate = (data[2] >> 2) & 3;     // 3 is reserved
    return version != 1 && layer == 1 && bitrate != 15 && rate != 3;
}

// The frame count of a WAV file's "fact" chunk, when one stands before the data chunk in `head` (the
// file's first bytes). ADPCM decoders fill the last block up whole; this count says where the sound
// ends.
std::optional<std::uint32_t> FactChunkFrames(std::span<const std::uint8_t> head) {
    if (!IsRiffWave(head)) {
        return std::nullopt;
    }
    std::size_t position = 12;
    // Chunk headers are walked only while all 8 header bytes lie inside head.
    while (position + 8 <= head.size()) {
        const std::uint8_t* chunk = head.data() + position;
        const std::uint32_t size = Le32(chunk + 4);
        // A fact chunk that comes after the data chunk is not looked for.
        if (std::memcmp(chunk, "data", 4) == 0) {
            return std::nullopt;
        }
        if (std::memcmp(chunk, "fact", 4) == 0) {
            // The 4-byte count itself must also lie inside head.
            if (size < 4 || position + 12 > head.size()) {
                return std::nullopt;
            }
            return Le32(chunk + 8);
        }
        // Chunks are padded to even length: a 5-byte chunk at 12 puts the next header at 12 + 8 +
        // 5 + 1 = 26.
        position += 8 + static_cast<std::size_t>(size) + (size & 1u);
    }
    return std::nullopt;
}

// Cuts decoded ADPCM to the length its fact chunk gives.
void TrimToFactChunk(Pcm16& pcm, std::span<const std::uint8_t> data) {
    const std::optional<std::uint32_t> frames = FactChunkFrames(data);
    // This only shortens; a fact count at or above the decoded length leaves the sound as it is.
    if (frames && *frames < pcm.Frames()) {
        pcm.samples.resize(static_cast<std::size_t>(*frames) * pcm.channels);
    }
}

// A float sample (full scale +-1) as a 16-bit one; NaN gives silence.
std::int16_t FloatToPcm16(float value) {
    // NaN is the only value that is not equal to itself.
    if (!(value == value)) {
        return 0;
    }
    // 1.0 scales to 32768 and is clamped to 32767, -1.0 gives -32768, and 0.5 gives 16384. Values
    // out of range are clipped.
    const float scaled = std::nearbyint(value * 32768.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// --- libsndfile over bytes in memory ---

struct MemoryFile {
    std::span<const std::uint8_t> data;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->data.size()); }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->data.size());
    sf_count_t base = 0;
    // Any other whence, SEEK_SET included, counts from 0.
    if (whence == SEEK_CUR) {
        base = file->position;
    } else if (whence == SEEK_END) {
        base = size;
    }
    // Bounding the offset first keeps base + offset from overflowing.
    if (offset > size || offset < -size) {
        return -1;
    }
    const sf_count_t target = base + offset;
    // The end itself is a valid position, as it is for a file.
    if (target < 0 || target > size) {
        return -1;
    }
    file->position = target;
    return target;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->data.size());
    // Reading at or past the end gives 0 bytes, which libsndfile takes as end of file.
    if (count <= 0 || file->position >= size) {
        return 0;
    }
    const sf_count_t n = std::min(count, size - file->position);
    std::memcpy(out, file->data.data() + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

// Writes are refused: nothing is written and 0 is reported.
sf_count_t MemoryWriteRefused(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// The output buffer for encoding. It grows as libsndfile writes, and every position is bounded by
// kMaxFileBytes.
struct GrowingFile {
    std::vector<std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t GrowingLength(void* user) { return static_cast<sf_count_t>(static_cast<GrowingFile*>(user)->bytes.size()); }

sf_count_t GrowingSeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<GrowingFile*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? file->position
                            : whence == SEEK_END ? static_cast<sf_count_t>(file->bytes.size())
                                                 : 0;
    const auto limit = static_cast<sf_count_t>(kMaxFileBytes);
    if (offset > limit || offset < -limit) {
        return -1;
    }
    const sf_count_t target = base + offset;
    // Seeking past the current end is allowed; the next write fills the gap.
    if (target < 0 || target > static_cast<sf_count_t>(kMaxFileBytes)) {
        return -1;
    }
    file->position = target;
    return target;
}

sf_count_t GrowingRead(void* out, sf_count_t count, void* user) {
    auto* file = static_cast<GrowingFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    if (count <= 0 || file->position >= size) {
        return 0;
    }
    const sf_count_t n = std::min(count, size - file->position);
    std::memcpy(out, file->bytes.data() + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

sf_count_t GrowingWrite(const void* in, sf_count_t count, void* user) {
    auto* file = static_cast<GrowingFile*>(user);
    // A write that would pass kMaxFileBytes writes nothing at all.
    if (count <= 0 || file->position + count > static_cast<sf_count_t>(kMaxFileBytes)) {
        return 0;
    }
    const auto end = static_cast<std::size_t>(file->position + count);
    // Growing by resize fills any gap left by a seek past the end with zeros.
    if (file->bytes.size() < end) {
        file->bytes.resize(end);
    }
    std::memcpy(file->bytes.data() + file->position, in, static_cast<std::size_t>(count));
    file->position += count;
    return count;
}

sf_count_t GrowingTell(void* user) { return static_cast<GrowingFile*>(user)->position; }

// Only 1 or 2 channels and a rate of 1 to 384000 Hz are accepted. The error names the check that
// failed.
bool AcceptableFormat(int channels, int rate, std::string* error) {
    if (channels < 1 || channels > 2) {
        SetError(error, "only mono and stereo sounds are played");
        return false;
    }
    if (rate < 1 || rate > 384000) {
        SetError(error, "sample rate out of range");
        return false;
    }
    return true;
}

// Reads every frame of an open libsndfile handle, bounded by kMaxDecodedSamples.
std::optional<Pcm16> ReadAll(SNDFILE* file, const SF_INFO& info, std::string* error) {
    Pcm16 pcm;
    pcm.rate = static_cast<std::uint32_t>(info.samplerate);
    pcm.channels = static_cast<std::uint16_t>(info.channels);
    constexpr sf_count_t kPiece = 4096;
    // One buffer of 4096 interleaved frames is reused for every read.
    std::vector<short> piece(static_cast<std::size_t>(kPiece) * pcm.channels);
    for (;;) {
        const sf_count_t got = sf_readf_short(file, piece.data(), kPiece);
        if (got <= 0) {
            break;
        }
        const auto count = static_cast<std::size_t>(got) * pcm.channels;
        // The limit is checked before appending, so the sound never grows past kMaxDecodedSamples.
        // A longer sound is rejected whole, not cut.
        if (pcm.samples.size() + count > kMaxDecodedSamples) {
            SetError(error, "sound too long");
            return std::nullopt;
        }
        const std::size_t old = pcm.samples.size();
        pcm.samples.resize(old + count);
        std::memcpy(pcm.samples.data() + old, piece.data(), count * sizeof(std::int16_t));
    }
    // A decoding error after some frames were read keeps those frames.
    if (sf_error(file) != SF_ERR_NO_ERROR && pcm.samples.empty()) {
        SetError(error, "decoding failed");
        return std::nullopt;
    }
    if (pcm.samples.empty()) {
        SetError(error, "no sound data");
        return std::nullopt;
    }
    return pcm;
}

std::optional<Pcm16> DecodeWithSndfile(std::span<const std::uint8_t> data, std::string* error) {
    // memory lives on this stack frame, which is why the handle is closed before returning.
    MemoryFile memory{data, 0};
    SF_VIRTUAL_IO io{&MemoryLength, &MemorySeek, &MemoryRead, &MemoryWriteRefused, &MemoryTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (file == nullptr) {
        SetError(error, "not a sound file the decoder reads");
        return std::nullopt;
    }
    std::optional<Pcm16> pcm;
    // When the format check fails, pcm stays empty and the error it set is kept.
    if (AcceptableFormat(info.channels, info.samplerate, error)) {
        pcm = ReadAll(file, info, error);
    }
    sf_close(file);
    return pcm;
}

// Relies on ReadWavInfo having checked that the data chunk lies inside data.
std::optional<Pcm16> DecodePcmWav(std::span<const std::uint8_t> data, const WavInfo& info, std::string* error) {
    if (!AcceptableFormat(info.channels, static_cast<int>(info.rate), error)) {
        return std::nullopt;
    }
    if (info.bits != 8 && info.bits != 16) {
        SetError(error, "only 8 and 16-bit PCM is played");
        return std::nullopt;
    }
    const std::size_t bytesPerFrame = static_cast<std::size_t>(info.channels) * (info.bits / 8);
    // A trailing partial frame is dropped. Stereo 16-bit audio has 4-byte frames, so 10 data bytes
    // give 2 frames.
    const std::size_t frames = info.dataLength / bytesPerFrame;
    if (frames == 0) {
        SetError(error, "no sound data");
        return std::nullopt;
    }
    if (frames * info.channels > kMaxDecodedSamples) {
        SetError(error, "sound too long");
        return std::nullopt;
    }
    Pcm16 pcm;
    pcm.rate = info.rate;
    pcm.channels = info.channels;
    pcm.samples.resize(frames * info.channels);
    const std::uint8_t* in = data.data() + info.dataOffset;
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
        // 16-bit samples are signed little-endian. 8-bit samples are unsigned around 128, so 0
        // gives -32768, 128 gives 0 and 255 gives 32512.
        pcm.samples[i] = info.bits == 16 ? static_cast<std::int16_t>(Le16(in + 2 * i))
                                         : static_cast<std::int16_t>((in[i] - 128) * 256);
    }
    return pcm;
}

}  // namespace

// A RIFF WAVE file is typed by its format tag, and one whose chunks cannot be read is unknown.
// Anything else counts as MP3 only if its first bytes look like it.
std::int32_t DetectFileType(std::span<const std::uint8_t> data) {
    if (IsRiffWave(data)) {
        WavInfo info;
        if (!ReadWavInfo(data, info)) {
            return kFileTypeUnknown;
        }
        if (info.format == kWaveFormatPcm) {
            return kFileTypePcmWav;
        }
        if (info.format == kWaveFormatImaAdpcm || info.format == kWaveFormatMsAdpcm) {
            return kFileTypeAdpcmWav;
        }
        return kFileTypeUnknown;
    }
    return LooksLikeMp3(data) ? kFileTypeMp3 : kFileTypeUnknown;
}

bool ReadWavInfo(std::span<const std::uint8_t> data, WavInfo& info, std::string* error) {
    // info is reset first, so any field not found stays at its default, even on failure.
    info = WavInfo{};
    if (!IsRiffWave(data)) {
        SetError(error, "not a WAV file");
        return false;
    }
    bool haveFormat = false;
    bool haveData = false;
    std::size_t position = 12;
    // Chunks are walked up to the end of the bytes present; the RIFF size is not trusted.
    while (position + 8 <= data.size() && !haveData) {
        const std::uint8_t* chunk = data.data() + position;
        const std::uint32_t size = Le32(chunk + 4);
        const std::size_t body = position + 8;
        const std::size_t available = data.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The format chunk needs its 16 base bytes, all of them inside data.
            if (size < 16 || size > available) {
                SetError(error, "bad format chunk");
                return false;
            }
            const std::uint8_t* f = data.data() + body;
            // The byte rate at offset 8 is skipped; block align and bits per sample follow it.
            info.format = Le16(f);
            info.channels = Le16(f + 2);
            info.rate = Le32(f + 4);
            info.blockAlign = Le16(f + 12);
            info.bits = Le16(f + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0) {
            // A fact chunk that is too short or cut off is ignored rather than treated as an
            // error.
            if (size >= 4 && size <= available) {
                info.samples = Le32(data.data() + body);
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (size > available) {
                SetError(error, "data chunk runs past the end of the file");
                return false;
            }
            info.dataOffset = static_cast<std::uint32_t>(body);
            info.dataLength = size;
            haveData = true;
            // The walk stops at the data chunk and reads no chunk after it. A format chunk placed
            // behind the data is therefore reported missing.
            break;
        }
        // A fact or unknown chunk that runs past the end stops the walk.
        if (size > available) {
            break;
        }
        position = body + size + (size & 1u);
    }
    if (!haveFormat || !haveData) {
        SetError(error, haveFormat ? "no data chunk" : "no format chunk");
        return false;
    }
    if (info.channels == 0 || info.rate == 0) {
        SetError(error, "bad format chunk");
        return false;
    }
    if (info.format == kWaveFormatPcm) {
        // For PCM the sample count is the frame count, and it overrides any fact chunk. Stereo
        // 16-bit audio with 4000 data bytes gives 4000 / 4 = 1000.
        const std::uint32_t bytesPerFrame = info.channels * ((info.bits + 7u) / 8u);
        info.samples = bytesPerFrame == 0 ? 0 : info.dataLength / bytesPerFrame;
    } else if (info.samples == 0 && info.format == kWaveFormatImaAdpcm && info.blockAlign > 4u * info.channels) {
        const std::uint32_t perBlock = (info.blockAlign - 4u * info.channels) * 2u / info.channels + 1u;
        info.samples = info.dataLength / info.blockAlign * perBlock;
    }
    return true;
}

std::optional<Pcm16> DecodeSound(std::span<const std::uint8_t> data, std::string* error) {
    switch (DetectFileType(data)) {
        case kFileTypePcmWav: {
            WavInfo info;
            if (!ReadWavInfo(data, info, error)) {
                return std::nullopt;
            }
            return DecodePcmWav(data, info, error);
        }
        case kFileTypeAdpcmWav: {
            WavInfo info;
            if (!ReadWavInfo(data, info, error)) {
                return std::nullopt;
            }
            // ADPCM is decoded by libsndfile from the same bytes, then cut to the fact chunk's
            // frame count.
            std::optional<Pcm16> pcm = DecodeWithSndfile(data, error);
            if (pcm) {
                TrimToFactChunk(*pcm, data);
                // A fact count of 0 cuts everything, which is reported as no sound data.
                if (pcm->samples.empty()) {
                    SetError(error, "no sound data");
                    return std::nullopt;
                }
            }
            return pcm;
        }
        case kFileTypeMp3:
            // MP3 goes straight to libsndfile, with no length correction.
            return DecodeWithSndfile(data, error);
        default: {
            WavInfo info;
            // For a RIFF file whose chunks do not parse, ReadWavInfo's more specific message is
            // returned instead.
            if (IsRiffWave(data) && !ReadWavInfo(data, info, error)) {
                return std::nullopt;
            }
            SetError(error, "unknown sound file type");
            return std::nullopt;
        }
    }
}

// Writes a 44-byte PCM header and then every sample as 16-bit little-endian.
std::vector<std::uint8_t> MakePcmWav(const Pcm16& pcm) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    std::vector<std::uint8_t> out(44 + static_cast<std::size_t>(dataBytes));
    std::size_t at = 0;
    auto put = [&out, &at](const void* p, std::size_t n) {
        std::memcpy(out.data() + at, p, n);
        at += n;
    };
    auto u16 = [&](std::uint16_t v) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        put(b, 2);
    };
    auto u32 = [&](std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        put(b, 4);
    };
    put("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: it is the 36 remaining header bytes plus the
    // data.
    u32(36 + dataBytes);
    put("WAVEfmt ", 8);
    u32(16);
    u16(kWaveFormatPcm);
    u16(pcm.channels);
    u32(pcm.rate);
    // Byte rate and block align for 16-bit samples: 44100 Hz stereo gives 176400 and 4.
    u32(pcm.rate * pcm.channels * 2u);
    u16(static_cast<std::uint16_t>(pcm.channels * 2));
    u16(16);
    put("data", 4);
    u32(dataBytes);
    for (std::int16_t s : pcm.samples) {
        u16(static_cast<std::uint16_t>(s));
    }
    return out;
}

Pcm16 MixDownToMono(const Pcm16& pcm) {
    if (pcm.channels != 2) {
        // Mono, or any count other than 2, is returned unchanged.
        return pcm;
    }
    Pcm16 mono;
    mono.rate = pcm.rate;
    mono.channels = 1;
    mono.samples.resize(pcm.Frames());
    for (std::size_t i = 0; i < mono.samples.size(); ++i) {
        // The sum is taken in int, so it cannot overflow, then halved toward zero. 32767 and 32767
        // give 32767; 3 and -4 give 0.
        mono.samples[i] = static_cast<std::int16_t>((pcm.samples[2 * i] + pcm.samples[2 * i + 1]) / 2);
    }
    return mono;
}

std::optional<std::vector<std::uint8_t>> EncodeMp3(const Pcm16& pcm, std::string* error) {
    // Formats outside 1 to 2 channels and 8000 to 48000 Hz fail here with a message, before
    // libsndfile is opened.
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate < 8000 || pcm.rate > 48000) {
        SetError(error, "format the MP3 encoder does not take");
        return std::nullopt;
    }
    GrowingFile memory;
    SF_VIRTUAL_IO io{&GrowingLength, &GrowingSeek, &GrowingRead, &GrowingWrite, &GrowingTell};
    SF_INFO info{};
    info.samplerate = static_cast<int>(pcm.rate);
    info.channels = pcm.channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (file == nullptr) {
        // With a null handle, sf_strerror gives the message of the last failed open.
        SetError(error, sf_strerror(nullptr));
        return std::nullopt;
    }
    const sf_count_t frames = static_cast<sf_count_t>(pcm.Frames());
    // A short write counts as failure. The handle is closed either way before the bytes are
    // checked, so the encoder's output is flushed first.
    const bool written = sf_writef_short(file, pcm.samples.data(), frames) == frames;
    sf_close(file);
    if (!written || memory.bytes.empty()) {
        SetError(error, "the MP3 encoder failed");
        return std::nullopt;
    }
    return std::move(memory.bytes);
}

// --- SoundFileReader ---

SoundFileReader::SoundFileReader() = default;

// The handle is kept as an untyped pointer and cast back to SNDFILE* at each use.
SoundFileReader::~SoundFileReader() {
    if (file_ != nullptr) {
        sf_close(static_cast<SNDFILE*>(file_));
    }
}

bool SoundFileReader::Open(const char* fileName, std::string* error) {
    // Any open file is closed first, so a failed Open leaves the reader with no file.
    if (file_ != nullptr) {
        sf_close(static_cast<SNDFILE*>(file_));
        file_ = nullptr;
    }
    if (fileName == nullptr || *fileName == '\0') {
        SetError(error, "no file name");
        return false;
    }
    // Without waiting on a fifo, and only a regular file.
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        SetError(error, fd < 0 ? "cannot open the sound file" : "the sound file is not a regular file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::vector<std::uint8_t> head(64 * 1024);
    // pread takes the first 64 KiB, for the fact chunk, without moving the descriptor's offset. A
    // failed read leaves head empty.
    const ssize_t headBytes = ::pread(fd, head.data(), head.size(), 0);
    head.resize(headBytes > 0 ? static_cast<std::size_t>(headBytes) : 0);

    SF_INFO info{};
    // SF_TRUE hands the descriptor to libsndfile, which closes it along with the handle.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr) {
        SetError(error, "cannot open or decode the sound file");
        return false;
    }
    if (!AcceptableFormat(info.channels, info.samplerate, error)) {
        sf_close(file);
        return false;
    }
    file_ = file;
    rate_ = static_cast<std::uint32_t>(info.samplerate);
    channels_ = static_cast<std::uint16_t>(info.channels);
    // A frame count that is missing, zero, or 2^40 or more is kept as 0.
    frames_ = info.frames > 0 && info.frames < (std::int64_t{1} << 40) ? info.frames : 0;
    position_ = 0;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int minor = info.format & SF_FORMAT_SUBMASK;
    // Float and double data need the scaled read in Read.
    floating_ = minor == SF_FORMAT_FLOAT || minor == SF_FORMAT_DOUBLE;
    // An MP3's header only estimates its length; it is counted when first asked for.
    framesCounted_ = major != SF_FORMAT_MPEG;
    limited_ = false;
    if (minor == SF_FORMAT_IMA_ADPCM || minor == SF_FORMAT_MS_ADPCM) {
        // ADPCM length comes from the fact chunk when that is shorter, and limited_ then makes
        // Read stop there.
        if (const std::optional<std::uint32_t> fact = FactChunkFrames(head); fact && *fact < frames_) {
            frames_ = *fact;
            limited_ = true;
        }
    }
    return true;
}

// On the first call for an uncounted file, the whole file is decoded to count its frames, then
// reading seeks back to where it was. Later calls return the stored count.
std::int64_t SoundFileReader::Frames() {
    if (!framesCounted_ && file_ != nullptr) {
        auto* file = static_cast<SNDFILE*>(file_);
        const sf_count_t at = sf_seek(file, 0, SEEK_CUR);
        if (at >= 0 && sf_seek(file, 0, SEEK_SET) == 0) {
            std::vector<float> scratch(4096 * static_cast<std::size_t>(channels_));
            std::int64_t counted = 0;
            for (;;) {
                const sf_count_t got = sf_readf_float(file, scratch.data(), 4096);
                if (got <= 0) {
                    break;
                }
                counted += got;
            }
            frames_ = counted;
            sf_seek(file, at, SEEK_SET);
        }
        // The file is marked counted even if seeking failed, so the header's estimate is kept and
        // the scan is not tried again.
        framesCounted_ = true;
    }
    return frames_;
}

// out must hold frames * channels samples. The return is the number of frames read, or 0 at end or
// on error.
std::size_t SoundFileReader::Read(std::int16_t* out, std::size_t frames) {
    if (file_ == nullptr || frames == 0) {
        return 0;
    }
    if (limited_) {
        // The request is capped at the frames left before the fact length.
        frames =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(frames), frames_ - position_));
        if (frames == 0) {
            return 0;
        }
    }
    auto* file = static_cast<SNDFILE*>(file_);
    sf_count_t got = 0;
    if (floating_) {
        // Full scale is +-1: read as floats and scaled, as the integer read would give only -1, 0 and 1.
        floatScratch_.resize(frames * channels_);
        got = sf_readf_float(file, floatScratch_.data(), static_cast<sf_count_t>(frames));
        // Only the samples of frames actually read are converted.
        for (std::size_t i = 0; got > 0 && i < static_cast<std::size_t>(got) * channels_; ++i) {
            out[i] = FloatToPcm16(floatScratch_[i]);
        }
    } else {
        // Integer data is converted by libsndfile straight into out.
        got = sf_readf_short(file, out, static_cast<sf_count_t>(frames));
    }
    if (got <= 0) {
        return 0;
    }
    // position_ advances with each read, which is what the fact-length cap above measures against.
    position_ += got;
    return static_cast<std::size_t>(got);
}

bool SoundFileReader::Seek(std::int64_t frame) {
    if (file_ == nullptr) {
        return false;
    }
    if (frame < 0) {
        frame = 0;
    }
    // The upper clamp applies only once the length is known; an uncounted MP3 is sought exactly as
    // asked.
    if (framesCounted_ && frames_ > 0 && frame > frames_) {
        frame = frames_;
    }
    const sf_count_t at = sf_seek(static_cast<SNDFILE*>(file_), frame, SEEK_SET);
    if (at < 0) {
        return false;
    }
    // The position libsndfile reports is kept, not the one that was asked for.
    position_ = at;
    return true;
}

}  // namespace platform::sound
