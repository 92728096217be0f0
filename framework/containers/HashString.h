#pragma once
// HashString: the 32-bit name hash under which handler functions and fonts are registered.

#include <cstdint>
#include <span>

// Hashes a zero-terminated name. Four 8-bit channels start at 0; each byte c of the name (taken
// as unsigned, so bytes at or above 0x80 hash like any other) turns channel k into
// T_k[c XOR channel k]. The result packs channel 0 in the top byte down to channel 3 in the low
// byte. An empty or null name hashes to 0. The value is stable across runs and builds.
std::uint32_t HashString(const char* name);

// The permutation table of one channel (0 to 3; other values wrap), for checks of the tables.
std::span<const std::uint8_t, 256> HashStringTable(int channel);
