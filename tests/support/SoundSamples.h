#pragma once
// Sound fixtures made by the tests' own writers: sine tones, 16-bit PCM WAV files and IMA ADPCM WAV
// files written byte by byte from the WAV layout, and measurements of rendered stereo output.

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn::test {

// Interleaved 16-bit samples of a sine tone, the same in every channel.
std::vector<std::int16_t> SineSamples(std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                      double frequency = 440.0, double amplitude = 0.5);

// A canonical PCM WAV file (format 1, 16 bits).
std::vector<std::uint8_t> PcmWavFile(std::uint32_t rate, std::uint16_t channels, std::span<const std::int16_t> samples);

// A mono IMA ADPCM WAV file (format 0x11, 4 bits, 256-byte blocks of 505 samples, a fact chunk).
// Only whole blocks are written: the samples are cut to a multiple of 505.
std::vector<std::uint8_t> ImaAdpcmWavFile(std::uint32_t rate, std::span<const std::int16_t> mono);

// Root mean square of one channel (0 left, 1 right) of interleaved stereo floats.
double ChannelRms(std::span<const float> stereo, int channel);

}  // namespace halvorn::test
