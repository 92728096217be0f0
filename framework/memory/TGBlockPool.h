#pragma once
// A pool of fixed-size elements carved from large blocks: handing out and taking back an element
// touches the heap only when a block is added or given back. Not thread-safe.

#include <cstddef>

class TGBlockPool {
public:
    // Elements of `elementSize` bytes (stored at least pointer-sized and suitably aligned for any
    // object), `elementsPerBlock` per block (at least 1). No block is made until the first Allocate.
    TGBlockPool(std::size_t elementSize, std::size_t elementsPerBlock);
    // Frees every block, whether or not its elements are still in use.
    ~TGBlockPool();
    TGBlockPool(const TGBlockPool&) = delete;
    TGBlockPool& operator=(const TGBlockPool&) = delete;

    // An element from the free list, adding a block when the list is empty; the elements of a new
    // block come out in address order. Null only when the heap cannot supply a block.
    void* Allocate();
    // Gives an element of this pool back; null does nothing.
    void Free(void* element);
    // When no element is in use, frees every block (the record array is kept for reuse);
    // otherwise does nothing.
    void ReleaseIfUnused();

    std::size_t ElementSize() const { return elementSize_; }
    std::size_t ElementsPerBlock() const { return elementsPerBlock_; }
    std::size_t ElementsInUse() const { return elementsInUse_; }
    std::size_t BytesInUse() const { return bytesInUse_; }
    // Elements and bytes held in blocks, in use or free.
    std::size_t ElementsAllocated() const { return elementsAllocated_; }
    std::size_t BytesAllocated() const { return bytesAllocated_; }
    std::size_t BlockCount() const { return blockCount_; }

private:
    struct BlockRecord {
        std::size_t elementCount;
        std::size_t elementSize;
        void* storage;
    };
    // A free element holds the link to the next free one in its first word.
    struct FreeElement {
        FreeElement* next;
    };

    bool AddBlock();

    std::size_t elementSize_;
    std::size_t stride_;
    std::size_t elementsPerBlock_;
    std::size_t elementsInUse_ = 0;
    std::size_t bytesInUse_ = 0;
    std::size_t elementsAllocated_ = 0;
    std::size_t bytesAllocated_ = 0;
    std::size_t blockCount_ = 0;
    BlockRecord* blocks_ = nullptr;
    FreeElement* freeList_ = nullptr;
};
