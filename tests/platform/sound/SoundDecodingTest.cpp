// Sound data in memory: file types, WAV headers built byte by byte, decoding of the three kinds and
// the refusal of cut and corrupt files.

#include "platform/sound/SoundDecoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/SoundSamples.h"

namespace sound_decoding_test {

namespace {

using namespace platform::sound;
using halvorn::test::ImaAdpcmWavFile;
using halvorn::test::PcmWavFile;
using halvorn::test::SineSamples;

// Root mean square scaled to full scale (32768); an empty vector gives 0 instead of dividing by
// zero.
double Rms(const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (std::int16_t v : s) {
        sum += static_cast<double>(v) * v;
    }
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size())) / 32768.0;
}

// A half-second 44.1 kHz mono tone. If encoding fails, the error is reported and an empty vector
// comes back, which later checks fail on.
std::vector<std::uint8_t> Mp3Fixture() {
    Pcm16 pcm{44100, 1, SineSamples(44100, 1, 44100 / 2)};
    std::string error;
    std::optional<std::vector<std::uint8_t>> mp3 = EncodeMp3(pcm, &error);
    EXPECT_TRUE(mp3.has_value()) << error;
    return mp3.value_or(std::vector<std::uint8_t>{});
}

TEST(SoundDecodingTest, FileTypesFromTheFirstBytes) {
    const auto pcm = PcmWavFile(22050, 1, SineSamples(22050, 1, 100));
    const auto adpcm = ImaAdpcmWavFile(22050, SineSamples(22050, 1, 1010));
    std::vector<std::uint8_t> floatWav = pcm;
    // Offset 20 holds the format tag in the 44-byte header, so this patch changes only the format.
    // Tag 2 below is classed as ADPCM even though its data is PCM.
    floatWav[20] = 3;  // format tag 3: float samples
    std::vector<std::uint8_t> msAdpcm = pcm;
    msAdpcm[20] = 2;
    const std::vector<std::uint8_t> id3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> frame = {0xFF, 0xFB, 0x90, 0x64};  // MPEG-1 layer III, 128 kbit/s
    // Only the second byte differs from the layer III frame, and this header is not taken as MP3.
    const std::vector<std::uint8_t> layer2 = {0xFF, 0xFD, 0x90, 0x64};
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& data;
        std::int32_t type;
    } cases[] = {
        {"pcm", pcm, kFileTypePcmWav},
        {"ima", adpcm, kFileTypeAdpcmWav},
        {"ms adpcm tag", msAdpcm, kFileTypeAdpcmWav},
        {"float wav", floatWav, kFileTypeUnknown},
        {"id3", id3, kFileTypeMp3},
        {"frame", frame, kFileTypeMp3},
        {"layer II", layer2, kFileTypeUnknown},
        {"text", text, kFileTypeUnknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectFileType(c.data), c.type) << c.name;
    }
    // Empty input is unknown, not an error.
    EXPECT_EQ(DetectFileType({}), kFileTypeUnknown);
    EXPECT_EQ(DetectFileType(Mp3Fixture()), kFileTypeMp3);
}

TEST(SoundDecodingTest, WavHeaderFields) {
    const auto pcm = PcmWavFile(22050, 2, SineSamples(22050, 2, 300));
    WavInfo info;
    ASSERT_TRUE(ReadWavInfo(pcm, info));
    EXPECT_EQ(info.format, 1);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.rate, 22050u);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.blockAlign, 4);
    EXPECT_EQ(info.dataOffset, 44u);
    // 300 frames * 2 channels * 2 bytes = 1200 bytes, starting right after the 44-byte header.
    EXPECT_EQ(info.dataLength, 1200u);
    EXPECT_EQ(info.samples, 300u);

    const auto adpcm = ImaAdpcmWavFile(11025, SineSamples(11025, 1, 1100));
    ASSERT_TRUE(ReadWavInfo(adpcm, info));
    EXPECT_EQ(info.format, 0x11);
    EXPECT_EQ(info.bits, 4);
    EXPECT_EQ(info.blockAlign, 256);
    EXPECT_EQ(info.samples, 1010u);  // two whole blocks of 505
    // Two blocks of blockAlign 256 bytes each.
    EXPECT_EQ(info.dataLength, 512u);
}

