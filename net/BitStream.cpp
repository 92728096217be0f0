/*
 * Implements the stream's byte-block work: raw bit copies with 64-bit word paths on little-endian
 * hosts and byte loops elsewhere, the slow paths of the inlined integer reads and writes, signed
 * integers and quantized floats built on them, 10-bit-size byte buffers, prefix-sharing Huffman
 * strings, and packet sealing with a truncated SHA-256 and a symmetric cipher. Every write passes
 * reserveWrite, which grows an owned block and lifts both limits with it, or sets the error flag
 * for a borrowed block; every read checks the read limit first. stringBuffer_ is state shared by
 * putString and getString, so a reader must take strings in the writer's order for prefixes to
 * resolve. sealPacket comes after the last write, and openPacket before the first read.
 */
#include "net/BitStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "net/HuffmanCode.h"
#include "net/SymmetricCipher.h"
#include "platform/MessageDigest.h"

namespace HNet {

namespace {

// An owned stream never grows past this; a writer asking for more is a fault, not a packet.
constexpr std::uint64_t kMaxOwnedBytes = 1u << 28;

// The low `bits` bits set, e.g. 3 gives 0b111; 64 or more gives all ones, because shifting a
// 64-bit value by 64 is undefined.
std::uint64_t LowMask(std::uint32_t bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

// Writes the low n (1..56) bits of `value` at bit `pos`; the bytes holding them must lie inside
// the block of `size` bytes. Other bits of those bytes are kept.
[[gnu::always_inline]] inline void WriteBitsAt(std::uint8_t* data, std::uint32_t size, std::uint32_t pos,
                                               std::uint64_t value, std::uint32_t n) {
    const std::uint32_t byte = pos >> 3;
    const std::uint32_t shift = pos & 7;
    // The mask covers bits shift..shift+n-1 of the little-endian word; with n at most 56 and shift
    // at most 7 it fits in 63 bits. Example: pos 13, n 4 gives byte 1, shift 5, mask 0x1E0, so
    // bits 5..7 of byte 1 and bit 0 of byte 2.
    const std::uint64_t mask = LowMask(n) << shift;
    const std::uint64_t bits = (value << shift) & mask;
    if constexpr (std::endian::native == std::endian::little) {
        // One 8-byte load and store only when all eight bytes lie in the block; near its end the
        // loop below touches just the bytes the bits span.
        if (static_cast<std::uint64_t>(byte) + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + byte, 8);
            word = (word & ~mask) | bits;
            std::memcpy(data + byte, &word, 8);
            return;
        }
    }
    // Bytes the bits span: shift 5 and n 4 give (5+4+7)>>3 = 2.
    const std::uint32_t count = (shift + n + 7) >> 3;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto m = static_cast<std::uint8_t>(mask >> (8 * i));
        data[byte + i] = static_cast<std::uint8_t>((data[byte + i] & ~m) | static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

// Reads n (1..56) bits at bit `pos`; the bytes holding them must lie inside the block.
[[gnu::always_inline]] inline std::uint64_t ReadBitsAt(const std::uint8_t* data, std::uint32_t size, std::uint32_t pos,
                                                       std::uint32_t n) {
    const std::uint32_t byte = pos >> 3;
    const std::uint32_t shift = pos & 7;
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Same guard as the writer: near the block's end only `count` bytes are loaded, so nothing
        // past the block is read.
        if (static_cast<std::uint64_t>(byte) + 8 <= size) {
            std::memcpy(&word, data + byte, 8);
            return (word >> shift) & LowMask(n);
        }
    }
    const std::uint32_t count = (shift + n + 7) >> 3;
    for (std::uint32_t i = 0; i < count; ++i) {
        word |= static_cast<std::uint64_t>(data[byte + i]) << (8 * i);
    }
    return (word >> shift) & LowMask(n);
}

// The n (1..8) bytes at `bytes` as a little-endian number: two loads that may overlap (an
// overlapping byte lands on the same bits twice), touching no byte outside the n.
[[gnu::always_inline]] inline std::uint64_t LoadBytes(const std::uint8_t* bytes, std::uint32_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 4) {
            std::uint32_t low;
            std::uint32_t high;
            std::memcpy(&low, bytes, 4);
            std::memcpy(&high, bytes + n - 4, 4);
            // For n = 6, low holds bytes 0..3 and high holds bytes 2..5 shifted up 16 bits, so
            // bytes 2 and 3 land on bits 16..31 in both and the OR leaves them unchanged.
            return low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
        }
    }
    std::uint64_t word = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return word;
}

// Stores the low n (1..8) bytes of the number, little-endian, the same way.
[[gnu::always_inline]] inline void StoreBytes(std::uint64_t word, std::uint8_t* bytes, std::uint32_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 4) {
            const auto low = static_cast<std::uint32_t>(word);
            // The top four of the n bytes, stored at n-4; overlapping bytes get the same value
            // twice.
            const auto high = static_cast<std::uint32_t>(word >> (8 * (n - 4)));
            std::memcpy(bytes, &low, 4);
            std::memcpy(bytes + n - 4, &high, 4);
            return;
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

// 2^bits - 1: 8 gives 255, 32 gives 0xFFFFFFFF, 0 gives 0.
std::uint32_t UnitScale(std::uint32_t bits) { return static_cast<std::uint32_t>(LowMask(bits)); }

std::uint32_t QuantizeUnit(float f, std::uint32_t scale) {
    if (!(f > 0.0f)) {
        return 0;  // negative values and NaN
    }
    // The comparison is done in double, so an out-of-range product, infinity included, is clamped
    // before any conversion to uint32. Example: scale 255, f 0.5 gives 127.5 and then 127; f 1.2
    // gives 306 and then 255.
    const double v = static_cast<double>(f * static_cast<float>(scale));
    return v >= static_cast<double>(scale) ? scale : static_cast<std::uint32_t>(v);
}

}  // namespace

BitStream::BitStream() : ByteBuffer(kDefaultBufferSize) {
    stringBuffer_[0] = '\0';
    // Both limits are the whole block: 12000 bits.
    maxReadBitNum_ = kDefaultBufferSize * 8;
    maxWriteBitNum_ = kDefaultBufferSize * 8;
}

BitStream::BitStream(std::uint8_t* data, std::uint32_t bufferSize, std::uint32_t writeSize)
    : ByteBuffer(data, bufferSize) {
    stringBuffer_[0] = '\0';
    // Example: bufferSize 100 and writeSize 40 give a read limit of 800 bits and a write limit of
    // 320.
    setMaxSizes(bufferSize * 8, std::min(writeSize, bufferSize) * 8);
}

void BitStream::setMaxSizes(std::uint32_t maxReadBits, std::uint32_t maxWriteBits) {
    // In 64 bits, because size_ * 8 wraps a uint32 once size_ reaches 2^29.
    const std::uint64_t limit = static_cast<std::uint64_t>(size_) * 8;
    maxReadBitNum_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(maxReadBits, limit));
    maxWriteBitNum_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(maxWriteBits, limit));
}

