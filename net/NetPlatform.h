#pragma once
// The platform services the network library reads: socket start-up, the millisecond clock that
// times every connection, the high-precision timer for measurements, and the debugger output.

#include <cstdint>

namespace HNet {

// Each start adds one user of the socket layer; the first logs "Winsock initialization ...".
void startNetwork();
// Removes one user; the last one cleans up.
void stopNetwork();

// The 32-bit millisecond clock (wraps at 2^32; compare times by unsigned difference). Tests move
// it with platform::net::ManualTickClock.
std::uint32_t getRealMilliseconds();

// The performance counter (tests move it with platform::SteppableClock), or the millisecond clock
// widened to 64 bits on a machine without one.
std::uint64_t getHighPrecisionTimerValue();
// A difference of two timer values in milliseconds.
double getHighPrecisionMilliseconds(std::uint64_t delta);

// Passes the text to the debugger output.
void debugOutput(const char* text);

}  // namespace HNet
