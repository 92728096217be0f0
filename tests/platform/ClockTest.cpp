/*
 * Checks that the performance counter reads the monotonic clock in nanoseconds and that the
 * millisecond clock is that same clock cut to 32 bits. It also checks that a SteppableClock
 * replaces both counter and frequency for as long as it lives, with nested clocks handing control
 * back in turn. A SteppableClock with zero frequency makes both queries fail. The cycle counter's
 * calibrated frequency is compared with the monotonic clock over a 50 ms sleep.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace clock_test {

namespace {

TEST(PerformanceCounter, RunsOnTheMonotonicClockInNanoseconds) {
    std::int64_t frequency = 0;
    ASSERT_TRUE(platform::QueryPerformanceFrequency(&frequency));
    // A frequency of 10^9 means one counter tick per nanosecond.
    EXPECT_EQ(frequency, 1'000'000'000);

    std::int64_t first = 0;
    std::int64_t second = 0;
    // Bracketing the two counter reads with monotonic readings shows they come from the same clock
    // and never run backwards.
    const std::uint64_t before = platform::MonotonicNanoseconds();
    ASSERT_TRUE(platform::QueryPerformanceCounter(&first));
    ASSERT_TRUE(platform::QueryPerformanceCounter(&second));
    const std::uint64_t after = platform::MonotonicNanoseconds();
    EXPECT_LE(before, static_cast<std::uint64_t>(first));
    EXPECT_LE(first, second);
    EXPECT_LE(static_cast<std::uint64_t>(second), after);
}

TEST(PerformanceCounter, MillisecondClockIsTheMonotonicClockTruncatedTo32Bits) {
    // Both bounds are converted to milliseconds the same way as the clock under test.
    const std::uint64_t before = platform::MonotonicNanoseconds() / 1'000'000;
    const std::uint32_t ms = platform::timeGetTime();
    const std::uint64_t after = platform::MonotonicNanoseconds() / 1'000'000;
    // Compared modulo 2^32, so the test holds across a wrap of the 32-bit value.
    EXPECT_LE(static_cast<std::uint32_t>(ms - static_cast<std::uint32_t>(before)),
              static_cast<std::uint32_t>(after - before));
}

TEST(PerformanceCounter, SteppableClockReplacesTheCounterWhileItLives) {
    // No replacement clock is active when the test starts.
    EXPECT_TRUE(platform::PerformanceCounterIsSystemClock());
    {
        // A 1 MHz clock that starts at 500 ticks.
        platform::SteppableClock clock(1'000'000, 500);
        EXPECT_FALSE(platform::PerformanceCounterIsSystemClock());
        std::int64_t value = -1;
        ASSERT_TRUE(platform::QueryPerformanceFrequency(&value));
        EXPECT_EQ(value, 1'000'000);
        ASSERT_TRUE(platform::QueryPerformanceCounter(&value));
        EXPECT_EQ(value, 500);

        // Advance counts raw ticks, while AdvanceMicroseconds converts: 1000 µs at 1 MHz is 1000
        // ticks, so 500 + 25 + 1000 = 1525.
        clock.Advance(25);
        clock.AdvanceMicroseconds(1'000);
        ASSERT_TRUE(platform::QueryPerformanceCounter(&value));
        EXPECT_EQ(value, 1'525);
        // Set jumps to an absolute count, even one lower than the current count.
        clock.Set(7);
        ASSERT_TRUE(platform::QueryPerformanceCounter(&value));
        EXPECT_EQ(value, 7);

        {
            // A nested clock takes over and hands back to the outer one when it ends.
            platform::SteppableClock inner(1'000, 3);
            inner.AdvanceMicroseconds(2'000);  // 2 ms at 1000 ticks per second
            ASSERT_TRUE(platform::QueryPerformanceCounter(&value));
            EXPECT_EQ(value, 5);
        }
        // The outer clock kept its count of 7 while the inner one ran.
        ASSERT_TRUE(platform::QueryPerformanceCounter(&value));
        EXPECT_EQ(value, 7);
    }
    // Once the last SteppableClock is gone, the system counter and its nanosecond frequency are
    // back.
    std::int64_t frequency = 0;
    ASSERT_TRUE(platform::QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency, 1'000'000'000);
    EXPECT_TRUE(platform::PerformanceCounterIsSystemClock());
}

TEST(PerformanceCounter, ZeroFrequencyActsAsAMachineWithoutCounter) {
    platform::SteppableClock clock(0, 1234);
    std::int64_t frequency = -1;
    std::int64_t count = -1;
    // Both queries fail and still write 0 over the -1 presets.
    EXPECT_FALSE(platform::QueryPerformanceFrequency(&frequency));
    EXPECT_FALSE(platform::QueryPerformanceCounter(&count));
    EXPECT_EQ(frequency, 0);
    EXPECT_EQ(count, 0);
}

TEST(CycleCounter, CalibratedFrequencyMatchesTheMonotonicClock) {
    const std::uint64_t frequency = platform::CycleCounterFrequency();
    ASSERT_GT(frequency, 0u);
    // A second call returns the same value, so the frequency stays stable across calls.
    EXPECT_EQ(platform::CycleCounterFrequency(), frequency);

    // Both counters measure the same stretch of wall time, so a busy machine changes nothing.
    const std::uint64_t startNs = platform::MonotonicNanoseconds();
    const std::uint64_t startCycles = platform::ReadCycleCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t endCycles = platform::ReadCycleCounter();
    const std::uint64_t endNs = platform::MonotonicNanoseconds();

    const double measuredSeconds = static_cast<double>(endCycles - startCycles) / static_cast<double>(frequency);
    const double wallSeconds = static_cast<double>(endNs - startNs) * 1e-9;
    // The cycle count must agree with wall time to within 10%.
    EXPECT_NEAR(measuredSeconds / wallSeconds, 1.0, 0.1);
}

}  // namespace

}  // namespace clock_test
