#include "net/PacketStream.h"

#include <algorithm>

namespace HNet {

PacketStream::PacketStream(std::uint32_t readSize) : BitStream(block_, kMaxPacketSize) {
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
        setMaxSizes(size * 8, 0);
    }
    return result;
}

}  // namespace HNet
