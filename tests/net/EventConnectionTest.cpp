/*
 * Tests the event layer of a connection. It covers widening of seven-bit ordered sequence numbers,
 * the handshake that agrees on a shared event class count and sizes class ids from it, and the
 * exact bit layout of the event sections. It also covers holding ordered events back until their
 * turn, and the reasons a malformed packet ends the connection with. Hand-built bits from
 * BitWriter go through ReadHandPacket into a connection that has no peer, while end-to-end tests
 * pump a NetLoopbackPair until a condition holds. Each test registers the event classes first,
 * because class ids and the id width come from the registered set.
 */
#include "net/EventConnection.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "framework/memory/TGMemory.h"
#include "net/BitStream.h"
#include "net/NetInterface.h"
#include "net/PacketStream.h"
#include "tests/support/NetEventFixtures.h"
#include "tests/support/NetLoopback.h"

namespace event_connection_test {

namespace {

using halvorn::test::BitReader;
using halvorn::test::BitWriter;
using halvorn::test::EventClassId;
using halvorn::test::kTestRPCNames;
using halvorn::test::NetLoopbackPair;
using halvorn::test::ReadHandPacket;
using halvorn::test::TestEventConnection;
using HNet::NetEvent;
using HNet::RefPtr;

// An event class whose direction is unset: never valid on the wire.
class Undirected : public HNet::NetEvent {
public:
    // Guaranteed but with DirUnset, so a receiving connection has to refuse it by its direction
    // alone; the wrong-side packet test relies on this.
    Undirected() : NetEvent(Guaranteed, DirUnset) {}
    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass("ZZUndirectedEvent"); }
    void pack(HNet::EventConnection*, HNet::BitStream&) override {}
    void unpack(HNet::EventConnection*, HNet::BitStream&) override {}
    // Fails the test if a refused event is ever run.
    void process(HNet::EventConnection*) override { ADD_FAILURE() << "ran"; }
};

// Every test of this program shares seven event classes: the three ghosting RPCs, the three test
// RPCs and the undirected one (sorted last).
void RegisterEventClasses() {
    TestEventConnection::registerClasses();
    // The lookup keeps repeated calls, one per test, from registering the class twice; initialize
    // is rerun only after a new registration so the class table takes it in.
    if (HNet::NetClassRep::findClass("ZZUndirectedEvent") == nullptr) {
        HNet::NetClassRep::registerClass<Undirected>("ZZUndirectedEvent", HNet::NetClassGroupGameMask,
                                                     HNet::NetClassTypeEvent, 0);
        HNet::NetClassRep::initialize();
    }
}

// Fills every byte with n*7 cut to a byte, then writes n little-endian into the first four bytes
// (fewer when size is under 4); for n = 258 and size 8 that gives 02 01 00 00 0E 0E 0E 0E.
std::vector<std::uint8_t> Numbered(std::uint32_t n, std::uint32_t size = 8) {
    std::vector<std::uint8_t> bytes(size, static_cast<std::uint8_t>(n * 7));
    for (std::uint32_t i = 0; i < 4 && i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(n >> (8 * i));
    }
    return bytes;
}

// Reads back the little-endian number Numbered wrote; it needs at least four bytes, so it inverts
// Numbered only for sizes of 4 or more.
std::uint32_t NumberOf(const std::vector<std::uint8_t>& bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

// A hand connection (halvorn::test::HandConnection) that also knows the undirected class.
RefPtr<TestEventConnection> AgreedConnection() {
    RegisterEventClasses();
    return halvorn::test::HandConnection();
}

// One byte-buffer RPC event as the wire has it: class id (3 bits with seven shared classes), then
// the buffer's 10-bit size and bytes.
BitWriter& BytesEvent(BitWriter& w, std::uint32_t guarantee, const std::vector<std::uint8_t>& bytes) {
    // The guarantee value indexes kTestRPCNames, so each guarantee kind is sent through its own
    // test RPC class.
    w.Bits(EventClassId(kTestRPCNames[guarantee]), 3);
    return w.ByteBufferField(bytes);
}

TEST(EventSequences, SevenBitSequencesWidenToTheNearestValueAtOrAboveTheNextOne) {
    struct Case {
        std::uint32_t received;
        std::int32_t next;
        std::int32_t widened;
    };
    // Each case is the smallest value at or above next whose low seven bits equal received: next
    // 126 with received 2 is 4 ahead modulo 128, giving 130; next 255 has low bits 127 and 1 is
    // two ahead, giving 257; a received value equal to next's low bits gives next itself.
    const Case cases[] = {{2, 126, 130}, {127, 126, 127}, {126, 126, 126}, {0, 0, 0}, {5, 130, 133}, {1, 255, 257}};
    for (const Case& c : cases) {
        EXPECT_EQ(HNet::EventConnection::widenSequence(c.received, c.next), c.widened)
            << c.received << " vs " << c.next;
    }
}

TEST(EventHandshake, ClassCountsAgreeAndSizeTheClassId) {
    RefPtr<TestEventConnection> connection = AgreedConnection();
    EXPECT_EQ(connection->getEventClassCount(), 7u);
    // Seven classes need three bits of id, since ids run 0 to 6.
    EXPECT_EQ(connection->getEventClassBitSize(), 3u);
    // The three ghosting RPCs sort before the test RPCs (byte order of their names).
    EXPECT_EQ(EventClassId("RPC_GhostConnection_rpcEndGhosting"), 0u);
    EXPECT_EQ(EventClassId("RPC_GhostConnection_rpcReadyForNormalGhosts"), 1u);
    EXPECT_EQ(EventClassId("RPC_GhostConnection_rpcStartGhosting"), 2u);
}

TEST(EventHandshake, AnAcceptWithAnotherClassCountIsRefused) {
    RegisterEventClasses();
    // The accept data here is a bare 32-bit class count; every count other than the seven
    // registered is refused, zero and counts on both sides of seven included.
    for (const std::uint32_t count : {0u, 5u, 6u, 8u, 1000u}) {
        RefPtr<TestEventConnection> connection = new TestEventConnection();
        BitWriter accept;
        accept.Bits(count, 32);
        std::vector<std::uint8_t> bytes = accept.bytes();
        HNet::BitStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        std::string error;
        EXPECT_FALSE(connection->readAcceptData(stream, &error)) << count;
        EXPECT_EQ(error, "CHR_INVALID");
    }
}

// Asks for one event class fewer than it has: not on a class version border, so refused.
class ShortCountConnection : public TestEventConnection {
public:
    static constexpr const char* kName = "ShortCountConnection";
    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass(kName); }
    void writeRequestData(HNet::BitStream& stream) override {
        NetConnection::writeRequestData(stream);
        // Writes the base request first, then an event class count one below the registered one.
        stream.putInt(HNet::NetClassRep::getNetClassCount(0, HNet::NetClassTypeEvent) - 1, 32);
    }
};

TEST(EventHandshake, ARequestWithAClassCountOffAVersionBorderRefusesTheConnection) {
    RegisterEventClasses();
    // Registered under kName, the name getClassRep looks up.
    halvorn::test::RegisterConnectionClass<ShortCountConnection>(ShortCountConnection::kName);
    NetLoopbackPair pair;
    RefPtr<ShortCountConnection> client = pair.Connect<ShortCountConnection>();
    // Pumps until the handshake ends either way, so a refusal shows as a result rather than a
    // timeout.
    ASSERT_TRUE(pair.PumpUntil([&] { return client->handshakeEnded || client->established; }));
    EXPECT_FALSE(client->established);
    EXPECT_EQ(client->endText, "CHR_INVALID");
    // The refused client leaves no connection behind on the server.
    EXPECT_EQ(pair.server->getConnectionCount(), 0u);
}

TEST(EventPackets, OrderedEventsCarrySevenBitsOnlyWhenNotFollowingTheOneBefore) {
    RefPtr<TestEventConnection> connection = AgreedConnection();
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(connection->sendBytes(NetEvent::GuaranteedOrdered, Numbered(i, 1), i));
    }
    ASSERT_TRUE(connection->sendBytes(NetEvent::Unguaranteed, Numbered(9, 1), 9));
    HNet::PacketStream stream(240);
    HNet::NetConnection::PacketNotify* notify = connection->newNotifyRecord();
    connection->writePayload(stream, notify);

