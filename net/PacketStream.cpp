/*
 * Sizes the inherited bit stream over the member block. Reads are capped at readSize bytes and
 * writes at 1500. restart clears only the bytes a previous packet reached before resetting.
 */
#include "net/PacketStream.h"

#include <algorithm>
#include <cstring>

namespace HNet {

PacketStream::PacketStream(std::uint32_t readSize) : BitStream(block_, kMaxPacketSize) {
    // A readSize above the block is capped, e.g. 4000 gives a read limit of 1500 * 8 = 12000 bits.
    setMaxSizes(std::min(readSize, kMaxPacketSize) * 8, kMaxPacketSize * 8);
}

void PacketStream::restart(std::uint32_t readSize) {
    // Bits are rounded up to bytes: a highest position of 12 bits clears (12 + 7) / 8 = 2 bytes.
    const std::uint32_t used = std::min((getHighestBitPosition() + 7) / 8, kMaxPacketSize);
    std::memset(block_, 0, used);
    reset();
    highWater_ = 0;
    setMaxSizes(std::min(readSize, kMaxPacketSize) * 8, kMaxPacketSize * 8);
}

NetError PacketStream::sendDatagram(Socket& socket, const SocketAddress& address) {
    return socket.sendto(address, block_, std::min(getBytePosition(), kMaxPacketSize));
}

NetError PacketStream::receiveDatagram(Socket& socket, SocketAddress* from) {
    std::uint32_t size = 0;
    const NetError result = socket.recvfrom(from, block_, kMaxPacketSize, &size);
    if (result == NoError) {
        reset();
        // The received bytes count as reached, so that a restart clears them.
        highWater_ = std::max(highWater_, std::min(size, kMaxPacketSize) * 8);
        // A write limit of 0 leaves a received packet readable only.
        setMaxSizes(size * 8, 0);
    }
    return result;
}

}  // namespace HNet
