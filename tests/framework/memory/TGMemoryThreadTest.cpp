#include "framework/memory/TGMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace tg_memory_thread_test {

namespace {

constexpr int kThreads = 8;
constexpr int kBlocksPerThread = 2'000;

// Each thread allocates through every path (the operators' counted path, plain, zeroed, aligned,
// reallocated), holds everything until all threads are at their peak, then frees it all. The
// operators' path is called directly because the ThreadSanitizer build keeps its run-time's own
// global operators.
void AllocateHoldAndFree(int seed, std::atomic<int>& atPeak) {
    std::vector<void*> fromOperator;
    std::vector<void*> fromFunctions;
    fromOperator.reserve(kBlocksPerThread);
    fromFunctions.reserve(kBlocksPerThread * 4);
    for (int i = 0; i < kBlocksPerThread; ++i) {
        const std::size_t size = 8 + static_cast<std::size_t>((seed * 131 + i * 17) % 600);
        fromOperator.push_back(TGOperatorAllocate(size));
        fromFunctions.push_back(TGMalloc(size));
        fromFunctions.push_back(TGCalloc(3, size));
        fromFunctions.push_back(TGMallocAligned(64, size));
        void* grown = TGRealloc(TGMalloc(16), size * 3);
        std::memset(grown, seed, size * 3);
        fromFunctions.push_back(grown);
    }
    atPeak.fetch_add(1);
    while (atPeak.load() < kThreads) {
        std::this_thread::yield();
    }
    for (void* block : fromOperator) {
        TGOperatorRelease(block);
    }
    for (void* block : fromFunctions) {
        TGFree(block);
    }
}

TEST(TGMemoryThreads, StatisticsBalanceOnceEveryThreadHasFreedItsBlocks) {
    const TGAllocationStats before = TGGetAllocationStats();
    std::atomic<int> atPeak{0};
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(AllocateHoldAndFree, t, std::ref(atPeak));
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    const TGAllocationStats after = TGGetAllocationStats();

    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    // Every thread held at least its blocks' requested sizes at the same moment.
    const std::uint64_t heldTogether = std::uint64_t{kThreads} * kBlocksPerThread * (8 + 8 + 24 + 8 + 24);
    EXPECT_GE(after.peakBytesInUse, before.bytesInUse + heldTogether);
    // The threads' own bookkeeping (their start records, the vectors) may go through the
    // operators too, and is released before join returns.
    const std::uint32_t allocations = after.allocationCount - before.allocationCount;
    const std::uint32_t releases = after.releaseCount - before.releaseCount;
    EXPECT_GE(allocations, std::uint32_t{kThreads} * kBlocksPerThread);
    EXPECT_EQ(allocations - releases, 0u);
}

// One thread allocates and releases while another reads: its counts and its release show at once
// (a thread keeps them apart from the shared figures between its calls), and the counts stay
// after the thread has ended and handed its record back.
TEST(TGMemoryThreads, AnotherThreadsFiguresShowWhileItLivesAndAfterItEnds) {
    std::atomic<int> phase{0};
    const auto waitFor = [&phase](int wanted) {
        while (phase.load() != wanted) {
            std::this_thread::yield();
        }
    };
    std::thread worker([&] {
        phase.store(1);
        waitFor(2);
        void* const block = TGOperatorAllocate(1000);
        TGOperatorRelease(block);
        phase.store(3);
        waitFor(4);
    });
    waitFor(1);
    const TGAllocationStats before = TGGetAllocationStats();
    phase.store(2);
    waitFor(3);
    const TGAllocationStats live = TGGetAllocationStats();
    phase.store(4);
    worker.join();
    const TGAllocationStats ended = TGGetAllocationStats();

    EXPECT_EQ(live.allocationCount - before.allocationCount, 1u);
    EXPECT_EQ(live.releaseCount - before.releaseCount, 1u);
    EXPECT_EQ(live.bytesInUse, before.bytesInUse);
    EXPECT_EQ(ended.allocationCount - before.allocationCount, 1u);
    // The thread's start record, made before the first reading, may be released as it ends.
    EXPECT_GE(ended.releaseCount - before.releaseCount, 1u);
    EXPECT_LE(ended.bytesInUse, before.bytesInUse);
}

}  // namespace

}  // namespace tg_memory_thread_test
