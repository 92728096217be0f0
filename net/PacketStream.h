#pragma once
// A bit stream over its own datagram-sized block that sends and receives whole datagrams.

#include <cstdint>

#include "net/BitStream.h"
#include "net/Socket.h"

namespace HNet {

class PacketStream : public BitStream {
public:
    static constexpr std::uint32_t kMaxPacketSize = 1500;

    // Reads up to readSize bytes (at most 1500) and writes up to 1500.
    explicit PacketStream(std::uint32_t readSize = kMaxPacketSize);
    ~PacketStream() override = default;

    // Makes the stream what a new one of that read size is (zero bytes, position 0, no error, no
    // string memory), clearing only the bytes up to the furthest position it reached: a stream
    // kept for the packets of a connection costs no clearing of its whole block per packet.
    void restart(std::uint32_t readSize);

    // Sends the bytes from the start up to the position rounded up to a whole byte.
    NetError sendDatagram(Socket& socket, const SocketAddress& address);
    // Receives one datagram into the block; on success the stream reads exactly its bytes
    // (position 0, error cleared, nothing writable). Answers the socket's result.
    NetError receiveDatagram(Socket& socket, SocketAddress* from);

private:
    std::uint8_t block_[kMaxPacketSize] = {};
};

}  // namespace HNet
