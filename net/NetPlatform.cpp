/*
 * Maps the library's start-up, clock, timer and debug output calls onto the platform layer.
 */
#include "net/NetPlatform.h"

#include "net/NetLog.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/net/TickClock.h"
#include "platform/net/Winsock.h"

namespace HNet {

void startNetwork() {
    // The user count is read before the start, so only the call that brings it up from 0 logs the
    // result.
    const bool first = platform::net::WSAUserCount() == 0;
    const int result = platform::net::WSAStartup();
    if (first) {
        HNET_LOG("LogNetBase", "Winsock initialization %s", result == 0 ? "succeeded." : "failed!");
    }
}

void stopNetwork() { platform::net::WSACleanup(); }

std::uint32_t getRealMilliseconds() { return platform::net::GetTickCount(); }

std::uint64_t getHighPrecisionTimerValue() {
    std::int64_t count = 0;
    if (platform::QueryPerformanceCounter(&count)) {
        return static_cast<std::uint64_t>(count);
    }
    // Without a performance counter the value is in milliseconds.
    return getRealMilliseconds();
}

double getHighPrecisionMilliseconds(std::uint64_t delta) {
    std::int64_t frequency = 0;
    if (platform::QueryPerformanceFrequency(&frequency) && frequency > 0) {
        // Multiplies the counts by milliseconds per count: at a frequency of 10,000,000, a delta
        // of 25,000 gives 2.5 ms.
        return static_cast<double>(delta) * (1000.0 / static_cast<double>(frequency));
    }
    return static_cast<double>(delta);
}

void debugOutput(const char* text) { platform::OutputDebugStringA(text); }

}  // namespace HNet
