/*
 * Carves fixed-stride elements out of blocks from TGMalloc and keeps every free element on one
 * singly linked list, so Allocate and Free only pop and push its head. AddBlock is the only place
 * a block is made, and it runs only when that list is empty. It also grows the record array
 * through TGRealloc, so the destructor and ReleaseIfUnused can find every block. The element and
 * byte counters change with each pop, push and new block.
 */
#include "framework/memory/TGBlockPool.h"

#include <cstddef>
#include <limits>
#include <new>

#include "framework/memory/TGMemory.h"

namespace {

// Elements hold any object the caller places in them, and a free element holds a link.
std::size_t StrideFor(std::size_t elementSize) {
    constexpr std::size_t kAlignment = alignof(std::max_align_t);
    const std::size_t size = elementSize < sizeof(void*) ? sizeof(void*) : elementSize;
    // A stride of 0 marks a size that cannot be rounded up without wrapping; AddBlock then refuses
    // every block, so Allocate returns null.
    if (size > std::numeric_limits<std::size_t>::max() - kAlignment) {
        return 0;
    }
    // With an alignment of 16, an element size of 20 becomes a stride of 32, and a size of 4 is
    // first raised to a pointer's size and then rounded up to 16.
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

TGBlockPool::TGBlockPool(std::size_t elementSize, std::size_t elementsPerBlock)
    : elementSize_(elementSize),
      stride_(StrideFor(elementSize)),
      elementsPerBlock_(elementsPerBlock > 0 ? elementsPerBlock : 1) {}

TGBlockPool::~TGBlockPool() {
    for (std::size_t i = 0; i < blockCount_; ++i) {
        TGFree(blocks_[i].storage);
    }
    TGFree(blocks_);
}

bool TGBlockPool::AddBlock() {
    if (stride_ == 0 || elementsPerBlock_ > std::numeric_limits<std::size_t>::max() / stride_) {
        return false;
    }
    auto* const storage = static_cast<std::byte*>(TGMalloc(elementsPerBlock_ * stride_));
    if (storage == nullptr) {
        return false;
    }
    auto* const records = static_cast<BlockRecord*>(TGRealloc(blocks_, (blockCount_ + 1) * sizeof(BlockRecord)));
    if (records == nullptr) {
        TGFree(storage);
        return false;
    }
    blocks_ = records;
    // Each record keeps its own count and element size, so ReleaseIfUnused takes back exactly what
    // this block added to the totals.
    blocks_[blockCount_++] = BlockRecord{elementsPerBlock_, elementSize_, storage};
    // Pushed from the last to the first, so the first element of the block comes out first.
    for (std::size_t i = elementsPerBlock_; i-- > 0;) {
        freeList_ = new (storage + i * stride_) FreeElement{freeList_};
    }
    elementsAllocated_ += elementsPerBlock_;
    bytesAllocated_ += elementsPerBlock_ * elementSize_;
    return true;
}

void* TGBlockPool::Allocate() {
    if (freeList_ == nullptr && !AddBlock()) {
        return nullptr;
    }
    FreeElement* const element = freeList_;
    freeList_ = element->next;
    ++elementsInUse_;
    bytesInUse_ += elementSize_;
    return element;
}

void TGBlockPool::Free(void* element) {
    if (element == nullptr) {
        return;
    }
    freeList_ = new (element) FreeElement{freeList_};
    --elementsInUse_;
    bytesInUse_ -= elementSize_;
}

void TGBlockPool::ReleaseIfUnused() {
    if (elementsInUse_ != 0) {
        return;
    }
    for (std::size_t i = 0; i < blockCount_; ++i) {
        TGFree(blocks_[i].storage);
        elementsAllocated_ -= blocks_[i].elementCount;
        bytesAllocated_ -= blocks_[i].elementCount * blocks_[i].elementSize;
    }
    // The record array itself is kept, so the next AddBlock grows it again from the start.
    blockCount_ = 0;
    // The list pointed into the blocks just freed; clearing it makes the next Allocate add a fresh
    // block.
    freeList_ = nullptr;
}
