/*
 * Seconds since the first call, from the platform performance counter. The first call stores the
 * starting count in file-level state and returns 0.
 */
#include "engine/core/object/SgElapsedSeconds.h"

#include "platform/Clock.h"

#include <cstdint>

namespace {

bool g_started = false;
std::int64_t g_startCount = 0;

}  // namespace

double SgElapsedSeconds() {
    std::int64_t count = 0;
    platform::QueryPerformanceCounter(&count);
    if (!g_started) {
        g_started = true;
        g_startCount = count;
        return 0.0;
    }
    std::int64_t frequency = 0;
    // A failed query or a non-positive frequency gives 0 instead of a division by that frequency.
    if (!platform::QueryPerformanceFrequency(&frequency) || frequency <= 0) {
        return 0.0;
    }
    return static_cast<double>(count - g_startCount) / static_cast<double>(frequency);
}
