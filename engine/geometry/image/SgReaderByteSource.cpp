/*
 * Buffers reads from an SgByteStream and hands out raw bytes, little- and big-endian integers,
 * skips and whole blocks. next_ and end_ mark the unread part of the buffer, and consumed_ counts
 * the input bytes already taken before it. exhausted_ latches once the stream gives nothing, after
 * which no further stream reads are tried. Reads of a buffer's size or more go straight to the
 * caller when the buffer is empty, and ReadBlock drains the buffer first and then reads the rest
 * directly.
 */
#include "engine/geometry/image/SgReaderByteSource.h"

#include <algorithm>
#include <cstring>

#include "engine/core/object/SgByteStream.h"

SgReaderByteSource::SgReaderByteSource(SgByteStream& input) : input_(input), buffer_(kBufferSize) {}

bool SgReaderByteSource::Refill() {
    // The bytes of the buffer just used up are added before it is dropped, so consumed_ plus next_
    // keeps tracking how many input bytes have been taken.
    consumed_ += end_;
    next_ = 0;
    end_ = 0;
    if (exhausted_ || !input_.IsGood()) {
        exhausted_ = true;
        return false;
    }
    end_ = input_.Read(buffer_.data(), static_cast<std::uint32_t>(buffer_.size()));
    // A read of 0 bytes is taken as the end of input and latches exhausted_.
    if (end_ == 0) {
        exhausted_ = true;
    }
    return end_ > 0;
}

bool SgReaderByteSource::Read(void* destination, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        // This holds only when the buffer is empty, so buffered bytes are always handed out before
        // a direct read.
        if (next_ == end_ && count >= buffer_.size()) {
            // A buffer's worth or more goes straight from the stream to its place.
            return ReadDirect(out, count);
        }
        if (next_ == end_ && !Refill()) {
            return false;
        }
        const std::size_t n = std::min(count, end_ - next_);
        std::memcpy(out, buffer_.data() + next_, n);
        next_ += n;
        out += n;
        count -= n;
    }
    return true;
}

bool SgReaderByteSource::ReadDirect(std::uint8_t* out, std::size_t count) {
    consumed_ += end_;
    next_ = 0;
    end_ = 0;
    while (count > 0) {
        const std::uint32_t got =
            exhausted_ || !input_.IsGood()
                ? 0
                : input_.Read(out, static_cast<std::uint32_t>(std::min<std::size_t>(count, 0x80000000u)));
        if (got == 0) {
            exhausted_ = true;
            return false;
        }
        consumed_ += got;
        out += got;
        count -= got;
    }
    return true;
}

bool SgReaderByteSource::Skip(std::uint64_t count) {
    while (count > 0) {
        if (next_ == end_ && !Refill()) {
            return false;
        }
        // Skipping runs through the buffer and refills it as needed, so skipped bytes are still
        // read from the stream and counted in consumed_.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - next_));
        next_ += n;
        count -= n;
    }
    return true;
}

bool SgReaderByteSource::ReadU16LE(std::uint16_t& value) {
    std::uint8_t b[2] = {};
    const bool ok = Read(b, 2);
    // Example: bytes 34 12 give 0x1234; after a short read the value is 0.
    value = ok ? static_cast<std::uint16_t>(b[0] | b[1] << 8) : 0;
    return ok;
}

bool SgReaderByteSource::ReadU32LE(std::uint32_t& value) {
    std::uint8_t b[4] = {};
    const bool ok = Read(b, 4);
    value =
        ok ? (std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24)
           : 0;
    return ok;
}

bool SgReaderByteSource::ReadI32LE(std::int32_t& value) {
    std::uint32_t raw = 0;
    const bool ok = ReadU32LE(raw);
    // The raw bits are reinterpreted, so FF FF FF FF gives -1; after a failed read the value is 0.
    value = static_cast<std::int32_t>(raw);
    return ok;
}

bool SgReaderByteSource::ReadU16BE(std::uint16_t& value) {
    std::uint8_t b[2] = {};
    const bool ok = Read(b, 2);
    // Example: bytes 12 34 give 0x1234.
    value = ok ? static_cast<std::uint16_t>(b[0] << 8 | b[1]) : 0;
    return ok;
}

bool SgReaderByteSource::ReadU32BE(std::uint32_t& value) {
    std::uint8_t b[4] = {};
    const bool ok = Read(b, 4);
    value =
        ok ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]})
           : 0;
    return ok;
}

std::uint64_t SgReaderByteSource::ReadBlock(std::uint64_t count, Block& block) {
    block.clear();
    // What the buffer already holds.
    const std::size_t buffered = static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - next_));
    block.insert(block.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(next_),
                 buffer_.begin() + static_cast<std::ptrdiff_t>(next_ + buffered));
    next_ += buffered;
    // The rest straight from the stream, one chunk of room at a time, each chunk filled by as
    // many reads as the stream needs.
    while (block.size() < count && !exhausted_ && input_.IsGood()) {
        const std::size_t have = block.size();
        // The block grows at most kBlockChunk at a time, so a large count only allocates one chunk
        // beyond the bytes that have actually arrived.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - have, kBlockChunk));
        block.resize(have + want);
        std::size_t filled = 0;
        while (filled < want) {
            const std::uint32_t got =
                input_.IsGood() ? input_.Read(block.data() + have + filled, static_cast<std::uint32_t>(want - filled))
                                : 0;
            if (got == 0) {
                exhausted_ = true;
                break;
            }
            filled += got;
        }
        block.resize(have + filled);
        // Bytes read directly are counted here, because they never pass through the buffer that
        // Refill accounts for.
        consumed_ += filled;
    }
    // The size returned may be below count at the end of input, and the block then holds only the
    // bytes read.
    return block.size();
}
