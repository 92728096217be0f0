#pragma once
// Reads and writes bits at a bit position inside a byte block. Bit k of the stream is bit k mod 8
// (counted from the least significant) of byte k / 8; a value of n bits is laid down least
// significant bit first, and nothing is byte-aligned unless an operation says so.
//
// Errors: a read past the maximum read bits, or a write past a borrowed block, sets the error flag,
// which stays set; such reads yield zero bits and such writes write nothing. Every read is bounded
// by the maximum read bits, so a stream over received bytes never reads past them. Callers test
// isValid() after reading a packet or an event.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "net/ByteBuffer.h"

namespace HNet {

class SymmetricCipher;

class BitStream : public ByteBuffer {
public:
    // The longest string the stream carries, without its NUL.
    static constexpr std::uint32_t kMaxStringLength = 255;
    // The most bytes a byte buffer field can carry (its size is 10 bits).
    static constexpr std::uint32_t kMaxByteBufferSize = 1023;
    static constexpr std::uint32_t kDefaultBufferSize = 1500;

    // An owned, zeroed block of 1500 bytes; reads and writes up to its end, and writes grow it.
    BitStream();
    // Borrows the caller's block: reads up to bufferSize bytes, writes up to writeSize bytes.
    BitStream(std::uint8_t* data, std::uint32_t bufferSize, std::uint32_t writeSize);
    BitStream(std::uint8_t* data, std::uint32_t bufferSize) : BitStream(data, bufferSize, bufferSize) {}
    ~BitStream() override = default;

    // --- Position and limits ------------------------------------------------------------------
    std::uint32_t getBitPosition() const { return bitNum_; }
    // Moves the position (reads and writes check it against the limits).
    void setBitPosition(std::uint32_t bit) {
        highWater_ = std::max(highWater_, bitNum_);
        bitNum_ = bit;
    }
    // The furthest position the stream has reached (a writer that moved back may have left bits
    // up to there).
    std::uint32_t getHighestBitPosition() const { return std::max(highWater_, bitNum_); }
    // The position rounded up to a whole byte: the bytes written so far.
    std::uint32_t getBytePosition() const { return (bitNum_ + 7) / 8; }
    // Rounds the position up to the next byte boundary.
    void alignToByte() { bitNum_ = (bitNum_ + 7) & ~7u; }
    std::uint32_t getMaxReadBitPosition() const { return maxReadBitNum_; }
    std::uint32_t getMaxWriteBitPosition() const { return maxWriteBitNum_; }
    // Bits that can still be read (0 when the position is at or past the read limit).
    std::uint32_t getReadBitsLeft() const { return bitNum_ < maxReadBitNum_ ? maxReadBitNum_ - bitNum_ : 0; }
    // Sets both limits in bits; they are clipped to the block.
    void setMaxSizes(std::uint32_t maxReadBits, std::uint32_t maxWriteBits);
    bool isValid() const { return !error_; }
    void setError() { error_ = true; }
    // Clears the error flag (a writer that takes back what did not fit).
    void clearError() { error_ = false; }
    // Position 0, error cleared, string memory emptied.
    void reset();

    // --- Raw bits -----------------------------------------------------------------------------
    // Copies `bitCount` bits of `data` (least significant bit of its first byte first). An owned
    // block grows to fit and both limits follow it; a borrowed one sets the error flag instead.
    bool putBits(std::uint32_t bitCount, const void* data);
    // Copies `bitCount` bits into `out` from its first byte on (unused high bits of the last byte
    // become 0). Past the read limit: error flag, nothing copied, false.
    bool getBits(std::uint32_t bitCount, void* out);
    bool putFlag(bool value) {
        putInt(value ? 1u : 0u, 1);
        return value;
    }
    // With no bit left: error flag and false.
    bool getFlag() { return getInt(1) != 0; }