void BitStream::reset() {
    // Records the position before moving back, so getHighestBitPosition still covers bits written
    // before the reset.
    highWater_ = std::max(highWater_, bitNum_);
    bitNum_ = 0;
    error_ = false;
    stringBuffer_[0] = '\0';
}

bool BitStream::reserveWrite(std::uint32_t bitCount) {
    // Summed in 64 bits, so bitNum_ + bitCount cannot wrap past the limit.
    const std::uint64_t needed = static_cast<std::uint64_t>(bitNum_) + bitCount;
    if (needed <= maxWriteBitNum_) {
        return true;
    }
    const std::uint64_t neededBytes = (needed + 7) / 8;
    // Owned blocks stop at 2^28 bytes; borrowed blocks never grow.
    if (!owned_ || neededBytes > kMaxOwnedBytes) {
        error_ = true;
        return false;
    }
    // The max keeps the block from shrinking when only the write limit, not the block, was too
    // small.
    resize(static_cast<std::uint32_t>(std::max<std::uint64_t>(size_, neededBytes)));
    // Growth resets both limits to the whole block, lifting any limit set lower by setMaxSizes.
    maxReadBitNum_ = size_ * 8;
    maxWriteBitNum_ = size_ * 8;
    return true;
}

bool BitStream::putBits(std::uint32_t bitCount, const void* data) {
    if (bitCount == 0) {
        return true;
    }
    if (!reserveWrite(bitCount)) {
        return false;
    }
    const auto* src = static_cast<const std::uint8_t*>(data);
    std::uint32_t done = 0;
    const std::uint32_t shift = bitNum_ & 7;
    // Byte-aligned: whole bytes by memcpy; the remaining 0..7 bits go through the tail write
    // below.
    if (shift == 0) {
        const std::uint32_t whole = bitCount / 8;
        std::memcpy(data_ + bitNum_ / 8, src, whole);
        done = whole * 8;
    } else if constexpr (std::endian::native == std::endian::little) {
        // Unaligned: eight source bytes shifted into eight whole bytes of the block at a time;
        // the first keeps the bits already before the position, and the top bits of each source
        // word start the next.
        std::uint32_t byte = bitNum_ / 8;
        // The bits already before the position in the first byte, rewritten unchanged by the first
        // merged store.
        std::uint64_t carry = data_[byte] & LowMask(shift);
        while (bitCount - done >= 64 && static_cast<std::uint64_t>(byte) + 8 <= size_) {
            std::uint64_t word;
            std::memcpy(&word, src + done / 8, 8);
            const std::uint64_t merged = (word << shift) | carry;
            std::memcpy(data_ + byte, &merged, 8);
            // The top `shift` bits of this source word spill into the next block byte; shift is
            // 1..7, so the shift count stays in range.
            carry = word >> (64 - shift);
            byte += 8;
            done += 64;
        }
        if (done != 0) {
            // Stores the last spilled bits in the low `shift` bits of the next byte, keeping its
            // other bits; later writes start above them. Example: shift 3 and 64 bits store 8
            // bytes, then 3 bits into the ninth.
            WriteBitsAt(data_, size_, byte * 8, carry, shift);
        }
    }
    // Seven bytes at a time (one 64-bit store each), then what is left in one more.
    for (; bitCount - done >= 56; done += 56) {
        WriteBitsAt(data_, size_, bitNum_ + done, LoadBytes(src + done / 8, 7), 56);
    }
    if (done < bitCount) {
        // The last 1..55 bits read only ceil(n/8) source bytes; the last byte's surplus high bits
        // are masked off.
        const std::uint32_t n = bitCount - done;
        WriteBitsAt(data_, size_, bitNum_ + done, LoadBytes(src + done / 8, (n + 7) / 8), n);
    }
    bitNum_ += bitCount;
    return true;
}

