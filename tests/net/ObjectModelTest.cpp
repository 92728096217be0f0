/*
 * Exercises the object model under replication: counted and weak references on Object, the global
 * list of NetObjects with pending dirty bits, and the NetClassRep registry that turns registered
 * class names into per-group, per-type ids and bit widths. The registry is process-wide, so the
 * class-record tests reset it around each case, and initialize must run after registration before
 * ids, counts or widths are read. The last two cases go through a hand-built connection: a
 * connection looks class records up again after they change, and a packet whose class id builds a
 * non-event is rejected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/BitStream.h"
#include "net/NetClassRep.h"
#include "net/NetEvent.h"
#include "net/NetObject.h"
#include "net/Object.h"
#include "tests/support/NetEventFixtures.h"
#include "tests/support/NetLoopback.h"

namespace object_model_test {

namespace {

// Object whose destructor raises a caller-owned flag, so a test can see when the last counted
// reference released it.
class Probe : public HNet::Object {
public:
    explicit Probe(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    ~Probe() override {
        if (destroyed_ != nullptr) {
            *destroyed_ = true;
        }
    }

private:
    bool* destroyed_;
};

TEST(Object, CountedReferencesDeleteAtZeroAndWeakReferencesReadNull) {
    bool destroyed = false;
    HNet::WeakRef weak;
    HNet::WeakRef other;
    {
        // Two counted references to one object; assigning null drops the count, and the object
        // dies only when a leaves the scope.
        HNet::RefPtr<Probe> a(new Probe(&destroyed));
        HNet::RefPtr<Probe> b = a;
        EXPECT_EQ(a->getRefCount(), 2u);
        weak.set(a.get());
        weak.set(a.get());  // the same object twice keeps one link
        other.set(a.get());
        b = nullptr;
        EXPECT_EQ(a->getRefCount(), 1u);
        EXPECT_EQ(weak.get(), a.get());
    }
    // Destruction cleared every weak reference that still pointed at the object.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(other.get(), nullptr);

    // A weak reference that ends first unlinks itself from the live object.
    HNet::RefPtr<Probe> live(new Probe());
    { HNet::WeakPtr<Probe> shortLived(live.get()); }
    HNet::WeakPtr<Probe> kept(live.get());
    live = nullptr;
    // kept is still cleared after shortLived has already unlinked itself, so that unlink left the
    // object's other weak links in place.
    EXPECT_EQ(kept.get(), nullptr);
}

class Replicated : public HNet::NetObject {};

TEST(NetObject, DirtyBitsCollectIntoTheListAndCollapseOnce) {
    Replicated a;
    Replicated b;
    a.markDirtyBits(1);
    b.markDirtyBits(4);
    // Marking an object already on the list ORs the new bits into its mask (1 | 2 = 3) without
    // moving it, so b, added later, stays ahead.
    a.markDirtyBits(2);
    EXPECT_EQ(HNet::NetObject::firstDirty(), &b);  // the latest newcomer heads the list
    EXPECT_EQ(b.nextDirty(), &a);
    std::vector<std::pair<HNet::NetObject*, std::uint32_t>> seen;
    // Collapsing hands each object and its gathered mask to the callback, head first, then empties
    // the list and zeroes every mask.
    HNet::NetObject::collapseDirtyList(
        [&](HNet::NetObject& object, std::uint32_t mask) { seen.emplace_back(&object, mask); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(static_cast<HNet::NetObject*>(&b), 4u));
    EXPECT_EQ(seen[1], std::make_pair(static_cast<HNet::NetObject*>(&a), 3u));
    EXPECT_EQ(HNet::NetObject::firstDirty(), nullptr);
    EXPECT_EQ(a.getDirtyMask(), 0u);

    {
        Replicated gone;
        gone.markDirtyBits(8);
        // gone is marked first and a second, so a heads the list and gone sits behind it until its
        // destructor takes it out.
        a.markDirtyBits(1);
    }
    EXPECT_EQ(HNet::NetObject::firstDirty(), &a);  // a destroyed object leaves the list
    HNet::NetObject::collapseDirtyList(nullptr);
    EXPECT_EQ(a.getUpdatePriority(nullptr, 1, 5), 0.5f);
}

// Empties the process-wide class registry before and after each case, so classes registered by one
// test never shift the ids or widths seen by another.
class ClassRecords : public ::testing::Test {
protected:
    void SetUp() override { HNet::NetClassRep::unregisterAll(); }
    void TearDown() override { HNet::NetClassRep::unregisterAll(); }
};

class Dummy : public HNet::Object {};

TEST_F(ClassRecords, TheSystemsEventAndObjectClassesGetTheirIds) {
    using HNet::NetClassRep;
    // Registered out of name order on purpose.
    const char* rpcs[] = {
        "RPC_GhostConnection_rpcStartGhosting",        "RPC_GameConnection_rpcSendEventUnguaranteed",
        "RPC_GhostConnection_rpcEndGhosting",          "RPC_GameConnection_rpcSendEventGuaranteedOrdered",
        "RPC_GhostConnection_rpcReadyForNormalGhosts", "RPC_GameConnection_rpcSendEventGuaranteed"};
    for (const char* name : rpcs) {
        NetClassRep::registerClass<Dummy>(name, HNet::NetClassGroupGameMask, HNet::NetClassTypeEvent, 0);
    }
    NetClassRep::registerClass<Dummy>("NetPlayerObject", HNet::NetClassGroupGameMask, HNet::NetClassTypeObject, 0);
    NetClassRep::registerClass<Dummy>("GameConnection", HNet::NetClassGroupGameMask, HNet::NetClassTypeNone, 0);
    // Before initialize, the registry lists the most recently registered class first.
    EXPECT_STREQ(NetClassRep::first()->getClassName(), "GameConnection");
    // initialize sorts each group's event classes by name and numbers them from 0, which is why
    // the expected list below runs alphabetically.
    NetClassRep::initialize();

    const char* expected[] = {
        "RPC_GameConnection_rpcSendEventGuaranteed",   "RPC_GameConnection_rpcSendEventGuaranteedOrdered",
        "RPC_GameConnection_rpcSendEventUnguaranteed", "RPC_GhostConnection_rpcEndGhosting",
        "RPC_GhostConnection_rpcReadyForNormalGhosts", "RPC_GhostConnection_rpcStartGhosting"};
    EXPECT_EQ(NetClassRep::getNetClassCount(0, HNet::NetClassTypeEvent), 6u);
    EXPECT_EQ(NetClassRep::getNetClassBitSize(0, HNet::NetClassTypeEvent), 3u);
    for (std::uint32_t id = 0; id < 6; ++id) {
        EXPECT_STREQ(NetClassRep::getClass(0, HNet::NetClassTypeEvent, id)->getClassName(), expected[id]);
        EXPECT_EQ(NetClassRep::findClass(expected[id])->getClassId(0), static_cast<std::int32_t>(id));
    }
    EXPECT_EQ(NetClassRep::findClass("NetPlayerObject")->getClassId(0), 0);
    // One object class needs 1 bit; a type with no classes needs 0.
    EXPECT_EQ(NetClassRep::getNetClassBitSize(0, HNet::NetClassTypeObject), 1u);
    EXPECT_EQ(NetClassRep::getNetClassBitSize(0, HNet::NetClassTypeDataBlock), 0u);
    // The game-group mask does not include group 1, so group 1 has no events.
    EXPECT_EQ(NetClassRep::getNetClassCount(1, HNet::NetClassTypeEvent), 0u);
    // A class of type None gets no id, so it can only be made through create by name.
    EXPECT_EQ(NetClassRep::findClass("GameConnection")->getClassId(0), -1);  // created by name only

    // Ids on the wire, and an id beyond the table.
    HNet::BitStream stream;
    // Id 5 goes out in the 3-bit event width, then a raw 7 in another 3 bits: 6 bits in all.
    NetClassRep::writeClassId(stream, 0, HNet::NetClassTypeEvent, 5);
    stream.putInt(7, 3);
    EXPECT_EQ(stream.getBitPosition(), 6u);
    stream.setBitPosition(0);
    EXPECT_EQ(NetClassRep::readClassId(stream, 0, HNet::NetClassTypeEvent), 5);
    // 7 reads as an event class id but lies past the six entries (0 to 5), so the lookup yields
    // -1.
    EXPECT_EQ(NetClassRep::readClassId(stream, 0, HNet::NetClassTypeEvent), -1);

    HNet::RefPtr<HNet::Object> made(NetClassRep::create(0, HNet::NetClassTypeObject, 0));
    EXPECT_NE(made.get(), nullptr);
    // Object id 0 is NetPlayerObject, the only object class; id 1 has no class and yields null.
    EXPECT_EQ(NetClassRep::create(0, HNet::NetClassTypeObject, 1), nullptr);
    HNet::RefPtr<HNet::Object> byName(NetClassRep::create("GameConnection"));
    EXPECT_NE(byName.get(), nullptr);
    EXPECT_EQ(NetClassRep::create("Nobody"), nullptr);
}

TEST_F(ClassRecords, VersionOrdersFirstThenNameAndBitWidthsFollowTheCount) {
    using HNet::NetClassRep;
    NetClassRep::registerClass<Dummy>("b", 1, HNet::NetClassTypeObject, 0);
    NetClassRep::registerClass<Dummy>("a", 1, HNet::NetClassTypeObject, 1);
    NetClassRep::registerClass<Dummy>("c", 1, HNet::NetClassTypeObject, 0);
    NetClassRep::initialize();
    // Version-0 classes come first, ordered by name (b, c), then the version-1 class a, whatever
    // the registration order.
    EXPECT_STREQ(NetClassRep::getClass(0, 0, 0)->getClassName(), "b");
    EXPECT_STREQ(NetClassRep::getClass(0, 0, 1)->getClassName(), "c");
    EXPECT_STREQ(NetClassRep::getClass(0, 0, 2)->getClassName(), "a");
    EXPECT_EQ(NetClassRep::getNetClassBitSize(0, 0), 2u);  // count 3
    // d's mask 3 puts it in groups 0 and 1; initialize runs again to renumber with d included.
    NetClassRep::registerClass<Dummy>("d", 3, HNet::NetClassTypeObject, 2);
    NetClassRep::initialize();
    // Each width is the bit length of the count: 3 is binary 11 (2 bits), 4 is binary 100 (3
    // bits), and group 1's single class needs 1 bit.
    EXPECT_EQ(NetClassRep::getNetClassBitSize(0, 0), 3u);  // count 4
    EXPECT_EQ(NetClassRep::getNetClassBitSize(1, 0), 1u);  // count 1 in group 1
    EXPECT_EQ(NetClassRep::findClass("d")->getClassId(1), 0);

    EXPECT_EQ(NetClassRep::getClassGroupCRC(0), 0xFFFFFFFFu);
    for (std::uint32_t g = 1; g < 4; ++g) {
        EXPECT_EQ(NetClassRep::getClassGroupCRC(g), 0u);
    }
}

// A connection keeps the record of the event class it last posted only while the records stay
// as they were: once they are forgotten the class has none (a kept one would be freed), and once
// registered again it has the new one.
TEST_F(ClassRecords, AConnectionLooksAPostedClassUpAgainOnceTheRecordsChange) {
    using halvorn::test::TestEventConnection;
    const HNet::RefPtr<TestEventConnection> connection = halvorn::test::HandConnection();
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(connection->sendBytes(HNet::NetEvent::Guaranteed, bytes, 1));
    HNet::NetClassRep::unregisterAll();
    EXPECT_FALSE(connection->sendBytes(HNet::NetEvent::Guaranteed, bytes, 2));
    // registerClasses restores the fixture's event classes, so the connection finds the new record
    // and sends again.
    TestEventConnection::registerClasses();
    EXPECT_TRUE(connection->sendBytes(HNet::NetEvent::Guaranteed, bytes, 3));
}

// An event class registered with a plain creation function (not by its type) still arrives and
// runs; a class whose function makes something other than an event ends the packet.
class PlainMadeEvent : public HNet::NetEvent {
public:
    PlainMadeEvent() : NetEvent(Unguaranteed, DirAny) {}
    // The class is registered through a creation function rather than by type, so the event finds
    // its record by the registered name.
    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass("ZZPlainMadeEvent"); }
    void pack(HNet::EventConnection*, HNet::BitStream& stream) override { stream.putInt(0x5A, 8); }
    void unpack(HNet::EventConnection*, HNet::BitStream& stream) override { value = stream.getInt(8); }
    // ran is static, so the test can read the value after the event itself is gone.
    void process(HNet::EventConnection*) override { ran = value; }
    std::uint32_t value = 0;
    static inline std::uint32_t ran = 0;
};

TEST_F(ClassRecords, EventsMadeByAPlainFunctionArriveAndAnythingElseEndsThePacket) {
    using halvorn::test::BitWriter;
    using HNet::NetClassRep;
    halvorn::test::TestEventConnection::registerClasses();
    // The two classes differ only in what their functions build: a real event, or a Dummy, which
    // is no event.
    NetClassRep::registerClass("ZZPlainMadeEvent", HNet::NetClassGroupGameMask, HNet::NetClassTypeEvent, 0,
                               [] { return static_cast<HNet::Object*>(new PlainMadeEvent()); });
    NetClassRep::registerClass("ZZPlainMadeObject", HNet::NetClassGroupGameMask, HNet::NetClassTypeEvent, 0,
                               [] { return static_cast<HNet::Object*>(new Dummy()); });
    NetClassRep::initialize();
    const auto packet = [](const char* className) {
        BitWriter bits;
        // A flag saying an event follows, its 3-bit class id, the 8-bit payload, then a clear flag
        // ending the event list.
        bits.Flag(true).Bits(halvorn::test::EventClassId(className), 3).Bits(0x5A, 8).Flag(false);
        bits.Flag(false).Flag(false);  // no ordered events, no ghosts
        return bits;
    };
    PlainMadeEvent::ran = 0;
    HNet::RefPtr<halvorn::test::TestEventConnection> connection = halvorn::test::HandConnection();
    // ReadHandPacket yields an empty message when the packet reads cleanly.
    EXPECT_EQ(halvorn::test::ReadHandPacket(*connection, packet("ZZPlainMadeEvent")), "");
    EXPECT_EQ(PlainMadeEvent::ran, 0x5Au);
    connection = halvorn::test::HandConnection();
    // A fresh connection reads the same layout, but this id builds a Dummy, so reading stops with
    // an error.
    EXPECT_EQ(halvorn::test::ReadHandPacket(*connection, packet("ZZPlainMadeObject")), "Invalid packet.");
}

}  // namespace

}  // namespace object_model_test
