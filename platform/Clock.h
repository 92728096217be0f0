#pragma once
// The system clocks as the framework calls them: the performance counter and its frequency, a
// 32-bit millisecond clock, and the cycle counter that times every allocation.

#include <atomic>
#include <cstdint>

namespace platform {

// Ticks of the monotonic clock (nanoseconds, frequency 1e9), or of the installed test source.
// Each returns false and stores 0 when no counter is available (a test source of frequency 0).
bool QueryPerformanceFrequency(std::int64_t* frequency);
bool QueryPerformanceCounter(std::int64_t* count);

// Milliseconds of the monotonic clock, wrapping at 2^32 (about 49.7 days).
std::uint32_t timeGetTime();

// Nanoseconds of the monotonic clock; never affected by a test source.
std::uint64_t MonotonicNanoseconds();

// The cheapest monotonic counter of the machine, for timing stretches as short as one allocation:
// the time-stamp counter on x86-64, the monotonic clock elsewhere. Units: CycleCounterFrequency().
inline std::uint64_t ReadCycleCounter() noexcept {
#if defined(__x86_64__)
    return __builtin_ia32_rdtsc();
#else
    return MonotonicNanoseconds();
#endif
}

// Ticks of ReadCycleCounter per second (never 0). The first call on x86-64 calibrates against the
// monotonic clock and blocks for about 10 ms; later calls return the kept value.
std::uint64_t CycleCounterFrequency();

// What the performance counter reads instead of the system clock while a test installs it.
class PerformanceCounterSource {
public:
    virtual ~PerformanceCounterSource() = default;
    // Ticks per second; 0 means "no performance counter".
    virtual std::int64_t Frequency() const = 0;
    virtual std::int64_t Count() const = 0;
};

// Makes every thread's performance counter read `source` (null restores the system clock) and
// returns the source that was installed before. The caller keeps `source` alive while installed.
PerformanceCounterSource* SetPerformanceCounterSource(PerformanceCounterSource* source);
// True while the performance counter reads the system clock (no test source installed): only
// then does its time pass while the program sleeps.
bool PerformanceCounterIsSystemClock();

// A counter that moves only when told, for tests of timers and key repeat. It installs itself
// on construction and puts the previous source back when it ends.
class SteppableClock final : public PerformanceCounterSource {
public:
    // `frequency` 0 simulates a machine without a performance counter.
    explicit SteppableClock(std::int64_t frequency = 1'000'000, std::int64_t start = 0);
    ~SteppableClock() override;
    SteppableClock(const SteppableClock&) = delete;
    SteppableClock& operator=(const SteppableClock&) = delete;

    std::int64_t Frequency() const override { return frequency_; }
    std::int64_t Count() const override { return count_.load(std::memory_order_relaxed); }

    void Advance(std::int64_t ticks) { count_.fetch_add(ticks, std::memory_order_relaxed); }
    // Advances by a whole number of microseconds converted to ticks (rounded down).
    void AdvanceMicroseconds(std::int64_t microseconds);
    void Set(std::int64_t count) { count_.store(count, std::memory_order_relaxed); }

private:
    const std::int64_t frequency_;
    std::atomic<std::int64_t> count_;
    PerformanceCounterSource* previous_;
};

}  // namespace platform