bool BitStream::getBits(std::uint32_t bitCount, void* out) {
    if (bitCount == 0) {
        return true;
    }
    // A failed read leaves `out` and the position untouched.
    if (static_cast<std::uint64_t>(bitNum_) + bitCount > maxReadBitNum_) {
        error_ = true;
        return false;
    }
    auto* dst = static_cast<std::uint8_t*>(out);
    std::uint32_t done = 0;
    const std::uint32_t shift = bitNum_ & 7;
    if (shift == 0) {
        const std::uint32_t whole = bitCount / 8;
        std::memcpy(dst, data_ + bitNum_ / 8, whole);
        done = whole * 8;
    } else if constexpr (std::endian::native == std::endian::little) {
        // Unaligned: eight whole bytes of output at a time from two neighbouring words of the block.
        std::uint32_t byte = bitNum_ / 8;
        // Two words are loaded, so sixteen bytes must lie in the block.
        while (bitCount - done >= 64 && static_cast<std::uint64_t>(byte) + 16 <= size_) {
            std::uint64_t low;
            std::uint64_t high;
            std::memcpy(&low, data_ + byte, 8);
            std::memcpy(&high, data_ + byte + 8, 8);
            // Example, shift 3: bits 3..63 of low and bits 0..2 of high make the 64 output bits.
            const std::uint64_t word = (low >> shift) | (high << (64 - shift));
            std::memcpy(dst + done / 8, &word, 8);
            byte += 8;
            done += 64;
        }
    }
    for (; bitCount - done >= 56; done += 56) {
        StoreBytes(ReadBitsAt(data_, size_, bitNum_ + done, 56), dst + done / 8, 7);
    }
    if (done < bitCount) {
        const std::uint32_t n = bitCount - done;
        // ReadBitsAt masks to n bits, so the unused high bits of the last output byte come out
        // zero.
        StoreBytes(ReadBitsAt(data_, size_, bitNum_ + done, n), dst + done / 8, (n + 7) / 8);
    }
    bitNum_ += bitCount;
    return true;
}

