/*
 * Tests TGDebugModule's lifecycle and its sample profiler. Create(0) reads TGTraceStream.cfg,
 * takes the main window from a registered source and seeds random stream 0 from timeGetTime.
 * OnIdle steps the frame counter and zeroes the allocation counts. Samples are kept per name in
 * chunked sequences, only while profiling is on and only from the sampling thread. The fixture's
 * TearDown turns profiling off, drops the window source and resets the trace outputs, so one
 * test's global state does not reach the next.
 */
#include "framework/module/TGDebugModule.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/memory/TGMemory.h"
#include "framework/module/TGChunkedSequence.h"
#include "framework/module/TGProfileScope.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTraceStream.h"
#include "platform/Clock.h"
#include "tests/support/TempDir.h"

namespace tg_debug_module_test {

namespace {

using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

class TGDebugModuleTest : public ::testing::Test {
protected:
    void TearDown() override {
        TGDebugModule::EndProfiling();
        TGDebugModule::SetMainWindowSource(nullptr);
        TGTraceStream::Reset();
    }
};

// Any non-null value serves, since the test only compares the handle and never uses it as a
// window.
platform::WindowHandle FakeWindow() { return reinterpret_cast<platform::WindowHandle>(0x1000); }

TEST_F(TGDebugModuleTest, CreateReadsTheTraceConfigurationTakesTheWindowAndSeedsStreamZero) {
    TempDir dir;
    dir.Write("TGTraceStream.cfg", "Outputs: DebugWindow\n");
    TGPlatform& platform = TGPlatform::Instance();
    {
        // The base directory is refreshed after changing into the temporary folder, so that Create
        // finds the configuration written above, and it is refreshed again at 229 after leaving.
        ScopedWorkingDir cwd(dir.Path());
        platform.RefreshBaseDirectory();
        TGDebugModule::SetMainWindowSource(&FakeWindow);
        TGDebugModule module;
        // The seed is taken from timeGetTime between these two readings and reduced modulo 2^31 -
        // 1, so it must fall between the two reduced readings.
        const std::uint32_t before = platform::timeGetTime();
        module.Create(0);
        const std::uint32_t after = platform::timeGetTime();
        EXPECT_EQ(TGTraceStream::GetOutputCount(), 1);
        EXPECT_EQ(platform.GetMainWindow(), FakeWindow());
        const std::uint32_t seed = platform.GetRandomState(0);
        EXPECT_GE(seed, before % 2147483647u);
        EXPECT_LE(seed, after % 2147483647u);
        // Shutdown takes away the one output that Create added from the configuration.
        module.Shutdown();
        EXPECT_EQ(TGTraceStream::GetOutputCount(), 0);
        // Clears the singleton's window by hand so later tests start without it.
        platform.SetMainWindow(nullptr);
    }
    platform.RefreshBaseDirectory();
}

TEST_F(TGDebugModuleTest, CreateWithAnotherArgumentDoesNothing) {
    TGPlatform& platform = TGPlatform::Instance();
    platform.SetSeed(12345, 0);
    TGDebugModule module;
    // With argument 1, Create skips its setup, which shows in the seed set just above surviving
    // unchanged.
    module.Create(1);
    EXPECT_EQ(platform.GetRandomState(0), 12345u);
}

TEST_F(TGDebugModuleTest, OnIdleAdvancesTheFrameAndResetsThePerFrameFigures) {
    TGPlatform& platform = TGPlatform::Instance();
    const std::uint32_t frame = platform.GetFrameCounter();
    // Forces at least one counted allocation and release, so the reset by OnIdle has something to
    // clear.
    delete new int(1);
    ASSERT_GT(TGGetAllocationStats().allocationCount, 0u);
    TGDebugModule module;
    module.OnIdle();
    EXPECT_EQ(platform.GetFrameCounter(), frame + 1);
    EXPECT_EQ(TGGetAllocationStats().allocationCount, 0u);
    EXPECT_EQ(TGGetAllocationStats().releaseCount, 0u);
}

TEST_F(TGDebugModuleTest, WithProfilingOffNothingIsSampled) {
    EXPECT_FALSE(TGDebugModule::IsProfiling());
    EXPECT_EQ(TGDebugModule::BeginSample("TGInputModule::OnIdle"), 0u);
    TGDebugModule::EndSample(0);
    { TGProfileScope scope("TGSoundModule::OnIdle"); }
    EXPECT_EQ(TGDebugModule::FindProfileRecord("TGInputModule::OnIdle"), nullptr);
    EXPECT_EQ(TGDebugModule::FindProfileRecord("TGSoundModule::OnIdle"), nullptr);
}

TEST_F(TGDebugModuleTest, ASampleRecordsElapsedMillisecondsFrameAndSequenceNumbers) {
    platform::SteppableClock clock(1'000'000, 999'500);
    TGDebugModule::SetProfiling(true);
    const std::uint32_t frame = TGPlatform::Instance().GetFrameCounter();
    // A non-zero handle means the sample is open; 0, as at 254, means nothing was sampled.
    const std::uint32_t outer = TGDebugModule::BeginSample("Outer");
    const std::uint32_t inner = TGDebugModule::BeginSample("inner");
    ASSERT_NE(outer, 0u);
    ASSERT_NE(inner, 0u);
    EXPECT_NE(inner, outer);
    // From 0.9995 s to 1.0020 s: the microseconds borrow across the second.
    clock.AdvanceMicroseconds(2'500);
    TGDebugModule::EndSample(inner);
    TGDebugModule::EndSample(outer);
    // Ending a handle that is already closed is ignored, so outer still has exactly one entry.
    TGDebugModule::EndSample(outer);  // no longer open

    // The lookup ignores letter case: "INNER" finds the record begun as "inner", and "outer" finds
    // "Outer".
    const TGDebugModule::ProfileRecord* innerRecord = TGDebugModule::FindProfileRecord("INNER");
    const TGDebugModule::ProfileRecord* outerRecord = TGDebugModule::FindProfileRecord("outer");
    ASSERT_NE(innerRecord, nullptr);
    ASSERT_NE(outerRecord, nullptr);
    ASSERT_EQ(innerRecord->elapsedMilliseconds.GetCount(), 1u);
    ASSERT_EQ(outerRecord->elapsedMilliseconds.GetCount(), 1u);
    // The clock advanced 2,500 us, which is 2.5 ms; the tolerance absorbs float rounding.
    EXPECT_NEAR(innerRecord->elapsedMilliseconds.GetAt(0), 2.5f, 1e-3f);
    EXPECT_EQ(innerRecord->beginFrames.GetAt(0), frame);
    // Sequence numbers: outer begins 0, inner begins 1, inner ends 2, outer ends 3 (relative).
    const std::uint16_t base = outerRecord->beginSequence.GetAt(0);
    // Sequence numbers are 16-bit, so each expected value is cast to wrap the same way the stored
    // one does.
    EXPECT_EQ(innerRecord->beginSequence.GetAt(0), static_cast<std::uint16_t>(base + 1));
    EXPECT_EQ(innerRecord->endSequence.GetAt(0), static_cast<std::uint16_t>(base + 2));
    EXPECT_EQ(outerRecord->endSequence.GetAt(0), static_cast<std::uint16_t>(base + 3));

    // Another thread is not the sampling thread.
    std::uint32_t other = 1;
    // BeginSample runs on a fresh thread, and the 0 it returns shows it refused that thread.
    std::thread([&other] { other = TGDebugModule::BeginSample("Outer"); }).join();
    EXPECT_EQ(other, 0u);

    TGDebugModule module;
    // Shutdown both ends profiling and discards the records, so lookups afterwards find nothing.
    module.Shutdown();
    EXPECT_FALSE(TGDebugModule::IsProfiling());
    EXPECT_EQ(TGDebugModule::FindProfileRecord("Outer"), nullptr);
}

TEST_F(TGDebugModuleTest, ChunkedSequencesGrowAChunkAtATime) {
    // With chunks of 3 elements, seven appends fill chunks of 3, 3 and 1.
    TGChunkedSequence<std::uint16_t> sequence(3);
    for (std::uint16_t i = 0; i < 7; ++i) {
        ASSERT_TRUE(sequence.Append(static_cast<std::uint16_t>(i * 10)));
    }
    EXPECT_EQ(sequence.GetCount(), 7u);
    for (std::uint16_t i = 0; i < 7; ++i) {
        EXPECT_EQ(sequence.GetAt(i), i * 10);
    }
    // Reading at or past the count yields 0 rather than failing.
    EXPECT_EQ(sequence.GetAt(7), 0);
    // A chunk size of 0 makes the sequence choose its own size, which is 14 for float.
    EXPECT_EQ(TGChunkedSequence<float>(0).GetChunkSize(), 14);
    sequence.Clear();
    EXPECT_EQ(sequence.GetCount(), 0u);
}

}  // namespace

}  // namespace tg_debug_module_test
