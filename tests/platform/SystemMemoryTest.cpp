/*
 * Checks the heap wrappers: the reported chunk size covers the request and is fully usable, zeroed
 * blocks are clear, aligned blocks are aligned, reallocation keeps content, and requests that
 * cannot be served return null.
 */
#include "platform/SystemMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace system_memory_test {

namespace {

// Sizes the heap cannot serve, passed through a volatile so the compiler cannot see them.
std::size_t Impossible() {
    volatile std::size_t size = std::numeric_limits<std::size_t>::max() / 2;
    return size;
}

TEST(SystemMemory, ChunkSizeCoversTheRequestAndIsZeroForNull) {
    EXPECT_EQ(platform::SystemChunkSize(nullptr), 0u);
    for (const std::size_t size : {std::size_t{1}, std::size_t{16}, std::size_t{100}, std::size_t{5000}}) {
        void* const block = platform::SystemAllocate(size);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(platform::SystemChunkSize(block), size) << size;
        // The fill covers the reported size, not the request, so a sanitizer build catches a chunk
        // size larger than the block really is.
        std::memset(block, 0xAB, platform::SystemChunkSize(block));  // the whole chunk is usable
        platform::SystemFree(block);
    }
}

TEST(SystemMemory, ZeroedAllocationIsClearAndRefusesOverflowingProducts) {
    auto* const block = static_cast<unsigned char*>(platform::SystemAllocateZeroed(300, 7));
    ASSERT_NE(block, nullptr);
    // 300 times 7 gives 2100 bytes, each checked.
    for (std::size_t i = 0; i < 2100; ++i) {
        ASSERT_EQ(block[i], 0) << i;
    }
    platform::SystemFree(block);

    volatile std::size_t half = std::numeric_limits<std::size_t>::max() / 2 + 1;
    // (max / 2 + 1) times 2 wraps to 0 in size_t, so a wrapper that multiplied without checking
    // would ask for zero bytes and could return a block; null shows the overflow is caught.
    EXPECT_EQ(platform::SystemAllocateZeroed(half, 2), nullptr);
}

TEST(SystemMemory, AlignedBlocksAreAlignedAndFreedNormally) {
    for (const std::size_t alignment : {std::size_t{16}, std::size_t{64}, std::size_t{4096}}) {
        void* const block = platform::SystemAllocateAligned(alignment, 40);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u) << alignment;
        // The chunk size works on aligned blocks too, and SystemFree releases them like any other.
        EXPECT_GE(platform::SystemChunkSize(block), 40u);
        platform::SystemFree(block);
    }
}

TEST(SystemMemory, ReallocationKeepsContentAndFailureKeepsTheBlock) {
    // A null block makes reallocation act as a fresh allocation.
    void* block = platform::SystemReallocate(nullptr, 8);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcdefg", 8);
    block = platform::SystemReallocate(block, 4000);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(static_cast<const char*>(block), "abcdefg");

    // The result is not stored in block: a failed reallocation returns null and leaves the old
    // block valid with its content.
    EXPECT_EQ(platform::SystemReallocate(block, Impossible()), nullptr);
    EXPECT_STREQ(static_cast<const char*>(block), "abcdefg");
    platform::SystemFree(block);
    // Freeing null is accepted and does nothing.
    platform::SystemFree(nullptr);
}

}  // namespace

// Huge requests must come back as null in the sanitizer build too, not stop the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

}  // namespace system_memory_test
