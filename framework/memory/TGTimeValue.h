#pragma once
// A clock reading or a duration as {microseconds 0..999999, seconds}, with the two operations the
// framework's timing needs: the time between two readings and a running total.

#include <cstdint>

struct TGTimeValue {
    static constexpr std::uint32_t kMicrosecondsPerSecond = 1'000'000;

    std::uint32_t microseconds = 0;
    std::uint32_t seconds = 0;

    // Time from `earlier` to `later`; borrows a second when the microseconds would go negative.
    // Both must be normalised readings with `later` not before `earlier`.
    static constexpr TGTimeValue Elapsed(TGTimeValue earlier, TGTimeValue later) {
        TGTimeValue result{later.microseconds - earlier.microseconds, later.seconds - earlier.seconds};
        if (earlier.microseconds > later.microseconds) {
            result.microseconds += kMicrosecondsPerSecond;
            result.seconds -= 1;
        }
        return result;
    }

    // Adds a duration to this total; whole seconds of the microsecond sum carry into the seconds,
    // so the total stays normalised (999,999 us + 2 us is 1 s 1 us).
    constexpr void Add(TGTimeValue duration) {
        const std::uint64_t sum = std::uint64_t{microseconds} + duration.microseconds;
        microseconds = static_cast<std::uint32_t>(sum % kMicrosecondsPerSecond);
        seconds += duration.seconds + static_cast<std::uint32_t>(sum / kMicrosecondsPerSecond);
    }

    // The duration of a count of nanoseconds (seconds wrap at 2^32).
    static constexpr TGTimeValue FromNanoseconds(std::uint64_t nanoseconds) {
        const std::uint64_t us = nanoseconds / 1000;
        return {static_cast<std::uint32_t>(us % kMicrosecondsPerSecond),
                static_cast<std::uint32_t>(us / kMicrosecondsPerSecond)};
    }

    friend constexpr bool operator==(TGTimeValue, TGTimeValue) = default;
};
