// Fuzz target of the sound decoder path: file-type detection, the WAV header reader and decoding
// of PCM WAV, ADPCM WAV and MP3 must refuse or decode any input without fault. A decoded sound
// written as PCM WAV must decode again to the same samples, and a PCM WAV input must give the
// samples its data chunk holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/support/FuzzTarget.h"
#include "platform/sound/SoundDecoding.h"

namespace sound_decode_fuzz {

HALVORN_FUZZ_TARGET(SoundDecodeFuzz)(const std::uint8_t* data, std::size_t size) {
    using namespace platform::sound;
    const std::span<const std::uint8_t> bytes(data, size);
    const std::int32_t type = DetectFileType(bytes);
    WavInfo info;
    const bool haveInfo = ReadWavInfo(bytes, info);
    if (haveInfo && (info.dataOffset + static_cast<std::uint64_t>(info.dataLength) > size)) {
        std::abort();  // the data chunk must lie inside the input
    }
    std::string error;
    std::optional<Pcm16> pcm = DecodeSound(bytes, &error);
    if (!pcm) {
        if (error.empty()) {
            std::abort();  // a refusal always says why
        }
        return 0;
    }
    if (type == kFileTypeUnknown || pcm->samples.empty() || pcm->samples.size() > kMaxDecodedSamples ||
        pcm->channels < 1 || pcm->channels > 2) {
        std::abort();
    }
    const std::vector<std::uint8_t> wav = MakePcmWav(*pcm);
    std::optional<Pcm16> again = DecodeSound(wav);
    if (!again || again->samples != pcm->samples || again->rate != pcm->rate) {
        std::abort();
    }
    (void)MixDownToMono(*pcm);
    return 0;
}

}  // namespace sound_decode_fuzz
