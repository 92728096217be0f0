/*
 * Thin wrappers over the C allocator: a block from any of these goes back only through
 * SystemReallocate or SystemFree.
 */
#include "platform/SystemMemory.h"

#include <malloc.h>
#include <stdlib.h>

namespace platform {

void* SystemAllocate(std::size_t size) noexcept { return malloc(size); }

void* SystemAllocateZeroed(std::size_t count, std::size_t size) noexcept { return calloc(count, size); }

void* SystemAllocateAligned(std::size_t alignment, std::size_t size) noexcept {
    void* block = nullptr;
    // posix_memalign reports failure by its return value, for example an alignment that is not a
    // power of two multiple of sizeof(void*); that gives nullptr.
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* SystemReallocate(void* block, std::size_t size) noexcept { return realloc(block, size); }

void SystemFree(void* block) noexcept { free(block); }

std::size_t SystemChunkSize(const void* block) noexcept {
    // This can exceed the size asked for. Null gives 0.
    return block != nullptr ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

}  // namespace platform
