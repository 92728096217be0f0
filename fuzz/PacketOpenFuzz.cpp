// Opens arbitrary bytes as a sealed packet (cipher feedback and the 5-byte check) with a fixed
// session cipher, then reads what an opened packet holds; and seals the same bytes as a payload to
// check that a sealed packet always opens again to the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/FuzzTarget.h"
#include "net/BitStream.h"
#include "net/SymmetricCipher.h"

namespace packet_open_fuzz {

namespace {

constexpr std::uint8_t kKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
constexpr std::uint8_t kVector[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

}  // namespace

HALVORN_FUZZ_TARGET(PacketOpenFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1500) {
        return 0;
    }
    // The first byte picks the check size (0..40, sizes past 32 must be refused) and start offset.
    const std::uint32_t digestSize = data[0] % 41;
    const std::uint32_t startOffset = data[0] >> 4;
    std::vector<std::uint8_t> packet(data + 1, data + size);

    {
        HNet::BitStream reader(packet.data(), static_cast<std::uint32_t>(packet.size()), 0);
        HNet::SymmetricCipher cipher(kKey, kVector);
        cipher.setupCounter(static_cast<std::uint32_t>(size), 3, 0, 0);
        if (reader.openPacket(digestSize, startOffset, cipher)) {
            if (reader.getMaxReadBitPosition() + digestSize * 8 != packet.size() * 8) {
                std::abort();
            }
            char text[256];
            (void)reader.getInt(24);
            (void)reader.getString(text);
        }
    }

    HNet::BitStream writer;
    writer.putBits(static_cast<std::uint32_t>(size - 1) * 8, data + 1);
    HNet::SymmetricCipher sender(kKey, kVector);
    sender.setupCounter(9, 9, 0, 0);
    const std::uint32_t start = std::min<std::uint32_t>(startOffset, static_cast<std::uint32_t>(size - 1));
    if (!writer.sealPacket(5, start, sender)) {
        std::abort();
    }
    std::vector<std::uint8_t> sealed(writer.getBuffer(), writer.getBuffer() + writer.getBytePosition());
    HNet::BitStream reader(sealed.data(), static_cast<std::uint32_t>(sealed.size()), 0);
    HNet::SymmetricCipher receiver(kKey, kVector);
    receiver.setupCounter(9, 9, 0, 0);
    if (!reader.openPacket(5, start, receiver) || std::memcmp(sealed.data(), data + 1, size - 1) != 0) {
        std::abort();
    }
    return 0;
}

}  // namespace packet_open_fuzz
