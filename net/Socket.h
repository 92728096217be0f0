#pragma once
// A UDP socket bound to one address: opened and configured at construction, closed with the
// object. Sending and receiving answer a NetError code; a socket that failed to open stays invalid
// and fails every call with UnknownError.

#include <cstdint>

#include "net/SocketAddress.h"

namespace HNet {

enum NetError {
    NoError = 0,
    WouldBlock = 2,    // nothing to receive, or the send would block
    UnknownError = 3,  // any other failure
};

class Socket {
public:
    // Opens a socket for the bind address's transport, binds it, sets the receive and send buffer
    // sizes and broadcast, then the blocking mode. Any failure is logged and leaves it invalid
    // (IPX is not available here, so an IPX socket always ends invalid).
    Socket(const SocketAddress& bindAddress, std::uint32_t sendBufferSize, std::uint32_t recvBufferSize,
           bool acceptsBroadcast, bool nonblocking);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool isValid() const { return handle_ >= 0; }
    // The address the socket is bound to (the port chosen by the system when 0 was asked).
    const SocketAddress& getBoundAddress() const { return boundAddress_; }

    // One datagram; only to an address of the socket's own transport (otherwise nothing is sent
    // and the answer is UnknownError).
    NetError sendto(const SocketAddress& address, const std::uint8_t* bytes, std::uint32_t count);
    // One datagram of at most `capacity` bytes (a longer one is cut), with its sender.
    NetError recvfrom(SocketAddress* address, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* size);
    // A slot of recvMany: the caller's buffer and capacity; the sender and size read.
    struct Datagram {
        std::uint8_t* buffer = nullptr;
        std::uint32_t capacity = 0;
        SocketAddress from;
        std::uint32_t size = 0;
    };
    // Up to `count` (at most 64) waiting datagrams in one call, without waiting; `*received` of
    // them filled. Fewer than `count` means none waits any more; WouldBlock when none waited.
    NetError recvMany(Datagram* slots, std::uint32_t count, std::uint32_t* received);

    std::uint64_t getBytesSent() const { return bytesSent_; }
    std::uint64_t getBytesReceived() const { return bytesReceived_; }

private:
    int handle_ = -1;
    std::uint16_t transport_ = IPProtocol;
    SocketAddress boundAddress_;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t bytesReceived_ = 0;
};

}  // namespace HNet
