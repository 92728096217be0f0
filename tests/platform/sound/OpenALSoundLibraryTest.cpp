// The OpenAL Soft library on the loopback output: generated tones of each file kind played as 2D
// and 3D samples and as streams, measured on the rendered samples; the status codes, stop as pause,
// volume and rate; streams that keep playing without any call.

#include "platform/sound/openal/OpenALSoundLibrary.h"

#include <gtest/gtest.h>

#include "platform/sound/SoundDecoding.h"
#include "tests/support/SoundSamples.h"
#include "tests/support/TempDir.h"

namespace open_al_sound_library_test {

namespace {

using namespace platform::sound;
using halvorn::test::ChannelRms;
using halvorn::test::ImaAdpcmWavFile;
using halvorn::test::PcmWavFile;
using halvorn::test::SineSamples;
using halvorn::test::TempDir;

constexpr std::uint32_t kRate = 22050;

// Any type other than the two WAV kinds gives MP3. The ADPCM file is always mono and ignores
// channels. A failed MP3 encoding gives an empty vector, which Load then refuses.
std::vector<std::uint8_t> ToneFile(std::int32_t type, double seconds, std::uint16_t channels = 1) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    switch (type) {
        case kFileTypePcmWav:
            return PcmWavFile(kRate, channels, SineSamples(kRate, channels, frames));
        case kFileTypeAdpcmWav:
            return ImaAdpcmWavFile(kRate, SineSamples(kRate, 1, frames));
        default: {
            Pcm16 pcm{kRate, channels, SineSamples(kRate, channels, frames)};
            return EncodeMp3(pcm).value_or(std::vector<std::uint8_t>{});
        }
    }
}

class OpenALSoundLibraryTest : public ::testing::Test {
protected:
    // The order matters: startup, then the driver handle, then the first 3D provider, which must
    // be opened before a listener can be made from it.
    void SetUp() override {
        ASSERT_EQ(lib.QuickStartup(1, 0, 0, 0, 0), 1) << lib.LastError();
        driver = lib.QuickHandles();
        ASSERT_NE(driver, 0u);
        std::uint32_t iterator = 0;
        ASSERT_TRUE(lib.Enumerate3DProviders(iterator, provider));
        EXPECT_EQ(provider.name, kSoftwareProviderName);
        ASSERT_EQ(lib.Open3DProvider(provider.provider), 0);
        listener = lib.Open3DListener(provider.provider);
        ASSERT_NE(listener, 0u);
        // Facing +z with y up: +x is to the right.
        lib.Set3DPosition(listener, 0, 0, 0);
        lib.Set3DOrientation(listener, 0, 0, 1, 0, 1, 0);
    }

    // Loads a file the way the engine does: PCM WAV as it is, the others decoded first.
    bool Load(Handle sample, bool is3D, const std::vector<std::uint8_t>& file) {
        // decoded must stay alive until the Set call, because data may span its bytes.
        std::optional<std::vector<std::uint8_t>> decoded;
        std::span<const std::uint8_t> data = file;
        const std::int32_t type = lib.FileType(file);
        if (type == kFileTypeAdpcmWav) {
            decoded = lib.DecompressADPCM(file);
        } else if (type == kFileTypeMp3) {
            decoded = lib.DecompressASI(file, "tone.mp3");
        } else if (type != kFileTypePcmWav) {
            return false;
        }
        if (type != kFileTypePcmWav) {
            if (!decoded) {
                return false;
            }
            data = *decoded;
        }
        return (is3D ? lib.Set3DSampleFile(sample, data) : lib.SetSampleFile(sample, data)) != 0;
    }

    std::vector<float> Render(double seconds) {
        // Two floats per output frame, one per channel; ChannelRms reads channel 0 as left and 1
        // as right.
        std::vector<float> out(static_cast<std::size_t>(seconds * lib.OutputRate()) * 2);
        EXPECT_TRUE(lib.Render(out));
        return out;
    }

