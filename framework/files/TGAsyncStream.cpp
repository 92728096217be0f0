/*
 * Creates a named, empty stream; Allocate then hands it a zeroed block of the file's full size,
 * which the stream owns from then on.
 */
#include "framework/files/TGAsyncStream.h"

#include "framework/memory/TGMemory.h"

TGAsyncStream::TGAsyncStream(const char* name) : TGBufferStream(0, nullptr, DIRECTION_READ, false) { SetName(name); }

bool TGAsyncStream::Allocate(std::int32_t size) {
    if (size < 0) {
        loadState_ = LOAD_FAILED;
        return false;
    }
    if (size == 0) {
        data_ = nullptr;
        dataSize_ = 0;
        return true;
    }
    auto* block = static_cast<std::uint8_t*>(TGCalloc(static_cast<std::size_t>(size), 1));
    // Open over a caller's block, with no inner stream, makes all `size` bytes readable at once.
    if (block == nullptr || !Open(size, block, DIRECTION_READ, true)) {
        TGFree(block);
        loadState_ = LOAD_FAILED;
        return false;
    }
    data_ = block;
    dataSize_ = size;
    return true;
}
