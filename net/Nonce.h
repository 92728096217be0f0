#pragma once
// An 8-byte random value that names one side of a handshake; 64 bits on the wire.

#include <array>
#include <cstdint>

namespace HNet {

class BitStream;

struct Nonce {
    static constexpr std::uint32_t kSize = 8;
    std::array<std::uint8_t, kSize> data{};

    // A fresh value from the random source.
    static Nonce random();
    void write(BitStream& stream) const;
    // False (and the stream's error flag) when the stream ran out.
    bool read(BitStream& stream);
    // The bytes as a little-endian number, for tables.
    std::uint64_t asU64() const;

    bool operator==(const Nonce& other) const = default;
};

}  // namespace HNet
