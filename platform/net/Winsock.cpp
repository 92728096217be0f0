/*
 * Maps the Winsock-style calls onto POSIX IPv4 datagram sockets. Every failing call goes through
 * Fail, which turns errno into a Winsock number in a per-thread slot that WSAGetLastError reads.
 * Addresses cross between the host-order InetAddress and the network-order sockaddr_in only in
 * ToSockaddr and FromSockaddr. Start-up and clean-up only move a counter; send and receive calls
 * retry when a signal interrupts them.
 */
#include "platform/net/Winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::net {

namespace {

// WSAStartup calls not yet matched by WSACleanup; relaxed order because the count guards no other
// data.
constinit std::atomic<int> g_users{0};
// Per thread, so a failure on one thread never shows up in another thread's WSAGetLastError.
thread_local int t_lastError = 0;

int ToWinsockError(int error) {
    switch (error) {
        // Where EWOULDBLOCK equals EAGAIN a second case label would be a duplicate, hence the
        // guard.
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return kErrorWouldBlock;
        case EINTR:
            return kErrorInterrupted;
        case EAFNOSUPPORT:
            return kErrorFamilyNotSupported;
        case EADDRINUSE:
            return kErrorAddressInUse;
        case EBADF:
        case ENOTSOCK:
            return kErrorNotSocket;
        // Every errno not listed, such as ECONNREFUSED, becomes kErrorOther.
        default:
            return kErrorOther;
    }
}

// Must run right after the failing call, before anything else can change errno; returns false so
// callers can write return Fail().
bool Fail() {
    t_lastError = ToWinsockError(errno);
    return false;
}

sockaddr_in ToSockaddr(InetAddress address) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(address.port);
    out.sin_addr.s_addr = htonl(address.address);
    return out;
}

InetAddress FromSockaddr(const sockaddr_in& in) { return InetAddress{ntohl(in.sin_addr.s_addr), ntohs(in.sin_port)}; }

bool SetIntOption(SocketHandle socket, int option, int value) {
    if (setsockopt(socket, SOL_SOCKET, option, &value, sizeof value) != 0) {
        return Fail();
    }
    return true;
}

}  // namespace

int WSAStartup() {
    g_users.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

int WSACleanup() {
    int users = g_users.load(std::memory_order_relaxed);
    // Decrements only while the count is positive; a failed exchange reloads users and retries, so
    // racing clean-ups cannot take it below 0.
    while (users > 0 && !g_users.compare_exchange_weak(users, users - 1, std::memory_order_relaxed)) {}
    return 0;
}

int WSAUserCount() { return g_users.load(std::memory_order_relaxed); }

int WSAGetLastError() { return t_lastError; }

SocketHandle OpenDatagramSocket(int family) {
    if (family != kFamilyInet) {
        t_lastError = kErrorFamilyNotSupported;
        return kInvalidSocket;
    }
    // SOCK_CLOEXEC keeps the socket out of any program started through exec.
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        Fail();
        return kInvalidSocket;
    }
    return handle;
}

void CloseSocket(SocketHandle socket) {
    if (socket != kInvalidSocket) {
        ::close(socket);
    }
}

bool Bind(SocketHandle socket, InetAddress address) {
    const sockaddr_in in = ToSockaddr(address);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0) {
        return Fail();
    }
    return true;
}

bool GetSocketName(SocketHandle socket, InetAddress* address) {
    sockaddr_in in{};
    socklen_t length = sizeof in;
    // A name of another family counts as a failure as well.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&in), &length) != 0 || in.sin_family != AF_INET) {
        return Fail();
    }
    *address = FromSockaddr(in);
    return true;
}

bool SetReceiveBufferSize(SocketHandle socket, int bytes) { return SetIntOption(socket, SO_RCVBUF, bytes); }
bool SetSendBufferSize(SocketHandle socket, int bytes) { return SetIntOption(socket, SO_SNDBUF, bytes); }
bool SetBroadcast(SocketHandle socket, bool enabled) { return SetIntOption(socket, SO_BROADCAST, enabled ? 1 : 0); }