    // Unordered events come first, each behind a set flag and closed by a clear flag; then ordered
    // events, each behind a set flag and a flag saying whether it follows the previous one, with a
    // seven-bit sequence only when it does not. The unguaranteed event leads although it was
    // queued last.
    BitWriter expected;
    expected.Flag(true);
    BytesEvent(expected, NetEvent::Unguaranteed, Numbered(9, 1));
    expected.Flag(false);
    for (std::uint32_t i = 0; i < 3; ++i) {
        expected.Flag(true).Flag(i != 0);
        if (i == 0) {
            expected.Bits(0, 7);
        }
        BytesEvent(expected, NetEvent::GuaranteedOrdered, Numbered(i, 1));
    }
    expected.Flag(false);  // no ghost section: this side does not ghost from here
    // Comparing bit counts first reports a length mismatch on its own, since the byte compare
    // covers only whole bytes up to getBytePosition.
    ASSERT_EQ(stream.getBitPosition(), expected.bitCount());
    const std::vector<std::uint8_t> written(stream.getBuffer(), stream.getBuffer() + stream.getBytePosition());
    EXPECT_EQ(written, expected.bytes());
    // The test owns the record from newNotifyRecord, so it reports delivery before deleting it.
    connection->onPacketDelivered(notify);  // the record hands its events back
    delete notify;
}

