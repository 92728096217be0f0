// The sound library over OpenAL Soft's loopback output with a stepped clock and timer manager,
// measured on the rendered samples: voice ducking and its recovery, a beat-aligned music change
// with its cross-fade, the music-finished event, and track changes that must never fall silent.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "audio/sound/TGMusic.h"
#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundManager.h"
#include "audio/sound/TGSoundRegion.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "platform/sound/openal/OpenALSoundLibrary.h"
#include "tests/audio/SoundLibraryTestSupport.h"
#include "tests/framework/core/CoreTestSupport.h"
#include "tests/support/SoundSamples.h"

namespace tg_sound_loopback_test {

namespace {

using halvorn::test::ChannelRms;
using halvorn::test::PcmWavFile;
using halvorn::test::SineSamples;
using platform::sound::OpenALSoundLibrary;

constexpr std::uint32_t kRate = 22050;
constexpr float kStep = 0.1f;

// Counts the music-finished events that reach it through its binding to the event id.
class FinishedCounter : public TGEventHandlerObject {
public:
    void OnFinished(TGEvent*) { ++count; }
    int count = 0;
};

class TGSoundLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(manager.IsStarted()) << audio.LastError();
        Write("tone.wav", SineSamples(kRate, 1, kRate * 12));
        Write("tone2.wav", SineSamples(kRate, 1, kRate * 12, 660.0));
        Write("short.wav", SineSamples(kRate, 1, kRate));
        Write("silence.wav", std::vector<std::int16_t>(kRate, 0));
    }

    void Write(const char* name, const std::vector<std::int16_t>& samples) {
        halvorn::test::WriteFile(std::filesystem::current_path() / name, PcmWavFile(kRate, 1, samples));
    }
    std::string Path(const char* name) { return (std::filesystem::current_path() / name).string(); }

    // Renders the audio up to frame `k` (k x 0.1 s), then runs that frame; the RMS of the left
    // channel over the rendered piece.
    double StepTo(int k) {
        std::vector<float> out(static_cast<std::size_t>(kStep * static_cast<float>(audio.OutputRate())) * 2);
        EXPECT_TRUE(audio.Render(out));
        library.Frame(static_cast<float>(k) * kStep);
        return ChannelRms(out, 0);
    }
    // The library volume (0..1) of the playing copy of a track, -1 when none plays.
    float Gain(const char* track) {
        TGSound* copy = manager.FindPlayingByName(track);
        return copy != nullptr && copy->GetSource() != nullptr ? copy->GetSource()->GetVolume() : -1.0f;
    }

    halvorn::test::TraceCapture trace;
    OpenALSoundLibrary audio{OpenALSoundLibrary::Output::Loopback};
    platform::sound::ScopedSoundLibrary installed{audio};
    halvorn::test::SoundLibraryScope library;
    TGSoundManager& manager = TGSoundManager::Instance();
    TGMusic& music = TGMusic::Instance();
};

TEST_F(TGSoundLoopbackTest, APlayingVoiceDucksTheEffectsOnTheOutputAndTheyRecover) {
    manager.SetDuckVolume(0.5f);
    auto* hum = new TGSound(Path("tone.wav").c_str(), "Hum", 0);
    hum->SetLoop(true);
    // A silent voice line: what the output carries is the effect alone.
    auto* voice = new TGSound(Path("silence.wav").c_str(), "Line", 0);
    voice->SetVoice(true);
    voice->SetEffect(false);
    ASSERT_NE(manager.PlaySound("Hum"), 0u);
    StepTo(1);
    const double full = StepTo(2);
    EXPECT_GT(full, 0.1);

    ASSERT_NE(manager.PlaySound("Line"), 0u);
    // The frame at 0.3 s finds the voice playing; the device takes the new gains from its next
    // mixing update on, so the piece after that one is wholly ducked.
    StepTo(3);
    StepTo(4);
    const double ducked = StepTo(5);
    EXPECT_NEAR(ducked / full, 0.5, 0.03);
    EXPECT_FLOAT_EQ(manager.GetDuckFactor(), 0.5f);

    // The line lasts one second; in the first frame without it the effect is back at full volume.
    for (int k = 6; k <= 13; ++k) {
        StepTo(k);
    }
    EXPECT_EQ(manager.FindPlayingByName("Line"), nullptr);
    EXPECT_FLOAT_EQ(manager.GetDuckFactor(), 1.0f);
    StepTo(14);
    const double recovered = StepTo(15);
    EXPECT_NEAR(recovered / full, 1.0, 0.03);
}

