/*
 * Manages one owned heap block. Set takes or copies the caller's bytes. ReadFrom fills the block
 * from a stream in chunks that start at 4096 bytes and double until the announced size is reached.
 * WriteSizedTo emits a 32-bit size followed by the bytes. Every path that drops the block goes
 * through TGFree, while Release hands ownership out without freeing.
 */
#include "framework/core/TGByteBlock.h"

#include <algorithm>
#include <cstring>

#include "framework/core/TGStreamValues.h"
#include "framework/memory/TGMemory.h"

namespace {

// First step of a block being read; it doubles while the announced size is not reached.
constexpr std::int32_t kFirstReadChunk = 4096;

}  // namespace

bool TGByteBlock::Set(const void* data, std::int32_t size, bool adopt) {
    // Comparing with data_ first keeps Free from releasing the very bytes the caller passes back
    // in.
    if (data != nullptr && data == data_) {
        size_ = size;
        return true;
    }
    Free();
    if (data == nullptr || size < 1) {
        return true;
    }
    if (adopt) {
        data_ = static_cast<std::uint8_t*>(const_cast<void*>(data));
        size_ = size;
        return true;
    }
    auto* copy = static_cast<std::uint8_t*>(TGMalloc(static_cast<std::size_t>(size)));
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, data, static_cast<std::size_t>(size));
    data_ = copy;
    size_ = size;
    return true;
}

void TGByteBlock::Free() {
    TGFree(data_);
    data_ = nullptr;
    size_ = 0;
}

std::uint8_t* TGByteBlock::Release() {
    std::uint8_t* data = data_;
    data_ = nullptr;
    size_ = 0;
    return data;
}

bool TGByteBlock::ReadFrom(TGStream& stream, std::int32_t size) {
    Free();
    if (size < 1) {
        return true;
    }
    std::uint8_t* block = nullptr;
    std::int32_t capacity = 0;
    std::int32_t filled = 0;
    while (filled < size) {
        if (filled == capacity) {
            // Example: a size of 10000 grows the capacity to 4096, then 8192, then min(10000,
            // 16384) = 10000. The 64-bit product keeps a capacity near the int32 maximum from
            // overflowing when doubled.
            const std::int32_t grown =
                capacity == 0 ? std::min(size, kFirstReadChunk)
                              : static_cast<std::int32_t>(std::min<std::int64_t>(size, std::int64_t{capacity} * 2));
            auto* larger = static_cast<std::uint8_t*>(TGRealloc(block, static_cast<std::size_t>(grown)));
            if (larger == nullptr) {
                TGFree(block);
                return false;
            }
            block = larger;
            capacity = grown;
        }
        // A stream may return fewer bytes than asked, so the loop reads until filled reaches size.
        // A count of zero or less means the data ended, and the partial block is freed.
        const std::int32_t got = stream.Read(block + filled, capacity - filled);
        if (got <= 0) {
            TGFree(block);
            return false;
        }
        filled += got;
    }
    data_ = block;
    size_ = size;
    return true;
}

bool TGByteBlock::WriteSizedTo(TGStream& stream) const {
    const std::int32_t size = data_ != nullptr && size_ > 0 ? size_ : 0;
    return TGStreamValues::WriteI32(stream, size) && TGStreamValues::WriteBytes(stream, data_, size);
}