TEST(EventPackets, OrderedEventsRunOnceInSequenceWhateverOrderAndCopiesTheyArriveIn) {
    RefPtr<TestEventConnection> connection = AgreedConnection();
    // Sequence 1 first: it waits for 0.
    BitWriter first;
    // Clear flag (no unordered events), set flag for an ordered event, clear flag (does not
    // follow), sequence in seven bits, the event, then clear flags ending the ordered list and the
    // packet without ghosts.
    first.Flag(false).Flag(true).Flag(false).Bits(1, 7);
    BytesEvent(first, 0, Numbered(1)).Flag(false).Flag(false);
    EXPECT_EQ(ReadHandPacket(*connection, first), "");
    // Sequence 1 is held back because sequence 0 has not run yet.
    EXPECT_TRUE(connection->received[0].empty());
    // 0, then 1 again (queued already) and 0 again in the next packet (already run).
    BitWriter second;
    second.Flag(false).Flag(true).Flag(false).Bits(0, 7);
    // After 0 a set flag announces another event and a second set flag marks it as following, so
    // it is sequence 1 again without its seven bits.
    BytesEvent(second, 0, Numbered(0)).Flag(true).Flag(true);
    BytesEvent(second, 0, Numbered(1)).Flag(false).Flag(false);
    EXPECT_EQ(ReadHandPacket(*connection, second), "");
    BitWriter third;
    third.Flag(false).Flag(true).Flag(false).Bits(0, 7);
    BytesEvent(third, 0, Numbered(0)).Flag(false).Flag(false);
    EXPECT_EQ(ReadHandPacket(*connection, third), "");
    ASSERT_EQ(connection->received[0].size(), 2u);
    EXPECT_EQ(NumberOf(connection->received[0][0]), 0u);
    EXPECT_EQ(NumberOf(connection->received[0][1]), 1u);
    // Only two events ran, so the next expected sequence is 2; the second copy of 1 and the late
    // copy of 0 were dropped.
    EXPECT_EQ(connection->getNextReceiveSequence(), 2);
}

