/*
 * Parses, prints and serialises SocketAddress. set picks ParseIpx or ParseIp from a
 * case-insensitive "ipx:" or an optional "ip:" prefix. Both parsers build the result locally and
 * copy it out only on success, so a failed parse leaves the address unchanged. IP text may be a
 * keyword, a dotted address or a host name for the platform lookup, with an optional decimal port.
 * toString prints IPX numbers in hexadecimal and IP ones as dotted decimal or a keyword; toBytes
 * writes a fixed 20-byte little-endian form.
 */
#include "net/SocketAddress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/NetPlatform.h"
#include "platform/net/Winsock.h"

namespace HNet {

namespace {

// True when the text begins with the lower-case prefix, in any letter case.
bool HasPrefix(const char* text, const char* prefix) {
    // Stops at the end of the prefix. A shorter text fails when its terminator meets a prefix
    // character, and only A–Z are lowered (by adding 32), so "IPX:" matches "ipx:".
    for (; *prefix != '\0'; ++text, ++prefix) {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text + 32) : *text;
        if (c != *prefix) {
            return false;
        }
    }
    return true;
}

constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFFu;
constexpr std::uint32_t kLocalhostAddress = 0x7F000001u;

// A decimal port 0..65535 filling the whole text.
bool ParsePort(const char* text, std::uint16_t* port) {
    // Empty text is rejected, so "host:" fails instead of giving port 0.
    if (*text == '\0') {
        return false;
    }
    std::uint32_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint32_t>(*p - '0');
        // Checked after every digit, so the value never overflows; "65536" fails at its last
        // digit.
        if (value > 0xFFFF) {
            return false;
        }
    }
    *port = static_cast<std::uint16_t>(value);
    return true;
}

bool ParseIpx(const char* rest, SocketAddress* out) {
    // Starts from the IPX broadcast address with port 0, which both broadcast forms keep.
    SocketAddress address(IPXProtocol, Broadcast, 0);
    if (std::strcmp(rest, "broadcast") == 0) {
        *out = address;
        return true;
    }
    if (std::strncmp(rest, "broadcast:", 10) == 0) {
        if (!ParsePort(rest + 10, &address.port)) {
            return false;
        }
        *out = address;
        return true;
    }
    unsigned int b[10] = {};
    int port = 0;
    int consumed = 0;
    // Reads four hex bytes, a colon and six hex bytes, then an optional ":port". %n is not
    // counted, so 10 fields means no port and 11 means one; e.g. "00000001:000000000002:80" gives
    // 11 and port 80.
    const int fields = std::sscanf(rest, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x%n:%d", &b[0], &b[1], &b[2], &b[3], &b[4],
                                   &b[5], &b[6], &b[7], &b[8], &b[9], &consumed, &port);
    if (fields != 10 && fields != 11) {
        return false;
    }
    if (fields == 11 && (port < 0 || port > 0xFFFF)) {
        return false;
    }
    // The four network bytes go high first into netNum[0], the first four node bytes into
    // netNum[1], the last two into the low 16 bits of netNum[2]; netNum[3] is cleared.
    address.netNum[0] = (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    address.netNum[1] = (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7];
    address.netNum[2] = (b[8] << 8) | b[9];
    address.netNum[3] = 0;
    address.port = static_cast<std::uint16_t>(fields == 11 ? port : 0);
    *out = address;
    return true;
}

bool ParseIp(const char* rest, SocketAddress* out) {
    // Text of 256 characters or more is refused so that the copy and its terminator fit in host.
    if (std::strlen(rest) >= 256) {
        return false;
    }
    char host[256];
    std::strcpy(host, rest);
    std::uint16_t port = 0;
    // Only the first colon splits host from port, and the port must be all digits.
    if (char* colon = std::strchr(host, ':'); colon != nullptr) {
        *colon = '\0';
        if (!ParsePort(colon + 1, &port)) {
            return false;
        }
    }
    std::uint32_t ip = 0;
    // The keywords match case-sensitively, unlike the prefixes.
    if (std::strcmp(host, "broadcast") == 0) {
        ip = kBroadcastAddress;
    } else if (std::strcmp(host, "localhost") == 0) {
        ip = kLocalhostAddress;
    } else if (std::strcmp(host, "any") == 0) {
        ip = 0;
    } else if (!platform::net::ParseDottedAddress(host, &ip) && !platform::net::LookUpHost(host, &ip)) {
        return false;
    }
    *out = SocketAddress();
    out->transport = IPProtocol;
    out->port = port;
    out->netNum[0] = ip;
    return true;
}

}  // namespace