void BitStream::putIntSlow(std::uint32_t value, std::uint32_t bitCount) {
    // Takes what the inline fast path refuses: 0 or more than 32 bits (clamped here), the last 8
    // bytes of the block, big-endian hosts, and writes that grow the block.
    bitCount = std::min<std::uint32_t>(bitCount, 32);
    if (bitCount == 0 || !reserveWrite(bitCount)) {
        return;
    }
    WriteBitsAt(data_, size_, bitNum_, value, bitCount);
    bitNum_ += bitCount;
}

std::uint32_t BitStream::getIntSlow(std::uint32_t bitCount) {
    bitCount = std::min<std::uint32_t>(bitCount, 32);
    if (bitCount == 0) {
        return 0;
    }
    // Past the limit: error flag and 0, position unchanged.
    if (static_cast<std::uint64_t>(bitNum_) + bitCount > maxReadBitNum_) {
        error_ = true;
        return 0;
    }
    const auto value = static_cast<std::uint32_t>(ReadBitsAt(data_, size_, bitNum_, bitCount));
    bitNum_ += bitCount;
    return value;
}

void BitStream::putSignedInt(std::int32_t value, std::uint32_t bitCount) {
    const bool negative = putFlag(value < 0);
    // The magnitude comes from unsigned negation. Example: -5 with bitCount 8 writes flag 1, then
    // 5 in 7 bits.
    const auto magnitude = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    putInt(magnitude, bitCount > 0 ? bitCount - 1 : 0);
}

std::int32_t BitStream::getSignedInt(std::uint32_t bitCount) {
    const bool negative = getFlag();
    // At most 31 bits, so the magnitude is a non-negative int32 before it is negated.
    const std::uint32_t magnitude = getInt(std::min<std::uint32_t>(bitCount > 0 ? bitCount - 1 : 0, 31));
    return negative ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
}

void BitStream::putUnitFloat(float f, std::uint32_t bitCount) {
    bitCount = std::min<std::uint32_t>(bitCount, 32);
    // Example: bitCount 8 and f 0.5 write 127; reading 127 back gives 127/255, about 0.498.
    putInt(QuantizeUnit(f, UnitScale(bitCount)), bitCount);
}

float BitStream::getUnitFloat(std::uint32_t bitCount) {
    bitCount = std::min<std::uint32_t>(bitCount, 32);
    const std::uint32_t scale = UnitScale(bitCount);
    const std::uint32_t value = getInt(bitCount);
    // Zero bits (scale 0) read back as 0.
    return scale == 0 ? 0.0f : static_cast<float>(static_cast<double>(value) / scale);
}

void BitStream::putSignedUnitFloat(float f, std::uint32_t bitCount) {
    // At least one bit, so there is room for the sign flag.
    bitCount = std::clamp<std::uint32_t>(bitCount, 1, 32);
    const std::uint32_t scale = UnitScale(bitCount - 1);
    // Example: f -0.5 and bitCount 8 give scale 127 and magnitude 63, written as flag 1 and 63 in
    // 7 bits. The magnitude is at most 2^31-1, so the int32 cast holds.
    const std::uint32_t magnitude = QuantizeUnit(std::fabs(f), scale);
    const auto value = static_cast<std::int32_t>(magnitude);
    putSignedInt(f < 0.0f ? -value : value, bitCount);
}