TEST(EventPackets, MalformedEventSectionsEndTheConnectionWithAReason) {
    struct Case {
        const char* name;
        std::function<void(BitWriter&)> bits;
    };
    // Each case breaks a packet in a different place: id 7 where only 0 to 6 are shared, a 10-bit
    // size of 900 with one byte behind it, a packet cut after its first flag or before the ordered
    // section, a seven-bit sequence cut after four bits, and a ghosting RPC whose arguments need
    // more than the 20 bits given.
    const Case cases[] = {
        {"class id past the shared count", [](BitWriter& w) { w.Flag(true).Bits(7, 3); }},
        {"buffer longer than the packet",
         [](BitWriter& w) { w.Flag(true).Bits(EventClassId(kTestRPCNames[1]), 3).Bits(900, 10).Bits(0xAB, 8); }},
        {"packet ends inside the unordered section", [](BitWriter& w) { w.Flag(true); }},
        {"packet ends before the ordered section", [](BitWriter& w) { w.Flag(false); }},
        {"packet ends inside an ordered sequence",
         [](BitWriter& w) { w.Flag(false).Flag(true).Flag(false).Bits(3, 4); }},
        {"RPC whose arguments run past the packet",
         [](BitWriter& w) {
             w.Flag(false)
                 .Flag(true)
                 .Flag(false)
                 .Bits(0, 7)
                 .Bits(EventClassId("RPC_GhostConnection_rpcStartGhosting"), 3)
                 .Bits(1, 20);
         }},
    };
    for (const Case& c : cases) {
        RefPtr<TestEventConnection> connection = AgreedConnection();
        BitWriter w;
        c.bits(w);
        EXPECT_EQ(ReadHandPacket(*connection, w), "Invalid packet.") << c.name;
        // No event of either list may run from a refused packet.
        EXPECT_TRUE(connection->received[0].empty() && connection->received[1].empty()) << c.name;
    }
}

TEST(EventPackets, AnEventFromTheWrongSideEndsTheConnection) {
    RefPtr<TestEventConnection> connection = AgreedConnection();
    BitWriter w;
    // The id is valid and the packet well formed, so only the class direction can get it refused.
    w.Flag(true).Bits(EventClassId("ZZUndirectedEvent"), 3).Flag(false).Flag(false);
    // The expected text differs in case from the malformed-packet reason, so the two refusals are
    // told apart.
    EXPECT_EQ(ReadHandPacket(*connection, w), "Invalid Packet.");
}

TEST(EventPackets, NothingIsPostedOfAClassThePeerDoesNotShare) {
    RegisterEventClasses();
    RefPtr<TestEventConnection> connection = new TestEventConnection();  // no handshake yet
    // Without a handshake no class count is agreed, so sendBytes refuses the event and returns
    // false.
    EXPECT_FALSE(connection->sendBytes(NetEvent::GuaranteedOrdered, Numbered(1), 1));
}

// The whole road under loss and latency: every kind of event, both directions' notifications.
TEST(EventDelivery, UnderThirtyPercentLossAndLatencyEveryGuaranteedEventArrivesOnceAndInOrder) {
    RegisterEventClasses();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    // Sets loss 0.3 and latency 100 on both connections after they are established.
    halvorn::test::SimulateConditions(*client, *server, 0.3f, 100);
    constexpr std::uint32_t kOrdered = 1000;
    constexpr std::uint32_t kGuaranteed = 200;
    constexpr std::uint32_t kUnguaranteed = 300;
    // Every index sends an ordered event; the first 200 also send a guaranteed one and the first
    // 300 an unguaranteed one, each tagged with the index.
    for (std::uint32_t i = 0; i < kOrdered; ++i) {
        ASSERT_TRUE(client->sendBytes(NetEvent::GuaranteedOrdered, Numbered(i), i));
        if (i < kGuaranteed) {
            ASSERT_TRUE(client->sendBytes(NetEvent::Guaranteed, Numbered(i), i));
        }
        if (i < kUnguaranteed) {
            // Large, so that they spread over many packets and the loss shows in their fate.
            ASSERT_TRUE(client->sendBytes(NetEvent::Unguaranteed, Numbered(i, 200), i));
        }
    }
    // Waits for a delivery report of every event the client sent, lost or not.
    ASSERT_TRUE(pair.PumpUntil(
        [&] {
            return client->reports[0].size() == kOrdered && client->reports[1].size() == kGuaranteed &&
                   client->reports[2].size() == kUnguaranteed;
        },
        40000, 10));
    ASSERT_TRUE(client->isEstablished() && server->isEstablished());

    ASSERT_EQ(server->received[0].size(), kOrdered);
    // Ordered events must arrive whole, once and in sending order, and their reports must come
    // back in the same order, all delivered.
    for (std::uint32_t i = 0; i < kOrdered; ++i) {
        ASSERT_EQ(NumberOf(server->received[0][i]), i);
        ASSERT_EQ(server->received[0][i], Numbered(i));
        ASSERT_EQ(client->reports[0][i].tag, i) << "ordered events hear of their delivery in order";
        ASSERT_TRUE(client->reports[0][i].madeIt);
    }
    // Guaranteed events may arrive in any order; the set catches duplicates, and its size of 200
    // shows none was lost.
    std::set<std::uint32_t> guaranteed;
    for (const auto& bytes : server->received[1]) {
        EXPECT_TRUE(guaranteed.insert(NumberOf(bytes)).second) << "arrived twice";
    }
    EXPECT_EQ(guaranteed.size(), kGuaranteed);

    std::set<std::uint32_t> arrived;
    for (const auto& bytes : server->received[2]) {
        arrived.insert(NumberOf(bytes));
    }
    std::uint32_t lost = 0;
    // Each unguaranteed report must agree with what the server received: madeIt exactly when its
    // tag arrived.
    for (const TestEventConnection::Report& report : client->reports[2]) {
        EXPECT_EQ(report.madeIt, arrived.contains(report.tag)) << report.tag;
        lost += report.madeIt ? 0 : 1;
    }
    EXPECT_GT(lost, 10u) << "the loss was real";
    EXPECT_EQ(arrived.size() + lost, kUnguaranteed);
}

