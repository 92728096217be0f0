/*
 * Tests TGArena as a std::pmr memory resource. Small requests are served from size classes, and a
 * freed block is reused by a later request in the same class. Large or over-aligned requests get a
 * block of their own, which goes back on deallocate. BytesHeld reports what the arena holds, Reset
 * keeps small-class storage but frees the large blocks, and Release returns everything to the heap
 * counted by TGMemory, after which the arena is usable again.
 */
#include "framework/memory/TGArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory_resource>
#include <string>
#include <vector>

#include "framework/memory/TGMemory.h"

namespace tg_arena_test {

namespace {

// Heap bytes in use as counted by TGMemory, used to check that arena storage is part of that
// figure and is returned to it.
std::uint32_t BytesInUse() { return TGGetAllocationStats().bytesInUse; }

TEST(TGArenaTest, SmallBlocksComeBackForTheNextRequestOfTheirSize) {
    TGArena arena;
    void* const a = arena.allocate(40);
    void* const b = arena.allocate(24, 8);
    std::memset(a, 0xAB, 40);
    std::memset(b, 0xCD, 24);
    // The default alignment of allocate is expected to be that of std::max_align_t.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(std::max_align_t), 0u);
    arena.deallocate(a, 40);
    // 33 to 48 bytes share a size class, so the freed 40 serve a 48; a 24 does not take them.
    void* const c = arena.allocate(24);
    EXPECT_NE(c, a);
    EXPECT_EQ(arena.allocate(48), a);
    const std::size_t held = arena.BytesHeld();
    // Freeing and asking again, many times over, takes no new block.
    for (int i = 0; i < 10000; ++i) {
        // Every 100-byte request falls in one size class, so each allocation after the first takes
        // the block just freed and nothing new is held.
        void* const p = arena.allocate(100);
        arena.deallocate(p, 100);
    }
    EXPECT_EQ(arena.BytesHeld(), held);
}

TEST(TGArenaTest, LargeAndOverAlignedRequestsGetABlockEachThatGoesBackAtOnce) {
    TGArena arena;
    const std::size_t before = arena.BytesHeld();
    void* const big = arena.allocate(100000);
    std::memset(big, 0x11, 100000);
    void* const aligned = arena.allocate(64, 256);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    // A lower bound only: each of the two requests adds at least its own size to what is held.
    EXPECT_GE(arena.BytesHeld(), before + 100000 + 64);
    arena.deallocate(big, 100000);
    arena.deallocate(aligned, 64, 256);
    EXPECT_EQ(arena.BytesHeld(), before);
}

TEST(TGArenaTest, ReleaseGivesEveryCountedByteBack) {
    const std::uint32_t start = BytesInUse();
    {
        TGArena arena;
        std::pmr::map<std::pmr::string, int> map(&arena);
        for (int i = 0; i < 20000; ++i) {
            map.try_emplace(std::pmr::string("a key long enough to need its own storage " + std::to_string(i), &arena),
                            i);
        }
        static_cast<void>(arena.allocate(5000));
        // The arena's blocks are counted like every other allocation of the program.
        EXPECT_GE(BytesInUse(), start + arena.BytesHeld());
        // 20000 map nodes, each with a key of over 40 characters, must take well above 64 bytes
        // per entry.
        EXPECT_GT(arena.BytesHeld(), 20000u * 64u);
        // The map drops its nodes before Release, so it keeps no pointers into storage that
        // Release gives back.
        map.clear();
        arena.Release();
        EXPECT_EQ(arena.BytesHeld(), 0u);
        EXPECT_EQ(BytesInUse(), start);
        // Usable again after a release.
        map.try_emplace(std::pmr::string("again", &arena), 1);
        EXPECT_EQ(map.size(), 1u);
    }
    EXPECT_EQ(BytesInUse(), start);
}

TEST(TGArenaTest, ResetKeepsTheSmallBlocksForTheNextAllocationsAndFreesTheLargeOnes) {
    TGArena arena;
    const auto fill = [&arena] {
        for (int i = 0; i < 5000; ++i) {
            std::memset(arena.allocate(64), 0x5A, 64);
        }
    };
    fill();
    const std::size_t held = arena.BytesHeld();
    static_cast<void>(arena.allocate(4000));
    EXPECT_GT(arena.BytesHeld(), held);
    // Reset gives back the 4000-byte block but keeps the 64-byte class storage, so the second fill
    // fits in what is held and needs no new block.
    arena.Reset();
    EXPECT_EQ(arena.BytesHeld(), held);
    fill();
    EXPECT_EQ(arena.BytesHeld(), held);
    arena.Release();
    EXPECT_EQ(arena.BytesHeld(), 0u);
}

}  // namespace

}  // namespace tg_arena_test
