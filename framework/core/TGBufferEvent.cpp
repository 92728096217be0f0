#include "framework/core/TGBufferEvent.h"

#include <algorithm>
#include <cstring>

#include "framework/core/TGStreamValues.h"
#include "framework/memory/TGMemory.h"

namespace {

// First step of a read buffer; it doubles while the announced size is not reached.
constexpr std::int32_t kFirstReadChunk = 4096;

}  // namespace

TGBufferEvent::~TGBufferEvent() { FreeBuffer(); }

bool TGBufferEvent::SaveToStream(TGStream& stream) const {
    return TGEvent::SaveToStream(stream) && WriteBuffer(stream);
}

bool TGBufferEvent::LoadFromStream(TGStream& stream) { return TGEvent::LoadFromStream(stream) && ReadBuffer(stream); }

bool TGBufferEvent::CopyFrom(const TGEvent& other) {
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    if (&other == this) {
        return true;
    }
    const auto& source = static_cast<const TGBufferEvent&>(other);
    return SetBuffer(source.buffer_, source.size_, false);
}

bool TGBufferEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && WriteBuffer(stream);
}

bool TGBufferEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && ReadBuffer(stream);
}

bool TGBufferEvent::SetBuffer(const void* data, std::int32_t size, bool adopt) {
    if (data != nullptr && data == buffer_) {
        size_ = size;
        return true;
    }
    FreeBuffer();
    if (data == nullptr || size < 1) {
        return true;
    }
    if (adopt) {
        buffer_ = static_cast<std::uint8_t*>(const_cast<void*>(data));
        size_ = size;
        return true;
    }
    auto* copy = static_cast<std::uint8_t*>(TGMalloc(static_cast<std::size_t>(size)));
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, data, static_cast<std::size_t>(size));
    buffer_ = copy;
    size_ = size;
    return true;
}

void TGBufferEvent::FreeBuffer() {
    TGFree(buffer_);
    buffer_ = nullptr;
    size_ = 0;
}

bool TGBufferEvent::WriteBuffer(TGStream& stream) const {
    const std::int32_t size = buffer_ != nullptr ? size_ : 0;
    return TGStreamValues::WriteI32(stream, size) && (size < 1 || TGStreamValues::WriteBytes(stream, buffer_, size));
}

bool TGBufferEvent::ReadBuffer(TGStream& stream) {
    std::int32_t size = 0;
    if (!TGStreamValues::ReadI32(stream, size)) {
        return false;
    }
    FreeBuffer();
    if (size < 1) {
        return true;
    }
    std::uint8_t* block = nullptr;
    std::int32_t capacity = 0;
    std::int32_t filled = 0;
    while (filled < size) {
        if (filled == capacity) {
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
        const std::int32_t got = stream.Read(block + filled, capacity - filled);
        if (got <= 0) {
            TGFree(block);
            return false;
        }
        filled += got;
    }
    buffer_ = block;
    size_ = size;
    return true;
}