TEST_F(TGSoundLoopbackTest, AChangeAskedAt5_3WithBeat2SwitchesAt6WithAOneBeatCrossFade) {
    ASSERT_TRUE(music.AddTrack("A", Path("tone.wav").c_str(), 2.0f, false));
    ASSERT_TRUE(music.AddTrack("B", Path("tone2.wav").c_str(), 2.0f, false));
    ASSERT_TRUE(music.PlayTrack(0.0f, "A", true));
    library.Frame(0.0f);
    ASSERT_NEAR(Gain("A"), 1.0f, 0.01f);
    for (int k = 1; k <= 53; ++k) {
        StepTo(k);
    }
    EXPECT_NEAR(manager.FindPlayingByName("A")->GetPlayPosition(), 5.3f, 0.02f);
    ASSERT_TRUE(music.PlayTrack(0.0f, "B", true));

    struct Sample {
        int frame;
        float a;  // -1: not playing
        float b;
    } samples[] = {
        {59, 1.0f, -1.0f},  {60, 1.0f, 0.0f},  {65, 0.75f, 0.25f}, {70, 0.5f, 0.5f},
        {75, 0.25f, 0.75f}, {80, -1.0f, 1.0f}, {90, -1.0f, 1.0f},
    };
    int k = 53;
    for (const Sample& s : samples) {
        double rms = 0.0;
        while (k < s.frame) {
            rms = StepTo(++k);
            EXPECT_GT(rms, 0.05) << "music never drops out, frame " << k;
        }
        SCOPED_TRACE(s.frame);
        // Library volumes are whole steps of 1/127.
        EXPECT_NEAR(Gain("A"), s.a, 0.02f);
        EXPECT_NEAR(Gain("B"), s.b, 0.02f);
    }
    EXPECT_STREQ(music.GetCurrentTrack(), "B");
}

TEST_F(TGSoundLoopbackTest, TheEndOfATrackReachesABoundHandlerOnce) {
    RegisterHandlerFunction(&TGMemberHandler<&FinishedCounter::OnFinished>, "FinishedCounter::OnFinished");
    FinishedCounter counter;
    TGEventManager::Instance().GetHandlerMap().AddHandler(
        TGMusic::EVENT_MUSIC_DONE, &counter, "FinishedCounter::OnFinished", true, TGHandlerEntry::AnyObject());
    ASSERT_TRUE(music.AddTrack("Win", Path("short.wav").c_str(), 1.0f, false));
    ASSERT_TRUE(music.PlayTrack(0.0f, "Win", false));
    library.Frame(0.0f);
    for (int k = 1; k <= 30; ++k) {
        StepTo(k);
    }
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(manager.FindPlayingByName("Win"), nullptr);
}

TEST_F(TGSoundLoopbackTest, ChangingBackToTheFirstTrackNeverEndsInSilence) {
    struct Case {
        const char* name;
        int backFrame;  // when A is asked for again
    } cases[] = {
        {"back before the boundary", 12},
        {"back while A fades out", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(music.AddTrack("A", Path("tone.wav").c_str(), 2.0f, false));
        ASSERT_TRUE(music.AddTrack("B", Path("tone2.wav").c_str(), 1.0f, false));
        ASSERT_TRUE(music.PlayTrack(0.0f, "A", true));
        library.Frame(0.0f);
        for (int k = 1; k <= 80; ++k) {
            if (k == 10) {
                music.PlayTrack(0.0f, "B", true);
            }
            if (k == c.backFrame) {
                music.PlayTrack(0.0f, "A", true);
            }
            EXPECT_GT(StepTo(k), 0.05) << "frame " << k;
        }
        EXPECT_STREQ(music.GetCurrentTrack(), "A");
        EXPECT_NEAR(Gain("A"), 1.0f, 0.02f);
        EXPECT_LT(Gain("B"), 0.0f) << "B stopped";
        music.RemoveTrack(nullptr);
        library.timers.Clear();
        library.Frame(8.0f);
        // The music clock starts over for the next case.
        music.Update(0.0f);
        library.timers.ResetTime();
    }
}

TEST_F(TGSoundLoopbackTest, ThreeDSoundsArePlacedRelativeToTheirRegion) {
    auto* main = new TGSoundRegion("Main");
    auto* buzz = new TGSound(Path("tone.wav").c_str(), "Buzz", TGSound::kFlag3D);
    buzz->SetLoop(true);
    buzz->SetDistances(1.0f, 100.0f);
    main->AddSound(buzz);
    // Two units to the side of a region ten units down the x axis.
    buzz->SetPosition(SgVector3(10.0f, 0.0f, 2.0f));
    struct Case {
        const char* name;
        SgVector3 forward;
        int louder;  // 0 left, 1 right
    } cases[] = {
        {"region facing +x: the sound is on its right", {1.0f, 0.0f, 0.0f}, 1},
        {"region turned round: the sound is on its left", {-1.0f, 0.0f, 0.0f}, 0},
    };
    const std::uint32_t handle = manager.PlaySound("Buzz");
    ASSERT_NE(handle, 0u);
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main->SetTransform(SgVector3(10.0f, 0.0f, 0.0f), c.forward, SgVector3(0.0f, 1.0f, 0.0f));
        StepTo(++k);
        StepTo(++k);
        std::vector<float> out(static_cast<std::size_t>(0.2 * audio.OutputRate()) * 2);
        ASSERT_TRUE(audio.Render(out));
        EXPECT_GT(ChannelRms(out, c.louder), 2.0 * ChannelRms(out, 1 - c.louder));
        EXPECT_GT(ChannelRms(out, c.louder), 0.02);
    }
    EXPECT_FALSE(trace.Contains("has no Region"));
}

}  // namespace

}  // namespace tg_sound_loopback_test
