// The sample-sound generator, compiled in from the tool's own source: every file it writes decodes
// to a half-scale 440 Hz tone of about one second with the kind and format its name promises.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/sound/SoundDecoding.h"
#include "tests/support/TempDir.h"
#include "tools/soundgen/SoundGen.cpp"

namespace {

TEST(SoundToolsTest, EverySampleDecodesToTheTone) {
    halvorn::test::TempDir dir;
    std::ostringstream out;
    std::ostringstream err;
    // All samples go into a "sounds" folder below the temporary one, and the run must exit 0.
    ASSERT_EQ(WriteSoundSamples(dir.File("sounds"), out, err), 0) << err.str();
    struct Case {
        const char* name;
        std::int32_t type;
        std::uint16_t channels;
    } cases[] = {
        {"tone440.wav", platform::sound::kFileTypePcmWav, 1},
        {"tone440_stereo.wav", platform::sound::kFileTypePcmWav, 2},
        {"tone440_adpcm.wav", platform::sound::kFileTypeAdpcmWav, 1},
        {"tone440.mp3", platform::sound::kFileTypeMp3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ifstream file(dir.File(std::string("sounds/") + c.name), std::ios::binary);
        // The extra parentheses around the first iterator keep this a variable holding the whole
        // file rather than a function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(platform::sound::DetectFileType(bytes), c.type);
        std::string error;
        const std::optional<platform::sound::Pcm16> pcm = platform::sound::DecodeSound(bytes, &error);
        ASSERT_TRUE(pcm) << error;
        EXPECT_EQ(pcm->rate, 22050u);
        EXPECT_EQ(pcm->channels, c.channels);
        // Frames divided by the 22050 Hz rate give the length in seconds, which must lie between
        // 0.9 and 1.1.
        EXPECT_NEAR(static_cast<double>(pcm->Frames()) / 22050.0, 1.0, 0.1);
        double sum = 0;
        for (std::int16_t s : pcm->samples) {
            sum += static_cast<double>(s) * s;
        }
        // The RMS of a sine is its peak over √2, so a half-scale tone gives 0.5 / 1.414 ≈ 0.354 of
        // 32768. Every kind, the lossy ones included, must land within 0.03 of that.
        EXPECT_NEAR(std::sqrt(sum / static_cast<double>(pcm->samples.size())) / 32768.0, 0.5 / std::sqrt(2.0), 0.03);
    }
}

}  // namespace
