// The device output of the OpenAL Soft library refills its streams on a thread of its own, so a
// stream plays on while the caller's thread is busy (here: asleep) for longer than its queue lasts.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/sound/openal/OpenALSoundLibrary.h"
#include "tests/support/SoundSamples.h"
#include "tests/support/TempDir.h"

namespace open_al_sound_device_thread_test {

namespace {

using namespace platform::sound;
using halvorn::test::PcmWavFile;
using halvorn::test::SineSamples;
using halvorn::test::TempDir;

constexpr std::uint32_t kRate = 22050;

// The device output refills its streams on a thread of its own: the caller may sleep.
TEST(OpenALSoundDeviceThreadTest, AStreamKeepsPlayingWhileTheCallerSleeps) {
    // OpenAL Soft's null output mixes in real time without a sound card. The harness asks for it
    // too, but its environment list does not reach every test, so the test asks itself (before
    // the first OpenAL call of this program, when the library reads it).
    setenv("ALSOFT_DRIVERS", "null", 0);
    OpenALSoundLibrary lib(OpenALSoundLibrary::Output::Device);
    if (lib.QuickStartup(1, 0, 0, 0, 0) == 0) {
        GTEST_SKIP() << "no output device: " << lib.LastError();
    }
    TempDir dir;
    const auto wav = PcmWavFile(kRate, 1, SineSamples(kRate, 1, kRate * 3));
    const std::string file = dir.Write("long.wav", std::string(wav.begin(), wav.end()));
    const StreamHandle stream = lib.OpenStream(lib.QuickHandles(), file.c_str(), 0);
    ASSERT_NE(stream, 0u) << lib.LastError();
    lib.StartStream(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_EQ(lib.StreamStatus(stream), kStatusPlaying);
    // More than the four buffers queued at the start (1.49 s) ran through, so the thread refilled
    // them while this thread slept.
    EXPECT_GT(lib.StreamMsPosition(stream), 1550);
    lib.QuickShutdown();
}

}  // namespace

}  // namespace open_al_sound_device_thread_test
