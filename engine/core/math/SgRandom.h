#pragma once
// The engine's own pseudo-random sequence: the classic C-runtime linear congruential generator
// (seed := seed x 214013 + 2531011, value := (seed >> 16) & 0x7FFF), kept here so that particle
// systems draw the same numbers on every platform. One sequence for the program; main thread only.

#include <cstdint>

namespace SgRandom {

// Largest value Next returns.
inline constexpr std::uint32_t kMax = 0x7FFF;

// Restarts the sequence (the sequence starts as if seeded with 1).
void Seed(std::uint32_t seed);
// The current seed word (tests save and restore it).
std::uint32_t GetSeed();
// The next value, 0 .. 32767.
std::uint32_t Next();
// The next value times 1/32767: 0 .. 1 inclusive.
float Unit();
// The next value times 2/32767, minus 1: -1 .. 1 inclusive.
float Signed();

}  // namespace SgRandom
