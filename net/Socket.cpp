/*
 * Implements the UDP socket over the platform layer's socket calls. The constructor opens, binds
 * and configures a handle, and any failure closes it and sets the handle to -1, which every later
 * call checks first. startNetwork in the constructor is balanced by stopNetwork in the destructor,
 * which runs even for an invalid socket. Send and receive failures become WouldBlock or
 * UnknownError from the last platform error, and only the failures other than WouldBlock are
 * logged. The byte counters grow only on success.
 */
#include "net/Socket.h"

#include <algorithm>
#include <new>

#include "net/NetLog.h"
#include "net/NetPlatform.h"
#include "platform/net/Winsock.h"

namespace HNet {

namespace pn = platform::net;

namespace {

// Reads the platform's last socket error, so it is called straight after the failing call. Only
// the would-block code becomes WouldBlock; every other code becomes UnknownError.
NetError LastError() { return pn::WSAGetLastError() == pn::kErrorWouldBlock ? WouldBlock : UnknownError; }

}  // namespace

Socket::Socket(const SocketAddress& bindAddress, std::uint32_t sendBufferSize, std::uint32_t recvBufferSize,
               bool acceptsBroadcast, bool nonblocking)
    : transport_(bindAddress.transport), boundAddress_(bindAddress) {
    // Runs before any socket call; the destructor's stopNetwork balances it even when construction
    // fails.
    startNetwork();
    if (bindAddress.transport == IPProtocol) {
        handle_ = pn::OpenDatagramSocket(pn::kFamilyInet);
    } else if (bindAddress.transport == IPXProtocol) {
        handle_ = pn::OpenDatagramSocket(pn::kFamilyIpx);
    } else {
        HNET_LOG("LogNetBase", "Attempted to create a socket bound to an invalid transport.");
    }
    // Covers both a failed open and the invalid-transport branch, where handle_ keeps its initial
    // -1.
    if (handle_ < 0) {
        if (bindAddress.transport == IPXProtocol) {
            HNET_LOG("LogNetBase", "Attempted to create a socket bound to an invalid transport.");
        }
        handle_ = -1;
        return;
    }
    bool ok = pn::Bind(handle_, pn::InetAddress{bindAddress.netNum[0], bindAddress.port});
    if (ok) {
        pn::InetAddress bound{};
        // Reads the bound address back, so a requested port of 0 becomes the port the system
        // chose, as getBoundAddress reports.
        if (pn::GetSocketName(handle_, &bound)) {
            boundAddress_.netNum[0] = bound.address;
            boundAddress_.port = bound.port;
        }
        HNET_LOG("LogNetBase", "Socket created - bound to address: %s", boundAddress_.toString().c_str());
        // Each setting is applied only if the previous step succeeded; ok carries the first
        // failure to the shared close below.
        ok = pn::SetReceiveBufferSize(handle_, static_cast<int>(recvBufferSize));
        if (ok) {
            HNET_LOG("LogNetBase", "UDP receive buffer size set to %u.", recvBufferSize);
            ok = pn::SetSendBufferSize(handle_, static_cast<int>(sendBufferSize));
            if (ok) {
                HNET_LOG("LogNetBase", "UDP send buffer size set to %u.", sendBufferSize);
                ok = pn::SetBroadcast(handle_, acceptsBroadcast);
            } else {
                HNET_LOG("LogNetBase", "Error: unable to set the send buffer size on UDP socket.");
            }
        } else {
            HNET_LOG("LogNetBase", "Error: unable to set the receive buffer size on UDP socket.");
        }
    } else {
        HNET_LOG("LogNetBase", "Failed to bind socket to address: %s", bindAddress.toString().c_str());
    }
    if (!ok) {
        HNET_LOG("LogNetBase", "Error: unable to set broadcast mode on UDP socket.");
        HNET_LOG("LogNetBase", "Error prevented successful initialization of UDP.");
        pn::CloseSocket(handle_);
        handle_ = -1;
        return;
    }
    // The blocking mode is set last; a failure here also closes the handle and leaves the socket
    // invalid.
    if (!pn::SetNonBlocking(handle_, nonblocking)) {
        HNET_LOG("LogNetBase", "Error prevented successful initialization of UDP.");
        pn::CloseSocket(handle_);
        handle_ = -1;
        return;
    }
    HNET_LOG("LogNetBase", "UDP socket non-blocking IO set.  UDP socket initialized.");
}

// Closes only a valid handle but always calls stopNetwork, matching the startNetwork that every
// constructor makes.
Socket::~Socket() {
    if (handle_ >= 0) {
        pn::CloseSocket(handle_);
    }
    stopNetwork();
}

NetError Socket::sendto(const SocketAddress& address, const std::uint8_t* bytes, std::uint32_t count) {
    // A closed socket, or an address of another transport, is refused before any system call and
    // leaves the counter unchanged.
    if (handle_ < 0 || address.transport != transport_) {
        return UnknownError;
    }
    if (pn::SendTo(handle_, pn::InetAddress{address.netNum[0], address.port}, bytes, count) < 0) {
        const NetError error = LastError();
        if (error != WouldBlock) {
            HNET_LOG("LogNetBase", "Socket::sendto - error %d", pn::WSAGetLastError());
        }
        return error;
    }
    // Adds the requested count once SendTo has not failed.
    bytesSent_ += count;
    return NoError;
}

NetError Socket::recvMany(Datagram* slots, std::uint32_t count, std::uint32_t* received) {
    *received = 0;
    if (handle_ < 0) {
        return UnknownError;
    }
    // Room for the most slots, but only those asked for are made: a pass usually asks for few.
    union RawSlots {
        // The empty constructor leaves the 64 platform slots unconstructed; only the first count
        // of them are built with placement new below.
        RawSlots() {}
        pn::DatagramSlot slot[64];
    } storage;
    pn::DatagramSlot* const raw = storage.slot;
    // Requests above 64 are clamped so the loop never writes past the storage; caller slots beyond
    // the first 64 are left untouched.
    count = std::min<std::uint32_t>(count, 64);
    for (std::uint32_t i = 0; i < count; ++i) {
        new (&raw[i]) pn::DatagramSlot();
        raw[i].buffer = slots[i].buffer;
        raw[i].capacity = slots[i].capacity;
    }
    const int got = pn::ReceiveMany(handle_, raw, count);
    if (got < 0) {
        const NetError error = LastError();
        if (error != WouldBlock) {
            HNET_LOG("LogNetBase", "Socket::recvMany - error %d", pn::WSAGetLastError());
        }
        return error;
    }
    for (int i = 0; i < got; ++i) {
        slots[i].from = SocketAddress();
        slots[i].from.transport = IPProtocol;
        slots[i].from.port = raw[i].from.port;
        slots[i].from.netNum[0] = raw[i].from.address;
        // A reported size above the caller's capacity is clamped: capacity 512 and a raw size of
        // 600 give size 512, and 512 is added to the counter.
        slots[i].size = static_cast<std::uint32_t>(std::min<std::size_t>(raw[i].size, slots[i].capacity));
        bytesReceived_ += slots[i].size;
    }
    *received = static_cast<std::uint32_t>(got);
    return NoError;
}

NetError Socket::recvfrom(SocketAddress* address, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* size) {
    if (handle_ < 0) {
        return UnknownError;
    }
    pn::InetAddress from{};
    const int received = pn::ReceiveFrom(handle_, &from, buffer, capacity);
    if (received < 0) {
        const NetError error = LastError();
        if (error != WouldBlock) {
            HNET_LOG("LogNetBase", "Socket::recvfrom - error %d", pn::WSAGetLastError());
        }
        return error;
    }
    // The address and size outputs are optional; null skips them, but the byte counter still
    // grows.
    if (address != nullptr) {
        *address = SocketAddress();
        address->transport = IPProtocol;
        address->port = from.port;
        address->netNum[0] = from.address;
    }
    if (size != nullptr) {
        *size = static_cast<std::uint32_t>(received);
    }
    bytesReceived_ += static_cast<std::uint32_t>(received);
    return NoError;
}

}  // namespace HNet
