// The streaming reader on files other programs write: float WAV scaled to 16 bits, ADPCM cut where
// the fact chunk says (on the in-memory path too), an MP3 without a length header counted as read,
// and a fifo refused without waiting.

#include "platform/sound/SoundDecoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ByteBuilder.h"
#include "tests/support/SoundSamples.h"
#include "tests/support/TempDir.h"

namespace sound_file_reader_test {

namespace {

using namespace platform::sound;
using halvorn::test::ByteBuilder;
using halvorn::test::TempDir;

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Everything the reader delivers, in pieces of `piece` frames.
std::vector<std::int16_t> ReadAll(SoundFileReader& reader, std::size_t piece = 100) {
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> buffer(piece * reader.Channels());
    for (;;) {
        const std::size_t got = reader.Read(buffer.data(), piece);
        if (got == 0) {
            return all;
        }
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got * reader.Channels()));
    }
}

// A mono WAV of IEEE float samples (format 3), 32 or 64 bits each.
std::vector<std::uint8_t> FloatWav(const std::vector<double>& samples, int bits) {
    ByteBuilder data;
    for (const double v : samples) {
        if (bits == 32) {
            data.F32(static_cast<float>(v));
        } else {
            std::uint64_t word = 0;
            std::memcpy(&word, &v, sizeof word);
            data.U32(static_cast<std::uint32_t>(word)).U32(static_cast<std::uint32_t>(word >> 32));
        }
    }
    const auto bytes = static_cast<std::uint32_t>(data.Size());
    const std::uint16_t block = static_cast<std::uint16_t>(bits / 8);
    ByteBuilder wav;
    wav.Raw("RIFF").U32(4 + 26 + 12 + 8 + bytes).Raw("WAVE");
    wav.Raw("fmt ")
        .U32(18)
        .U16(3)
        .U16(1)
        .U32(8000)
        .U32(8000u * block)
        .U16(block)
        .U16(static_cast<std::uint16_t>(bits))
        .U16(0);
    wav.Raw("fact").U32(4).U32(static_cast<std::uint32_t>(samples.size()));
    wav.Raw("data").U32(bytes).Raw(data.Span());
    return wav.Data();
}

// A mono MS ADPCM WAV (format 2) of `blocks` silent 256-byte blocks of 500 frames each, whose fact
// chunk gives `frames`.
std::vector<std::uint8_t> MsAdpcmWav(std::uint32_t blocks, std::uint32_t frames) {
    constexpr std::int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                  {240, 0}, {460, -208}, {392, -232}};
    ByteBuilder data;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        data.U8(0).I16(16).I16(0).I16(0);  // predictor, delta, the two first samples
        data.Zeros(256 - 7);
    }
    ByteBuilder wav;
    const auto dataBytes = static_cast<std::uint32_t>(data.Size());
    wav.Raw("RIFF").U32(4 + 8 + 50 + 12 + 8 + dataBytes).Raw("WAVE");
    wav.Raw("fmt ").U32(50).U16(2).U16(1).U32(8000).U32(4096).U16(256).U16(4);
    wav.U16(32).U16(500).U16(7);
    for (const auto& pair : kCoefficients) {
        wav.I16(pair[0]).I16(pair[1]);
    }
    wav.Raw("fact").U32(4).U32(frames);
    wav.Raw("data").U32(dataBytes).Raw(data.Span());
    return wav.Data();
}

// The IMA sample file with its fact chunk patched to `frames`.
std::vector<std::uint8_t> ImaAdpcmWavEndingAt(std::uint32_t blockFrames, std::uint32_t frames) {
    std::vector<std::uint8_t> bytes =
        halvorn::test::ImaAdpcmWavFile(8000, halvorn::test::SineSamples(8000, 1, blockFrames));
    const std::string text = AsText(bytes);
    const std::size_t fact = text.find("fact");
    EXPECT_NE(fact, std::string::npos);
    ByteBuilder::OverwriteU32(bytes, fact + 8, frames);
    return bytes;
}

TEST(SoundFileReaderTest, FloatSamplesAreScaledTo16Bits) {
    const std::vector<double> samples = {0.5, -0.25, 1.0, -1.0, 0.0, 2.0, -3.0, 0.000015};
    const std::vector<std::int16_t> expected = {16384, -8192, 32767, -32768, 0, 32767, -32768, 0};
    for (const int bits : {32, 64}) {
        TempDir dir;
        const std::string path = dir.Write("float.wav", AsText(FloatWav(samples, bits)));
        SoundFileReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(path.c_str(), &error)) << bits << ": " << error;
        EXPECT_EQ(reader.Frames(), static_cast<std::int64_t>(samples.size())) << bits;
        EXPECT_EQ(ReadAll(reader, 3), expected) << bits;
    }
}

