/*
 * Tests TGMemory's counted heap functions and the global new and delete operators, which feed the
 * same TGAllocationStats. TGMalloc, TGCalloc, TGRealloc, TGMallocAligned and TGFree move
 * bytesInUse by the size TGChunkSize reports and leave the call counts alone. Each operator form
 * of new or delete counts one call and adds its time to allocationTime or releaseTime. Failing
 * requests leave every figure as it was, the peak never falls, and the reset functions clear
 * counts and times but never the byte figures. Each test reads the stats before and after one
 * action and compares the differences.
 */
#include "framework/memory/TGMemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace tg_memory_test {

namespace {

// A size no heap can serve, hidden from the compiler's allocation-size warnings.
std::size_t Impossible() {
    volatile std::size_t size = std::numeric_limits<std::size_t>::max() / 2;
    return size;
}

// Change of each figure between two readings (bytes as signed differences).
struct Delta {
    std::int64_t bytesInUse;
    std::int64_t allocationCount;
    std::int64_t releaseCount;
};

// Each figure is widened to signed 64 bits before subtracting, so a fall in bytes in use comes out
// negative instead of wrapping.
Delta Between(const TGAllocationStats& before, const TGAllocationStats& after) {
    return {std::int64_t{after.bytesInUse} - before.bytesInUse,
            std::int64_t{after.allocationCount} - before.allocationCount,
            std::int64_t{after.releaseCount} - before.releaseCount};
}

TEST(TGMemory, PlainFunctionsTrackChunkSizesWithoutCountingCalls) {
    const TGAllocationStats start = TGGetAllocationStats();
    void* const block = TGMalloc(40);
    const TGAllocationStats allocated = TGGetAllocationStats();
    ASSERT_NE(block, nullptr);
    // The chunk may be larger than the 40 bytes asked for, and the chunk is what gets counted.
    const std::size_t chunk = TGChunkSize(block);
    EXPECT_GE(chunk, 40u);

    const Delta up = Between(start, allocated);
    EXPECT_EQ(up.bytesInUse, static_cast<std::int64_t>(chunk));
    // The plain functions move bytes only; allocationCount stays put, unlike the operator forms
    // tested below.
    EXPECT_EQ(up.allocationCount, 0);
    EXPECT_GE(allocated.peakBytesInUse, allocated.bytesInUse);

    TGFree(block);
    const TGAllocationStats freed = TGGetAllocationStats();
    const Delta down = Between(allocated, freed);
    EXPECT_EQ(down.bytesInUse, -static_cast<std::int64_t>(chunk));
    EXPECT_EQ(down.releaseCount, 0);
    // The peak never goes down.
    EXPECT_EQ(freed.peakBytesInUse, allocated.peakBytesInUse);

    TGFree(nullptr);
    EXPECT_EQ(Between(freed, TGGetAllocationStats()).bytesInUse, 0);
}

TEST(TGMemory, CallocClearsAndRefusesOverflow) {
    auto* const block = static_cast<unsigned char*>(TGCalloc(25, 40));
    ASSERT_NE(block, nullptr);
    // 25 times 40 = 1000 bytes, every one of which must be zero.
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(block[i], 0) << i;
    }
    TGFree(block);

    const TGAllocationStats before = TGGetAllocationStats();
    // half times 2 overflows size_t and wraps to 0, so TGCalloc must return null rather than
    // allocate the wrapped size.
    volatile std::size_t half = std::numeric_limits<std::size_t>::max() / 2 + 1;
    EXPECT_EQ(TGCalloc(half, 2), nullptr);
    EXPECT_EQ(Between(before, TGGetAllocationStats()).bytesInUse, 0);
}