TEST(SoundDecodingTest, EachKindDecodesToTheTone) {
    // 20 whole ADPCM blocks of 505 samples, so the decoded ADPCM has exactly as many samples as
    // the tone.
    const auto tone = SineSamples(22050, 1, 505 * 20);
    std::optional<Pcm16> pcm = DecodeSound(PcmWavFile(22050, 1, tone));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->samples, tone);

    std::string error;
    std::optional<Pcm16> adpcm = DecodeSound(ImaAdpcmWavFile(22050, tone), &error);
    ASSERT_TRUE(adpcm) << error;
    ASSERT_EQ(adpcm->samples.size(), tone.size());
    EXPECT_EQ(adpcm->rate, 22050u);
    double errorSum = 0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        errorSum += std::abs(adpcm->samples[i] - tone[i]);
    }
    // 4-bit ADPCM of a half-scale tone stays within about 2 % of full scale on average.
    EXPECT_LT(errorSum / static_cast<double>(tone.size()) / 32768.0, 0.02);

    std::optional<Pcm16> mp3 = DecodeSound(Mp3Fixture(), &error);
    ASSERT_TRUE(mp3) << error;
    EXPECT_EQ(mp3->rate, 44100u);
    EXPECT_EQ(mp3->channels, 1);
    EXPECT_GE(mp3->Frames(), 44100u / 2);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354.
    EXPECT_NEAR(Rms(mp3->samples), 0.5 / std::sqrt(2.0), 0.05);
}

TEST(SoundDecodingTest, CutAndCorruptFilesAreRefused) {
    const auto pcm = PcmWavFile(22050, 1, SineSamples(22050, 1, 1000));
    const auto adpcm = ImaAdpcmWavFile(22050, SineSamples(22050, 1, 2020));
    const auto mp3 = Mp3Fixture();
    // Both helpers take a copy, so the fixtures stay unchanged from case to case.
    auto cut = [](std::vector<std::uint8_t> v, std::size_t n) {
        v.resize(std::min(n, v.size()));
        return v;
    };
    auto patched = [](std::vector<std::uint8_t> v, std::size_t at, std::uint8_t value) {
        v[at] = value;
        return v;
    };
    // Patched offsets follow the 44-byte header: 16 is the format chunk size, 22 the channel count
    // and 34 the bits per sample. Each case must fail and leave an error message.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"pcm header only", cut(pcm, 12)},
        {"pcm in the format chunk", cut(pcm, 30)},
        {"pcm without data", cut(pcm, 44)},
        {"pcm data cut", cut(pcm, 1000)},
        {"adpcm data cut", cut(adpcm, 300)},
        {"format chunk too small", patched(pcm, 16, 8)},
        {"no channels", patched(pcm, 22, 0)},
        {"five channels", patched(pcm, 22, 5)},
        {"24 bits", patched(pcm, 34, 24)},
        {"mp3 first bytes", cut(mp3, 40)},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeSound(c.data, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(SoundDecodingTest, PcmWavFormAndMixDown) {
    // Frames (100, 300), (-200, -400) and (7, 8) average to 200, -300 and 7; 15 / 2 loses its
    // fraction.
    Pcm16 stereo{8000, 2, {100, 300, -200, -400, 7, 8}};
    const auto wav = MakePcmWav(stereo);
    // MakePcmWav must match the test's own WAV builder byte for byte.
    EXPECT_EQ(wav, PcmWavFile(8000, 2, stereo.samples));
    const Pcm16 mono = MixDownToMono(stereo);
    EXPECT_EQ(mono.channels, 1);
    EXPECT_EQ(mono.samples, (std::vector<std::int16_t>{200, -300, 7}));
}

}  // namespace

}  // namespace sound_decoding_test
