/*
 * Exercises the packet layer of established loopback connections. CountingConnection sends
 * numbered 32-bit payloads and records which ids the peer received and which it was told were
 * delivered or dropped. The first tests compare those records under simulated loss and latency, or
 * let one side fall silent. The later tests build connection packet headers bit by bit and hand
 * them straight to the client interface's processPacket. They cover sequence widening, refused
 * headers, the send window, round-trip samples and ack masks. Established registers the class
 * before it connects, so every test gets two connected ends.
 */
#include "net/NetConnection.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "net/BitStream.h"
#include "net/NetInterface.h"
#include "tests/support/NetLoopback.h"

namespace net_connection_test {

namespace {

using halvorn::test::BitWriter;
using halvorn::test::LoopbackConnection;
using halvorn::test::NetLoopbackPair;
using HNet::NetConnection;
using HNet::RefPtr;

// Sends numbered data packets (up to `limit`) and records what became of each.
class CountingConnection : public LoopbackConnection {
public:
    static constexpr const char* kClassName = "CountingConnection";
    // getClassRep looks the class up by the same kClassName, so registerClass has to run before a
    // connection of this class is made; Established calls it first.
    static void registerClass() { halvorn::test::RegisterConnectionClass<CountingConnection>(kClassName); }
    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass(kClassName); }

    // Each packet's notify record keeps the payload id written into it, so the delivered and lost
    // callbacks can say which payload they mean.
    struct Notify : PacketNotify {
        std::uint32_t id = 0;
    };

    // hasDataToSend is true only while nextId < limit. Tests raise limit to nextId + n to send
    // exactly n more payloads, or to 0xFFFFFFFF to keep sending.
    std::uint32_t limit = 0;  // nothing to send until a test says so
    std::uint32_t nextId = 0;
    std::vector<std::uint32_t> received;
    std::vector<std::uint32_t> delivered;
    std::vector<std::uint32_t> dropped;
    // Counts the payloads whose fate is known either way; tests wait on this instead of on time.
    std::uint32_t notified() const { return static_cast<std::uint32_t>(delivered.size() + dropped.size()); }

protected:
    // Every record is a Notify, which is what the static_casts in writePayload and both callbacks
    // rely on.
    PacketNotify* newNotifyRecord() override { return new Notify(); }
    bool hasDataToSend() override { return nextId < limit; }
    // The id is stored before nextId is incremented, so payload n carries id n and nextId ends as
    // the number of payloads written.
    void writePayload(HNet::BitStream& stream, PacketNotify* notify) override {
        static_cast<Notify*>(notify)->id = nextId;
        stream.putInt(nextId++, 32);
    }
    void readPayload(HNet::BitStream& stream) override { received.push_back(stream.getInt(32)); }
    void onPacketDelivered(PacketNotify* notify) override { delivered.push_back(static_cast<Notify*>(notify)->id); }
    void onPacketLost(PacketNotify* notify) override { dropped.push_back(static_cast<Notify*>(notify)->id); }
};

// Both ends are connected and established by the pair. The flag asks for an encrypted connection;
// a failed setup is recorded, but the test still runs.
struct Established {
    NetLoopbackPair pair;
    RefPtr<CountingConnection> client;
    RefPtr<CountingConnection> server;
    explicit Established(bool crypto) {
        CountingConnection::registerClass();
        EXPECT_TRUE(pair.ConnectAndEstablish(&client, &server, crypto));
    }
};

// Checks one direction: the sender's notifications against what the receiver accepted.
void ExpectNotificationsMatch(const CountingConnection& sender, const CountingConnection& receiver) {
    // The set drops repeats, so a size smaller than the list means some id was received twice.
    const std::set<std::uint32_t> accepted(receiver.received.begin(), receiver.received.end());
    EXPECT_EQ(accepted.size(), receiver.received.size()) << "a packet was accepted twice";
    // Notifications arrive in sending order, each packet exactly once.
    std::vector<std::uint32_t> all(sender.delivered);
    all.insert(all.end(), sender.dropped.begin(), sender.dropped.end());
    // After sorting, the union must be exactly 0, 1, 2, …, so every id up to the highest notified
    // was reported once and in only one of the two lists.
    std::sort(all.begin(), all.end());
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        // ASSERT stops the check at the first gap or repeat, and the comparisons below are
        // skipped.
        ASSERT_EQ(all[i], i);
    }
    for (const std::uint32_t id : sender.delivered) {
        EXPECT_TRUE(accepted.contains(id)) << "reported delivered but never accepted: " << id;
    }
    for (const std::uint32_t id : sender.dropped) {
        EXPECT_FALSE(accepted.contains(id)) << "reported dropped but accepted: " << id;
    }
}