    OpenALSoundLibrary lib{OpenALSoundLibrary::Output::Loopback};
    DriverHandle driver = 0;
    ProviderEntry provider;
    ListenerHandle listener = 0;
};

TEST_F(OpenALSoundLibraryTest, EveryFileKindPlaysAsA2DSampleAtTheVolumeAsked) {
    for (std::int32_t type : {kFileTypePcmWav, kFileTypeAdpcmWav, kFileTypeMp3}) {
        SCOPED_TRACE(type);
        const SampleHandle sample = lib.AllocateSampleHandle(driver);
        ASSERT_NE(sample, 0u);
        ASSERT_TRUE(Load(sample, false, ToneFile(type, 0.5)));
        EXPECT_EQ(lib.SampleStatus(sample), kStatusDone);
        EXPECT_EQ(lib.SamplePlaybackRate(sample), static_cast<std::int32_t>(kRate));

        lib.StartSample(sample);
        EXPECT_EQ(lib.SampleStatus(sample), kStatusPlaying);
        const auto full = Render(0.2);
        lib.SetSampleVolume(sample, 64);
        EXPECT_EQ(lib.SampleVolume(sample), 64);
        Render(0.02);  // the gain change glides in over a few milliseconds
        const auto half = Render(0.15);
        const double fullLeft = ChannelRms(full, 0);
        EXPECT_GT(fullLeft, 0.1);
        EXPECT_NEAR(ChannelRms(full, 1), fullLeft, fullLeft * 0.02);
        // Volume 64 of 127 should scale the level to about 0.504 of full.
        EXPECT_NEAR(ChannelRms(half, 0) / fullLeft, 64.0 / 127.0, 0.03);
        EXPECT_EQ(lib.SampleStatus(sample), kStatusPlaying);

        // 0.37 s of the 0.5 s tone has been rendered so far; 0.3 s more passes its end.
        Render(0.3);
        EXPECT_EQ(lib.SampleStatus(sample), kStatusDone);
        EXPECT_LT(ChannelRms(Render(0.05), 0), 1e-4);
        lib.ReleaseSampleHandle(sample);
        EXPECT_EQ(lib.SampleStatus(sample), kStatusFree);
    }
}

TEST_F(OpenALSoundLibraryTest, A3DSourceToTheRightIsLouderOnTheRight) {
    for (std::int32_t type : {kFileTypePcmWav, kFileTypeAdpcmWav, kFileTypeMp3}) {
        SCOPED_TRACE(type);
        const Sample3DHandle sample = lib.Allocate3DSampleHandle(provider.provider);
        ASSERT_NE(sample, 0u);
        // Stereo files are mixed down for 3D (the ADPCM fixture is mono).
        ASSERT_TRUE(Load(sample, true, ToneFile(type, 1.0, type == kFileTypeAdpcmWav ? 1 : 2)));
        lib.Set3DSampleDistances(sample, 100.0f, 1.0f);
        // Loop count 0 makes the sample repeat, as with the looping stream below, so it keeps
        // sounding through every render here.
        lib.Set3DSampleLoopCount(sample, 0);
        lib.Set3DPosition(sample, 2.0f, 0.0f, 0.0f);
        lib.Start3DSample(sample);
        const auto right = Render(0.2);
        EXPECT_GT(ChannelRms(right, 1), 2.0 * ChannelRms(right, 0));
        lib.Set3DPosition(sample, -2.0f, 0.0f, 0.0f);
        // The short render lets the move settle before measuring.
        Render(0.05);
        const auto left = Render(0.2);
        EXPECT_GT(ChannelRms(left, 0), 2.0 * ChannelRms(left, 1));
        // Straight ahead at twice the minimum distance: both sides alike, at about half the level
        // of the same source at the minimum distance.
        lib.Set3DPosition(sample, 0.0f, 0.0f, 2.0f);
        Render(0.05);
        const auto ahead = Render(0.2);
        lib.Set3DPosition(sample, 0.0f, 0.0f, 1.0f);
        Render(0.05);
        const auto near = Render(0.2);
        EXPECT_NEAR(ChannelRms(ahead, 0), ChannelRms(ahead, 1), ChannelRms(ahead, 0) * 0.05);
        EXPECT_NEAR(ChannelRms(ahead, 0) / ChannelRms(near, 0), 0.5, 0.05);
        EXPECT_EQ(lib.Sample3DStatus(sample), kStatusPlaying);
        lib.Release3DSampleHandle(sample);
    }
}

TEST_F(OpenALSoundLibraryTest, StopIsAPauseAndStartUsesThePositionSet) {
    const SampleHandle sample = lib.AllocateSampleHandle(driver);
    ASSERT_TRUE(Load(sample, false, ToneFile(kFileTypePcmWav, 1.0)));
    // Positions are in bytes: 2 * 22050 / 2 = 22050 bytes is 11025 mono 16-bit frames, half a
    // second at 22050 Hz.
    lib.SetSamplePosition(sample, 2 * kRate / 2);  // half a second in, mono 16-bit
    EXPECT_EQ(lib.SamplePosition(sample), kRate);
    lib.StartSample(sample);
    Render(0.1);
    const std::uint32_t at = lib.SamplePosition(sample);
    // Bytes / 2 gives frames and / kRate gives seconds; the 0.5 s start plus the 0.1 s rendered
    // gives about 0.6.
    EXPECT_NEAR(static_cast<double>(at) / 2 / kRate, 0.6, 0.03);
    lib.StopSample(sample);
    EXPECT_EQ(lib.SampleStatus(sample), kStatusStopped);
    EXPECT_LT(ChannelRms(Render(0.2), 0), 1e-4);
    // The position did not move during 0.2 s of output, so stop neither runs on nor rewinds.
    EXPECT_EQ(lib.SamplePosition(sample), at);
    lib.ResumeSample(sample);
    EXPECT_EQ(lib.SampleStatus(sample), kStatusPlaying);
    EXPECT_GT(ChannelRms(Render(0.1), 0), 0.1);
    // From about 0.6 s, 0.1 s + 0.4 s more passes the end of the 1 s tone.
    Render(0.4);
    EXPECT_EQ(lib.SampleStatus(sample), kStatusDone);

    // Twice the rate halves the time the rest takes; a later start begins at the top again.
    lib.SetSamplePlaybackRate(sample, 2 * kRate);
    lib.StartSample(sample);
    // At twice the rate the 1 s tone lasts 0.5 s: still playing at 0.45 s, done by 0.55 s.
    Render(0.45);
    EXPECT_EQ(lib.SampleStatus(sample), kStatusPlaying);
    Render(0.1);
    EXPECT_EQ(lib.SampleStatus(sample), kStatusDone);
}

TEST_F(OpenALSoundLibraryTest, StreamsLoopAndEndWithoutAnyCallWhileRendering) {
    TempDir dir;
    const std::vector<std::uint8_t> pcm = ToneFile(kFileTypePcmWav, 0.3);
    const std::vector<std::uint8_t> mp3 = ToneFile(kFileTypeMp3, 0.3);
    const std::string pcmFile = dir.Write("tone.wav", std::string(pcm.begin(), pcm.end()));
    const std::string mp3File = dir.Write("tone.mp3", std::string(mp3.begin(), mp3.end()));
    for (const std::string& file : {pcmFile, mp3File}) {
        SCOPED_TRACE(file);
        const StreamHandle looping = lib.OpenStream(driver, file.c_str(), 0);
        ASSERT_NE(looping, 0u) << lib.LastError();
        EXPECT_EQ(lib.StreamStatus(looping), kStatusDone);
        lib.SetStreamLoopCount(looping, 0);
        lib.StartStream(looping);
        // Two seconds of output in one go: more than six times the file, and no call between.
        const auto out = Render(2.0);
        // Measures the last 4410 stereo frames, so the loop must still be sounding after many
        // passes.
        EXPECT_GT(ChannelRms(std::span(out).subspan(out.size() - 8820), 0), 0.1);
        EXPECT_EQ(lib.StreamStatus(looping), kStatusPlaying);
        lib.PauseStream(looping, 1);
        EXPECT_EQ(lib.StreamStatus(looping), kStatusStopped);
        EXPECT_LT(ChannelRms(Render(0.1), 0), 1e-4);
        lib.PauseStream(looping, 0);
        EXPECT_EQ(lib.StreamStatus(looping), kStatusPlaying);
        lib.CloseStream(looping);
        EXPECT_EQ(lib.StreamStatus(looping), kStatusFree);

        const StreamHandle once = lib.OpenStream(driver, file.c_str(), 0);
        lib.SetStreamLoopCount(once, 1);
        lib.SetStreamVolume(once, 64);
        lib.StartStream(once);
        Render(0.1);
        EXPECT_EQ(lib.StreamStatus(once), kStatusPlaying);
        // About 100 ms after starting, whatever the volume.
        EXPECT_NEAR(lib.StreamMsPosition(once), 100, 30);
        Render(0.5);
        // With loop count 1 the 0.3 s file has ended within the 0.6 s rendered.
        EXPECT_EQ(lib.StreamStatus(once), kStatusDone);
        lib.CloseStream(once);
    }
    // A file that cannot be opened gives handle 0 and leaves a message in LastError.
    EXPECT_EQ(lib.OpenStream(driver, dir.File("missing.wav").c_str(), 0), 0u);
    EXPECT_FALSE(lib.LastError().empty());
}

TEST_F(OpenALSoundLibraryTest, RefusedDataLeavesTheHandleSilent) {
    const SampleHandle sample = lib.AllocateSampleHandle(driver);
    std::vector<std::uint8_t> cut = ToneFile(kFileTypePcmWav, 0.5);
    // Half a WAV file falls short of the data its header announces, so SetSampleFile returns 0.
    cut.resize(cut.size() / 2);
    EXPECT_EQ(lib.SetSampleFile(sample, cut), 0);
    const std::vector<std::uint8_t> adpcm = ToneFile(kFileTypeAdpcmWav, 0.5);
    EXPECT_FALSE(lib.DecompressADPCM(std::span(adpcm).first(100)));
    lib.StartSample(sample);
    // A sample with no accepted data goes straight to done on start and renders silence.
    EXPECT_EQ(lib.SampleStatus(sample), kStatusDone);
    EXPECT_LT(ChannelRms(Render(0.1), 0), 1e-6);
}

}  // namespace

}  // namespace open_al_sound_library_test