float BitStream::getSignedUnitFloat(std::uint32_t bitCount) {
    bitCount = std::clamp<std::uint32_t>(bitCount, 1, 32);
    const std::uint32_t scale = UnitScale(bitCount - 1);
    const std::int32_t value = getSignedInt(bitCount);
    return scale == 0 ? 0.0f : static_cast<float>(static_cast<double>(value) / scale);
}

bool BitStream::putByteBuffer(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxByteBufferSize) {
        return false;
    }
    const auto size = static_cast<std::uint32_t>(bytes.size());
    putInt(size, 10);
    putBits(size * 8, bytes.data());
    // Also false when an earlier write had already set the error flag.
    return isValid();
}

bool BitStream::getByteBuffer(ByteBuffer& out) {
    const std::uint32_t size = getInt(10);
    if (!isValid()) {
        return false;
    }
    // Checked before any allocation, so a large size field in received bytes allocates nothing;
    // size is at most 1023, so size * 8 cannot wrap.
    if (size * 8 > getReadBitsLeft()) {
        error_ = true;
        return false;
    }
    // When `out` is this stream, the field is read into a temporary vector before the stream's own
    // buffer is given the bytes.
    if (&out == this) {
        std::vector<std::uint8_t> bytes(size);
        getBits(size * 8, bytes.data());
        out.setBuffer(bytes);
        return true;
    }
    getBits(size * 8, out.setOwnedSize(size));
    return true;
}

void BitStream::putString(const char* text, std::uint32_t maxLength) {
    if (text == nullptr) {
        text = "";
    }
    maxLength = std::min(maxLength, kMaxStringLength);
    const auto length = static_cast<std::uint32_t>(strnlen(text, maxLength));
    std::uint32_t shared = 0;
    // Counts the characters shared with the previous string, stopping at its NUL and at the new
    // length. Example: after "player_1", "player_2" shares 7.
    while (shared < length && stringBuffer_[shared] != '\0' && stringBuffer_[shared] == text[shared]) {
        ++shared;
    }
    // The caller may hand in the stream's own string memory.
    std::memmove(stringBuffer_, text, length);
    stringBuffer_[length] = '\0';
    // A shared prefix costs 9 bits, so it pays only from 3 characters on.
    if (shared >= 3) {
        putFlag(true);
        // shared never exceeds 255, so 8 bits hold it.
        putInt(shared, 8);
        writeHuffman(stringBuffer_ + shared, length - shared);
    } else {
        putFlag(false);
        writeHuffman(stringBuffer_, length);
    }
}

bool BitStream::getString(char out[kMaxStringLength + 1]) {
    out[0] = '\0';
    std::uint32_t shared = 0;
    if (getFlag()) {
        shared = getInt(8);
        // A prefix longer than the previous string cannot be rebuilt from it.
        if (shared > std::strlen(stringBuffer_)) {
            error_ = true;
        }
    }
    if (!isValid()) {
        return false;
    }
    // Built in a local copy, so a failed read leaves the previous string in stringBuffer_
    // unchanged.
    char text[kMaxStringLength + 1];
    std::memcpy(text, stringBuffer_, shared);
    std::uint32_t length = 0;
    // Room of 255 - shared keeps shared + length at most 255, so the NUL at text[shared + length]
    // fits.
    if (!readHuffman(text + shared, kMaxStringLength - shared, &length)) {
        return false;
    }
    text[shared + length] = '\0';
    std::memcpy(stringBuffer_, text, shared + length + 1);
    std::memcpy(out, text, shared + length + 1);
    return true;
}

