#pragma once
// A block of bytes, either owned (freed with the buffer, can grow) or borrowed from the caller
// (never freed here, cannot grow).

#include <cstdint>
#include <span>
#include <vector>

#include "net/Object.h"
#include "net/SmallBlockCache.h"

namespace HNet {

class ByteBuffer : public Object {
public:
    // An empty owned buffer.
    ByteBuffer() = default;
    // An owned buffer of `size` zero bytes.
    explicit ByteBuffer(std::uint32_t size);
    // Borrows the caller's block, which must outlive the buffer.
    ByteBuffer(std::uint8_t* data, std::uint32_t size);
    // An owned copy of the bytes.
    static ByteBuffer* copyOf(std::span<const std::uint8_t> bytes);
    ~ByteBuffer() override = default;

    std::uint8_t* getBuffer() { return data_; }
    const std::uint8_t* getBuffer() const { return data_; }
    std::uint32_t getBufferSize() const { return size_; }
    bool isOwned() const { return owned_; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

    // Changes the size. An owned block keeps its leading bytes and is zero-filled when it grows;
    // a borrowed block can only shrink (growing it answers false and changes nothing).
    bool resize(std::uint32_t newSize);
    // Makes the buffer own a copy of its bytes (nothing to do when it already owns them).
    void takeOwnership();
    // Replaces the contents with an owned copy of the bytes.
    void setBuffer(std::span<const std::uint8_t> bytes);
    // Replaces the contents with an owned block of `size` zero bytes, for the caller to fill.
    std::uint8_t* setOwnedSize(std::uint32_t size);

    // Byte-wise equality of the contents.
    bool operator==(const ByteBuffer& other) const;

    // An owned block of at most this many bytes is kept inside the buffer.
    static constexpr std::uint32_t kInlineBytes = 32;

protected:
    std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
    bool owned_ = true;
    // Most owned blocks are an event's few bytes, made and dropped with it: they live here, larger
    // ones in storage_ (empty while the bytes are here).
    std::uint8_t inline_[kInlineBytes];
    std::vector<std::uint8_t, SmallBlockAllocator<std::uint8_t>> storage_;

private:
    // Makes the owned block `size` bytes: the first `keep` bytes (at most the current size) stay
    // as they are, the rest are zero.
    void ownBlock(std::uint32_t size, std::uint32_t keep);
};

}  // namespace HNet
