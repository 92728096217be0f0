/*
 * Registers a ghosting test connection class and three RPC event classes, one for each guarantee
 * type. sendBytes picks the RPC matching the guarantee, marshals a borrowed buffer into it, and
 * posts it. On the receiving side, invoke counts the RPC and stores its bytes. On the sending
 * side, notifyDelivered stores the tag with whether the event arrived. The hand-played helpers
 * build a connection from faked accept data, read bit streams as packet payloads, and report the
 * error text each read left.
 */
#include "tests/support/NetEventFixtures.h"

#include <gtest/gtest.h>

#include "net/BitStream.h"
#include "tests/support/NetLoopback.h"

namespace halvorn::test {

// Indexed by the guarantee value itself, so the order must follow the enum: ordered first, then
// guaranteed, then unguaranteed.
const char* const kTestRPCNames[3] = {
    "RPC_TestEventConnection_rpcBytesOrdered",
    "RPC_TestEventConnection_rpcBytesGuaranteed",
    "RPC_TestEventConnection_rpcBytesUnguaranteed",
};

namespace {

// One byte-buffer RPC per guarantee class, dispatched to the connection's record of arrivals.
template <HNet::NetEvent::GuaranteeType G>
class TestBytesRPC : public HNet::RPCEvent {
public:
    static const HNet::RPCMethodDescriptor& descriptor() {
        // Parsed once per guarantee class by a function-local static; every event of that class
        // shares the descriptor.
        static const HNet::RPCMethodDescriptor parsed = [] {
            HNet::RPCMethodDescriptor d;
            std::string error;
            HNet::RPCMethodDescriptor::parse("(HNet::ByteBufferRef pData)", &d, &error);
            return d;
        }();
        return parsed;
    }
    TestBytesRPC() : RPCEvent(descriptor(), G, DirAny) {}
    // Looks the class up by the same name it was registered under, so the name and the template
    // argument have to stay paired.
    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass(kTestRPCNames[G]); }
    void notifyDelivered(HNet::EventConnection* connection, bool madeIt) override {
        // Counted only on TestEventConnection senders with keepRecords set; a timing loop's
        // connection gets no reports.
        if (auto* target = dynamic_cast<TestEventConnection*>(connection); target != nullptr && target->keepRecords) {
            target->reports[G].push_back({tag, madeIt});
        }
    }
    std::uint32_t tag = 0;

protected:
    // Keeps this RPC from running on other connection classes, which is what lets invoke use a
    // static_cast.
    bool checkTarget(HNet::EventConnection* connection) const override {
        return dynamic_cast<TestEventConnection*>(connection) != nullptr;
    }
    void invoke(HNet::EventConnection* connection, const HNet::RPCArguments& arguments) override {
        auto* target = static_cast<TestEventConnection*>(connection);
        // Arrivals are counted even when records are off, so timing loops can still compare
        // counts.
        ++target->arrivals[G];
        if (target->keepRecords) {
            const HNet::ByteBuffer* buffer = arguments.buffer(0);
            target->received[G].emplace_back(buffer->bytes().begin(), buffer->bytes().end());
        }
    }
};

}  // namespace

void TestEventConnection::registerClasses() {
    RegisterConnectionClass<TestEventConnection>(kClassName);
    HNet::GhostConnection::registerClasses();
    NetPlayerObject::registerClass();
    // The first name stands for all three: once it is found, the RPC classes and the table
    // numbering are not set up again on later calls.
    if (HNet::NetClassRep::findClass(kTestRPCNames[0]) == nullptr) {
        using HNet::NetEvent;
        HNet::NetClassRep::registerClass<TestBytesRPC<NetEvent::GuaranteedOrdered>>(
            kTestRPCNames[0], HNet::NetClassGroupGameMask, HNet::NetClassTypeEvent, 0);
        HNet::NetClassRep::registerClass<TestBytesRPC<NetEvent::Guaranteed>>(
            kTestRPCNames[1], HNet::NetClassGroupGameMask, HNet::NetClassTypeEvent, 0);
        HNet::NetClassRep::registerClass<TestBytesRPC<NetEvent::Unguaranteed>>(
            kTestRPCNames[2], HNet::NetClassGroupGameMask, HNet::NetClassTypeEvent, 0);
        // Numbers the class tables after registration, so class ids are assigned only once every
        // test RPC exists.
        HNet::NetClassRep::initialize();
    }
}