TEST(TGMemory, ReallocAdjustsBytesInUseByTheChunkSizeDifference) {
    void* const small = TGMalloc(16);
    ASSERT_NE(small, nullptr);
    std::memcpy(small, "fifteen chars..", 16);
    const std::size_t oldChunk = TGChunkSize(small);

    const TGAllocationStats before = TGGetAllocationStats();
    void* const grown = TGRealloc(small, 100);
    const TGAllocationStats after = TGGetAllocationStats();
    ASSERT_NE(grown, nullptr);
    // Chunk sizes, not the 84 bytes asked for on top.
    EXPECT_EQ(Between(before, after).bytesInUse,
              static_cast<std::int64_t>(TGChunkSize(grown)) - static_cast<std::int64_t>(oldChunk));
    EXPECT_STREQ(static_cast<const char*>(grown), "fifteen chars..");

    const std::size_t grownChunk = TGChunkSize(grown);
    // Shrinking is checked the same way, as the difference from the grown chunk to the new one.
    void* const shrunk = TGRealloc(grown, 8);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(Between(after, TGGetAllocationStats()).bytesInUse,
              static_cast<std::int64_t>(TGChunkSize(shrunk)) - static_cast<std::int64_t>(grownChunk));

    // Size 0 frees the block.
    const TGAllocationStats beforeZero = TGGetAllocationStats();
    const std::size_t shrunkChunk = TGChunkSize(shrunk);
    // Zero also returns null, and bytes in use fall by the whole shrunk chunk.
    EXPECT_EQ(TGRealloc(shrunk, 0), nullptr);
    EXPECT_EQ(Between(beforeZero, TGGetAllocationStats()).bytesInUse, -static_cast<std::int64_t>(shrunkChunk));
}

TEST(TGMemory, ReallocOfNullAllocatesAndFailureChangesNothing) {
    const TGAllocationStats start = TGGetAllocationStats();
    void* const block = TGRealloc(nullptr, 24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Between(start, TGGetAllocationStats()).bytesInUse, static_cast<std::int64_t>(TGChunkSize(block)));
    std::memcpy(block, "still here", 11);

    const TGAllocationStats beforeFailure = TGGetAllocationStats();
    // A failed realloc returns null but leaves the old block and its contents in place, which is
    // why the block is still freed below.
    EXPECT_EQ(TGRealloc(block, Impossible()), nullptr);
    EXPECT_EQ(Between(beforeFailure, TGGetAllocationStats()).bytesInUse, 0);
    EXPECT_STREQ(static_cast<const char*>(block), "still here");
    TGFree(block);
    EXPECT_EQ(Between(start, TGGetAllocationStats()).bytesInUse, 0);
}

TEST(TGMemory, AlignedAllocationRaisesTheAlignmentToAPowerOfTwo) {
    struct Case {
        std::size_t requested;
        std::size_t guaranteed;
    };
    // Each requested alignment is raised to the next power of two, and to at least 8: 1 becomes 8,
    // 24 becomes 32 and 100 becomes 128.
    const Case cases[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {24, 32}, {100, 128}, {4096, 4096}};
    for (const Case& c : cases) {
        const TGAllocationStats before = TGGetAllocationStats();
        // The alignment comes first, then the 50-byte size.
        void* const block = TGMallocAligned(c.requested, 50);
        ASSERT_NE(block, nullptr) << c.requested;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.guaranteed, 0u) << c.requested;
        EXPECT_EQ(Between(before, TGGetAllocationStats()).bytesInUse, static_cast<std::int64_t>(TGChunkSize(block)));
        TGFree(block);
    }
}

TEST(TGMemory, AlignedAllocationRefusesOversizeRequestsWithOutOfMemory) {
    struct Case {
        std::size_t alignment;
        std::size_t size;
    };
    // Each case must fail with ENOMEM and leave the figures untouched.
    const Case cases[] = {
        {16, 0xFFFFFFE0u},
        {64, std::numeric_limits<std::size_t>::max()},
        {(std::size_t{1} << 63) + 1, 16},  // no power of two of this size exists
    };
    for (const Case& c : cases) {
        const TGAllocationStats before = TGGetAllocationStats();
        // errno is cleared first, so a value of ENOMEM can only have come from this call.
        errno = 0;
        EXPECT_EQ(TGMallocAligned(c.alignment, c.size), nullptr) << c.size;
        EXPECT_EQ(errno, ENOMEM);
        EXPECT_EQ(Between(before, TGGetAllocationStats()).bytesInUse, 0);
    }
    // Just below the limit the request is only refused because the heap cannot serve it, which
    // is not what this test is about; a small request at a large alignment works.
    void* const block = TGMallocAligned(1u << 20, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (1u << 20), 0u);
    TGFree(block);
}

