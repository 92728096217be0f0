/*
 * Keeps the installed test clock in one atomic pointer that GetTickCount reads on every call; a
 * ManualTickClock installs itself and restores its predecessor, so nested clocks unwind in reverse
 * order.
 */
#include "platform/net/TickClock.h"

#include "platform/Clock.h"

namespace platform::net {

namespace {
constinit std::atomic<TickSource*> g_source{nullptr};
}

std::uint32_t GetTickCount() {
    const TickSource* source = g_source.load(std::memory_order_acquire);
    if (source != nullptr) {
        return source->Milliseconds();
    }
    // Nanoseconds to milliseconds, then cut to 32 bits, wrapping at 2^32.
    return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1'000'000);
}

TickSource* SetTickSource(TickSource* source) { return g_source.exchange(source, std::memory_order_acq_rel); }

ManualTickClock::ManualTickClock(std::uint32_t start) : now_(start), previous_(SetTickSource(this)) {}

ManualTickClock::~ManualTickClock() { SetTickSource(previous_); }

}  // namespace platform::net
