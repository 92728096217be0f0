#include "net/SmallBlockCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "framework/memory/TGMemory.h"
#include "net/ByteBuffer.h"

namespace small_block_cache_test {

namespace {

// Allocations counted by the program's allocator while `work` runs.
template <class Work>
std::uint32_t CountedAllocations(Work work) {
    const std::uint32_t before = TGGetAllocationStats().allocationCount;
    work();
    return TGGetAllocationStats().allocationCount - before;
}

// A block given back serves the next request of its rounded size without the program's allocator;
// other sizes get their own blocks, and requests past the limit (or of nothing) still work.
TEST(SmallBlockCache, AReleasedBlockServesTheNextRequestOfItsSize) {
    void* first = HNet::allocateSmallBlock(40);
    std::memset(first, 0x11, 40);
    HNet::releaseSmallBlock(first, 40);
    void* again = nullptr;
    EXPECT_EQ(CountedAllocations([&] { again = HNet::allocateSmallBlock(33); }), 0u);
    EXPECT_EQ(again, first) << "33 and 40 bytes share a size";
    void* other = HNet::allocateSmallBlock(200);
    EXPECT_NE(other, first);
    for (void* block : {again, other}) {
        std::memset(block, 0x22, 33);
    }
    HNet::releaseSmallBlock(again, 33);
    HNet::releaseSmallBlock(other, 200);

    for (const std::size_t size : {std::size_t{0}, HNet::kSmallBlockLimit + 1, std::size_t{100000}}) {
        void* block = HNet::allocateSmallBlock(size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x33, size);
        HNet::releaseSmallBlock(block, size);
    }
    HNet::releaseSmallBlock(nullptr, 16);
}

// The network library's objects take their blocks from it: making and dropping one again costs no
// allocation.
TEST(SmallBlockCache, NetworkObjectsReuseTheirBlocks) {
    const std::vector<std::uint8_t> small(20, 7);
    const std::vector<std::uint8_t> large(300, 9);
    const auto makeAndDrop = [&] {
        const HNet::RefPtr<HNet::ByteBuffer> inside = HNet::ByteBuffer::copyOf(small);
        const HNet::RefPtr<HNet::ByteBuffer> beside = HNet::ByteBuffer::copyOf(large);
    };
    makeAndDrop();
    EXPECT_EQ(CountedAllocations(makeAndDrop), 0u);
}

// What a thread kept goes back to the heap when the thread ends.
TEST(SmallBlockCache, AThreadsBlocksGoBackToTheHeapWhenItEnds) {
    const std::uint32_t before = TGGetAllocationStats().bytesInUse;
    std::thread worker([] {
        std::vector<void*> blocks;
        for (std::size_t size = 16; size <= HNet::kSmallBlockLimit; size += 48) {
            blocks.push_back(HNet::allocateSmallBlock(size));
        }
        std::size_t size = 16;
        for (void* block : blocks) {
            HNet::releaseSmallBlock(block, size);
            size += 48;
        }
        blocks.clear();
        blocks.shrink_to_fit();
    });
    worker.join();
    EXPECT_EQ(TGGetAllocationStats().bytesInUse, before);
}

}  // namespace

}  // namespace small_block_cache_test