TEST(TGGlobalOperators, EachFormCountsOneAllocationAndOneRelease) {
    // Aligned to 64, above the default, so its new and new[] go through the align_val_t operator
    // forms.
    struct alignas(64) Wide {
        char bytes[64];
    };
    struct Form {
        const char* name;
        std::function<void*()> allocate;
        std::function<void(void*)> release;
    };
    // Each form of new is paired with its matching delete, including sized delete where the
    // compiler supports it.
    const Form forms[] = {
        {"new", [] { return static_cast<void*>(new int(5)); }, [](void* p) { delete static_cast<int*>(p); }},
        {"new[]", [] { return static_cast<void*>(new int[300]); }, [](void* p) { delete[] static_cast<int*>(p); }},
        {"nothrow new", [] { return static_cast<void*>(new (std::nothrow) int(5)); },
         [](void* p) { delete static_cast<int*>(p); }},
        {"aligned new", [] { return static_cast<void*>(new Wide()); }, [](void* p) { delete static_cast<Wide*>(p); }},
        {"aligned new[]", [] { return static_cast<void*>(new Wide[3]); },
         [](void* p) { delete[] static_cast<Wide*>(p); }},
#if defined(__cpp_sized_deallocation)
        {"sized operator delete", [] { return ::operator new(72); }, [](void* p) { ::operator delete(p, 72); }},
#endif
    };
    for (const Form& form : forms) {
        const TGAllocationStats before = TGGetAllocationStats();
        void* const block = form.allocate();
        const TGAllocationStats allocated = TGGetAllocationStats();
        form.release(block);
        const TGAllocationStats released = TGGetAllocationStats();

        // The checks come after all three readings, so nothing the assertions allocate can fall
        // between them.
        ASSERT_NE(block, nullptr) << form.name;
        const Delta up = Between(before, allocated);
        EXPECT_EQ(up.allocationCount, 1) << form.name;
        EXPECT_EQ(up.releaseCount, 0) << form.name;
        EXPECT_GT(up.bytesInUse, 0) << form.name;
        EXPECT_GE(allocated.peakBytesInUse, allocated.bytesInUse) << form.name;
        const Delta down = Between(allocated, released);
        EXPECT_EQ(down.releaseCount, 1) << form.name;
        EXPECT_EQ(down.allocationCount, 0) << form.name;
        // Release removes exactly the bytes that allocation added, whatever size was counted.
        EXPECT_EQ(down.bytesInUse, -up.bytesInUse) << form.name;
    }
}

TEST(TGGlobalOperators, ReleasingNullChangesNoFigure) {
    int* const none = nullptr;
    const TGAllocationStats before = TGGetAllocationStats();
    delete none;
    delete[] none;
    ::operator delete(nullptr);
    ::operator delete (nullptr, std::align_val_t{64});
    const TGAllocationStats after = TGGetAllocationStats();
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    EXPECT_EQ(after.releaseCount, before.releaseCount);
    // Even the release time is unchanged, so a null release is not timed.
    EXPECT_EQ(after.releaseTime, before.releaseTime);
}

