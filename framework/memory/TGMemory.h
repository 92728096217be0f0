#pragma once
// The tracking allocator: every block of the program comes from the system heap through these
// functions or through the global allocation operators, which keep one running statistics record.
// All functions are safe from any thread and before main.

#include <cstddef>
#include <cstdint>

#include "framework/memory/TGTimeValue.h"

// Running statistics of the program's allocations. Byte figures are chunk sizes (what the heap
// really set aside, overhead and rounding included), capped at 2^32 - 1.
struct TGAllocationStats {
    std::uint32_t bytesInUse = 0;       // chunk sizes of all live blocks; never reset
    std::uint32_t peakBytesInUse = 0;   // highest bytesInUse so far; never reset
    std::uint32_t allocationCount = 0;  // calls of the allocation operators since the last reset
    std::uint32_t releaseCount = 0;     // non-null calls of the release operators since the last reset
    TGTimeValue allocationTime;         // time spent in the allocation operators since the last reset
    TGTimeValue releaseTime;            // time spent in the release operators since the last reset
};

// Plain allocation functions: they add to (or take from) bytes in use and raise the peak, but
// neither count nor time the call. Each returns null on failure and then changes nothing.
void* TGMalloc(std::size_t size);
// count x size zero-filled bytes; null when the product overflows.
void* TGCalloc(std::size_t count, std::size_t size);
// An alignment of 8 or less is a plain allocation; larger ones are raised to a power of two of at
// least 16. A size of 0xFFFFFFE0 or more (or an impossible alignment) fails with errno ENOMEM.
void* TGMallocAligned(std::size_t alignment, std::size_t size);
// Size 0 frees the block and returns null; a null block allocates. Bytes in use change by the
// difference of the new and old chunk sizes. On failure returns null and the old block stays valid.
void* TGRealloc(void* block, std::size_t size);
// Null does nothing.
void TGFree(void* block);
// The chunk size a live block counts for in bytes in use; 0 for null.
std::size_t TGChunkSize(const void* block);

// A copy of the statistics. Readings taken while other threads allocate are approximate. The
// first reading in a process calibrates the timing counter and takes about 10 ms.
TGAllocationStats TGGetAllocationStats();

// Each sets one of the four per-frame figures to zero; bytes in use and the peak are never reset.
void TGResetAllocationCount();
void TGResetReleaseCount();
void TGResetAllocationTime();
void TGResetReleaseTime();
// All four of the above (once per frame, through TGPlatform::NextFrame).
void TGResetAllocationCounters();

// The global allocation and release operators' own path: counted and timed as well as tracked.
// The operator forms in TGGlobalOperators.cpp add the C++ failure rules (new handler, bad_alloc).
void* TGOperatorAllocate(std::size_t size) noexcept;
// Alignment handling as TGMallocAligned.
void* TGOperatorAllocateAligned(std::size_t alignment, std::size_t size) noexcept;
// Null does nothing and counts nothing.
void TGOperatorRelease(void* block) noexcept;