void BitStream::writeHuffman(const char* text, std::uint32_t length) {
    const HuffmanCode& code = HuffmanCode::instance();
    std::uint32_t codedBits = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        codedBits += code.code(static_cast<std::uint8_t>(text[i])).length;
    }
    // Raw bytes are chosen when the codes would not be shorter. Example: three characters with
    // codes totalling 12 bits (under 24) are coded; codes totalling 24 are sent raw.
    if (codedBits >= length * 8) {
        putFlag(false);
        putInt(length, 8);
        putBits(length * 8, text);
        return;
    }
    putFlag(true);
    putInt(length, 8);
    for (std::uint32_t i = 0; i < length; ++i) {
        const HuffmanCode::Code& c = code.code(static_cast<std::uint8_t>(text[i]));
        // Each code goes out least significant bit first, in the order readHuffman walks the tree.
        putInt(c.bits, c.length);
    }
}

bool BitStream::readHuffman(char* out, std::uint32_t maxLength, std::uint32_t* length) {
    const bool coded = getFlag();
    const std::uint32_t count = getInt(8);
    // A count beyond the caller's room is an error.
    if (isValid() && count > maxLength) {
        error_ = true;
    }
    if (!isValid()) {
        return false;
    }
    if (!coded) {
        if (!getBits(count * 8, out)) {
            return false;
        }
        *length = count;
        return true;
    }
    const HuffmanCode& code = HuffmanCode::instance();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Walks from the root, node 0, one bit per step; a negative child is a leaf whose byte is
        // -1 - node, so -66 gives 65.
        std::int32_t node = 0;
        for (;;) {
            const bool bit = getFlag();
            // Running out of bits stops mid-character with false.
            if (!isValid()) {
                return false;
            }
            node = code.child(node, bit);
            if (node < 0) {
                out[i] = static_cast<char>(-1 - node);
                break;
            }
        }
    }
    *length = count;
    return true;
}

bool BitStream::sealPacket(std::uint32_t digestSize, std::uint32_t startOffset, SymmetricCipher& cipher) {
    if (digestSize > platform::MessageDigest::kSha256Size) {
        error_ = true;
        return false;
    }
    // Aligned, so the digest starts on a byte and covers whole bytes only.
    alignToByte();
    // Covers every byte from 0, including those before startOffset, which stay unencrypted.
    // Example: 20 bytes written, digestSize 4 and startOffset 2 give 24 bytes, with bytes 2..23
    // encrypted.
    const platform::MessageDigest::Sha256Digest digest = platform::MessageDigest::Sha256({data_, bitNum_ / 8});
    if (!putBits(digestSize * 8, digest.data())) {
        return false;
    }
    const std::uint32_t end = bitNum_ / 8;
    if (startOffset > end) {
        error_ = true;
        return false;
    }
    cipher.encrypt(data_ + startOffset, data_ + startOffset, end - startOffset);
    return true;
}

bool BitStream::openPacket(std::uint32_t digestSize, std::uint32_t startOffset, SymmetricCipher& cipher) {
    // Works on the whole readable block, whatever the position.
    const std::uint32_t total = maxReadBitNum_ / 8;
    if (digestSize > platform::MessageDigest::kSha256Size ||
        static_cast<std::uint64_t>(startOffset) + digestSize > total) {
        // Fails without setting the error flag, here and on a digest mismatch.
        return false;
    }
    // Decrypts in place through the end, digest included; on a mismatch the bytes stay decrypted.
    cipher.decrypt(data_ + startOffset, data_ + startOffset, total - startOffset);
    const std::uint32_t body = total - digestSize;
    const platform::MessageDigest::Sha256Digest digest = platform::MessageDigest::Sha256({data_, body});
    // digestSize 0 skips the check entirely.
    if (digestSize != 0 && std::memcmp(digest.data(), data_ + body, digestSize) != 0) {
        return false;
    }
    // Example: 24 readable bytes and digestSize 4 leave 20 bytes (160 bits) readable, so the
    // digest is not read as data.
    maxReadBitNum_ = body * 8;
    return true;
}

}  // namespace HNet