TEST(TGGlobalOperators, FailureCallsTheNewHandlerThenThrowsOrGivesNull) {
    static int handlerCalls = 0;
    handlerCalls = 0;
    // A handler that cannot free anything gives up on its second call.
    std::set_new_handler([] {
        if (++handlerCalls == 2) {
            std::set_new_handler(nullptr);
        }
    });
    EXPECT_THROW(static_cast<void>(::operator new(Impossible())), std::bad_alloc);
    EXPECT_EQ(handlerCalls, 2);
    // With no handler set, the requests that follow fail at once.
    std::set_new_handler(nullptr);

    EXPECT_THROW(static_cast<void>(::operator new[](Impossible(), std::align_val_t{64})), std::bad_alloc);
    // The nothrow forms return null in place of throwing.
    EXPECT_EQ(::operator new(Impossible(), std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](Impossible(), std::align_val_t{32}, std::nothrow), nullptr);
}

TEST(TGGlobalOperators, TimeSpentInTheOperatorsAccumulatesUntilReset) {
    // Clearing first makes both time figures start from zero.
    TGResetAllocationCounters();
    const TGAllocationStats cleared = TGGetAllocationStats();
    EXPECT_EQ(cleared.allocationTime, (TGTimeValue{0, 0}));
    EXPECT_EQ(cleared.releaseTime, (TGTimeValue{0, 0}));

    for (int i = 0; i < 20'000; ++i) {
        void* const block = ::operator new(32);
        ::operator delete(block);
    }
    // Twenty thousand calls take some microseconds on any machine.
    const TGAllocationStats busy = TGGetAllocationStats();
    EXPECT_GT(busy.allocationTime.microseconds + busy.allocationTime.seconds, 0u);
    EXPECT_GT(busy.releaseTime.microseconds + busy.releaseTime.seconds, 0u);
    // microseconds stays below one million, so whole seconds carry into the seconds field.
    EXPECT_LT(busy.allocationTime.microseconds, 1'000'000u);
    EXPECT_LT(busy.releaseTime.microseconds, 1'000'000u);
    // At least, not exactly, because other allocations made during the loop are counted too.
    EXPECT_GE(busy.allocationCount, 20'000u);
    EXPECT_GE(busy.releaseCount, 20'000u);
}

TEST(TGMemory, EachResetClearsOneFigureAndNeverTheBytes) {
    struct Case {
        const char* name;
        void (*reset)();
        bool allocationCount, releaseCount, allocationTime, releaseTime;
    };
    const Case cases[] = {
        {"allocation count", TGResetAllocationCount, true, false, false, false},
        {"release count", TGResetReleaseCount, false, true, false, false},
        {"allocation time", TGResetAllocationTime, false, false, true, false},
        {"release time", TGResetReleaseTime, false, false, false, true},
        {"all four", TGResetAllocationCounters, true, true, true, true},
    };
    for (const Case& c : cases) {
        // Keep one block alive so that bytes in use is surely above zero.
        void* const held = ::operator new(4000);
        // 2000 pairs make both counts and both times nonzero before each reset, so a cleared
        // figure shows as cleared.
        for (int i = 0; i < 2'000; ++i) {
            ::operator delete(::operator new(16));
        }
        const TGAllocationStats before = TGGetAllocationStats();
        c.reset();
        const TGAllocationStats after = TGGetAllocationStats();
        ::operator delete(held);

        const TGTimeValue zero{0, 0};
        // Each figure must be zero exactly when the case's flag says this reset clears it.
        EXPECT_EQ(after.allocationCount == 0, c.allocationCount) << c.name;
        EXPECT_EQ(after.releaseCount == 0, c.releaseCount) << c.name;
        EXPECT_EQ(after.allocationTime == zero, c.allocationTime) << c.name;
        EXPECT_EQ(after.releaseTime == zero, c.releaseTime) << c.name;
        // Neither bytes in use nor the peak may move under any reset.
        EXPECT_EQ(after.bytesInUse, before.bytesInUse) << c.name;
        EXPECT_EQ(after.peakBytesInUse, before.peakBytesInUse) << c.name;
    }
}

}  // namespace

// Impossible requests must come back as failures in the sanitizer build too, not stop the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

}  // namespace tg_memory_test
