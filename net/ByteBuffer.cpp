/*
 * Keeps a byte block that is either owned, held in inline_ when it fits in kInlineBytes and
 * otherwise in storage_, or borrowed from the caller through data_ alone. Every owned path ends
 * with data_ pointing at inline_, at storage_'s block or, for an inline size of zero, at nullptr,
 * with size_ and owned_ set to match.
 */
#include "net/ByteBuffer.h"

#include <algorithm>
#include <cstring>

namespace HNet {

ByteBuffer::ByteBuffer(std::uint32_t size) { ownBlock(size, 0); }

void ByteBuffer::ownBlock(std::uint32_t size, std::uint32_t keep) {
    keep = std::min({keep, size, size_});
    // A block outside inline_ moves inline only when storage_ is empty; otherwise storage_ is
    // resized, so a block already in storage_ stays there even when it shrinks to inline size.
    // Example: an inline 10-byte block grown to 40 takes the second branch, copying 10 bytes into
    // a fresh zeroed 40-byte vector.
    const bool inlineNow = data_ == inline_;
    if (size <= kInlineBytes && (inlineNow || storage_.empty())) {
        if (!inlineNow && keep != 0) {
            std::memmove(inline_, data_, keep);
        }
        std::memset(inline_ + keep, 0, size - keep);
        data_ = size != 0 ? inline_ : nullptr;
    } else if (inlineNow) {
        decltype(storage_) block(size, 0);
        std::memcpy(block.data(), inline_, keep);
        storage_ = std::move(block);
        data_ = storage_.data();
    } else {
        storage_.resize(size);
        data_ = storage_.data();
    }
    size_ = size;
    owned_ = true;
}

ByteBuffer::ByteBuffer(std::uint8_t* data, std::uint32_t size) : data_(data), size_(size), owned_(false) {}

ByteBuffer* ByteBuffer::copyOf(std::span<const std::uint8_t> bytes) {
    auto* buffer = new ByteBuffer();
    buffer->setBuffer(bytes);
    return buffer;
}

bool ByteBuffer::resize(std::uint32_t newSize) {
    // A borrowed block shrinks by lowering size_ alone; its bytes stay the caller's and nothing is
    // copied.
    if (!owned_) {
        if (newSize > size_) {
            return false;
        }
        size_ = newSize;
        return true;
    }
    ownBlock(newSize, newSize);
    return true;
}

void ByteBuffer::takeOwnership() {
    if (owned_) {
        return;
    }
    if (size_ <= kInlineBytes) {
        if (size_ != 0) {
            std::memcpy(inline_, data_, size_);
        }
        data_ = size_ != 0 ? inline_ : nullptr;
    } else {
        storage_.assign(data_, data_ + size_);
        data_ = storage_.data();
    }
    owned_ = true;
}

void ByteBuffer::setBuffer(std::span<const std::uint8_t> bytes) {
    // The bytes may be this buffer's own.
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // Both branches copy the incoming bytes before storage_ is released or replaced, since they
    // may point into storage_; memmove allows them to overlap inline_.
    if (size <= kInlineBytes) {
        if (size != 0) {
            std::memmove(inline_, bytes.data(), size);
        }
        decltype(storage_)().swap(storage_);
        data_ = size != 0 ? inline_ : nullptr;
    } else {
        decltype(storage_) copy(bytes.begin(), bytes.end());
        storage_ = std::move(copy);
        data_ = storage_.data();
    }
    size_ = size;
    owned_ = true;
}

std::uint8_t* ByteBuffer::setOwnedSize(std::uint32_t size) {
    if (size <= kInlineBytes) {
        decltype(storage_)().swap(storage_);
        std::memset(inline_, 0, size);
        data_ = size != 0 ? inline_ : nullptr;
    } else {
        storage_.assign(size, 0);
        data_ = storage_.data();
    }
    size_ = size;
    owned_ = true;
    return data_;
}

bool ByteBuffer::operator==(const ByteBuffer& other) const {
    // An empty buffer may have a null data_, so memcmp is skipped at size zero.
    return size_ == other.size_ && (size_ == 0 || std::memcmp(data_, other.data_, size_) == 0);
}

}  // namespace HNet