TEST(ConnectionPackets, EncryptedDataUnderTwentyPercentLossNotifiesExactlyWhatArrived) {
    Established e(true);
    ASSERT_TRUE(e.client->hasCipher() && e.server->hasCipher());
    // Loss fraction 0.2 and latency 0 between the two ends.
    halvorn::test::SimulateConditions(*e.client, *e.server, 0.2f, 0);
    // Both directions send without end, so each side has packets to ack and to be notified about.
    e.client->limit = e.server->limit = 0xFFFFFFFFu;
    ASSERT_TRUE(
        e.pair.PumpUntil([&] { return e.client->notified() >= 10000 && e.server->notified() >= 10000; }, 40000, 100));
    EXPECT_TRUE(e.client->isEstablished() && e.server->isEstablished());
    ExpectNotificationsMatch(*e.client, *e.server);
    ExpectNotificationsMatch(*e.server, *e.client);
    // The loss was real: about a fifth of the packets never arrived.
    const double lost = 1.0 - static_cast<double>(e.server->received.size()) / e.client->nextId;
    EXPECT_GT(lost, 0.15);
    EXPECT_LT(lost, 0.25);
}

TEST(ConnectionPackets, LatencyDelaysPacketsWithoutLosingAny) {
    Established e(true);
    halvorn::test::SimulateConditions(*e.client, *e.server, 0.0f, 250);
    // The limit is set relative to nextId so that exactly 20 more payloads go out, whatever was
    // sent before.
    e.client->limit = e.client->nextId + 20;
    ASSERT_TRUE(e.pair.PumpUntil([&] { return e.client->notified() >= 20; }, 2000, 10));
    EXPECT_TRUE(e.client->dropped.empty());
    // With no loss, all 20 payloads must be reported delivered, and the measured round trip cannot
    // be shorter than the 250 ms of added latency.
    EXPECT_GE(e.client->getRoundTripTime(), 250.0f);
}

TEST(ConnectionPackets, SilentServerEndsTheConnectionWithTimeoutAfterThePingBudget) {
    NetLoopbackPair pair;
    RefPtr<LoopbackConnection> client;
    RefPtr<LoopbackConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    const std::uint32_t start = pair.clock.Milliseconds();
    // The server stops: nothing of it runs any more.
    std::uint32_t endedAt = 0;
    // Only the client interface is pumped, and the clock moves 10 ms per pass. The 20000-pass cap,
    // 200 s of clock, stops the loop if the timeout never fires.
    for (int pass = 0; pass < 20000 && !client->connectionEnded; ++pass) {
        pair.client->receivePackets();
        pair.client->processConnections();
        // The time is taken before the clock advances, so endedAt is the time of the pass in which
        // the end was seen.
        endedAt = pair.clock.Milliseconds() - start;
        pair.clock.Advance(10);
    }
    ASSERT_TRUE(client->connectionEnded);
    EXPECT_EQ(client->endReason, NetConnection::ReasonTimedOut);
    EXPECT_EQ(client->endText, "Timeout");
    EXPECT_EQ(client->getConnectionState(), NetConnection::TimedOut);
    // Fifty unanswered pings, at least a second apart and checked every 1.5 s.
    EXPECT_GE(endedAt, 50u * 1000u);
    // The upper bound allows about 1.5 s per ping plus two extra checks: 52 × 1510 = 78520 ms.
    EXPECT_LE(endedAt, 52u * 1510u);
    // A timed-out connection is removed from the interface.
    EXPECT_EQ(pair.client->getConnectionCount(), 0u);
}

