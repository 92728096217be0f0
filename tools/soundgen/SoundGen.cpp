/*
 * Generates four sample files holding the same 440 Hz tone in different encodings and writes them
 * into one folder. The mono and stereo sample buffers are made first. The MP3 is then encoded, so
 * an encoder failure returns 1 before any file is written. Each file's bytes are written in turn,
 * and its path and size are reported to `out`.
 */
#include "tools/soundgen/SoundGen.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/sound/SoundDecoding.h"
#include "samples/SoundSamples.h"

namespace {

// One rate for all four files, so the PCM, ADPCM and MP3 copies of the tone have the same length
// in time.
constexpr std::uint32_t kRate = 22050;
// Whole ADPCM blocks of 505 samples: 44 of them are just over a second.
constexpr std::size_t kFrames = 505 * 44;

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int WriteSoundSamples(const std::string& folder, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The stereo buffer is used only for the stereo WAV; the ADPCM file and the MP3 both reuse the
    // mono buffer.
    const auto mono = halvorn::samples::SineSamples(kRate, 1, kFrames);
    const auto stereo = halvorn::samples::SineSamples(kRate, 2, kFrames);
    std::string error;
    const std::optional<std::vector<std::uint8_t>> mp3 = platform::sound::EncodeMp3({kRate, 1, mono}, &error);
    if (!mp3) {
        err << "tone440.mp3: " << error << "\n";
        return 1;
    }
    // Every file is fully encoded here, before the loop writes any of them.
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"tone440.wav", halvorn::samples::PcmWavFile(kRate, 1, mono)},
        {"tone440_stereo.wav", halvorn::samples::PcmWavFile(kRate, 2, stereo)},
        {"tone440_adpcm.wav", halvorn::samples::ImaAdpcmWavFile(kRate, mono)},
        {"tone440.mp3", *mp3},
    };
    // The first write failure returns 1. Files written before it stay, and later ones are not
    // attempted.
    for (const auto& [name, bytes] : files) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        if (!WriteFile(path, bytes)) {
            err << path.string() << ": cannot write\n";
            return 1;
        }
        out << path.string() << " (" << bytes.size() << " bytes)\n";
    }
    return 0;
}