bool SetNonBlocking(SocketHandle socket, bool enabled) {
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0) {
        return Fail();
    }
    // Keeps the other status flags and changes only O_NONBLOCK.
    const int wanted = enabled ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(socket, F_SETFL, wanted) != 0) {
        return Fail();
    }
    return true;
}

int SendTo(SocketHandle socket, InetAddress to, const void* bytes, std::size_t count) {
    const sockaddr_in in = ToSockaddr(to);
    for (;;) {
        const ssize_t sent =
            ::sendto(socket, bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&in), sizeof in);
        if (sent >= 0) {
            return static_cast<int>(sent);
        }
        if (errno != EINTR) {
            Fail();
            return -1;
        }
    }
}

int ReceiveFrom(SocketHandle socket, InetAddress* from, void* buffer, std::size_t capacity) {
    for (;;) {
        sockaddr_in in{};
        socklen_t length = sizeof in;
        const ssize_t received = ::recvfrom(socket, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&in), &length);
        if (received >= 0) {
            if (from != nullptr) {
                *from = in.sin_family == AF_INET ? FromSockaddr(in) : InetAddress{};
            }
            return static_cast<int>(received);
        }
        if (errno != EINTR) {
            Fail();
            return -1;
        }
    }
}

int ReceiveMany(SocketHandle socket, DatagramSlot* slots, std::size_t count) {
    constexpr std::size_t kMaxSlots = 64;
    // At most 64 datagrams per call; slots past that are left untouched, and the return value says
    // how many were filled.
    count = std::min(count, kMaxSlots);
    // Only the slots asked for are set up: a pass usually asks for few.
    mmsghdr messages[kMaxSlots];
    iovec vectors[kMaxSlots];
    sockaddr_in senders[kMaxSlots];
    // Every field the call reads is set (the sender's address is the kernel's to fill): a pass
    // runs for every packet, so nothing more is cleared.
    for (std::size_t i = 0; i < count; ++i) {
        vectors[i] = {slots[i].buffer, slots[i].capacity};
        msghdr& header = messages[i].msg_hdr;
        header.msg_name = &senders[i];
        header.msg_namelen = sizeof senders[i];
        header.msg_iov = &vectors[i];
        header.msg_iovlen = 1;
        header.msg_control = nullptr;
        header.msg_controllen = 0;
        header.msg_flags = 0;
        messages[i].msg_len = 0;
    }
    for (;;) {
        // MSG_DONTWAIT makes this call non-blocking even on a blocking socket; with nothing
        // waiting it fails with EAGAIN, reported as kErrorWouldBlock.
        const int received = ::recvmmsg(socket, messages, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
        if (received >= 0) {
            for (int i = 0; i < received; ++i) {
                const bool inet =
                    messages[i].msg_hdr.msg_namelen >= sizeof(sockaddr_in) && senders[i].sin_family == AF_INET;
                slots[i].from = inet ? FromSockaddr(senders[i]) : InetAddress{};
                slots[i].size = messages[i].msg_len;
            }
            return received;
        }
        if (errno != EINTR) {
            Fail();
            return -1;
        }
    }
}

bool ParseDottedAddress(const char* text, std::uint32_t* address) {
    in_addr in{};
    // inet_pton accepts only full four-part dotted decimal and returns 1 on success, so "10.1" is
    // rejected.
    if (text == nullptr || ::inet_pton(AF_INET, text, &in) != 1) {
        return false;
    }
    *address = ntohl(in.s_addr);
    return true;
}

bool LookUpHost(const char* name, std::uint32_t* address) {
    if (name == nullptr || *name == '\0') {
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // SOCK_DGRAM keeps each address from appearing once per socket type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &results) != 0 || results == nullptr) {
        return false;
    }
    bool found = false;
    for (const addrinfo* r = results; r != nullptr; r = r->ai_next) {
        // The first IPv4 entry in the resolver's order wins.
        if (r->ai_family == AF_INET && r->ai_addrlen >= sizeof(sockaddr_in)) {
            *address = ntohl(reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr.s_addr);
            found = true;
            break;
        }
    }
    ::freeaddrinfo(results);
    return found;
}

bool ReadSystemRandom(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // getrandom may return fewer bytes than asked; the loop advances past what arrived until
        // all are filled.
        const ssize_t got = ::getrandom(out, count, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        out += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace platform::net
