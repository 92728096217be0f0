/*
 * Tests TGBlockPool, which hands out fixed-size elements and takes storage from the counted heap
 * one block of ElementsPerBlock elements at a time. A new block hands out its elements in
 * ascending address order at a constant stride. Freed elements go onto a last-in-first-out free
 * list, which Allocate uses before taking another block. The counters keep elements in use apart
 * from elements held in blocks. Blocks stay until ReleaseIfUnused finds nothing in use, or until
 * the pool is destroyed, which frees them even while elements are still out.
 */
#include "framework/memory/TGBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "framework/memory/TGMemory.h"

namespace tg_block_pool_test {

namespace {

// Heap bytes counted by TGMemory; a pool's blocks are expected to show up in this figure.
std::int64_t BytesInUse() { return TGGetAllocationStats().bytesInUse; }

TEST(TGBlockPool, ANewBlockHandsOutItsElementsInAddressOrder) {
    TGBlockPool pool(24, 4);
    EXPECT_EQ(pool.BlockCount(), 0u);  // nothing is taken before the first element is wanted

    std::vector<std::uintptr_t> addresses;
    for (int i = 0; i < 4; ++i) {
        void* const element = pool.Allocate();
        ASSERT_NE(element, nullptr);
        std::memset(element, 0x5A, 24);
        addresses.push_back(reinterpret_cast<std::uintptr_t>(element));
    }
    for (std::size_t i = 1; i < addresses.size(); ++i) {
        // The stride is at least the element size and is the same between every neighbouring pair,
        // so the elements sit evenly in one block.
        EXPECT_GE(addresses[i] - addresses[i - 1], 24u);
        EXPECT_EQ(addresses[i] - addresses[i - 1], addresses[1] - addresses[0]);
    }
    for (const std::uintptr_t address : addresses) {
        EXPECT_EQ(address % alignof(std::max_align_t), 0u);
    }
    EXPECT_EQ(pool.BlockCount(), 1u);
    EXPECT_EQ(pool.ElementsInUse(), 4u);
    // The byte figures are element counts times the 24-byte size: 4 times 24 gives 96.
    EXPECT_EQ(pool.BytesInUse(), 96u);
    EXPECT_EQ(pool.ElementsAllocated(), 4u);
    EXPECT_EQ(pool.BytesAllocated(), 96u);
}

TEST(TGBlockPool, AnEmptyFreeListAddsOneWholeBlock) {
    TGBlockPool pool(40, 3);
    std::set<void*> elements;
    for (int i = 0; i < 7; ++i) {
        elements.insert(pool.Allocate());
    }
    EXPECT_EQ(elements.size(), 7u);
    EXPECT_EQ(elements.count(nullptr), 0u);
    // Seven elements at three per block need three blocks (3+3+1). That means nine elements and 9
    // times 40 = 360 bytes are held, while 7 times 40 = 280 are in use.
    EXPECT_EQ(pool.BlockCount(), 3u);
    EXPECT_EQ(pool.ElementsAllocated(), 9u);
    EXPECT_EQ(pool.BytesAllocated(), 360u);
    EXPECT_EQ(pool.ElementsInUse(), 7u);
    EXPECT_EQ(pool.BytesInUse(), 280u);
    for (void* element : elements) {
        pool.Free(element);
    }
    EXPECT_EQ(pool.ElementsInUse(), 0u);
    EXPECT_EQ(pool.BytesInUse(), 0u);
    EXPECT_EQ(pool.ElementsAllocated(), 9u);  // blocks stay until released
}

TEST(TGBlockPool, FreedElementsComeBackLastInFirstOutWithoutTouchingTheHeap) {
    TGBlockPool pool(16, 8);
    void* const first = pool.Allocate();
    void* const second = pool.Allocate();
    const std::int64_t heapBytes = BytesInUse();

    pool.Free(first);
    pool.Free(second);
    // Freeing null is expected to be ignored and to change no counter.
    pool.Free(nullptr);
    EXPECT_EQ(pool.ElementsInUse(), 0u);
    // second was freed last, so it comes back first.
    EXPECT_EQ(pool.Allocate(), second);
    EXPECT_EQ(pool.Allocate(), first);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(pool.Allocate(), nullptr);
    }
    // The other six of the block's eight elements are served with no further heap allocation.
    EXPECT_EQ(BytesInUse(), heapBytes);
    EXPECT_EQ(pool.BlockCount(), 1u);
}

TEST(TGBlockPool, ElementsSmallerThanALinkStillWork) {
    // A 1-byte element is smaller than a free-list link, yet each element must still be distinct
    // and keep its own byte.
    TGBlockPool pool(1, 5);
    std::vector<unsigned char*> elements;
    for (int i = 0; i < 10; ++i) {
        auto* const element = static_cast<unsigned char*>(pool.Allocate());
        ASSERT_NE(element, nullptr);
        *element = static_cast<unsigned char>(i);
        elements.push_back(element);
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(*elements[i], i);
    }
    EXPECT_EQ(pool.BytesInUse(), 10u);
    // Ten elements in two blocks of five: allocated bytes are counted at the element size of 1,
    // which gives 10, not at any wider stride.
    EXPECT_EQ(pool.BytesAllocated(), 10u);
    for (unsigned char* element : elements) {
        pool.Free(element);
    }
}

TEST(TGBlockPool, ReleaseIfUnusedFreesBlocksOnlyWhenNothingIsInUse) {
    const std::int64_t empty = BytesInUse();
    TGBlockPool pool(32, 100);
    void* const kept = pool.Allocate();
    void* const other = pool.Allocate();
    pool.Free(other);
    const std::int64_t withBlock = BytesInUse();
    EXPECT_GT(withBlock, empty);

    pool.ReleaseIfUnused();  // one element still in use
    EXPECT_EQ(pool.BlockCount(), 1u);
    EXPECT_EQ(pool.ElementsAllocated(), 100u);
    EXPECT_EQ(BytesInUse(), withBlock);

    pool.Free(kept);
    pool.ReleaseIfUnused();
    EXPECT_EQ(pool.BlockCount(), 0u);
    EXPECT_EQ(pool.ElementsAllocated(), 0u);
    EXPECT_EQ(pool.BytesAllocated(), 0u);
    EXPECT_LT(BytesInUse(), withBlock);  // the storage went back; the record array stays

    // The pool works again from scratch.
    void* const again = pool.Allocate();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pool.BlockCount(), 1u);
    EXPECT_EQ(pool.ElementsInUse(), 1u);
    pool.Free(again);
}

TEST(TGBlockPool, DestructionGivesEveryBlockBackEvenWithElementsInUse) {
    const std::int64_t before = BytesInUse();
    {
        TGBlockPool pool(48, 10);
        for (int i = 0; i < 35; ++i) {
            ASSERT_NE(pool.Allocate(), nullptr);
        }
        EXPECT_GT(BytesInUse(), before);
    }
    EXPECT_EQ(BytesInUse(), before);
}

TEST(TGBlockPool, ZeroElementsPerBlockMeansOne) {
    // A count of zero is raised to one, so each Allocate that finds no free element takes a block
    // of its own.
    TGBlockPool pool(8, 0);
    EXPECT_EQ(pool.ElementsPerBlock(), 1u);
    void* const a = pool.Allocate();
    void* const b = pool.Allocate();
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.BlockCount(), 2u);
    pool.Free(a);
    pool.Free(b);
}

}  // namespace

}  // namespace tg_block_pool_test
