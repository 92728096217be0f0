#pragma once
// The fixed Huffman code of the network library's strings, built once per process from a table of
// 256 character frequencies, so that both ends of a connection have the same code.

#include <array>
#include <cstdint>

namespace HNet {

class HuffmanCode {
public:
    // The code, built on first use and kept (thread-safe first use).
    static const HuffmanCode& instance();

    // A character's code: `bits` holds the decisions from the root, the first in bit 0, so that
    // putInt(bits, length) lays them down first decision first. length is 1..32.
    struct Code {
        std::uint32_t bits = 0;
        std::uint8_t length = 0;
    };
    const Code& code(std::uint8_t c) const { return codes_[c]; }

    // Tree walk for decoding: node 0 is the root; child(n, bit) is either another node
    // (non-negative) or a leaf, given as -1 - character.
    std::int32_t child(std::int32_t node, bool bit) const { return nodes_[static_cast<std::size_t>(node)][bit]; }

    // The frequency of each byte value that the code is built from.
    static const std::array<std::uint16_t, 256>& frequencies();

private:
    HuffmanCode();
    std::array<Code, 256> codes_{};
    std::array<std::array<std::int32_t, 2>, 255> nodes_{};
};

}  // namespace HNet
