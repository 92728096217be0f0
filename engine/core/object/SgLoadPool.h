#pragma once
// Storage for the engine objects that one scene load makes. While a load is open on a thread, every
// engine object made on that thread is carved from the load's blocks, which come from the tracking
// allocator (so every byte stays counted) and go back to it once the last of those objects is
// released, from whatever thread. Objects made outside a load come from the program's heap.
// Released objects do not give their room back one by one: a load's blocks live as long as its
// longest-lived object.

#include <atomic>
#include <cstddef>
#include <cstdint>

class SgLoadPool {
public:
    // Opens a pool for what this thread makes until the scope ends; a scope opened inside another
    // (a load inside a load) has a pool of its own, and the outer one is open again after it.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        SgLoadPool* pool_;
        SgLoadPool* previous_;
    };

    // Room for an object of `size` bytes, aligned for any object: from the pool open on this
    // thread, else from the heap. Throws std::bad_alloc when neither can supply it.
    static void* Allocate(std::size_t size);
    // Gives back room from Allocate; null does nothing.
    static void Release(void* object) noexcept;

    // Blocks held by pools right now, in all threads, and the bytes they hold.
    static std::size_t GetBlockCount();
    static std::size_t GetBlockBytes();

private:
    struct Block {
        Block* next;
        std::size_t size;
    };

    SgLoadPool() = default;
    ~SgLoadPool();
    // Room for `bytes` (a multiple of the alignment) from the pool's blocks; null when the heap
    // cannot supply a block.
    void* Take(std::size_t bytes);
    // Drops one reference: an object, or the open scope. The last one frees the pool.
    void Drop() noexcept;

    // Objects alive, plus one while the scope is open.
    std::atomic<std::size_t> references_{1};
    Block* blocks_ = nullptr;
    std::uint8_t* cursor_ = nullptr;
    std::uint8_t* end_ = nullptr;
    std::size_t nextBlockSize_ = kFirstBlockSize;

    // The first block is small, so that a file of one object holds little; later blocks double.
    static constexpr std::size_t kFirstBlockSize = 4096;
    static constexpr std::size_t kLargestBlockSize = 64 * 1024;
};
