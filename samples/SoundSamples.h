#pragma once
// Writers of the sample sounds: sine tones, 16-bit PCM WAV files and IMA ADPCM WAV files written
// byte by byte from the WAV layout. The sound generator and the sound tests link them as the
// samples library, so that what the generator writes is what the tests check the decoders against.

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn::samples {

// Interleaved 16-bit samples of a sine tone, the same in every channel.
std::vector<std::int16_t> SineSamples(std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                      double frequency = 440.0, double amplitude = 0.5);

// A canonical PCM WAV file (format 1, 16 bits).
std::vector<std::uint8_t> PcmWavFile(std::uint32_t rate, std::uint16_t channels, std::span<const std::int16_t> samples);

// A mono IMA ADPCM WAV file (format 0x11, 4 bits, 256-byte blocks of 505 samples, a fact chunk).
// Only whole blocks are written: the samples are cut to a multiple of 505.
std::vector<std::uint8_t> ImaAdpcmWavFile(std::uint32_t rate, std::span<const std::int16_t> mono);

}  // namespace halvorn::samples
