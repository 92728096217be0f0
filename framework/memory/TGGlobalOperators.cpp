// The program's global allocation and release operators: every form goes through the tracking
// allocator's counted and timed path, so all memory of the program shows in its statistics.
// Array forms are the same operators; sized releases ignore the size (the chunk size counts).

#include <new>

#include "framework/memory/TGMemory.h"

// ThreadSanitizer's run-time brings its own definitions of these operators and links them in
// whole, so a second set cannot coexist there. That build keeps the run-time's operators; the
// tracking path itself is still reachable through TGOperatorAllocate and TGOperatorRelease.
#if defined(__SANITIZE_THREAD__)
#define TG_REPLACE_GLOBAL_OPERATORS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TG_REPLACE_GLOBAL_OPERATORS 0
#endif
#endif
#ifndef TG_REPLACE_GLOBAL_OPERATORS
#define TG_REPLACE_GLOBAL_OPERATORS 1
#endif

#if TG_REPLACE_GLOBAL_OPERATORS

namespace {

// C++ rules on failure: call the installed new handler until it gives up, then throw.
void* AllocateOrThrow(std::size_t size) {
    for (;;) {
        if (void* const block = TGOperatorAllocate(size)) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    for (;;) {
        if (void* const block = TGOperatorAllocateAligned(static_cast<std::size_t>(alignment), size)) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return AllocateOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}

void* AllocateAlignedOrNull(std::size_t size, std::align_val_t alignment) noexcept {
    try {
        return AllocateAlignedOrThrow(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }

void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, alignment);
}

void operator delete(void* block) noexcept { TGOperatorRelease(block); }
void operator delete[](void* block) noexcept { TGOperatorRelease(block); }
void operator delete(void* block, std::size_t) noexcept { TGOperatorRelease(block); }
void operator delete[](void* block, std::size_t) noexcept { TGOperatorRelease(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { TGOperatorRelease(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { TGOperatorRelease(block); }

void operator delete(void* block, std::align_val_t) noexcept { TGOperatorRelease(block); }
void operator delete[](void* block, std::align_val_t) noexcept { TGOperatorRelease(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { TGOperatorRelease(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { TGOperatorRelease(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { TGOperatorRelease(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { TGOperatorRelease(block); }

#endif  // TG_REPLACE_GLOBAL_OPERATORS
