#pragma once
// GetTickCount: the 32-bit millisecond clock that times every network connection. It wraps at 2^32
// (about 49.7 days), and all arithmetic on it is done in 32-bit unsigned numbers. A test installs
// a ManualTickClock to move time by hand (time-outs of seconds then run in no time).

#include <atomic>
#include <cstdint>

namespace platform::net {

// Milliseconds of the monotonic clock modulo 2^32, or of the installed test source.
std::uint32_t GetTickCount();

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::uint32_t Milliseconds() const = 0;
};

// Makes every thread's GetTickCount read `source` (null restores the system clock); returns the
// source that was installed before. The caller keeps `source` alive while it is installed.
TickSource* SetTickSource(TickSource* source);

// A millisecond clock that moves only when told. Installs itself on construction and puts the
// previous source back when it ends.
class ManualTickClock final : public TickSource {
public:
    explicit ManualTickClock(std::uint32_t start = 0);
    ~ManualTickClock() override;
    ManualTickClock(const ManualTickClock&) = delete;
    ManualTickClock& operator=(const ManualTickClock&) = delete;

    std::uint32_t Milliseconds() const override { return now_.load(std::memory_order_relaxed); }
    // Wraps like the real clock.
    void Advance(std::uint32_t milliseconds) { now_.fetch_add(milliseconds, std::memory_order_relaxed); }
    void Set(std::uint32_t milliseconds) { now_.store(milliseconds, std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> now_;
    TickSource* previous_;
};

}  // namespace platform::net
