/*
 * Carves the objects of an open load from growing blocks, each object behind a header that names
 * its pool and its room. A pool counts one reference per object plus one for its open scope.
 * Allocate picks the thread's open pool or the heap, Release reads the header to choose how to
 * give the room back, and the last Drop frees the pool and its blocks.
 */
#include "engine/core/object/SgLoadPool.h"

#include <algorithm>
#include <new>

#include "framework/memory/TGMemory.h"

// Under AddressSanitizer a released pool object is poisoned, so that a use after release is still
// caught although its room stays in the block.
#if defined(__SANITIZE_ADDRESS__)
#define SG_LOAD_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SG_LOAD_POOL_ASAN 1
#endif
#endif
#ifdef SG_LOAD_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define SG_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define SG_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define SG_POISON(address, size) ((void)(address), (void)(size))
#define SG_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);

// Put before every object: the pool it came from (null for the heap) and the object's room.
struct alignas(kAlignment) ObjectHeader {
    SgLoadPool* pool;
    std::size_t room;
};
constexpr std::size_t kHeaderSize = sizeof(ObjectHeader);

constexpr std::size_t RoundUp(std::size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

thread_local SgLoadPool* t_openPool = nullptr;

std::atomic<std::size_t> g_blockCount{0};
std::atomic<std::size_t> g_blockBytes{0};

}  // namespace

// The new pool starts with the scope's own reference, and restoring previous_ on exit reopens an
// outer load.
SgLoadPool::Scope::Scope() : pool_(new SgLoadPool), previous_(t_openPool) { t_openPool = pool_; }

SgLoadPool::Scope::~Scope() {
    t_openPool = previous_;
    pool_->Drop();
}

void* SgLoadPool::Allocate(std::size_t size) {
    // Keeps the header and the rounding below from overflowing size_t.
    if (size > SIZE_MAX - 2 * kHeaderSize) {
        throw std::bad_alloc();
    }
    // With a 16-byte header and 16-byte alignment, a 40-byte object takes 16 + 48 = 64 bytes.
    const std::size_t bytes = kHeaderSize + RoundUp(size);
    SgLoadPool* pool = t_openPool;
    void* place = pool != nullptr ? pool->Take(bytes) : nullptr;
    if (place == nullptr) {
        // A null pool in the header sends Release to operator delete. operator new throws
        // std::bad_alloc when the heap fails too.
        pool = nullptr;
        place = ::operator new(bytes);
    }
    auto* header = static_cast<ObjectHeader*>(place);
    header->pool = pool;
    header->room = bytes - kHeaderSize;
    // The header's size is a multiple of the alignment, so the object after it stays aligned.
    return header + 1;
}

void SgLoadPool::Release(void* object) noexcept {
    if (object == nullptr) {
        return;
    }
    ObjectHeader* header = static_cast<ObjectHeader*>(object) - 1;
    if (header->pool != nullptr) {
        // The room stays part of the block, and only the pool's reference is given back.
        SG_POISON(object, header->room);
        header->pool->Drop();
    } else {
        ::operator delete(header);
    }
}

std::size_t SgLoadPool::GetBlockCount() { return g_blockCount.load(std::memory_order_relaxed); }

std::size_t SgLoadPool::GetBlockBytes() { return g_blockBytes.load(std::memory_order_relaxed); }

SgLoadPool::~SgLoadPool() {
    while (blocks_ != nullptr) {
        Block* next = blocks_->next;
        g_blockCount.fetch_sub(1, std::memory_order_relaxed);
        g_blockBytes.fetch_sub(blocks_->size, std::memory_order_relaxed);
        // Unpoisoned so that the allocator may touch the block's bytes when it releases them.
        SG_UNPOISON(blocks_, blocks_->size);
        TGOperatorRelease(blocks_);
        blocks_ = next;
    }
}

void* SgLoadPool::Take(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - cursor_) < bytes) {
        const std::size_t blockHeader = RoundUp(sizeof(Block));
        // An object larger than the next block size gets a block sized for it alone. The rest of
        // the old block is left unused.
        const std::size_t size = std::max(nextBlockSize_, blockHeader + bytes);
        auto* block = static_cast<Block*>(TGOperatorAllocate(size));
        if (block == nullptr) {
            return nullptr;
        }
        block->next = blocks_;
        block->size = size;
        blocks_ = block;
        cursor_ = reinterpret_cast<std::uint8_t*>(block) + blockHeader;
        end_ = reinterpret_cast<std::uint8_t*>(block) + size;
        // Block sizes go 4096, 8192, 16384, and so on up to 65536.
        nextBlockSize_ = std::min(nextBlockSize_ * 2, kLargestBlockSize);
        g_blockCount.fetch_add(1, std::memory_order_relaxed);
        g_blockBytes.fetch_add(size, std::memory_order_relaxed);
    }
    void* place = cursor_;
    cursor_ += bytes;
    references_.fetch_add(1, std::memory_order_relaxed);
    return place;
}

void SgLoadPool::Drop() noexcept {
    // acq_rel makes the writes made through other threads' references visible before the pool is
    // deleted.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}
