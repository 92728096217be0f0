// Round trips of a 16-byte byte-buffer RPC (guaranteed and ordered) over an established loopback
// connection (enciphered, and plain) whose fixed rate lets every packet go at once (1 ms period, the injected clock
// moved 1 ms per round trip), against round trips of a 16-byte datagram between two plain UDP
// sockets. Each iteration is 1,000 round trips. The difficulty-0 handshake (with its key exchange)
// is timed on its own.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "framework/memory/TGMemory.h"
#include "net/NetInterface.h"
#include "net/Socket.h"
#include "tests/support/NetEventFixtures.h"
#include "tests/support/NetLoopback.h"

namespace {

using halvorn::test::NetLoopbackPair;
using halvorn::test::TestEventConnection;
using HNet::NetEvent;
using HNet::RefPtr;

constexpr std::uint32_t kRoundTrips = 1000;
constexpr std::uint32_t kPayloadSize = 16;

void BM_RPCRoundTrip(benchmark::State& state) {
    TestEventConnection::registerClasses();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    if (!pair.ConnectAndEstablish(&client, &server, state.range(0) != 0)) {
        state.SkipWithError("no connection");
        return;
    }
    // Arrivals are counted, not copied: the raw side keeps nothing either.
    client->keepRecords = false;
    server->keepRecords = false;
    client->setFixedRates(1, 1, 65535, 65535);
    server->setFixedRates(1, 1, 65535, 65535);
    pair.PumpUntil([] { return false; }, 20, 1);  // both learn the other's rate
    const std::vector<std::uint8_t> payload(kPayloadSize, 0x5A);
    std::uint64_t stalls = 0;
    // Reads until the RPC has arrived; false when it never comes (a packet that was not sent).
    const auto arrive = [&](HNet::NetInterface& at, TestEventConnection& connection) {
        const std::uint32_t before = connection.arrivals[0];
        for (std::uint32_t tries = 0; tries < 100000; ++tries) {
            at.receivePackets();
            if (connection.arrivals[0] != before) {
                return true;
            }
            ++stalls;
        }
        return false;
    };
    const std::uint32_t allocationsBefore = TGGetAllocationStats().allocationCount;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kRoundTrips; ++i) {
            client->sendBytes(NetEvent::GuaranteedOrdered, payload, i);
            pair.client->processConnections();
            if (!arrive(*pair.server, *server)) {
                state.SkipWithError("the request never arrived");
                return;
            }
            server->sendBytes(NetEvent::GuaranteedOrdered, payload, i);
            pair.server->processConnections();
            if (!arrive(*pair.client, *client)) {
                state.SkipWithError("the answer never arrived");
                return;
            }
            pair.clock.Advance(1);
        }
    }
    state.counters["stalls"] = static_cast<double>(stalls);
    // Counted allocations per round trip (the program's own; the C library's sockets aside).
    state.counters["allocations"] = static_cast<double>(TGGetAllocationStats().allocationCount - allocationsBefore) /
                                    (static_cast<double>(state.iterations()) * kRoundTrips);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRoundTrips);
}

void BM_RawUdpPingPong(benchmark::State& state) {
    const HNet::SocketAddress loopback(HNet::IPProtocol, HNet::Localhost, 0);
    HNet::Socket a(loopback, 32768, 32768, false, true);
    HNet::Socket b(loopback, 32768, 32768, false, true);
    const HNet::SocketAddress toA = a.getBoundAddress();
    const HNet::SocketAddress toB = b.getBoundAddress();
    std::array<std::uint8_t, kPayloadSize> payload{};
    payload.fill(0x5A);
    std::array<std::uint8_t, 1500> buffer{};
    HNet::SocketAddress from;
    std::uint32_t size = 0;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kRoundTrips; ++i) {
            a.sendto(toB, payload.data(), kPayloadSize);
            while (b.recvfrom(&from, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &size) !=
                   HNet::NoError) {}
            b.sendto(toA, buffer.data(), size);
            while (a.recvfrom(&from, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &size) !=
                   HNet::NoError) {}
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRoundTrips);
}

// One whole handshake at puzzle difficulty 0 with the key exchange, on a fresh pair of interfaces.
void BM_HandshakeDifficulty0(benchmark::State& state) {
    TestEventConnection::registerClasses();
    for (auto _ : state) {
        state.PauseTiming();
        {
            NetLoopbackPair pair;
            RefPtr<TestEventConnection> client;
            RefPtr<TestEventConnection> server;
            state.ResumeTiming();
            if (!pair.ConnectAndEstablish(&client, &server)) {
                state.SkipWithError("no connection");
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

// Argument 1: enciphered packets, as the game has them; 0: plain packets (no key exchange).
BENCHMARK(BM_RPCRoundTrip)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUdpPingPong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandshakeDifficulty0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 2> pairs{{
        {"BM_RPCRoundTrip/1", "BM_RawUdpPingPong", halvorn::bench::AtMost(2.0)},
        {"BM_RPCRoundTrip/0", "BM_RawUdpPingPong", halvorn::bench::AtMost(1.5)},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
