// The engine audio objects over OpenAL Soft's loopback output, measured on the rendered samples:
// sound start-up takes its handles, generated tones of each file kind play as 2D and 3D sources
// (a source on the listener's right, in the engine's own coordinates, is louder on the right),
// volume 64 gives half the amplitude, and a looping stream plays on through two seconds rendered
// without a single call.

#include <gtest/gtest.h>

#include "audio/objects/SgListener.h"
#include "audio/objects/SgProvider_Info.h"
#include "audio/objects/SgSoundSystem.h"
#include "audio/objects/SgSource.h"
#include "audio/objects/TGSoundHandleManager.h"
#include "platform/sound/SoundDecoding.h"
#include "platform/sound/openal/OpenALSoundLibrary.h"
#include "tests/support/SoundSamples.h"
#include "tests/support/TempDir.h"

namespace sg_source_loopback_test {

namespace {

using halvorn::test::ChannelRms;
using halvorn::test::ImaAdpcmWavFile;
using halvorn::test::PcmWavFile;
using halvorn::test::SineSamples;
using platform::sound::Handle;
using platform::sound::OpenALSoundLibrary;

// Every tone is made at this rate, and the stream test checks the decoded file rate against it.
constexpr std::uint32_t kRate = 22050;

// Kind 0 gives stereo 16-bit PCM WAV, kind 1 mono IMA ADPCM WAV, and any other kind mono MP3.
// `.value()` throws if encoding produced nothing, which fails the test.
std::vector<std::uint8_t> Tone(int kind, double seconds) {
    // Frames per channel: 1.0 s is 22050 frames and 0.4 s is 8820.
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    if (kind == 0) {
        return PcmWavFile(kRate, 2, SineSamples(kRate, 2, frames));
    }
    if (kind == 1) {
        return ImaAdpcmWavFile(kRate, SineSamples(kRate, 1, frames));
    }
    return platform::sound::EncodeMp3({kRate, 1, SineSamples(kRate, 1, frames)}).value();
}

// Uses the real OpenAL Soft library in loopback mode, so mixed output comes back through Render
// and no device is opened.
class SgSourceLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Start-up takes the handle pools and the listener's handle. On failure, LastError gives
        // the library's reason.
        ASSERT_TRUE(manager.Startup(nullptr, "./data/Miles")) << library.LastError();
        SgListener* listener = SgSoundSystem::Get()->GetListener();
        ASSERT_NE(listener->GetHandle(), 0u);
        // At the origin, facing +x with y up (the listener's own defaults): +z is on its right.
        listener->Update(0.0f, false);
        listener->Update();
    }
    void TearDown() override {
        // Sources leave the system's list before the manager shuts down, and the global system is
        // released last.
        for (SgSource* source : sources) {
            SgSoundSystem::Get()->RemoveSource(source);
        }
        manager.Shutdown();
        SgSoundSystem::ReleaseGlobal();
    }

    // Streams take no pooled handle. A sample kind takes one into the shared `handle` member,
    // which each call overwrites. For a 2D take the provider stays null, and SetFilename receives
    // whatever TakeHandle chose.
    SgSource* Make(std::uint32_t kind, const char* file) {
        auto* source = new SgSource(kind);
        sources.push_back(source);
        SgProvider_Info* provider = nullptr;
        if (kind != SgSource::kStream) {
            handle = manager.TakeHandle(provider, kind == SgSource::k2DSample);
            EXPECT_NE(handle, 0u);
        }
        source->SetFilename(file, provider);
        return source;
    }

    std::vector<float> Render(double seconds) {
        // The buffer holds interleaved stereo, so it has two floats per frame. At an output rate
        // of 48000, 0.2 s is 9600 frames, or 19200 floats.
        std::vector<float> out(static_cast<std::size_t>(seconds * library.OutputRate()) * 2);
        EXPECT_TRUE(library.Render(out));
        return out;
    }

    OpenALSoundLibrary library{OpenALSoundLibrary::Output::Loopback};
    platform::sound::ScopedSoundLibrary installed{library};
    TGSoundHandleManager manager;
    std::vector<SgSource*> sources;
    Handle handle = 0;
};

