#pragma once
// Small blocks of the network library kept for reuse: a connection makes and drops the same few
// objects for every event and packet (the event, its byte buffer, the buffer's bytes, the list of
// received argument values), so a block given back here serves the next request of its size
// without another trip through the program's allocator. New blocks still come from the global
// allocation operators, counted and timed like any other; only their reuse skips them.
//
// Each thread keeps its own blocks (the library runs on the main thread; other threads that make
// network objects get a cache of their own). A block may be released on another thread than the
// one it came from. Blocks a thread still holds go back to the heap when it ends.

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HNET_POISON_KEPT_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HNET_POISON_KEPT_BLOCKS 1
#endif
#endif
#ifdef HNET_POISON_KEPT_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace HNet {

// Requests up to this many bytes are served from kept blocks; larger ones go to the heap directly.
inline constexpr std::size_t kSmallBlockLimit = 1024;

namespace small_blocks {

// Sizes are rounded up to this grain; each rounded size has its own list.
inline constexpr std::size_t kGrain = 16;
inline constexpr std::size_t kClassCount = kSmallBlockLimit / kGrain;

struct KeptBlock {
    KeptBlock* next;
};

// The blocks kept of one size: a list, its length, and how long it may grow (0 until the thread
// keeps its first block, and again once its clean-up ran).
struct SizeList {
    KeptBlock* head;
    std::uint16_t count;
    std::uint16_t limit;
};

// One thread's lists. Plain data, so that it can still be read after the thread's clean-up ran.
struct ThreadLists {
    SizeList sizes[kClassCount];
};
extern constinit thread_local ThreadLists tLists;

inline constexpr std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }
inline constexpr std::size_t ClassBytes(std::size_t sizeClass) { return (sizeClass + 1) * kGrain; }

// A kept block is out of bounds for everything but this cache while it waits.
inline void MarkKept(void* block, std::size_t bytes) {
#ifdef HNET_POISON_KEPT_BLOCKS
    ASAN_POISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

inline void MarkTaken(void* block, std::size_t bytes) {
#ifdef HNET_POISON_KEPT_BLOCKS
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

// The heap's side: a new block when none is kept, and keeping or freeing one that is given back.
void* allocateNew(std::size_t size);
void releaseOther(void* block, std::size_t size) noexcept;

}  // namespace small_blocks

// A block of at least `size` bytes (aligned for any object of at most 16-byte alignment).
// Throws std::bad_alloc like operator new.
inline void* allocateSmallBlock(std::size_t size) {
    using namespace small_blocks;
    if (size <= kSmallBlockLimit) {
        const std::size_t sizeClass = ClassOf(size);
        SizeList& list = tLists.sizes[sizeClass];
        if (KeptBlock* const block = list.head) {
            MarkTaken(block, ClassBytes(sizeClass));
            list.head = block->next;
            --list.count;
            return block;
        }
    }
    return allocateNew(size);
}

// Gives back a block from allocateSmallBlock of the same `size`; null does nothing.
inline void releaseSmallBlock(void* block, std::size_t size) noexcept {
    using namespace small_blocks;
    if (block != nullptr && size <= kSmallBlockLimit) {
        const std::size_t sizeClass = ClassOf(size);
        SizeList& list = tLists.sizes[sizeClass];
        if (list.count < list.limit) {
            auto* const kept = static_cast<KeptBlock*>(block);
            kept->next = list.head;
            list.head = kept;
            ++list.count;
            MarkKept(block, ClassBytes(sizeClass));
            return;
        }
    }
    releaseOther(block, size);
}

// An allocator for the library's containers that live and die with each event.
template <class T>
class SmallBlockAllocator {
public:
    using value_type = T;

    SmallBlockAllocator() = default;
    template <class U>
    SmallBlockAllocator(const SmallBlockAllocator<U>&) noexcept {}  // NOLINT: rebinding

    T* allocate(std::size_t count) {
        static_assert(alignof(T) <= 16, "kept blocks are aligned for 16 bytes at most");
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(allocateSmallBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { releaseSmallBlock(block, count * sizeof(T)); }

    template <class U>
    bool operator==(const SmallBlockAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace HNet
