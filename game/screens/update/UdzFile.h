#pragma once
// UdzFile: the form of every file on the update server: a 32-bit checksum over the rest of the
// file, the inflated size (signed 32-bit, above 0), then a zlib stream; all little-endian.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class UdzFile {
public:
    static constexpr std::size_t kHeaderSize = 8;
    // Deflate expands at most 1032 to 1 (plus its few bytes of framing): a size word above that
    // for the stream it comes with is refused before anything is allocated.
    static constexpr std::uint64_t kMostExpansion = 1032;

    enum class Error { kNone, kTooShort, kChecksum, kBadSize, kTooLarge, kInflate };

    // The transport checksum: for each byte, the sum turned left by one bit plus the byte taken as
    // a signed 8-bit value, all wrapping at 32 bits ("abc" gives 0x000002AB).
    static std::uint32_t Checksum(std::span<const std::uint8_t> bytes);

    // Checks and inflates a whole file into `out` (resized to the inflated size). Refused: fewer
    // than 8 bytes, a checksum that differs, a size word of 0 or below or beyond what the stream
    // can hold, a size above `maxInflated`, and a stream that does not inflate to exactly the
    // size. `out` is left empty on failure.
    static Error Unpack(std::span<const std::uint8_t> file, std::size_t maxInflated, std::vector<std::uint8_t>& out);
    // True for the checksum and size failures (a damaged or foreign download, such as an error
    // page), which a retry may cure; a stream that fails to inflate under a good checksum is not.
    static bool IsTransportError(Error error) { return error != Error::kNone && error != Error::kInflate; }

    // The file for `content` (1 byte to 2^31 - 1 bytes); empty when the content cannot be packed.
    static std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> content);

    static const char* ErrorText(Error error);
};