// A connection packet laid out by hand from the header table.
std::vector<std::uint8_t> Header(std::uint32_t type, std::uint32_t sequence, std::uint32_t highestAck,
                                 std::uint32_t ackBytes, std::uint32_t ackMask, std::uint32_t delayUnits) {
    BitWriter w;
    // The type takes 2 bits. Then come the low 5 bits of the sequence, a set flag, and the next 6
    // bits, giving an 11-bit sequence: 100 is written as 4, then 3, since 3 × 32 + 4 = 100. Last
    // comes a 10-bit highest ack.
    w.Bits(type, 2).Bits(sequence & 31, 5).Flag(true).Bits((sequence >> 5) & 63, 6).Bits(highestAck & 1023, 10);
    // A 3-bit ack byte count, then that many bytes of ack mask, then the 8-bit delay.
    w.Bits(ackBytes, 3).Bits(ackMask, ackBytes * 8).Bits(delayUnits, 8);
    return w.bytes();
}

// The bytes go straight into the client interface's processPacket as if sent from the server
// address, without passing through the socket.
void Deliver(NetLoopbackPair& pair, std::vector<std::uint8_t> bytes) {
    HNet::BitStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    pair.client->processPacket(pair.serverAddress(), stream);
}

TEST(ConnectionPackets, HeaderSequenceWideningAndRefusedHeaders) {
    struct Case {
        const char* what;
        std::uint32_t type;
        std::int32_t ahead;   // sequence relative to the last received
        std::int32_t ackAdd;  // highest-ack relative to the last send sequence
        std::uint32_t ackBytes;
        bool accepted;
    };
    // Type 1 is a ping and type 2 an ack. A sequence 31 ahead is the furthest accepted and 32 is
    // refused. Ack byte counts 5 and 7, type 3, and an ack one past the last send sequence are all
    // refused.
    const Case cases[] = {
        {"ping 31 ahead", 1, 31, 0, 0, true},          {"ping 32 ahead", 1, 32, 0, 0, false},
        {"ack of nothing new", 2, 0, 0, 0, true},      {"ack byte count 5", 2, 1, 0, 5, false},
        {"ack byte count 7", 2, 1, 0, 7, false},       {"packet type 3", 3, 1, 0, 0, false},
        {"ack past the last send", 2, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh pair, so an accepted header cannot shift the baseline for the
        // next case.
        Established e(false);
        const std::uint32_t last = e.client->getLastReceivedSequence();
        const std::uint32_t sequence = last + static_cast<std::uint32_t>(c.ahead);
        const std::uint32_t ack = e.client->getLastSendSequence() + static_cast<std::uint32_t>(c.ackAdd);
        Deliver(e.pair, Header(c.type, sequence, ack, c.ackBytes, 0, 0));
        // A refused header leaves the last received sequence unchanged, and no case ends the
        // connection.
        EXPECT_EQ(e.client->getLastReceivedSequence(), c.accepted ? sequence : last) << c.what;
        EXPECT_TRUE(e.client->isEstablished()) << c.what;
    }
}

TEST(ConnectionPackets, ElevenBitSequenceBelowTheLastReceivedIsTheNextCycle) {
    Established e(false);
    const std::uint32_t last = e.client->getLastReceivedSequence();
    // Move to the end of an 11-bit cycle in steps of at most 31, then cross it.
    std::uint32_t target = (last | 0x7FFu) - 2;
    if (target < last) {
        target += 0x800;
    }
    for (std::uint32_t s = last; s != target;) {
        // Steps are capped at 31 because a sequence 32 ahead is refused.
        s = target - s > 31 ? s + 31 : target;
        Deliver(e.pair, Header(1, s, e.client->getLastSendSequence(), 0, 0, 0));
        ASSERT_EQ(e.client->getLastReceivedSequence(), s);
    }
    // 0x7FD + 5 carries into the next cycle with low bits 2. That is below last's low bits in the
    // 11-bit field, yet it must widen to target + 5 and not to a value in the current cycle.
    Deliver(e.pair, Header(1, target + 5, e.client->getLastSendSequence(), 0, 0, 0));
    EXPECT_EQ(e.client->getLastReceivedSequence(), target + 5);
    EXPECT_EQ((target + 5) & 0x7FFu, 2u);
}

TEST(ConnectionPackets, WindowOfThirtyUnacknowledgedPacketsStopsDataPackets) {
    Established e(false);
    e.client->limit = 0xFFFFFFFFu;
    const std::uint32_t first = e.client->getLastSendSequence();
    // Nothing is outstanding at the start, so every sequence sent after first is unacknowledged.
    ASSERT_EQ(first, e.client->getHighestAckedSequence());
    for (int i = 0; i < 60; ++i) {
        // Only the client interface runs, so no acks ever come back and only the window can stop
        // the sending.
        e.pair.client->processConnections();  // the server never answers
        e.pair.clock.Advance(100);
    }
    // Sending stops after exactly kPacketWindowSize packets, although limit would allow more, and
    // a full window does not end the connection.
    EXPECT_EQ(e.client->getLastSendSequence() - first, NetConnection::kPacketWindowSize);
    EXPECT_TRUE(e.client->windowFull());
    EXPECT_TRUE(e.client->isEstablished());
}

TEST(ConnectionPackets, RoundTripSampleBelowZeroCountsAsZero) {
    Established e(false);
    e.client->limit = e.client->nextId + 1;
    e.pair.client->processConnections();
    ASSERT_EQ(e.client->nextId, e.client->limit);
    const std::uint32_t sent = e.client->getLastSendSequence();
    // Acked at once, but the peer claims it held the packet for 2044 ms.
    Deliver(e.pair, Header(2, e.client->getLastReceivedSequence(), sent, 1, 1, 255));
    ASSERT_EQ(e.client->delivered.size(), 1u);
    // The elapsed time was zero but the claimed delay is large, so the sample is negative; the
    // expected round trip stays at 0.
    EXPECT_EQ(e.client->getRoundTripTime(), 0.0f);

    e.client->limit += 1;
    e.pair.clock.Advance(200);
    e.pair.client->processConnections();
    ASSERT_EQ(e.client->getLastSendSequence(), sent + 1);
    e.pair.clock.Advance(300);
    // The ack for sent + 1 arrives 300 ms after that packet was sent.
    e.pair.client->receivePackets();  // refreshes the interface clock
    Deliver(e.pair, Header(2, e.client->getLastReceivedSequence(), sent + 1, 1, 1, 0));
    ASSERT_EQ(e.client->delivered.size(), 2u);
    // The expected value is 0.1 × (300 − 4) = 29.6 ms, worked from the 300 ms since that send.
    EXPECT_FLOAT_EQ(e.client->getRoundTripTime(), 0.1f * (300.0f - 4.0f));
}

TEST(ConnectionPackets, DroppedNotificationsFollowTheAckMask) {
    Established e(false);
    e.client->limit = e.client->nextId + 3;
    // Three payloads, ids 0 to 2, go out 100 ms apart, and each is checked against the window
    // before it is sent.
    for (int i = 0; i < 3; ++i) {
        e.pair.client->processConnections();
        e.pair.clock.Advance(100);
    }
    const std::uint32_t sent = e.client->getLastSendSequence();
    // Of the three, the middle one arrived: bit 0 is the newest.
    Deliver(e.pair, Header(2, e.client->getLastReceivedSequence(), sent, 1, 0b010, 0));
    // Mask 0b010: bit 0 is id 2, not acked; bit 1 is id 1, acked; bit 2 is id 0, not acked. This
    // gives delivered {1} and dropped {0, 2}.
    EXPECT_EQ(e.client->delivered, std::vector<std::uint32_t>({1}));
    EXPECT_EQ(e.client->dropped, std::vector<std::uint32_t>({0, 2}));
}

}  // namespace

}  // namespace net_connection_test
