#pragma once
// Network fixtures shared by the network tests: the injected clock, a loopback pair (an accepting
// interface and a client interface in one process on 127.0.0.1, each on its own port), a test
// connection class that records how its handshake and life ended, simulated loss and latency on a
// pair of connections, and an independent bit writer and reader (least significant bit first) for
// packets laid out by hand from the field lists.
//
// Handshakes here run at puzzle difficulty 0 unless a test asks for more, so tests stay fast.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "net/AsymmetricKey.h"
#include "net/NetClassRep.h"
#include "net/NetConnection.h"
#include "net/NetInterface.h"
#include "net/Socket.h"
#include "platform/net/TickClock.h"

namespace halvorn::test {

// The injected clock of the network tests: every interface reads it through the platform clock.
using NetTestClock = platform::net::ManualTickClock;

// Registers a connection class under `name` once (creatable by name from a connect request) and
// returns its record; later calls answer the same record.
HNet::NetClassRep* RegisterConnectionClass(const char* name, HNet::NetClassRep::CreateFunction create);
template <class T>
HNet::NetClassRep* RegisterConnectionClass(const char* name) {
    return RegisterConnectionClass(name, [] { return static_cast<HNet::Object*>(new T()); });
}

// A connection of class group 0 that remembers its end.
class LoopbackConnection : public HNet::NetConnection {
public:
    static constexpr const char* kClassName = "LoopbackConnection";
    static HNet::NetClassRep* registerClass() { return RegisterConnectionClass<LoopbackConnection>(kClassName); }

    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass(kClassName); }
    std::uint32_t classGroup() const override { return HNet::NetClassGroupGame; }
    void onHandshakeEnded(std::uint32_t reason, const char* message) override;
    void onConnectionEnded(std::uint32_t reason, const char* message) override;
    void onEstablished() override;

    bool established = false;
    bool handshakeEnded = false;
    bool connectionEnded = false;
    std::uint32_t endReason = 0xFFFFFFFFu;
    std::string endText;
};

// The process-wide server key of the tests (made once; 32 bytes, a 256-bit curve).
HNet::AsymmetricKey* TestServerKey();

// Two interfaces on 127.0.0.1: `server` allows connections, holds TestServerKey() and asks for
// `puzzleDifficulty`; `client` refuses connections and pins the server's public key.
class NetLoopbackPair {
public:
    struct Options {
        std::uint32_t puzzleDifficulty = 0;
        bool pinServerKey = true;
    };
    explicit NetLoopbackPair(Options options);
    NetLoopbackPair() : NetLoopbackPair(Options{}) {}
    ~NetLoopbackPair();

    HNet::SocketAddress serverAddress() const { return server->getBoundAddress(); }
    HNet::SocketAddress clientAddress() const { return client->getBoundAddress(); }

    // One pass of both interfaces (receive, then process), then the clock moves `stepMs`.
    void Pump(std::uint32_t stepMs = 10);
    // Pumps until `done` answers true; false when it did not within `maxPasses`.
    bool PumpUntil(const std::function<bool()>& done, std::uint32_t maxPasses = 2000, std::uint32_t stepMs = 10);

    // A new connection of class T from the client to the server (key exchange asked for).
    template <class T = LoopbackConnection>
    HNet::RefPtr<T> Connect(bool requestKeyExchange = true) {
        HNet::RefPtr<T> connection = new T();
        connection->connect(client.get(), serverAddress(), requestKeyExchange, false);
        return connection;
    }
    // Connects and pumps until both sides are established; the server side's connection is
    // returned through `serverSide`. False when the handshake did not finish.
    template <class T = LoopbackConnection>
    bool ConnectAndEstablish(HNet::RefPtr<T>* clientSide, HNet::RefPtr<T>* serverSide, bool requestKeyExchange = true) {
        *clientSide = Connect<T>(requestKeyExchange);
        const bool done =
            PumpUntil([&] { return (*clientSide)->isEstablished() && server->getConnectionCount() == 1; });
        if (done) {
            *serverSide = dynamic_cast<T*>(server->findConnection(clientAddress()));
        }
        return done && *serverSide;
    }

    NetTestClock clock{1000000};
    HNet::RefPtr<HNet::NetInterface> server;
    HNet::RefPtr<HNet::NetInterface> client;
};

// Simulated conditions on a connection with ends a and b: that fraction of packets (0..1) lost in
// each direction (a drops it of what it sends and of what it receives) and the latency in
// milliseconds added to every send of both ends.
void SimulateConditions(HNet::NetConnection& a, HNet::NetConnection& b, float loss, std::uint32_t latency);

// A bit writer independent of the library's bit stream: fields least significant bit first.
class BitWriter {
public:
    BitWriter& Bits(std::uint64_t value, std::uint32_t count);
    BitWriter& Flag(bool value) { return Bits(value ? 1 : 0, 1); }
    BitWriter& Bytes(std::span<const std::uint8_t> bytes);
    BitWriter& Align();
    // The stream's string form, uncompressed: no shared prefix, not Huffman-coded, 8-bit length.
    BitWriter& PlainString(const std::string& text);
    // The byte-buffer form: 10-bit size, then the bytes.
    BitWriter& ByteBufferField(std::span<const std::uint8_t> bytes);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::uint32_t bitCount() const { return bits_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t bits_ = 0;
};

// A bit reader independent of the library's bit stream. Reading past the end sets `overrun`.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
    // At most 64 bits.
    std::uint64_t Bits(std::uint32_t count);
    void Skip(std::uint32_t count) { pos_ += count; }
    bool Flag() { return Bits(1) != 0; }
    std::vector<std::uint8_t> Bytes(std::uint32_t count);
    void Align() { pos_ = (pos_ + 7) & ~7u; }
    std::uint32_t position() const { return pos_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size() * 8); }
    bool overrun = false;

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t pos_ = 0;
};

// A bare UDP socket on 127.0.0.1 for tests that play one side of the protocol by hand.
class RawPeer {
public:
    RawPeer();
    HNet::SocketAddress address() const { return socket_.getBoundAddress(); }
    void Send(const HNet::SocketAddress& to, std::span<const std::uint8_t> bytes);
    // The next waiting datagram (empty when none), with its sender.
    std::vector<std::uint8_t> Receive(HNet::SocketAddress* from = nullptr);

private:
    HNet::Socket socket_;
};

}  // namespace halvorn::test
