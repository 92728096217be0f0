#pragma once
// TGByteBlock: an owned block of bytes from the counted heap (TGMalloc) with a signed 32-bit
// size, as the byte-carrying events keep their payload. Reading one from a stream grows it only as
// the bytes arrive, so a hostile size cannot make it allocate beyond the data.

#include <cstdint>

class TGStream;

class TGByteBlock {
public:
    // Empty: no bytes, size 0.
    TGByteBlock() = default;
    ~TGByteBlock() { Free(); }
    TGByteBlock(const TGByteBlock&) = delete;
    TGByteBlock& operator=(const TGByteBlock&) = delete;

    const std::uint8_t* Data() const { return data_; }
    std::int32_t Size() const { return size_; }

    // When `data` is the block held already, only the size is replaced. Otherwise the held block
    // is freed (size 0); then, for data not null and a positive size, the block takes `data`
    // (adopt: a block from TGMalloc, freed with TGFree) or a copy of it. False only when the copy
    // cannot be allocated (the block is then empty). Data that is not taken stays the caller's.
    bool Set(const void* data, std::int32_t size, bool adopt);
    // Frees the bytes; the block is empty.
    void Free();
    // Hands the bytes (a TGMalloc block, or null) to the caller; the block is empty.
    std::uint8_t* Release();

    // Replaces the bytes with exactly `size` read from the stream; a size below 1 leaves the block
    // empty. False, with the block empty, when the stream ends first or memory runs out.
    bool ReadFrom(TGStream& stream, std::int32_t size);
    // The size (4 bytes, 0 when empty), then the bytes.
    bool WriteSizedTo(TGStream& stream) const;

private:
    std::uint8_t* data_ = nullptr;
    std::int32_t size_ = 0;
};
