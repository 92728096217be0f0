#include "framework/memory/TGMemory.h"

#include <atomic>
#include <cerrno>
#include <limits>

#include "platform/Clock.h"
#include "platform/SystemMemory.h"

namespace {

// Constant-initialised so that allocations made before main (static objects of any translation
// unit, in any order) and on any thread are counted. Relaxed atomics: the figures need no order
// with the memory they describe, only freedom from torn and lost updates.
//
// Bytes in use and the peak are one program-wide pair, so that the peak is the true highest sum.
// The counts and times are kept per thread (see ThreadTally) and summed when read: that keeps
// read-modify-writes shared between cores off the operators' path.
struct Statistics {
    std::atomic<std::uint64_t> bytesInUse{0};
    std::atomic<std::uint64_t> peakBytesInUse{0};
    // What the per-thread totals summed to when each figure was last reset; readings report the
    // growth since (unsigned differences, so that wrapping counts stay right).
    std::atomic<std::uint64_t> allocationCountBase{0};
    std::atomic<std::uint64_t> releaseCountBase{0};
    std::atomic<std::uint64_t> allocationTicksBase{0};
    std::atomic<std::uint64_t> releaseTicksBase{0};
};

constinit Statistics g_stats;

// The running totals of one thread. Only the thread that owns the tally writes it, with a plain
// load and store (no locked instruction); any thread may read it. Totals only grow and are never
// cleared: a tally whose thread has ended keeps its totals, and the next thread that takes it over
// adds to them, so no count is lost when a thread exits.
struct alignas(64) ThreadTally {
    std::atomic<std::uint64_t> allocationCount{0};
    std::atomic<std::uint64_t> releaseCount{0};
    // Times are kept in cycle-counter ticks and converted only when read, so that each call pays
    // for two counter reads and one addition.
    std::atomic<std::uint64_t> allocationTicks{0};
    std::atomic<std::uint64_t> releaseTicks{0};
    // Bytes this thread released but has not yet taken from the shared bytes in use (at most
    // kHeldReleaseBound): the thread's next allocations use them up first, so that an allocation
    // and release in turn change no shared figure at all. Readings subtract them.
    std::atomic<std::uint64_t> heldRelease{0};
    std::atomic<bool> taken{false};
};

// Enough for every thread the programs run at once; beyond that, threads share the overflow tally
// with locked additions.
constexpr std::size_t kThreadTallies = 128;
constinit ThreadTally g_tallies[kThreadTallies];
constinit ThreadTally g_sharedTally;
// Tallies ever taken (a prefix of g_tallies): the peak check reads only these.
constinit std::atomic<std::size_t> g_talliesUsed{0};
// Larger held releases go to the shared figure at once. Up to this much per other thread may be
// missing from a peak reached while threads allocate at the same time (a lone thread's peak is
// exact); 32 KB keeps a page-sized allocation and release in turn off the shared figure.
constexpr std::uint64_t kHeldReleaseBound = 32 * 1024;

// This thread's own tally; null until its first counted call; the shared tally once the thread has
// handed its own back on exit (allocations of later thread-exit code still count).
constinit thread_local ThreadTally* t_tally = nullptr;

void AddOwn(std::atomic<std::uint64_t>& total, std::uint64_t amount) {
    total.store(total.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

void Add(ThreadTally& tally, std::atomic<std::uint64_t> ThreadTally::*total, std::uint64_t amount) {
    if (&tally == &g_sharedTally) {
        (tally.*total).fetch_add(amount, std::memory_order_relaxed);
    } else {
        AddOwn(tally.*total, amount);
    }
}

// Hands the thread's tally back (totals kept) when the thread ends.
struct TallyReturn {
    ~TallyReturn() {
        ThreadTally* const tally = t_tally;
        t_tally = &g_sharedTally;
        if (tally != nullptr && tally != &g_sharedTally) {
            g_stats.bytesInUse.fetch_sub(tally->heldRelease.load(std::memory_order_relaxed), std::memory_order_relaxed);
            tally->heldRelease.store(0, std::memory_order_relaxed);
            tally->taken.store(false, std::memory_order_release);
        }
    }
};

[[gnu::noinline]] ThreadTally& TakeTally() {
    ThreadTally* found = &g_sharedTally;
    for (std::size_t i = 0; i < kThreadTallies; ++i) {
        ThreadTally& tally = g_tallies[i];
        bool expected = false;
        if (!tally.taken.load(std::memory_order_relaxed) &&
            tally.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
            std::size_t used = g_talliesUsed.load(std::memory_order_relaxed);
            while (used < i + 1 && !g_talliesUsed.compare_exchange_weak(used, i + 1, std::memory_order_relaxed)) {}
            found = &tally;
            break;
        }
    }
    t_tally = found;
    // Registering the hand-back may allocate through the C library (not through these operators).
    static thread_local TallyReturn handBack;
    (void)handBack;
    return *found;
}

inline ThreadTally& OwnTally() {
    ThreadTally* const tally = t_tally;
    return tally != nullptr ? *tally : TakeTally();
}

std::uint64_t SumOf(std::atomic<std::uint64_t> ThreadTally::*total) {
    std::uint64_t sum = (g_sharedTally.*total).load(std::memory_order_relaxed);
    for (const ThreadTally& tally : g_tallies) {
        sum += (tally.*total).load(std::memory_order_relaxed);
    }
    return sum;
}

void ResetTo(std::atomic<std::uint64_t>& base, std::atomic<std::uint64_t> ThreadTally::*total) {
    base.store(SumOf(total), std::memory_order_relaxed);
}

std::uint64_t SinceReset(const std::atomic<std::uint64_t>& base, std::atomic<std::uint64_t> ThreadTally::*total) {
    return SumOf(total) - base.load(std::memory_order_relaxed);
}

// Requests this large fail in the aligned path, as they would on a 32-bit heap whose size
// arithmetic wraps.
constexpr std::size_t kLargestAlignedRequest = 0xFFFFFFE0u;
constexpr std::size_t kPlainAlignment = 8;
constexpr std::size_t kSmallestAlignment = 16;

void RaisePeak(std::uint64_t inUse) {
    std::uint64_t peak = g_stats.peakBytesInUse.load(std::memory_order_relaxed);
    while (inUse > peak && !g_stats.peakBytesInUse.compare_exchange_weak(peak, inUse, std::memory_order_relaxed)) {}
}

// Releases held back by every thread.
std::uint64_t HeldReleases() {
    std::uint64_t held = 0;
    const std::size_t used = g_talliesUsed.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < used && i < kThreadTallies; ++i) {
        held += g_tallies[i].heldRelease.load(std::memory_order_relaxed);
    }
    return held;
}

// The shared figure less what threads hold back; 0 while a racing reading would go below.
std::uint64_t InUse(std::uint64_t shared) {
    const std::uint64_t held = HeldReleases();
    return shared > held ? shared - held : 0;
}

// The shared figure only rises through here; held releases are spent before it rises, so the
// peak is checked whenever the bytes in use can pass it.
void AddInUse(std::size_t bytes) {
    ThreadTally& tally = OwnTally();
    if (&tally != &g_sharedTally) {
        const std::uint64_t held = tally.heldRelease.load(std::memory_order_relaxed);
        if (held >= bytes) {
            tally.heldRelease.store(held - bytes, std::memory_order_relaxed);
            return;
        }
        tally.heldRelease.store(0, std::memory_order_relaxed);
        bytes -= held;
    }
    const std::uint64_t shared = g_stats.bytesInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (shared > g_stats.peakBytesInUse.load(std::memory_order_relaxed)) {
        RaisePeak(InUse(shared));
    }
}

void RemoveInUse(std::size_t bytes) {
    ThreadTally& tally = OwnTally();
    if (&tally != &g_sharedTally) {
        const std::uint64_t held = tally.heldRelease.load(std::memory_order_relaxed) + bytes;
        if (held <= kHeldReleaseBound) {
            tally.heldRelease.store(held, std::memory_order_relaxed);
            return;
        }
        tally.heldRelease.store(0, std::memory_order_relaxed);
        bytes = held;
    }
    g_stats.bytesInUse.fetch_sub(bytes, std::memory_order_relaxed);
}

void* Track(void* block) {
    if (block != nullptr) {
        AddInUse(platform::SystemChunkSize(block));
    }
    return block;
}

// The effective alignment of an aligned request, or 0 when none can be met.
std::size_t EffectiveAlignment(std::size_t alignment) {
    constexpr std::size_t kLargestAlignment = std::size_t{1} << (std::numeric_limits<std::size_t>::digits - 1);
    if (alignment > kLargestAlignment) {
        return 0;
    }
    std::size_t effective = kSmallestAlignment;
    while (effective < alignment) {
        effective <<= 1;
    }
    return effective;
}

void* AllocateAligned(std::size_t alignment, std::size_t size) {
    if (alignment <= kPlainAlignment) {
        return platform::SystemAllocate(size);
    }
    const std::size_t effective = EffectiveAlignment(alignment);
    if (size >= kLargestAlignedRequest || effective == 0) {
        errno = ENOMEM;
        return nullptr;
    }
    return platform::SystemAllocateAligned(effective, size);
}

// Ticks between two counter reads; a read that goes backwards (a thread moved to a core whose
// counter lags) counts as no time rather than as nearly 2^64 ticks.
std::uint64_t TicksBetween(std::uint64_t start, std::uint64_t end) { return end >= start ? end - start : 0; }

TGTimeValue TicksToTime(std::uint64_t ticks) {
    const std::uint64_t frequency = platform::CycleCounterFrequency();
    const auto nanoseconds = static_cast<unsigned __int128>(ticks) * 1'000'000'000u / frequency;
    return TGTimeValue::FromNanoseconds(static_cast<std::uint64_t>(nanoseconds));
}

std::uint32_t Capped(std::uint64_t bytes) {
    return bytes > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(bytes);
}

template <typename Allocate>
void* CountedAllocation(Allocate allocate) {
    const std::uint64_t start = platform::ReadCycleCounter();
    void* const block = Track(allocate());
    ThreadTally& tally = OwnTally();
    const std::uint64_t ticks = TicksBetween(start, platform::ReadCycleCounter());
    Add(tally, &ThreadTally::allocationCount, 1);
    Add(tally, &ThreadTally::allocationTicks, ticks);
    return block;
}

}  // namespace

void* TGMalloc(std::size_t size) { return Track(platform::SystemAllocate(size)); }

void* TGCalloc(std::size_t count, std::size_t size) { return Track(platform::SystemAllocateZeroed(count, size)); }

void* TGMallocAligned(std::size_t alignment, std::size_t size) { return Track(AllocateAligned(alignment, size)); }

void* TGRealloc(void* block, std::size_t size) {
    if (size == 0) {
        TGFree(block);
        return nullptr;
    }
    const std::size_t oldChunk = platform::SystemChunkSize(block);
    void* const moved = platform::SystemReallocate(block, size);
    if (moved == nullptr) {
        return nullptr;
    }
    const std::size_t newChunk = platform::SystemChunkSize(moved);
    if (newChunk >= oldChunk) {
        AddInUse(newChunk - oldChunk);
    } else {
        RemoveInUse(oldChunk - newChunk);
    }
    return moved;
}

void TGFree(void* block) {
    if (block == nullptr) {
        return;
    }
    RemoveInUse(platform::SystemChunkSize(block));
    platform::SystemFree(block);
}

std::size_t TGChunkSize(const void* block) { return platform::SystemChunkSize(block); }

TGAllocationStats TGGetAllocationStats() {
    TGAllocationStats stats;
    stats.bytesInUse = Capped(InUse(g_stats.bytesInUse.load(std::memory_order_relaxed)));
    stats.peakBytesInUse = Capped(g_stats.peakBytesInUse.load(std::memory_order_relaxed));
    stats.allocationCount =
        static_cast<std::uint32_t>(SinceReset(g_stats.allocationCountBase, &ThreadTally::allocationCount));
    stats.releaseCount = static_cast<std::uint32_t>(SinceReset(g_stats.releaseCountBase, &ThreadTally::releaseCount));
    stats.allocationTime = TicksToTime(SinceReset(g_stats.allocationTicksBase, &ThreadTally::allocationTicks));
    stats.releaseTime = TicksToTime(SinceReset(g_stats.releaseTicksBase, &ThreadTally::releaseTicks));
    return stats;
}

void TGResetAllocationCount() { ResetTo(g_stats.allocationCountBase, &ThreadTally::allocationCount); }

void TGResetReleaseCount() { ResetTo(g_stats.releaseCountBase, &ThreadTally::releaseCount); }

void TGResetAllocationTime() { ResetTo(g_stats.allocationTicksBase, &ThreadTally::allocationTicks); }

void TGResetReleaseTime() { ResetTo(g_stats.releaseTicksBase, &ThreadTally::releaseTicks); }

void TGResetAllocationCounters() {
    TGResetAllocationCount();
    TGResetReleaseCount();
    TGResetAllocationTime();
    TGResetReleaseTime();
}

void* TGOperatorAllocate(std::size_t size) noexcept {
    return CountedAllocation([size] { return platform::SystemAllocate(size); });
}

void* TGOperatorAllocateAligned(std::size_t alignment, std::size_t size) noexcept {
    return CountedAllocation([alignment, size] { return AllocateAligned(alignment, size); });
}

void TGOperatorRelease(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    const std::uint64_t start = platform::ReadCycleCounter();
    RemoveInUse(platform::SystemChunkSize(block));
    platform::SystemFree(block);
    ThreadTally& tally = OwnTally();
    const std::uint64_t ticks = TicksBetween(start, platform::ReadCycleCounter());
    Add(tally, &ThreadTally::releaseCount, 1);
    Add(tally, &ThreadTally::releaseTicks, ticks);
}
