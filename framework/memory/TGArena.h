#pragma once
// TGArena: a memory resource for many small objects that live and die together (a settings file's
// sections, entries and keys). Blocks come from the global allocation operators, so every byte
// stays counted in the tracking allocator's statistics; Release gives them all back at once, and
// Reset empties the arena but keeps its blocks for what is allocated next. Not thread-safe.

#include <cstddef>
#include <memory_resource>

class TGArena final : public std::pmr::memory_resource {
public:
    // Requests up to this many bytes are carved from shared blocks and, once released, kept on a
    // free list of their size for the next request of that size; larger ones get a block each,
    // which goes back to the heap as soon as it is released.
    static constexpr std::size_t kLargestSmallRequest = 512;

    TGArena() = default;
    // Releases every block.
    ~TGArena() override;
    TGArena(const TGArena&) = delete;
    TGArena& operator=(const TGArena&) = delete;

    // Gives every block back to the heap. Everything allocated from the arena is gone, whether or
    // not it was deallocated; its objects must have been destroyed (or need no destruction).
    void Release();
    // As Release, but the blocks of small requests stay with the arena and serve the next ones
    // (the same contents loaded again take no new memory from the heap).
    void Reset();

    // Bytes the arena holds from the heap (blocks, used or not).
    std::size_t BytesHeld() const { return bytesHeld_; }

private:
    // Small requests are rounded to this grain, which is also their alignment.
    static constexpr std::size_t kGrain = alignof(std::max_align_t);
    static constexpr std::size_t kSizeClasses = kLargestSmallRequest / kGrain;
    static constexpr std::size_t kFirstBlockSize = 4096;
    static constexpr std::size_t kLargestBlockSize = 1u << 20;

    // Heads every block: small blocks form one list, large ones a doubly linked one.
    struct BlockHeader {
        BlockHeader* previous;
        BlockHeader* next;
        std::size_t size;
        std::size_t alignment;  // of a large block's allocation; 0 for small blocks
    };
    struct FreeSlot {
        FreeSlot* next;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    void* AllocateSmall(std::size_t sizeClass);
    void* AllocateLarge(std::size_t bytes, std::size_t alignment);
    // Makes a new current small block big enough for `bytes`.
    void AddSmallBlock(std::size_t bytes);
    static void FreeBlock(BlockHeader* block);
    // Frees a list of blocks and takes them off the bytes held.
    void FreeList(BlockHeader* block);

    BlockHeader* smallBlocks_ = nullptr;  // in use, the current one first
    BlockHeader* spareBlocks_ = nullptr;  // kept by Reset for the next small blocks
    BlockHeader* largeBlocks_ = nullptr;
    std::byte* cursor_ = nullptr;  // free space of the current small block
    std::byte* end_ = nullptr;
    std::size_t nextBlockSize_ = kFirstBlockSize;
    std::size_t bytesHeld_ = 0;
    FreeSlot* freeSlots_[kSizeClasses] = {};
};