TEST(SoundFileReaderTest, AdpcmEndsWhereItsFactChunkSaysOnBothPaths) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::size_t frames;
    };
    const Case cases[] = {
        {"IMA, 4 blocks of 505, fact 1620", ImaAdpcmWavEndingAt(505 * 4, 1620), 1620},
        {"IMA, fact beyond the blocks", ImaAdpcmWavEndingAt(505 * 2, 5000), 1010},
        {"MS, 3 blocks of 500, fact 1234", MsAdpcmWav(3, 1234), 1234},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<Pcm16> decoded = DecodeSound(c.file, &error);
        ASSERT_TRUE(decoded) << c.what << ": " << error;
        EXPECT_EQ(decoded->Frames(), c.frames) << c.what;

        TempDir dir;
        const std::string path = dir.Write("sound.wav", AsText(c.file));
        SoundFileReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), &error)) << c.what << ": " << error;
        EXPECT_EQ(reader.Frames(), static_cast<std::int64_t>(c.frames)) << c.what;
        const std::vector<std::int16_t> read = ReadAll(reader, 333);
        EXPECT_EQ(read.size(), c.frames) << c.what;
        EXPECT_EQ(read, decoded->samples) << c.what;
        // After a seek back the end is where it was.
        ASSERT_TRUE(reader.Seek(c.frames - 10)) << c.what;
        EXPECT_EQ(ReadAll(reader).size(), 10u) << c.what;
    }
}

// A fact chunk of no frames leaves nothing to play: the in-memory decoder refuses the file as it
// refuses any without samples, and the stream is empty.
TEST(SoundFileReaderTest, AdpcmWhoseFactChunkSaysNoFramesHoldsNoSound) {
    const std::vector<std::uint8_t> file = ImaAdpcmWavEndingAt(505 * 2, 0);
    std::string error;
    EXPECT_FALSE(DecodeSound(file, &error));
    EXPECT_EQ(error, "no sound data");

    TempDir dir;
    const std::string path = dir.Write("silent.wav", AsText(file));
    SoundFileReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), &error)) << error;
    EXPECT_EQ(reader.Frames(), 0);
    EXPECT_TRUE(ReadAll(reader).empty());
}

// Without its first frame (the one carrying the length tag) an MP3's header only estimates its
// length; the count given is what reading delivers.
TEST(SoundFileReaderTest, AnMp3WithoutALengthTagIsCountedAsRead) {
    std::string error;
    // A quiet stereo tone of 2.5 s: without its tag the first frame's rate puts the estimate near
    // 139,000 frames, while about 111,700 decode.
    constexpr std::size_t kFrames = 110250;
    const std::optional<std::vector<std::uint8_t>> mp3 =
        EncodeMp3(Pcm16{44100, 2, halvorn::test::SineSamples(44100, 2, kFrames, 440.0, 8000.0 / 32767.0)}, &error);
    ASSERT_TRUE(mp3) << error;
    // MPEG-1 layer III: 144000 x kbit/s / rate bytes, plus the padding bit.
    const std::uint8_t* header = mp3->data();
    ASSERT_EQ(header[0], 0xFF);
    ASSERT_EQ(header[1] & 0xFE, 0xFA);
    constexpr int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    constexpr int kRates[4] = {44100, 48000, 32000, 0};
    const int rate = kRates[(header[2] >> 2) & 3];
    ASSERT_NE(rate, 0);
    const std::size_t first = 144000u * kBitrates[header[2] >> 4] / rate + ((header[2] >> 1) & 1);
    const std::vector<std::uint8_t> stripped(mp3->begin() + static_cast<std::ptrdiff_t>(first), mp3->end());

    TempDir dir;
    const std::string path = dir.Write("untagged.mp3", AsText(stripped));
    SoundFileReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), &error)) << error;
    ASSERT_TRUE(reader.Seek(1000));
    const std::int64_t frames = reader.Frames();
    // Counting leaves the reader where it stood.
    const std::size_t rest = ReadAll(reader, 4096).size() / 2;
    EXPECT_EQ(static_cast<std::int64_t>(rest) + 1000, frames);
    ASSERT_TRUE(reader.Seek(0));
    EXPECT_EQ(static_cast<std::int64_t>(ReadAll(reader, 4096).size() / 2), frames);
    // The tone and the encoder's delay and padding, no more.
    EXPECT_GE(frames, static_cast<std::int64_t>(kFrames));
    EXPECT_LT(frames, static_cast<std::int64_t>(kFrames + 4096));
}

TEST(SoundFileReaderTest, AFifoIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string path = dir.MakeFifo("music.mp3");
    SoundFileReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(path.c_str(), &error));
    EXPECT_EQ(error, "the sound file is not a regular file");
    EXPECT_FALSE(reader.IsOpen());
}

}  // namespace

}  // namespace sound_file_reader_test