SocketAddress::SocketAddress(TransportProtocol transportProtocol, NamedAddress name, std::uint16_t portNumber)
    : transport(transportProtocol), port(portNumber) {
    // For IPX the name is ignored and all four words become all ones; for IP the name chooses
    // netNum[0], with any other name giving 0.
    if (transportProtocol == IPXProtocol) {
        netNum = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        return;
    }
    switch (name) {
        case Localhost:
            netNum[0] = kLocalhostAddress;
            break;
        case Broadcast:
            netNum[0] = kBroadcastAddress;
            break;
        default:
            netNum[0] = 0;
            break;
    }
}

bool SocketAddress::set(const char* text) {
    // Parsing counts as a user of the socket layer for the rest of the run.
    startNetwork();
    // Checked after startNetwork, so even a null text starts the socket layer.
    if (text == nullptr) {
        return false;
    }
    if (HasPrefix(text, "ipx:")) {
        return ParseIpx(text + 4, this);
    }
    // The "ip:" prefix is optional; text without either prefix is parsed as IP.
    if (HasPrefix(text, "ip:")) {
        text += 3;
    }
    return ParseIp(text, this);
}

std::string SocketAddress::toString() const {
    char text[256];
    if (transport == IPXProtocol) {
        // Prints the same colon-separated hex layout that ParseIpx reads, with the port in
        // decimal.
        std::snprintf(text, sizeof text, "IPX:%.2X%.2X%.2X%.2X:%.2X%.2X%.2X%.2X%.2X%.2X:%d", netNum[0] >> 24,
                      (netNum[0] >> 16) & 0xFF, (netNum[0] >> 8) & 0xFF, netNum[0] & 0xFF, netNum[1] >> 24,
                      (netNum[1] >> 16) & 0xFF, (netNum[1] >> 8) & 0xFF, netNum[1] & 0xFF, (netNum[2] >> 8) & 0xFF,
                      netNum[2] & 0xFF, port);
    } else if (netNum[0] == kBroadcastAddress) {
        // Broadcast and 0 are printed as keywords before the dotted form is tried; parsing "any:5"
        // then printing gives "IP:Any:5".
        std::snprintf(text, sizeof text, "IP:Broadcast:%d", port);
    } else if (netNum[0] == 0) {
        std::snprintf(text, sizeof text, "IP:Any:%d", port);
    } else {
        std::snprintf(text, sizeof text, "IP:%u.%u.%u.%u:%d", netNum[0] >> 24, (netNum[0] >> 16) & 0xFF,
                      (netNum[0] >> 8) & 0xFF, netNum[0] & 0xFF, port);
    }
    return text;
}

std::array<std::uint8_t, 20> SocketAddress::toBytes() const {
    std::array<std::uint8_t, 20> bytes{};
    // Every field is written low byte first by shifts, so the result does not depend on host byte
    // order: the transport fills bytes 0–1, the port 2–3 (port 0x1234 gives 0x34, 0x12) and
    // netNum[0..3] bytes 4–19.
    bytes[0] = static_cast<std::uint8_t>(transport);
    bytes[1] = static_cast<std::uint8_t>(transport >> 8);
    bytes[2] = static_cast<std::uint8_t>(port);
    bytes[3] = static_cast<std::uint8_t>(port >> 8);
    for (std::size_t w = 0; w < 4; ++w) {
        for (std::size_t b = 0; b < 4; ++b) {
            bytes[4 + 4 * w + b] = static_cast<std::uint8_t>(netNum[w] >> (8 * b));
        }
    }
    return bytes;
}

}  // namespace HNet
