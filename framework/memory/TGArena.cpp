/*
 * Carves small requests from chained blocks by bumping a cursor and recycles freed ones through
 * per-size-class free lists; each large or over-aligned request gets its own header-prefixed block
 * on a doubly linked list. Allocate and deallocate pick the path from the same size and alignment
 * test, so a pointer must be freed with the bytes and alignment it was allocated with.
 */
#include "framework/memory/TGArena.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

constexpr std::size_t RoundUp(std::size_t value, std::size_t grain) { return (value + grain - 1) / grain * grain; }

}  // namespace

TGArena::~TGArena() { Release(); }

void TGArena::FreeBlock(BlockHeader* block) {
    // Each block must be freed with the delete form matching its allocation: plain for small
    // blocks (alignment 0), aligned for large ones.
    if (block->alignment == 0) {
        ::operator delete(static_cast<void*>(block));
    } else {
        ::operator delete(static_cast<void*>(block), std::align_val_t(block->alignment));
    }
}

void TGArena::FreeList(BlockHeader* block) {
    while (block != nullptr) {
        BlockHeader* const next = block->next;
        bytesHeld_ -= block->size;
        FreeBlock(block);
        block = next;
    }
}

void TGArena::Release() {
    Reset();
    FreeList(std::exchange(spareBlocks_, nullptr));
    // With every block gone, growth restarts from the first block size.
    nextBlockSize_ = kFirstBlockSize;
}

void TGArena::Reset() {
    FreeList(std::exchange(largeBlocks_, nullptr));
    // The small blocks are carved again from their start, the largest (most recent) first.
    while (smallBlocks_ != nullptr) {
        BlockHeader* const block = smallBlocks_;
        smallBlocks_ = block->next;
        block->next = spareBlocks_;
        spareBlocks_ = block;
    }
    cursor_ = nullptr;
    end_ = nullptr;
    // Free slots point into the recycled blocks, so their lists are emptied too.
    std::fill(std::begin(freeSlots_), std::end(freeSlots_), nullptr);
}

void* TGArena::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (bytes <= kLargestSmallRequest && alignment <= kGrain) {
        // With a grain of 16, 1 to 16 bytes map to class 0 and 17 to 32 to class 1; 0 bytes also
        // takes class 0.
        return AllocateSmall(bytes == 0 ? 0 : (bytes - 1) / kGrain);
    }
    return AllocateLarge(bytes, alignment);
}

void TGArena::do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) {
    if (pointer == nullptr) {
        return;
    }
    if (bytes <= kLargestSmallRequest && alignment <= kGrain) {
        // The freed slot itself becomes the list node, so recycling needs no extra memory.
        FreeSlot*& head = freeSlots_[bytes == 0 ? 0 : (bytes - 1) / kGrain];
        head = new (pointer) FreeSlot{head};
        return;
    }
    // Recomputes the offset AllocateLarge used, which is why the alignment passed must match the
    // allocation's.
    const std::size_t offset = RoundUp(sizeof(BlockHeader), std::max(alignment, alignof(BlockHeader)));
    auto* const header = reinterpret_cast<BlockHeader*>(static_cast<std::byte*>(pointer) - offset);
    (header->previous != nullptr ? header->previous->next : largeBlocks_) = header->next;
    if (header->next != nullptr) {
        header->next->previous = header->previous;
    }
    bytesHeld_ -= header->size;
    FreeBlock(header);
}

void* TGArena::AllocateSmall(std::size_t sizeClass) {
    if (FreeSlot* const slot = freeSlots_[sizeClass]; slot != nullptr) {
        freeSlots_[sizeClass] = slot->next;
        return slot;
    }
    const std::size_t bytes = (sizeClass + 1) * kGrain;
    // The unused tail of the current block is left behind once a new block takes over.
    if (static_cast<std::size_t>(end_ - cursor_) < bytes) {
        AddSmallBlock(bytes);
    }
    void* const result = cursor_;
    cursor_ += bytes;
    return result;
}

void TGArena::AddSmallBlock(std::size_t bytes) {
    const std::size_t offset = RoundUp(sizeof(BlockHeader), kGrain);
    BlockHeader* block = spareBlocks_;
    // Only the head spare is tried; reusing it does not advance the growth size.
    if (block != nullptr && block->size >= offset + bytes) {
        spareBlocks_ = block->next;
        block->next = smallBlocks_;
    } else {
        // Blocks double up to a limit, so a small store holds little and a large one few blocks.
        const std::size_t size = std::max(nextBlockSize_, offset + bytes);
        block = new (::operator new(size)) BlockHeader{nullptr, smallBlocks_, size, 0};
        bytesHeld_ += size;
        nextBlockSize_ = std::min(nextBlockSize_ * 2, kLargestBlockSize);
    }
    smallBlocks_ = block;
    cursor_ = reinterpret_cast<std::byte*>(block) + offset;
    end_ = reinterpret_cast<std::byte*>(block) + block->size;
}

void* TGArena::AllocateLarge(std::size_t bytes, std::size_t alignment) {
    const std::size_t blockAlignment = std::max(alignment, alignof(BlockHeader));
    const std::size_t offset = RoundUp(sizeof(BlockHeader), blockAlignment);
    // Rejects a size whose addition to the offset would wrap past the largest size_t.
    if (bytes > static_cast<std::size_t>(-1) - offset) {
        throw std::bad_alloc();
    }
    const std::size_t size = offset + bytes;
    // The block is aligned to blockAlignment and the offset is a multiple of it, so the returned
    // pointer has the requested alignment.
    auto* const block = new (::operator new(size, std::align_val_t(blockAlignment)))
        BlockHeader{nullptr, largeBlocks_, size, blockAlignment};
    if (largeBlocks_ != nullptr) {
        largeBlocks_->previous = block;
    }
    largeBlocks_ = block;
    bytesHeld_ += size;
    return reinterpret_cast<std::byte*>(block) + offset;
}