    // --- Numbers ------------------------------------------------------------------------------
    // The low bitCount (0..32) bits of the value. The fast path is always inlined: packets are
    // written and read field by field.
    [[gnu::always_inline]] void putInt(std::uint32_t value, std::uint32_t bitCount) {
        if (fastRoom(bitCount, maxWriteBitNum_)) {
            std::uint64_t word;
            std::memcpy(&word, data_ + (bitNum_ >> 3), 8);
            const std::uint32_t shift = bitNum_ & 7;
            const std::uint64_t mask = ((1ull << bitCount) - 1) << shift;
            word = (word & ~mask) | ((static_cast<std::uint64_t>(value) << shift) & mask);
            std::memcpy(data_ + (bitNum_ >> 3), &word, 8);
            bitNum_ += bitCount;
            return;
        }
        putIntSlow(value, bitCount);
    }
    // bitCount (0..32) bits, zero-extended; 0 on error.
    [[gnu::always_inline]] std::uint32_t getInt(std::uint32_t bitCount) {
        if (fastRoom(bitCount, maxReadBitNum_)) {
            std::uint64_t word;
            std::memcpy(&word, data_ + (bitNum_ >> 3), 8);
            const auto value = static_cast<std::uint32_t>((word >> (bitNum_ & 7)) & ((1ull << bitCount) - 1));
            bitNum_ += bitCount;
            return value;
        }
        return getIntSlow(bitCount);
    }
    // A sign flag (set for negative values), then the magnitude in bitCount - 1 bits (2..32).
    void putSignedInt(std::int32_t value, std::uint32_t bitCount);
    std::int32_t getSignedInt(std::uint32_t bitCount);
    // f in 0..1 as round-toward-zero f * (2^bitCount - 1); values outside are clamped, NaN is 0.
    void putUnitFloat(float f, std::uint32_t bitCount);
    float getUnitFloat(std::uint32_t bitCount);
    // f in -1..1 as a signed int of f * (2^(bitCount-1) - 1); clamped like putUnitFloat.
    void putSignedUnitFloat(float f, std::uint32_t bitCount);
    float getSignedUnitFloat(std::uint32_t bitCount);

    // --- Byte buffers (the 10-bit size form) ---------------------------------------------------
    // Size in 10 bits, then the bytes. More than 1023 bytes: false, nothing written.
    bool putByteBuffer(std::span<const std::uint8_t> bytes);
    bool putByteBuffer(const ByteBuffer& buffer) { return putByteBuffer(buffer.bytes()); }
    // Gives `out` an owned block of the read size. A size larger than the bits left is refused
    // before anything is allocated (error flag, false, `out` unchanged).
    bool getByteBuffer(ByteBuffer& out);

    // --- Strings ------------------------------------------------------------------------------
    // Writes the text (null: the empty string) cut to maxLength (at most 255) characters, sharing
    // a prefix of 3 or more characters with the previous string of this stream.
    void putString(const char* text, std::uint32_t maxLength = kMaxStringLength);
    // Reads a string into `out` (room for 256 characters: 255 and the NUL) and makes it the stream's
    // previous string. A prefix longer than the previous string, or a prefix and length together
    // past 255 characters, sets the error flag and gives the empty string. Returns isValid().
    bool getString(char out[kMaxStringLength + 1]);
    // The previous string written or read on this stream.
    const char* getStringMemory() const { return stringBuffer_; }
    // Forgets the previous string, so the next one shares no prefix.
    void clearStringBuffer() { stringBuffer_[0] = '\0'; }

    // --- Packet protection --------------------------------------------------------------------
    // Aligns to a byte, appends the first digestSize bytes of SHA-256 over every byte before, then
    // encrypts bytes [startOffset, end) with the cipher. False (error flag) when the check does not
    // fit or the offset lies past the end.
    bool sealPacket(std::uint32_t digestSize, std::uint32_t startOffset, SymmetricCipher& cipher);
    // The reverse over the readable bytes: needs startOffset + digestSize of them; decrypts from
    // startOffset, then the check must match SHA-256 over the bytes before it. On success the
    // readable bytes shrink by digestSize and the answer is true.
    bool openPacket(std::uint32_t digestSize, std::uint32_t startOffset, SymmetricCipher& cipher);

protected:
    // True when `bitCount` (1..32) bits at the position fit under `limit` and eight whole bytes from
    // the position's byte lie inside the block, so one 64-bit load and store can move them.
    bool fastRoom(std::uint32_t bitCount, std::uint32_t limit) const {
        return std::endian::native == std::endian::little && bitCount - 1 < 32 &&
               static_cast<std::uint64_t>(bitNum_) + bitCount <= limit &&
               static_cast<std::uint64_t>(bitNum_ >> 3) + 8 <= size_;
    }
    void putIntSlow(std::uint32_t value, std::uint32_t bitCount);
    std::uint32_t getIntSlow(std::uint32_t bitCount);
    // Makes room for `bitCount` more bits at the position (growing an owned block); false and the
    // error flag when a borrowed block has no room.
    bool reserveWrite(std::uint32_t bitCount);
    void writeHuffman(const char* text, std::uint32_t length);
    bool readHuffman(char* out, std::uint32_t maxLength, std::uint32_t* length);

    std::uint32_t bitNum_ = 0;
    std::uint32_t highWater_ = 0;  // the furthest position before the last move back
    bool error_ = false;
    std::uint32_t maxReadBitNum_ = 0;
    std::uint32_t maxWriteBitNum_ = 0;
    // Only what lies before the first NUL is ever read, so a new stream clears just that: streams are
    // made for every packet.
    char stringBuffer_[kMaxStringLength + 1];
};

}  // namespace HNet
