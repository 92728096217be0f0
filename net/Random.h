#pragma once
// The network library's random source: one yarrow generator for the process, seeded from the
// operating system before its first use. Every nonce, key, initial vector and initial sequence
// comes from it.

#include <cstdint>

namespace HNet::Random {

void readBytes(void* buffer, std::uint32_t count);
// Four random bytes taken as a big-endian number.
std::uint32_t readU32();
// A number in [min, max] (readU32 modulo the width of the range, plus min); min when max <= min.
std::uint32_t readRange(std::uint32_t min, std::uint32_t max);
// A number in [0, 1).
float readFloat();

}  // namespace HNet::Random
