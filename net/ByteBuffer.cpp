#include "net/ByteBuffer.h"

#include <algorithm>
#include <cstring>

namespace HNet {

ByteBuffer::ByteBuffer(std::uint32_t size) : size_(size), storage_(size) { data_ = storage_.data(); }

ByteBuffer::ByteBuffer(std::uint8_t* data, std::uint32_t size) : data_(data), size_(size), owned_(false) {}

ByteBuffer* ByteBuffer::copyOf(std::span<const std::uint8_t> bytes) {
    auto* buffer = new ByteBuffer();
    buffer->setBuffer(bytes);
    return buffer;
}

bool ByteBuffer::resize(std::uint32_t newSize) {
    if (!owned_) {
        if (newSize > size_) {
            return false;
        }
        size_ = newSize;
        return true;
    }
    storage_.resize(newSize);
    data_ = storage_.data();
    size_ = newSize;
    return true;
}

void ByteBuffer::takeOwnership() {
    if (owned_) {
        return;
    }
    storage_.assign(data_, data_ + size_);
    data_ = storage_.data();
    owned_ = true;
}

void ByteBuffer::setBuffer(std::span<const std::uint8_t> bytes) {
    // The bytes may be this buffer's own.
    decltype(storage_) copy(bytes.begin(), bytes.end());
    storage_ = std::move(copy);
    data_ = storage_.data();
    size_ = static_cast<std::uint32_t>(storage_.size());
    owned_ = true;
}

std::uint8_t* ByteBuffer::setOwnedSize(std::uint32_t size) {
    storage_.assign(size, 0);
    data_ = storage_.data();
    size_ = size;
    owned_ = true;
    return data_;
}

bool ByteBuffer::operator==(const ByteBuffer& other) const {
    return size_ == other.size_ && (size_ == 0 || std::memcmp(data_, other.data_, size_) == 0);
}

}  // namespace HNet
