/*
 * Makes sound test data. SineSamples produces interleaved 16-bit sine samples. PcmWavFile wraps
 * such samples in a PCM WAV with a 44-byte header. ImaAdpcmWavFile compresses mono samples into
 * fixed 256-byte IMA ADPCM blocks, carrying one encoder state across all blocks, and writes them
 * with fmt, fact and data chunks. Every multi-byte field is written little-endian through the
 * ByteOrder helpers.
 */
#include "samples/SoundSamples.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "samples/ByteOrder.h"

namespace halvorn::samples {

namespace {

constexpr int kImaSteps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                               25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                               88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                               307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                               1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                               3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                               12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct ImaState {
    int predictor = 0;
    int index = 0;

    // Quantises the gap between the sample and the predictor into a sign bit and three magnitude
    // bits, tested against step, step/2 and step/4. The predictor is moved by what a decoder would
    // rebuild, not by the true sample, so encoder and decoder stay in step. For example, with
    // index 0 (step 7), predictor 0 and sample 10, bits 4 and 2 are set and change = 0+7+3 = 10.
    // The nibble is 6, the predictor becomes 10, and the index becomes 6.
    std::uint8_t Encode(int sample) {
        const int step = kImaSteps[index];
        int diff = sample - predictor;
        std::uint8_t nibble = 0;
        if (diff < 0) {
            nibble = 8;
            diff = -diff;
        }
        int change = step >> 3;
        if (diff >= step) {
            nibble |= 4;
            diff -= step;
            change += step;
        }
        if (diff >= step >> 1) {
            nibble |= 2;
            diff -= step >> 1;
            change += step >> 1;
        }
        if (diff >= step >> 2) {
            nibble |= 1;
            change += step >> 2;
        }
        // The predictor stays within 16-bit sample range, and the index stays within the 89-entry
        // step table.
        predictor = std::clamp(predictor + ((nibble & 8) != 0 ? -change : change), -32768, 32767);
        index = std::clamp(index + kImaIndexStep[nibble & 7], 0, 88);
        return nibble;
    }
};

}  // namespace

// Returns frames × channels samples, with the same value in every channel of a frame. amplitude
// scales full scale 32767, and sample i lies at time i/rate, so at rate 8000 and 1000 Hz one
// period spans 8 samples.
std::vector<std::int16_t> SineSamples(std::uint32_t rate, std::uint16_t channels, std::size_t frames, double frequency,
                                      double amplitude) {
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v =
            amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
        for (std::uint16_t c = 0; c < channels; ++c) {
            samples[i * channels + c] = static_cast<std::int16_t>(std::lround(v));
        }
    }
    return samples;
}

std::vector<std::uint8_t> PcmWavFile(std::uint32_t rate, std::uint16_t channels,
                                     std::span<const std::int16_t> samples) {
    std::vector<std::uint8_t> out;
    // The RIFF size 36 + dataBytes is the file length minus the first 8 bytes, because the header
    // is 44 bytes long.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    PutTag(out, "RIFF");
    PutU32LE(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32LE(out, 16);
    PutU16LE(out, 1);
    PutU16LE(out, channels);
    PutU32LE(out, rate);
    // For 44100 Hz stereo, the byte rate is 176400 and each frame takes 4 bytes.
    PutU32LE(out, rate * channels * 2);
    PutU16LE(out, static_cast<std::uint16_t>(channels * 2));
    PutU16LE(out, 16);
    PutTag(out, "data");
    PutU32LE(out, dataBytes);
    for (std::int16_t s : samples) {
        PutU16LE(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

std::vector<std::uint8_t> ImaAdpcmWavFile(std::uint32_t rate, std::span<const std::int16_t> mono) {
    constexpr std::uint16_t kBlockAlign = 256;
    // A 256-byte block holds a 4-byte header and 252 bytes of nibbles, which makes 504 encoded
    // samples plus the header's first sample: 505 in all. Samples after the last whole block are
    // dropped, so 1000 samples give one block.
    constexpr std::size_t kPerBlock = (kBlockAlign - 4) * 2 + 1;
    const std::size_t blocks = mono.size() / kPerBlock;
    std::vector<std::uint8_t> data;
    ImaState state;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::int16_t* in = mono.data() + b * kPerBlock;
        // The block header carries the first sample as it is and the running step index.
        state.predictor = in[0];
        PutU16LE(data, static_cast<std::uint16_t>(in[0]));
        data.push_back(static_cast<std::uint8_t>(state.index));
        data.push_back(0);
        // Each byte packs two samples, the earlier one in the low nibble. i runs 1, 3, …, 503, so
        // the last sample read is 504.
        for (std::size_t i = 1; i < kPerBlock; i += 2) {
            const std::uint8_t low = state.Encode(in[i]);
            const std::uint8_t high = state.Encode(in[i + 1]);
            data.push_back(static_cast<std::uint8_t>(low | (high << 4)));
        }
    }
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    // After WAVE come the fmt chunk (8 + 20 bytes), the fact chunk (8 + 4), the data header (8)
    // and the data itself.
    PutU32LE(out, static_cast<std::uint32_t>(4 + 28 + 12 + 8 + data.size()));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // Twenty bytes are the 16 standard fmt bytes plus a 2-byte extra size of 2 and the
    // samples-per-block count.
    PutU32LE(out, 20);
    PutU16LE(out, 0x0011);
    PutU16LE(out, 1);
    PutU32LE(out, rate);
    // The integer division rounds the byte rate down; for example, 22050 Hz gives 22050*256/505 =
    // 11177.
    PutU32LE(out, static_cast<std::uint32_t>(rate * kBlockAlign / kPerBlock));
    PutU16LE(out, kBlockAlign);
    PutU16LE(out, 4);
    PutU16LE(out, 2);
    PutU16LE(out, static_cast<std::uint16_t>(kPerBlock));
    PutTag(out, "fact");
    PutU32LE(out, 4);
    // The fact chunk counts only the encoded samples, 505 per block.
    PutU32LE(out, static_cast<std::uint32_t>(blocks * kPerBlock));
    PutTag(out, "data");
    PutU32LE(out, static_cast<std::uint32_t>(data.size()));
    for (std::uint8_t byte : data) {
        out.push_back(byte);
    }
    return out;
}

}  // namespace halvorn::samples
