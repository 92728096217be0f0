#pragma once
// The subset of Winsock 1.1 that the network library calls, over POSIX datagram sockets. The
// operations, result conventions and error numbers are the Winsock ones (a call that fails returns
// -1 or an invalid handle and leaves its reason for WSAGetLastError); addresses are plain IPv4
// words and ports in host order, so no socket header leaks out of the platform layer.

#include <cstddef>
#include <cstdint>

namespace platform::net {

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;

// Address families as Winsock numbers them.
inline constexpr int kFamilyInet = 2;
inline constexpr int kFamilyIpx = 6;

// WSAGetLastError values the callers tell apart; every other failure is reported as kErrorOther.
inline constexpr int kErrorInterrupted = 10004;
inline constexpr int kErrorWouldBlock = 10035;
inline constexpr int kErrorFamilyNotSupported = 10047;
inline constexpr int kErrorAddressInUse = 10048;
inline constexpr int kErrorNotSocket = 10038;
inline constexpr int kErrorOther = 10022;

// An IPv4 address and port, both in host order (127.0.0.1 is 0x7F000001).
struct InetAddress {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// Start-up and clean-up of the socket layer: a process-wide user count (POSIX needs no start-up,
// the count is kept so that callers can check their pairing). WSAStartup returns 0.
int WSAStartup();
// Removes one user; the count never drops below 0. Returns 0.
int WSACleanup();
int WSAUserCount();

// The reason of the calling thread's last failed call, as a Winsock error number.
int WSAGetLastError();

// Opens a datagram socket. Only kFamilyInet is supported: IPX is not available on this system and
// answers the invalid handle with kErrorFamilyNotSupported, like any other family.
SocketHandle OpenDatagramSocket(int family);
// Closes a valid handle; the invalid handle is ignored.
void CloseSocket(SocketHandle socket);

bool Bind(SocketHandle socket, InetAddress address);
bool GetSocketName(SocketHandle socket, InetAddress* address);
bool SetReceiveBufferSize(SocketHandle socket, int bytes);
bool SetSendBufferSize(SocketHandle socket, int bytes);
bool SetBroadcast(SocketHandle socket, bool enabled);
bool SetNonBlocking(SocketHandle socket, bool enabled);

// Sends one datagram; returns the bytes sent or -1. An interrupted call is retried.
int SendTo(SocketHandle socket, InetAddress to, const void* bytes, std::size_t count);
// Receives one datagram of at most `capacity` bytes (a longer one is cut); returns its size and the
// sender, or -1 (kErrorWouldBlock when nothing waits on a non-blocking socket). Interrupted calls
// are retried.
int ReceiveFrom(SocketHandle socket, InetAddress* from, void* buffer, std::size_t capacity);
// One datagram slot of ReceiveMany: the caller's buffer and capacity; the sender and size read.
struct DatagramSlot {
    void* buffer = nullptr;
    std::size_t capacity = 0;
    InetAddress from;
    std::size_t size = 0;
};
// Receives up to `count` waiting datagrams in one call without waiting; returns how many (fewer
// than `count` means none waits any more), or -1 (kErrorWouldBlock when none waits at all).
int ReceiveMany(SocketHandle socket, DatagramSlot* slots, std::size_t count);

// inet_addr: a dotted IPv4 text ("a.b.c.d") in host order; false for anything else.
bool ParseDottedAddress(const char* text, std::uint32_t* address);
// gethostbyname: the first IPv4 address of a host name (blocks while the resolver works); false
// when the name has no IPv4 address.
bool LookUpHost(const char* name, std::uint32_t* address);

// Random bytes from the operating system, for seeding generators; false when none could be read.
bool ReadSystemRandom(void* buffer, std::size_t count);

}  // namespace platform::net
