#pragma once
// Sound fixtures for the tests: the sample writers (tones, PCM and IMA ADPCM WAV files) and a
// measurement of rendered stereo output.

#include <span>

#include "samples/SoundSamples.h"

namespace halvorn::test {

using halvorn::samples::ImaAdpcmWavFile;
using halvorn::samples::PcmWavFile;
using halvorn::samples::SineSamples;

// Root mean square of one channel (0 left, 1 right) of interleaved stereo floats.
double ChannelRms(std::span<const float> stereo, int channel);

}  // namespace halvorn::test
