/*
 * Reads and writes the update server's packed file. Pack deflates at best compression behind an
 * 8-byte header, then writes the size word and the checksum over everything after the checksum
 * word. Unpack checks checksum, size and cap in that order before it allocates and inflates.
 * Checksum is the rotate-and-add sum both directions share.
 */
#include "game/screens/update/UdzFile.h"

#include <zlib.h>

#include <limits>

namespace {

// For example, the bytes 01 02 03 04 read as 0x04030201.
std::uint32_t ReadLittle32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void WriteLittle32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace

std::uint32_t UdzFile::Checksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    for (const std::uint8_t b : bytes) {
        // The byte is sign-extended, so 0xFF adds 0xFFFFFFFF, which subtracts 1, rather than
        // adding 255.
        const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(b)));
        sum = ((sum << 1) | (sum >> 31)) + value;
    }
    return sum;
}

UdzFile::Error UdzFile::Unpack(std::span<const std::uint8_t> file, std::size_t maxInflated,
                               std::vector<std::uint8_t>& out) {
    // `out` keeps its bytes until the inflate, so a caller's buffer of the right size is reused
    // without being cleared first.
    const auto refuse = [&out](Error error) {
        out.clear();
        return error;
    };
    if (file.size() < kHeaderSize) {
        return refuse(Error::kTooShort);
    }
    // The checksum covers the size word as well as the stream, so a damaged size is caught before
    // it is used.
    if (Checksum(file.subspan(4)) != ReadLittle32(file.data())) {
        return refuse(Error::kChecksum);
    }
    // Read as signed, so words of 0x80000000 and above are negative and are refused along with 0.
    // For example, a 100-byte stream allows at most 103200 bytes.
    const auto size = static_cast<std::int32_t>(ReadLittle32(file.data() + 4));
    const std::uint64_t streamBytes = file.size() - kHeaderSize;
    if (size <= 0 || static_cast<std::uint64_t>(size) > streamBytes * kMostExpansion) {
        return refuse(Error::kBadSize);
    }
    if (static_cast<std::uint64_t>(size) > maxInflated) {
        return refuse(Error::kTooLarge);
    }
    out.resize(static_cast<std::size_t>(size));
    // uncompress gets exactly `size` bytes of room. Longer output makes it fail, and shorter
    // output leaves `inflated` below `size`; both are refused.
    uLongf inflated = static_cast<uLongf>(size);
    const int code = uncompress(out.data(), &inflated, file.data() + kHeaderSize, static_cast<uLong>(streamBytes));
    if (code != Z_OK || inflated != static_cast<uLongf>(size)) {
        return refuse(Error::kInflate);
    }
    return Error::kNone;
}

std::vector<std::uint8_t> UdzFile::Pack(std::span<const std::uint8_t> content) {
    // Empty content is refused because Unpack rejects a size of 0. Content above INT32_MAX cannot
    // fit the signed size word.
    if (content.empty() || content.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return {};
    }
    // compressBound gives the worst case, and the buffer is cut to the real length once deflate
    // has run.
    uLongf packed = compressBound(static_cast<uLong>(content.size()));
    std::vector<std::uint8_t> file(kHeaderSize + packed);
    if (compress2(file.data() + kHeaderSize, &packed, content.data(), static_cast<uLong>(content.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    file.resize(kHeaderSize + packed);
    // The size word goes in before the checksum, which covers it.
    WriteLittle32(file.data() + 4, static_cast<std::uint32_t>(content.size()));
    WriteLittle32(file.data(), Checksum(std::span<const std::uint8_t>(file).subspan(4)));
    return file;
}

const char* UdzFile::ErrorText(Error error) {
    switch (error) {
        case Error::kNone:
            return "none";
        case Error::kTooShort:
            return "shorter than its header";
        case Error::kChecksum:
            return "checksum differs";
        case Error::kBadSize:
            return "size word out of range";
        case Error::kTooLarge:
            return "inflated size above the cap";
        case Error::kInflate:
            return "stream does not inflate to its size";
    }
    // Values outside the enumeration get "unknown".
    return "unknown";
}
