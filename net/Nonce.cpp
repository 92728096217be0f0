/*
 * Draws, writes, reads and flattens the 8 nonce bytes; on the wire they appear in array order.
 */
#include "net/Nonce.h"

#include "net/BitStream.h"
#include "net/Random.h"

namespace HNet {

Nonce Nonce::random() {
    Nonce nonce;
    Random::readBytes(nonce.data.data(), kSize);
    return nonce;
}

void Nonce::write(BitStream& stream) const { stream.putBits(kSize * 8, data.data()); }

bool Nonce::read(BitStream& stream) { return stream.getBits(kSize * 8, data.data()); }

std::uint64_t Nonce::asU64() const {
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < kSize; ++i) {
        // Byte 0 is the lowest: bytes 01 00 00 00 00 00 00 00 give 1, and 00 01 00 00 00 00 00 00
        // give 256.
        value |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    }
    return value;
}

}  // namespace HNet
