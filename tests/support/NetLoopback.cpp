/*
 * Builds the network test fixtures: registering test connection classes, the callbacks of the
 * recording connection, an accepting and a connecting interface driven by a manual clock, and a
 * bit writer, a bit reader and a bare socket for packets laid out by hand. The pair only moves
 * when Pump is called: each pass drains and processes the server, then the client, then advances
 * the clock, so timeouts and resends follow the test's passes and not wall time. BitWriter and
 * BitReader both put bit k of the stream at bit k % 8 of byte k / 8, so each reads back what the
 * other writes.
 */
#include "tests/support/NetLoopback.h"

#include <memory>

#include "net/PacketStream.h"

namespace halvorn::test {

// A class already found is returned as it is, so repeated registration of the same name adds
// nothing; initialize() runs only after a new class is added.
HNet::NetClassRep* RegisterConnectionClass(const char* name, HNet::NetClassRep::CreateFunction create) {
    if (HNet::NetClassRep* found = HNet::NetClassRep::findClass(name); found != nullptr) {
        return found;
    }
    HNet::NetClassRep* rep =
        HNet::NetClassRep::registerClass(name, HNet::NetClassGroupGameMask, HNet::NetClassTypeNone, 0, create);
    HNet::NetClassRep::initialize();
    return rep;
}

// A null message is stored as empty text. Both end callbacks write the same endReason and endText,
// so a later end overwrites an earlier one.
void LoopbackConnection::onHandshakeEnded(std::uint32_t reason, const char* message) {
    handshakeEnded = true;
    endReason = reason;
    endText = message != nullptr ? message : "";
}

void LoopbackConnection::onConnectionEnded(std::uint32_t reason, const char* message) {
    connectionEnded = true;
    endReason = reason;
    endText = message != nullptr ? message : "";
}

void LoopbackConnection::onEstablished() {
    // The base runs first, so the flag turns true only once its own work is done.
    NetConnection::onEstablished();
    established = true;
}

HNet::AsymmetricKey* TestServerKey() {
    // A function-local static is built once on first call, so every pair in the process shares one
    // key.
    static const HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
    return key.get();
}

NetLoopbackPair::NetLoopbackPair(Options options) {
    LoopbackConnection::registerClass();
    // Port 0 leaves the choice to the system, so each interface gets a port of its own;
    // serverAddress() and clientAddress() read the ports actually bound.
    const HNet::SocketAddress loopback(HNet::IPProtocol, HNet::Localhost, 0);
    server = new HNet::NetInterface(loopback);
    server->setAllowsConnections(true);
    server->setPrivateKey(TestServerKey());
    server->setPuzzleDifficulty(options.puzzleDifficulty);
    client = new HNet::NetInterface(loopback);
    client->setAllowsConnections(false);
    if (options.pinServerKey) {
        client->setPinnedServerKey(TestServerKey()->getPublicKey().bytes());
    }
}

NetLoopbackPair::~NetLoopbackPair() {
    // Releases the client's reference before the server's.
    client = nullptr;
    server = nullptr;
}

// What the client sends during this pass is received by the server on the next pass, since the
// server was pumped first.
void NetLoopbackPair::Pump(std::uint32_t stepMs) {
    if (server) {
        server->receivePackets();
        server->processConnections();
    }
    if (client) {
        client->receivePackets();
        client->processConnections();
    }
    clock.Advance(stepMs);
}

// done is checked before every pump and once more after the last one, so with the defaults it is
// polled up to 2001 times over 20 seconds of test clock.
bool NetLoopbackPair::PumpUntil(const std::function<bool()>& done, std::uint32_t maxPasses, std::uint32_t stepMs) {
    for (std::uint32_t i = 0; i < maxPasses; ++i) {
        if (done()) {
            return true;
        }
        Pump(stepMs);
    }
    return done();
}

// Loss is set on a only, and b gets zero loss; latency is set on both ends.
void SimulateConditions(HNet::NetConnection& a, HNet::NetConnection& b, float loss, std::uint32_t latency) {
    a.setSimulatedNetParams(loss, latency);
    b.setSimulatedNetParams(0.0f, latency);
}

// --- Hand-laid bits ---------------------------------------------------------------------------

BitWriter& BitWriter::Bits(std::uint64_t value, std::uint32_t count) {
    // Bits(5, 3) from an empty writer sets bits 0 and 2 of byte 0 (0x05); a following Flag(true)
    // sets bit 3, giving 0x0D.
    for (std::uint32_t i = 0; i < count; ++i, ++bits_) {
        // A byte is added whenever the next bit crosses into it, so bytes_ always holds bits_
        // rounded up to whole bytes, with unset bits zero.
        if (bits_ / 8 >= bytes_.size()) {
            bytes_.push_back(0);
        }
        if (((value >> i) & 1) != 0) {
            bytes_[bits_ / 8] = static_cast<std::uint8_t>(bytes_[bits_ / 8] | (1u << (bits_ % 8)));
        }
    }
    return *this;
}

BitWriter& BitWriter::Bytes(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        Bits(b, 8);
    }
    return *this;
}

BitWriter& BitWriter::Align() {
    while (bits_ % 8 != 0) {
        Bits(0, 1);
    }
    return *this;
}

BitWriter& BitWriter::PlainString(const std::string& text) {
    Flag(false);  // no prefix shared with an earlier string
    Flag(false);  // not Huffman-coded
    Bits(text.size(), 8);
    return Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

BitWriter& BitWriter::ByteBufferField(std::span<const std::uint8_t> bytes) {
    // A 10-bit size, then the bytes at the current bit position with no alignment first.
    Bits(bytes.size(), 10);
    return Bytes(bytes);
}

std::uint64_t BitReader::Bits(std::uint32_t count) {
    // More than 64 bits cannot fit the result: sets overrun and returns 0 without moving.
    if (count > 64) {
        overrun = true;
        return 0;
    }
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < count; ++i, ++pos_) {
        // Running out sets overrun and returns 0; pos_ stays moved past any bits already read in
        // this call.
        if (pos_ / 8 >= bytes_.size()) {
            overrun = true;
            return 0;
        }
        value |= static_cast<std::uint64_t>((bytes_[pos_ / 8] >> (pos_ % 8)) & 1) << i;
    }
    return value;
}

std::vector<std::uint8_t> BitReader::Bytes(std::uint32_t count) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each byte is 8 bits from the current position, aligned or not; bytes past the end come
        // out as 0 with overrun set.
        out.push_back(static_cast<std::uint8_t>(Bits(8)));
    }
    return out;
}

// --- A peer played by hand --------------------------------------------------------------------

RawPeer::RawPeer() : socket_(HNet::SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 32768, 32768, false, true) {}

void RawPeer::Send(const HNet::SocketAddress& to, std::span<const std::uint8_t> bytes) {
    socket_.sendto(to, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::vector<std::uint8_t> RawPeer::Receive(HNet::SocketAddress* from) {
    // The buffer is sized for the largest packet, then cut to the size actually received.
    std::vector<std::uint8_t> buffer(HNet::PacketStream::kMaxPacketSize);
    std::uint32_t size = 0;
    HNet::SocketAddress sender;
    // Any error from recvfrom, including no datagram waiting, yields an empty vector and leaves
    // `from` untouched.
    if (socket_.recvfrom(&sender, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &size) != HNet::NoError) {
        return {};
    }
    if (from != nullptr) {
        *from = sender;
    }
    buffer.resize(size);
    return buffer;
}

}  // namespace halvorn::test
