#pragma once
// Sound data in memory: file-type detection, WAV headers, decoding of PCM WAV, ADPCM WAV and MP3
// into 16-bit samples (libsndfile behind the compressed kinds), and the PCM WAV form the library
// hands decoded sounds around in. Every input is hostile: sizes are checked against the bytes
// present, and no decoded sound may exceed kMaxDecodedSamples.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/SoundLibrary.h"

namespace platform::sound {

// Interleaved 16-bit samples.
struct Pcm16 {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::vector<std::int16_t> samples;

    std::size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// kFileTypePcmWav, kFileTypeAdpcmWav, kFileTypeMp3 or kFileTypeUnknown, from the first bytes and
// (for WAV) the format chunk.
std::int32_t DetectFileType(std::span<const std::uint8_t> data);

// Reads the RIFF/WAVE header: the format chunk (at least 16 bytes), the fact chunk when present and
// the data chunk. False, with `error` set, when the data is no WAV file or its data chunk claims more
// bytes than the file holds.
bool ReadWavInfo(std::span<const std::uint8_t> data, WavInfo& info, std::string* error = nullptr);

// Decodes any of the three file types into 16-bit samples: PCM WAV (8 or 16 bits, 1 or 2 channels)
// directly, ADPCM WAV and MP3 through libsndfile. Nothing, with `error` set, for data that is not
// one of them, is cut short, has more than two channels, a rate outside 1..384000 or decodes to
// no samples or to more than kMaxDecodedSamples.
std::optional<Pcm16> DecodeSound(std::span<const std::uint8_t> data, std::string* error = nullptr);

// A canonical 16-bit PCM WAV file (44-byte header) of `pcm`.
std::vector<std::uint8_t> MakePcmWav(const Pcm16& pcm);

// Mixes a stereo sound down to mono (the mean of both channels); mono is returned unchanged.
Pcm16 MixDownToMono(const Pcm16& pcm);

// Encodes `pcm` as an MPEG layer III file through libsndfile (LAME behind it). Rates of 8000 to
// 48000 Hz; nothing when the encoder refuses.
std::optional<std::vector<std::uint8_t>> EncodeMp3(const Pcm16& pcm, std::string* error = nullptr);

// A sound file on disk read piece by piece, for streams: any file type libsndfile reads, 1 or 2
// channels, delivered as 16-bit frames (float samples scaled from full scale +-1). ADPCM WAV ends
// where its "fact" chunk says, not at the end of its last block.
class SoundFileReader {
public:
    SoundFileReader();
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // False, with `error` set, when the file cannot be opened or decoded, or is no regular file (a
    // fifo is refused without waiting on it).
    bool Open(const char* fileName, std::string* error = nullptr);
    bool IsOpen() const { return file_ != nullptr; }
    std::uint32_t Rate() const { return rate_; }
    std::uint16_t Channels() const { return channels_; }
    // Frames in the file, as reading delivers them; 0 when the file does not say. An MP3 is counted
    // by decoding it through once, at the first call (its header only estimates its length).
    std::int64_t Frames();
    // Reads up to `frames` frames into `out` (room for frames x channels samples); the number read,
    // 0 at the end of the file or after an error.
    std::size_t Read(std::int16_t* out, std::size_t frames);
    // Moves to frame `frame` (clamped to the file); false when the file cannot seek.
    bool Seek(std::int64_t frame);

private:
    void* file_ = nullptr;
    std::uint32_t rate_ = 0;
    std::uint16_t channels_ = 0;
    std::int64_t frames_ = 0;
    // The next frame a read delivers.
    std::int64_t position_ = 0;
    bool floating_ = false;
    bool framesCounted_ = true;
    // Reads stop at frames_ (an ADPCM file's fact chunk).
    bool limited_ = false;
    std::vector<float> floatScratch_;
};

}  // namespace platform::sound
