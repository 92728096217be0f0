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
struct Statistics {
    std::atomic<std::uint64_t> bytesInUse{0};
    std::atomic<std::uint64_t> peakBytesInUse{0};
    std::atomic<std::uint32_t> allocationCount{0};
    std::atomic<std::uint32_t> releaseCount{0};
    // Times are kept in cycle-counter ticks and converted only when read, so that each call pays
    // for two counter reads and one addition.
    std::atomic<std::uint64_t> allocationTicks{0};
    std::atomic<std::uint64_t> releaseTicks{0};
};

constinit Statistics g_stats;

// Requests this large fail in the aligned path, as they would on a 32-bit heap whose size
// arithmetic wraps.
constexpr std::size_t kLargestAlignedRequest = 0xFFFFFFE0u;
constexpr std::size_t kPlainAlignment = 8;
constexpr std::size_t kSmallestAlignment = 16;

void RaisePeak(std::uint64_t inUse) {
    std::uint64_t peak = g_stats.peakBytesInUse.load(std::memory_order_relaxed);
    while (inUse > peak && !g_stats.peakBytesInUse.compare_exchange_weak(peak, inUse, std::memory_order_relaxed)) {}
}

void AddInUse(std::size_t bytes) { RaisePeak(g_stats.bytesInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes); }

void RemoveInUse(std::size_t bytes) { g_stats.bytesInUse.fetch_sub(bytes, std::memory_order_relaxed); }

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
    g_stats.allocationCount.fetch_add(1, std::memory_order_relaxed);
    void* const block = Track(allocate());
    g_stats.allocationTicks.fetch_add(TicksBetween(start, platform::ReadCycleCounter()), std::memory_order_relaxed);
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
    stats.bytesInUse = Capped(g_stats.bytesInUse.load(std::memory_order_relaxed));
    stats.peakBytesInUse = Capped(g_stats.peakBytesInUse.load(std::memory_order_relaxed));
    stats.allocationCount = g_stats.allocationCount.load(std::memory_order_relaxed);
    stats.releaseCount = g_stats.releaseCount.load(std::memory_order_relaxed);
    stats.allocationTime = TicksToTime(g_stats.allocationTicks.load(std::memory_order_relaxed));
    stats.releaseTime = TicksToTime(g_stats.releaseTicks.load(std::memory_order_relaxed));
    return stats;
}

void TGResetAllocationCount() { g_stats.allocationCount.store(0, std::memory_order_relaxed); }

void TGResetReleaseCount() { g_stats.releaseCount.store(0, std::memory_order_relaxed); }

void TGResetAllocationTime() { g_stats.allocationTicks.store(0, std::memory_order_relaxed); }

void TGResetReleaseTime() { g_stats.releaseTicks.store(0, std::memory_order_relaxed); }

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
    g_stats.releaseCount.fetch_add(1, std::memory_order_relaxed);
    RemoveInUse(platform::SystemChunkSize(block));
    platform::SystemFree(block);
    g_stats.releaseTicks.fetch_add(TicksBetween(start, platform::ReadCycleCounter()), std::memory_order_relaxed);
}