TEST_F(SgSourceLoopbackTest, ThreeDSourcesOnTheRightAreLouderOnTheRight) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        SgSource* source = Make(SgSource::k3DSample, "tone");
        ASSERT_TRUE(source->Load3D(Tone(kind, 1.0), handle));
        source->SetLoop(true);
        source->SetDistances(1.0f, 100.0f);
        // The listener faces +x with y up, so +z is its right and channel 1 should carry most of
        // the signal. Later, -z puts the source on the left.
        source->SetLocalTranslation(SgVector3(0.0f, 0.0f, 2.0f));
        source->Update(0.0f, false);
        source->Update3D();
        ASSERT_TRUE(source->Play());
        EXPECT_EQ(source->GetStatus(), SgSource::kStatusPlaying);
        const auto right = Render(0.2);
        EXPECT_GT(ChannelRms(right, 1), 0.05);
        EXPECT_GT(ChannelRms(right, 1), 2.0 * ChannelRms(right, 0));

        source->SetLocalTranslation(SgVector3(0.0f, 0.0f, -2.0f));
        source->Update(0.0f, false);
        source->Update3D();
        // This block is rendered and thrown away so that the measured block starts after the move
        // has taken effect.
        Render(0.05);
        const auto left = Render(0.2);
        EXPECT_GT(ChannelRms(left, 0), 2.0 * ChannelRms(left, 1));
        source->Unload();
        // The handle goes back to the pool so that the next kind's Make can take one.
        manager.ReleaseHandle(handle);
    }
}

TEST_F(SgSourceLoopbackTest, TwoDSamplesAtVolume64AndStatusToDone) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        SgSource* source = Make(SgSource::k2DSample, "tone");
        ASSERT_TRUE(source->Load2D(Tone(kind, 0.5), handle));
        ASSERT_TRUE(source->Play());
        const double full = ChannelRms(Render(0.15), 0);
        EXPECT_GT(full, 0.1);
        // 64/127 is about 0.504, so the measured amplitude ratio should be close to one half.
        ASSERT_TRUE(source->SetVolume(64.0f / 127.0f));
        Render(0.02);
        EXPECT_NEAR(ChannelRms(Render(0.15), 0) / full, 0.5, 0.03);
        EXPECT_EQ(source->GetStatus(), SgSource::kStatusPlaying);
        // The tone lasts 0.5 s. After 0.15 + 0.02 + 0.15 + 0.3 = 0.62 s rendered, it has ended,
        // and because it does not loop its status becomes done.
        Render(0.3);
        EXPECT_EQ(source->GetStatus(), SgSource::kStatusDone);
        source->Unload();
        manager.ReleaseHandle(handle);
    }
}

TEST_F(SgSourceLoopbackTest, ALoopingStreamPlaysThroughTwoSecondsWithoutUpdates) {
    halvorn::test::TempDir dir;
    // Only WAV and MP3 are streamed here, each from a file on disk.
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        const auto bytes = Tone(kind, 0.4);
        const std::string file =
            dir.Write(kind == 0 ? "theme.wav" : "theme.mp3", std::string(bytes.begin(), bytes.end()));
        SgSource* stream = Make(SgSource::kStream, file.c_str());
        ASSERT_TRUE(stream->LoadStreamed());
        EXPECT_EQ(stream->GetFileRate(), static_cast<std::int32_t>(kRate));
        stream->SetLoop(true);
        ASSERT_TRUE(stream->Play());
        const auto out = Render(2.0);
        // The last 4410 floats are the final 2205 stereo frames of the 2 s rendered, well past the
        // 0.4 s tone. Sound there means the stream looped with no calls in between.
        EXPECT_GT(ChannelRms(std::span(out).subspan(out.size() - 4410), 0), 0.1);
        EXPECT_EQ(stream->GetStatus(), SgSource::kStatusPlaying);
        stream->Stop();
        EXPECT_EQ(stream->GetStatus(), SgSource::kStatusStopped);
        stream->Unload();
    }
}

}  // namespace

}  // namespace sg_source_loopback_test