TEST(EventDelivery, AMalformedPacketFromThePeerEndsTheConnectionWithItsReason) {
    RegisterEventClasses();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    // The server's next payload becomes a set flag and class id 7, one past the seven shared ids,
    // and then nothing.
    server->replacePayload = [](HNet::BitStream& stream) {
        stream.putFlag(true);
        stream.putInt(7, 3);
    };
    ASSERT_TRUE(server->sendBytes(NetEvent::Guaranteed, Numbered(1), 1));  // so that a packet goes
    ASSERT_TRUE(pair.PumpUntil([&] { return client->connectionEnded; }));
    // The client ends with an error reason carrying the same text the hand-read case gives.
    EXPECT_EQ(client->endReason, HNet::NetConnection::ReasonError);
    EXPECT_EQ(client->endText, "Invalid packet.");
}

}  // namespace

namespace {

// Records of queued, sent and received events and of packets in flight are reused, and so are the
// blocks of the events, their buffers and the received argument values: once a few round trips
// went before, a round trip of a small RPC costs no counted allocation at all.
TEST(EventDelivery, RoundTripsReuseTheirEventAndPacketRecords) {
    RegisterEventClasses();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    // Turned off on both sides before any counted round trip.
    client->keepRecords = false;
    server->keepRecords = false;
    client->setFixedRates(1, 1, 65535, 65535);
    server->setFixedRates(1, 1, 65535, 65535);
    // A never-true condition just pumps 20 rounds so both sides settle before the first send.
    pair.PumpUntil([] { return false; }, 20, 1);
    const std::uint8_t payload[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto send = [&](TestEventConnection& from, HNet::NetInterface& fromInterface, TestEventConnection& to,
                          HNet::NetInterface& toInterface) {
        // arrivals[0] counts ordered events received; a send is done once it moves.
        const std::uint32_t before = to.arrivals[0];
        ASSERT_TRUE(from.sendBytes(NetEvent::GuaranteedOrdered, payload, 0));
        // The sender writes its packet at once, and the receiver then polls for it up to 10000
        // times.
        fromInterface.processConnections();
        for (int tries = 0; tries < 10000 && to.arrivals[0] == before; ++tries) {
            toInterface.receivePackets();
        }
        ASSERT_NE(to.arrivals[0], before);
    };
    const auto roundTrips = [&](int count) {
        for (int i = 0; i < count; ++i) {
            send(*client, *pair.client, *server, *pair.server);
            send(*server, *pair.server, *client, *pair.client);
            pair.clock.Advance(1);
        }
    };
    // Fifty warm-up round trips run before counting, so the reused records and blocks already
    // exist.
    roundTrips(50);
    const std::uint32_t before = TGGetAllocationStats().allocationCount;
    constexpr int kRoundTrips = 200;
    roundTrips(kRoundTrips);
    // Allocations counted by TGGetAllocationStats across the 200 measured round trips must be
    // zero.
    const std::uint32_t allocations = TGGetAllocationStats().allocationCount - before;
    EXPECT_EQ(allocations, 0u);
    // 50 warm-up plus 200 measured ordered events reached the server.
    EXPECT_EQ(server->arrivals[0], 250u);
}

}  // namespace

}  // namespace event_connection_test
