// The music player against the recording fake and a stepped timer manager: a beat of 0, a track
// that ended before its fade-out was due, requests for the playing track and quick successions,
// and the fade event's stream form.

#include "audio/sound/TGMusic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "audio/sound/TGMusicFadeEvent.h"
#include "audio/sound/TGSound.h"
#include "framework/core/TGTimer.h"
#include "framework/files/TGBufferStream.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/audio/SoundLibraryTestSupport.h"
#include "tests/framework/core/CoreTestSupport.h"
#include "tests/support/SoundSamples.h"

namespace tg_music_test {

namespace {

class TGMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto tone = halvorn::test::PcmWavFile(22050, 1, halvorn::test::SineSamples(22050, 1, 22050));
        halvorn::test::WriteFile(std::filesystem::current_path() / "a.wav", tone);
        halvorn::test::WriteFile(std::filesystem::current_path() / "b.wav", tone);
    }
    std::string Path(const char* name) { return (std::filesystem::current_path() / name).string(); }
    TGMusicFadeEvent* FirstTimerEvent() {
        TGTimer* timer = library.timers.GetFirst();
        return timer != nullptr ? TGObjectCast<TGMusicFadeEvent>(timer->GetEvent()) : nullptr;
    }

    halvorn::test::TraceCapture trace;
    platform::sound::FakeSoundLibrary fake;
    platform::sound::ScopedSoundLibrary installed{fake};
    halvorn::test::SoundLibraryScope library;
    TGMusic& music = TGMusic::Instance();
    TGSoundManager& manager = TGSoundManager::Instance();
};

TEST_F(TGMusicTest, ABeatOfZeroKeepsTheDelayAndTheDefaultFade) {
    ASSERT_TRUE(music.AddTrack("A", Path("a.wav").c_str(), 0.0f, false));
    ASSERT_TRUE(music.AddTrack("B", Path("b.wav").c_str(), 0.0f, false));
    EXPECT_FALSE(music.AddTrack("C", Path("missing.wav").c_str(), 1.0f, false));
    EXPECT_EQ(manager.FindSound("C"), nullptr) << "a track that did not load is deleted";
    music.PlayTrack(0.0f, "A", true);
    library.Frame(1.0f);
    ASSERT_NE(manager.FindPlayingByName("A"), nullptr);
    ASSERT_TRUE(music.PlayTrack(0.5f, "B", true));
    // Fade-in (added last, so first) and fade-out are both due after the plain delay.
    ASSERT_EQ(library.timers.GetCount(), 2u);
    for (TGTimer* timer = library.timers.GetFirst(); timer != nullptr; timer = timer->GetNext()) {
        EXPECT_TRUE(std::isfinite(timer->GetDueTime()));
        EXPECT_FLOAT_EQ(timer->GetDueTime(), 1.5f);
        EXPECT_FLOAT_EQ(TGObjectCast<TGMusicFadeEvent>(timer->GetEvent())->duration, TGMusic::kDefaultFade);
    }
    EXPECT_FALSE(music.PlayTrack(0.0f, "Nope", true)) << "unknown tracks are refused";
}

TEST_F(TGMusicTest, AFadeOutOfATrackThatAlreadyEndedIsDropped) {
    ASSERT_TRUE(music.AddTrack("A", Path("a.wav").c_str(), 2.0f, false));
    ASSERT_TRUE(music.AddTrack("B", Path("b.wav").c_str(), 2.0f, false));
    music.PlayTrack(0.0f, "A", false);
    library.Frame(0.0f);
    TGSound* a = manager.FindPlayingByName("A");
    ASSERT_NE(a, nullptr);
    library.Frame(1.0f);
    // The fake's play position stays 0: the change is due at the next boundary, 3.0.
    ASSERT_TRUE(music.PlayTrack(0.0f, "B", true));
    fake.SetStatus(a->GetSource()->GetHandle(), platform::sound::kStatusDone);
    library.Frame(1.5f);
    EXPECT_EQ(manager.FindPlayingByName("A"), nullptr);
    library.Frame(3.0f);
    library.Frame(3.5f);
    EXPECT_EQ(manager.FindPlayingByName("A"), nullptr) << "the ended track is not started again";
    ASSERT_NE(manager.FindPlayingByName("B"), nullptr);
    EXPECT_STREQ(music.GetCurrentTrack(), "B");
    library.Frame(5.0f);
    EXPECT_NE(manager.FindPlayingByName("B"), nullptr) << "and does not stop the new one";
}

TEST_F(TGMusicTest, RequestsForThePlayingTrackAndQuickSuccessions) {
    ASSERT_TRUE(music.AddTrack("A", Path("a.wav").c_str(), 2.0f, false));
    ASSERT_TRUE(music.AddTrack("B", Path("b.wav").c_str(), 2.0f, false));
    music.PlayTrack(0.0f, "A", true);
    library.Frame(0.0f);
    // The same track again: only its loop flag changes, nothing is scheduled.
    EXPECT_TRUE(music.PlayTrack(0.0f, "A", false));
    EXPECT_EQ(library.timers.GetCount(), 0u);
    EXPECT_FALSE(manager.FindPlayingByName("A")->GetLoop());
    // A then B in one frame with nothing current: the first request's fade-in is discarded.
    music.RemoveTrack(nullptr);
    ASSERT_TRUE(music.AddTrack("A", Path("a.wav").c_str(), 2.0f, false));
    ASSERT_TRUE(music.AddTrack("B", Path("b.wav").c_str(), 2.0f, false));
    music.PlayTrack(0.0f, "A", true);
    music.PlayTrack(0.0f, "B", true);
    library.Frame(0.5f);
    EXPECT_EQ(manager.FindPlayingByName("A"), nullptr);
    EXPECT_NE(manager.FindPlayingByName("B"), nullptr);
    EXPECT_EQ(music.GetPendingCount(), 0u);
}

TEST_F(TGMusicTest, TheFadeEventStreamFormRoundTripsAndRefusesShortData) {
    TGMusicFadeEvent event;
    event.SetTrackName("FlightMusic");
    event.startVolume = -1.0f;
    event.endVolume = 0.0f;
    event.duration = 2.0f;
    event.startPosition = 0.25f;
    event.loop = true;
    std::vector<std::uint8_t> bytes(256);
    TGBufferStream out(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_WRITE, false);
    ASSERT_TRUE(event.SaveToStream(out));
    const auto written = static_cast<std::size_t>(out.Tell());
    // After the type and object ids: the event's fields, the name, four floats and the loop byte.
    for (std::size_t cut : {written, written - 1}) {
        SCOPED_TRACE(cut);
        TGBufferStream in(static_cast<std::int32_t>(cut), bytes.data(), TGBufferStream::DIRECTION_READ, false);
        in.Seek(8, 0);
        TGMusicFadeEvent back;
        const bool ok = back.LoadFromStream(in);
        EXPECT_EQ(ok, cut == written);
        if (ok) {
            EXPECT_EQ(back.GetTrackName(), "FlightMusic");
            EXPECT_EQ(back.startVolume, -1.0f);
            EXPECT_EQ(back.duration, 2.0f);
            EXPECT_EQ(back.startPosition, 0.25f);
            EXPECT_TRUE(back.loop);
            EXPECT_EQ(back.GetEventId(), TGMusicFadeEvent::EVENT_ID);
        }
    }
}

}  // namespace

}  // namespace tg_music_test