HNet::NetClassRep* TestEventConnection::getClassRep() const { return HNet::NetClassRep::findClass(kClassName); }

void TestEventConnection::onHandshakeEnded(std::uint32_t reason, const char* message) {
    handshakeEnded = true;
    endReason = reason;
    // A null message is stored as an empty string. Both end callbacks share endReason and endText,
    // so whichever runs last is the one kept.
    endText = message != nullptr ? message : "";
}

void TestEventConnection::onConnectionEnded(std::uint32_t reason, const char* message) {
    connectionEnded = true;
    endReason = reason;
    endText = message != nullptr ? message : "";
}

void TestEventConnection::onEstablished() {
    // The base class goes first, so `established` is set only after the ghost connection has
    // finished its own setup.
    GhostConnection::onEstablished();
    established = true;
    enableGhostTo(true);
    enableGhostFrom(true);
    activateGhosting();
}

bool TestEventConnection::sendBytes(HNet::NetEvent::GuaranteeType guarantee, std::span<const std::uint8_t> bytes,
                                    std::uint32_t tag) {
    HNet::RefPtr<HNet::RPCEvent> event;
    switch (guarantee) {
        case HNet::NetEvent::GuaranteedOrdered: {
            auto* e = new TestBytesRPC<HNet::NetEvent::GuaranteedOrdered>();
            e->tag = tag;
            event = e;
            break;
        }
        case HNet::NetEvent::Guaranteed: {
            auto* e = new TestBytesRPC<HNet::NetEvent::Guaranteed>();
            e->tag = tag;
            event = e;
            break;
        }
        // Any value other than the two guaranteed kinds falls back to the unguaranteed RPC.
        default: {
            auto* e = new TestBytesRPC<HNet::NetEvent::Unguaranteed>();
            e->tag = tag;
            event = e;
            break;
        }
    }
    // The buffer borrows the caller's bytes, as the game's own sending does: marshalling copies them.
    HNet::RefPtr<HNet::ByteBuffer> buffer =
        new HNet::ByteBuffer(const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    // Returns false if marshalling fails, and in that case nothing is posted; the event's tag then
    // never appears in reports.
    return event->marshal({buffer}) && postNetEvent(event.get());
}

void TestEventConnection::writePayload(HNet::BitStream& stream, PacketNotify* notify) {
    if (replacePayload) {
        // The callback is moved out and the member set to null before writing, so the replacement
        // covers exactly one packet.
        const auto write = std::move(replacePayload);
        replacePayload = nullptr;
        write(stream);
        return;
    }
    GhostConnection::writePayload(stream, notify);
}

HNet::RefPtr<TestEventConnection> HandConnection() {
    TestEventConnection::registerClasses();
    HNet::RefPtr<TestEventConnection> connection = new TestEventConnection();
    BitWriter accept;
    // The accept data is just the 32-bit count of event classes known so far, which makes this
    // side agree on every registered event class.
    accept.Bits(HNet::NetClassRep::getNetClassCount(0, HNet::NetClassTypeEvent), 32);
    std::vector<std::uint8_t> bytes = accept.bytes();
    HNet::BitStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::string error;
    // A failed read is reported as a test failure with its error text, but the connection is still
    // returned.
    EXPECT_TRUE(connection->readAcceptData(stream, &error)) << error;
    connection->enableGhostTo(true);
    return connection;
}

std::string ReadHandPacket(TestEventConnection& connection, const BitWriter& bits) {
    std::vector<std::uint8_t> bytes = bits.bytes();
    HNet::BitStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Limits reading to the bits actually written, so a read past them is reported as an error
    // rather than reading the padding bytes.
    stream.setMaxSizes(bits.bitCount(), 0);
    // Cleared first, so the returned text comes from this packet alone.
    connection.setErrorText("");
    connection.readPayload(stream);
    return connection.getErrorText();
}

std::uint32_t EventClassId(const char* name) {
    const HNet::NetClassRep* rep = HNet::NetClassRep::findClass(name);
    // An unregistered name yields 0xFFFFFFFF rather than a real id.
    return rep != nullptr ? static_cast<std::uint32_t>(rep->getClassId(HNet::NetClassGroupGame)) : 0xFFFFFFFFu;
}

}  // namespace halvorn::test
