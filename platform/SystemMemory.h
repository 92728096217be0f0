#pragma once
// The system heap: the C library's allocator, plus the size of the chunk behind each block, which
// the tracking allocator counts as the block's cost.

#include <cstddef>

namespace platform {

// Each returns null on failure. A size of 0 still gives a unique block that must be freed.
void* SystemAllocate(std::size_t size) noexcept;
// Zero-filled count x size bytes; null (nothing allocated) when the product overflows.
void* SystemAllocateZeroed(std::size_t count, std::size_t size) noexcept;
// `alignment` must be a power of two and at least sizeof(void*); the block is freed by SystemFree.
void* SystemAllocateAligned(std::size_t alignment, std::size_t size) noexcept;
// Grows or shrinks a block (null allocates). `size` must not be 0. On failure returns null and
// the old block is untouched.
void* SystemReallocate(void* block, std::size_t size) noexcept;
// Null does nothing.
void SystemFree(void* block) noexcept;

// Usable bytes of the chunk behind a block (at least what was asked for); 0 for null.
std::size_t SystemChunkSize(const void* block) noexcept;

}  // namespace platform
