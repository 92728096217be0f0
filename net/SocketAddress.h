#pragma once
// A network address: transport (IP or IPX), port and four network words, with its text forms.

#include <array>
#include <cstdint>
#include <string>

namespace HNet {

enum TransportProtocol : std::uint16_t {
    IPProtocol = 0,
    IPXProtocol = 1,
};

// Addresses that can be named without a text.
enum NamedAddress : std::uint32_t {
    Any = 0,         // 0.0.0.0
    Localhost = 1,   // 127.0.0.1
    Broadcast = 2,   // 255.255.255.255
    AnyAddress = 3,  // 0.0.0.0
};

struct SocketAddress {
    // IP: netNum[0] is the IPv4 address in host order (127.0.0.1 is 0x7F000001), the rest 0.
    // IPX: the 4-byte network number big-endian in netNum[0], node bytes 0-3 in netNum[1] and
    // node bytes 4-5 in the low half of netNum[2].
    std::uint16_t transport = IPProtocol;
    std::uint16_t port = 0;  // host order
    std::array<std::uint32_t, 4> netNum{};

    SocketAddress() = default;
    // A named address; for IPX every network word is 0xFFFFFFFF whatever the name.
    SocketAddress(TransportProtocol transport, NamedAddress name, std::uint16_t port);

    // Parses "[ip:]host[:port]" (host: broadcast, localhost, any, dotted digits or a name that is
    // looked up) or "ipx:broadcast[:port]" / "ipx:NNNNNNNN:NNNNNNNNNNNN[:port]" (hex). A failed
    // parse answers false and leaves the address unchanged. Looking up a name blocks.
    bool set(const char* text);
    // "IP:127.0.0.1:28000", "IP:Any:0", "IP:Broadcast:5" or "IPX:<net>:<node>:<port>".
    std::string toString() const;

    // The 20-byte form (transport, port, four words; each little-endian), for hashing an address.
    std::array<std::uint8_t, 20> toBytes() const;

    bool operator==(const SocketAddress& other) const = default;
};

}  // namespace HNet
