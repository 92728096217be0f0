/*
 * Supplies a nanosecond monotonic clock, a 32-bit millisecond count, a once-calibrated
 * cycle-counter rate and a Windows-style performance counter. The performance counter reads
 * whichever PerformanceCounterSource sits in one atomic pointer, or the monotonic clock at 1e9
 * ticks per second while that pointer is null. SteppableClock installs itself when built and puts
 * the previous source back when destroyed, so overlapping instances must end in the reverse order
 * they began.
 */
#include "platform/Clock.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace platform {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Null selects the monotonic clock; the acquire loads pair with the acq_rel exchange in
// SetPerformanceCounterSource.
constinit std::atomic<PerformanceCounterSource*> g_source{nullptr};

std::uint64_t CalibrateCycleCounter() {
#if defined(__x86_64__)
    // Bracket each monotonic reading by two counter reads so that a preemption between them
    // shows up as a wide bracket; the middle of the bracket is the counter at that instant.
    struct Pair {
        std::uint64_t cycles;
        std::uint64_t nanoseconds;
    };
    const auto sample = [] {
        const std::uint64_t before = ReadCycleCounter();
        const std::uint64_t ns = MonotonicNanoseconds();
        const std::uint64_t after = ReadCycleCounter();
        return Pair{before + (after - before) / 2, ns};
    };
    const Pair start = sample();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const Pair end = sample();
    const std::uint64_t ns = end.nanoseconds - start.nanoseconds;
    const std::uint64_t cycles = end.cycles - start.cycles;
    // A sleep that left either reading unchanged gives no rate, so the counter is taken to tick
    // once per nanosecond.
    if (ns == 0 || cycles == 0) {
        return kNanosecondsPerSecond;
    }
    // The 128-bit product cannot overflow: 30,000,000 cycles over 10,000,000 ns gives
    // 3,000,000,000 per second.
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(cycles) * kNanosecondsPerSecond / ns);
#else
    return kNanosecondsPerSecond;
#endif
}

}  // namespace

std::uint64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * kNanosecondsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
    const PerformanceCounterSource* source = g_source.load(std::memory_order_acquire);
    const std::int64_t value = source != nullptr ? source->Frequency() : kNanosecondsPerSecond;
    *frequency = value > 0 ? value : 0;
    return *frequency != 0;
}

bool QueryPerformanceCounter(std::int64_t* count) {
    const PerformanceCounterSource* source = g_source.load(std::memory_order_acquire);
    if (source == nullptr) {
        *count = static_cast<std::int64_t>(MonotonicNanoseconds());
        return true;
    }
    if (source->Frequency() <= 0) {
        *count = 0;
        return false;
    }
    *count = source->Count();
    return true;
}

std::uint32_t timeGetTime() { return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1'000'000); }

std::uint64_t CycleCounterFrequency() {
    // A local static, so calibration and its 10 ms sleep happen once, on the first call from any
    // thread.
    static const std::uint64_t frequency = CalibrateCycleCounter();
    return frequency;
}

PerformanceCounterSource* SetPerformanceCounterSource(PerformanceCounterSource* source) {
    return g_source.exchange(source, std::memory_order_acq_rel);
}

bool PerformanceCounterIsSystemClock() { return g_source.load(std::memory_order_acquire) == nullptr; }

SteppableClock::SteppableClock(std::int64_t frequency, std::int64_t start)
    : frequency_(frequency), count_(start), previous_(SetPerformanceCounterSource(this)) {}

SteppableClock::~SteppableClock() { SetPerformanceCounterSource(previous_); }

void SteppableClock::AdvanceMicroseconds(std::int64_t microseconds) {
    // Converts through 128 bits and truncates: at frequency 1,000,000, 250 microseconds advance
    // 250 ticks.
    Advance(static_cast<std::int64_t>(static_cast<__int128>(microseconds) * frequency_ / 1'000'000));
}

}  // namespace platform
