#include "framework/containers/HashString.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace hash_string_test {

namespace {

TEST(HashStringTest, EachTableIsAPermutationOfAllBytes) {
    for (int k = 0; k < 4; ++k) {
        std::array<int, 256> seen{};
        for (const std::uint8_t v : HashStringTable(k)) {
            ++seen[v];
        }
        for (int v = 0; v < 256; ++v) {
            EXPECT_EQ(seen[v], 1) << "table " << k << " value " << v;
        }
    }
}

// Worked out from the four tables: channel k of one byte c is T_k[c]; for a second byte d it is
// T_k[d XOR T_k[c]].
TEST(HashStringTest, GoldenValues) {
    const struct {
        const char* name;
        std::uint32_t hash;
    } cases[] = {
        {"", 0u},
        // T0[0x41] = b4, T1[0x41] = e6, T2[0x41] = d6, T3[0x41] = 8c
        {"A", 0xb4e6d68cu},
        // T0[0x61] = dc, T1 = 41, T2 = 7f, T3 = d4
        {"a", 0xdc417fd4u},
        // T0[0x62 ^ dc = be] = fa, T1[0x62 ^ 41 = 23] = 5c, T2[0x62 ^ 7f = 1d] = 22,
        // T3[0x62 ^ d4 = b6] = 32
        {"ab", 0xfa5c2232u},
        {"TGMusic::MusicDone", 0xcd86c5a9u},
        // A byte at or above 0x80 indexes the tables as unsigned: T0[e9] = f0, T1 = 07, T2 = dc,
        // T3 = 76.
        {"\xe9", 0xf007dc76u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HashString(c.name), c.hash) << c.name;
    }
    EXPECT_EQ(HashString(nullptr), 0u);
}

}  // namespace

}  // namespace hash_string_test
