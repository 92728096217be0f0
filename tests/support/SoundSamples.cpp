/*
 * Measures the loudness of one channel of rendered interleaved stereo.
 */
#include "tests/support/SoundSamples.h"

#include <cmath>

namespace halvorn::test {

double ChannelRms(std::span<const float> stereo, int channel) {
    double sum = 0.0;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = stereo[i * 2 + static_cast<std::size_t>(channel)];
        sum += v * v;
    }
    // A trailing odd float is ignored, since frames rounds down, and empty input gives 0 rather
    // than dividing by zero.
    return frames == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(frames));
}

}  // namespace halvorn::test
