#include "net/SmallBlockCache.h"

namespace HNet::small_blocks {

constinit thread_local ThreadLists tLists{};

namespace {

// Blocks kept per size, at most: enough for the events and buffers of a busy connection, and never
// more than 16 KB of one size.
constexpr std::size_t kMaxKeptPerClass = 64;
constexpr std::size_t kMaxKeptBytesPerClass = 16384;

struct LimitTable {
    std::uint16_t count[kClassCount];
    constexpr LimitTable() : count() {
        for (std::size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass) {
            const std::size_t byBytes = kMaxKeptBytesPerClass / ClassBytes(sizeClass);
            count[sizeClass] = static_cast<std::uint16_t>(byBytes < kMaxKeptPerClass ? byBytes : kMaxKeptPerClass);
        }
    }
};
constexpr LimitTable kLimits;

// Set once the thread's clean-up has run: from then on nothing is kept.
constinit thread_local bool tClosed = false;

// Gives a thread's kept blocks back to the heap when the thread ends.
struct ThreadCleaner {
    ~ThreadCleaner() {
        tClosed = true;
        for (std::size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass) {
            SizeList& list = tLists.sizes[sizeClass];
            list.limit = 0;
            while (KeptBlock* block = list.head) {
                MarkTaken(block, ClassBytes(sizeClass));
                list.head = block->next;
                ::operator delete(block);
            }
            list.count = 0;
        }
    }
};

}  // namespace

void* allocateNew(std::size_t size) {
    return ::operator new(size <= kSmallBlockLimit ? ClassBytes(ClassOf(size)) : size);
}

void releaseOther(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    // The first block this thread gives back sets up its clean-up and the limits; until then, and
    // after the clean-up, the limits are 0.
    if (size <= kSmallBlockLimit && !tClosed && tLists.sizes[ClassOf(size)].limit == 0) {
        static thread_local ThreadCleaner cleaner;
        (void)cleaner;
        for (std::size_t each = 0; each < kClassCount; ++each) {
            tLists.sizes[each].limit = kLimits.count[each];
        }
        releaseSmallBlock(block, size);
        return;
    }
    ::operator delete(block);
}

}  // namespace HNet::small_blocks
