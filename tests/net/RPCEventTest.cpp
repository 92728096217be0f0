/*
 * Tests the RPC layer: parsing method signature strings into typed argument descriptors,
 * marshalling argument values into the bits an RPC event packs, unpacking those bits into
 * arguments for the handler, and the per-connection target check made before a handler runs. Each
 * round trip packs through one event, bounds the BitStream to the written bits with setMaxSizes,
 * rewinds it and unpacks into a fresh event of the same descriptor, so the reader must stop
 * exactly where the writer did. A failing marshal must leave argumentBitCount at 0, and a failing
 * unpack must mark the stream invalid and keep the handler from running.
 */
#include "net/RPCEvent.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "net/BitStream.h"
#include "tests/support/NetEventFixtures.h"
#include "tests/support/NetLoopback.h"

namespace rpc_event_test {

namespace {

using halvorn::test::BitWriter;
using HNet::RefPtr;
using HNet::RPCArguments;
using HNet::RPCMethodDescriptor;
using HNet::RPCValue;

// On failure the signature and the parser's error text are reported, but the descriptor is
// returned either way, so later checks fail as well.
RPCMethodDescriptor Parse(const char* signature) {
    RPCMethodDescriptor d;
    std::string error;
    EXPECT_TRUE(RPCMethodDescriptor::parse(signature, &d, &error)) << signature << ": " << error;
    return d;
}

// An RPC over any signature; its handler keeps the arguments it was called with.
class ProbeRPC : public HNet::RPCEvent {
public:
    explicit ProbeRPC(const RPCMethodDescriptor& d) : RPCEvent(d, Guaranteed, DirAny) {}
    bool called = false;
    RPCArguments got;

protected:
    // Accepts every connection, so whether invoke runs depends only on a clean unpack.
    bool checkTarget(HNet::EventConnection*) const override { return true; }
    void invoke(HNet::EventConnection*, const RPCArguments& arguments) override {
        called = true;
        got = arguments;
    }
};

// RPCs that count their target checks and calls: one class takes any connection, one none.
struct TargetCounts {
    int checks = 0;
    int calls = 0;
};
// kAccepts fixes what checkTarget answers, giving one class that accepts every connection and a
// distinct class that refuses every one.
template <bool kAccepts>
class TargetRPC : public HNet::RPCEvent {
public:
    TargetRPC(const RPCMethodDescriptor& d, TargetCounts* counts) : RPCEvent(d, Guaranteed, DirAny), counts_(counts) {}

protected:
    bool checkTarget(HNet::EventConnection*) const override {
        // Counted on each call, so the dispatch test can see when a connection reuses an earlier
        // answer.
        ++counts_->checks;
        return kAccepts;
    }
    void invoke(HNet::EventConnection*, const RPCArguments&) override { ++counts_->calls; }

private:
    TargetCounts* counts_;
};

TEST(RPCSignatures, EveryTypeNameIsRecognisedWithItsBitCountsAndRanges) {
    // Registers the constant that the last argument's width names; Int< Game::AxisBits > must then
    // parse to 12 bits, spaces inside the brackets included.
    HNet::registerRPCConstant("Game::AxisBits", 12);
    const RPCMethodDescriptor d = Parse(
        "(S8 a, U8 b, S16 c, U16 d, S32 e, U32 f, F32 g, SignedInt<5> h, Int<3> i, SignedFloat<8> j, Float<6> k, "
        "const char *l, RangedU32<10, 20> m, bool n, HNet::StringTableEntryRef o, const Vector<U8> &p, "
        "HNet::ByteBufferRef q, HNet::IPAddressRef r, HNet::IPAddress s, const HNet::Vector<HNet::StringTableEntry> "
        "&t, "
        "Int< Game::AxisBits > u)");
    // Qualified names, const and & are all accepted, so each of the 21 arguments is recognised.
    ASSERT_EQ(d.arguments.size(), 21u);
    const HNet::RPCArgType types[] = {HNet::RPCArgS8,
                                      HNet::RPCArgU8,
                                      HNet::RPCArgS16,
                                      HNet::RPCArgU16,
                                      HNet::RPCArgS32,
                                      HNet::RPCArgU32,
                                      HNet::RPCArgF32,
                                      HNet::RPCArgSignedInt,
                                      HNet::RPCArgInt,
                                      HNet::RPCArgSignedFloat,
                                      HNet::RPCArgFloat,
                                      HNet::RPCArgString,
                                      HNet::RPCArgRangedU32,
                                      HNet::RPCArgBool,
                                      HNet::RPCArgStringTableEntryRef,
                                      HNet::RPCArgU8,
                                      HNet::RPCArgByteBufferRef,
                                      HNet::RPCArgIPAddressRef,
                                      HNet::RPCArgIPAddress,
                                      HNet::RPCArgStringTableEntry,
                                      HNet::RPCArgInt};
    for (std::size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(d.arguments[i].type, types[i]) << i;
        // The two Vector arguments report their element type (U8 and StringTableEntry) with
        // isVector set.
        EXPECT_EQ(d.arguments[i].isVector, i == 15 || i == 19) << i;
    }
    EXPECT_EQ(d.arguments[7].bitCount, 5u);
    EXPECT_EQ(d.arguments[9].bitCount, 8u);
    EXPECT_EQ(d.arguments[12].rangeMin, 10);
    EXPECT_EQ(d.arguments[12].rangeMax, 20);
    EXPECT_EQ(d.arguments[20].bitCount, 12u);
    // An empty argument list parses, with or without surrounding spaces.
    EXPECT_TRUE(Parse("()").arguments.empty());
    EXPECT_TRUE(Parse("  ( ) ").arguments.empty());
}

TEST(RPCSignatures, MalformedSignaturesAreRefused) {
    // Missing or unbalanced parentheses, an unknown type, widths outside 1 to 32, a signed width
    // of 1 (a sign bit with no room for magnitude), a minimum above the maximum, a range with one
    // bound, an unregistered constant and an oversized number.
    for (const char* bad : {"", "U32 x)", "(U32 x", "(Foo x)", "(Int<0> x)", "(Int<33> x)", "(SignedInt<1> x)",
                            "(RangedU32<5, 2> x)", "(RangedU32<5> x)", "(Int<NoSuchName> x)", "(Int<99999999999> x)"}) {
        RPCMethodDescriptor d;
        std::string error;
        EXPECT_FALSE(RPCMethodDescriptor::parse(bad, &d, &error)) << bad;
        // Every refusal also fills in the error text.
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(RPCMarshalling, NumbersAndBuffersTakeTheirWireFormsInOrder) {
    static const RPCMethodDescriptor d = Parse(
        "(S8 a, U16 b, U32 c, F32 d, SignedInt<5> e, Int<3> f, Float<4> g, RangedU32<10, 20> h, bool i, "
        "const Vector<U8> &j, ByteBufferRef k, IPAddress l)");
    RefPtr<ProbeRPC> rpc = new ProbeRPC(d);
    // Packed as a 32-bit address followed by the 16-bit port 28000.
    HNet::SocketAddress address(HNet::IPProtocol, HNet::Localhost, 28000);
    RefPtr<HNet::ByteBuffer> buffer = HNet::ByteBuffer::copyOf(std::vector<std::uint8_t>{0xDE, 0xAD});
    RPCArguments args;
    // Values go in signature order; integers of every width are given as int64 and floats as
    // float.
    args.add(std::int64_t{-2})
        .add(std::int64_t{0xBEEF})
        .add(std::int64_t{0xFFFFFFFF})
        .add(1.5f)
        .add(std::int64_t{-3})
        .add(std::int64_t{5})
        .add(1.0f)
        .add(std::int64_t{17})
        .add(true)
        .addVector({std::int64_t{1}, std::int64_t{2}})
        .add(buffer)
        .add(address);
    ASSERT_TRUE(rpc->marshal(args));
    HNet::BitStream stream;
    rpc->pack(nullptr, stream);

    BitWriter expected;
    // S8 -2 is the byte 0xFE; U16 and U32 go as they are; F32 goes as its raw 32 bits.
    expected.Bits(0xFE, 8).Bits(0xBEEF, 16).Bits(0xFFFFFFFF, 32).Bits(std::bit_cast<std::uint32_t>(1.5f), 32);
    expected.Flag(true).Bits(3, 4);  // sign, then magnitude
    // Int<3> 5 in 3 bits; Float<4> 1.0 becomes 15, the top of its 4 bits; RangedU32<10, 20> 17 is
    // sent as 17 - 10 = 7 in the 4 bits an 11-value range needs; then the bool flag.
    expected.Bits(5, 3).Bits(15, 4).Bits(7, 4).Flag(true);
    // The U8 vector: its count in 9 bits, then each element in 8.
    expected.Bits(2, 9).Bits(1, 8).Bits(2, 8);
    expected.ByteBufferField(std::vector<std::uint8_t>{0xDE, 0xAD});
    expected.Bits(0x7F000001, 32).Bits(28000, 16);
    ASSERT_EQ(stream.getBitPosition(), expected.bitCount());
    EXPECT_EQ(std::vector<std::uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getBytePosition()),
              expected.bytes());

    // And back, through a fresh event of the same RPC.
    stream.setMaxSizes(stream.getBitPosition(), 0);
    stream.setBitPosition(0);
    RefPtr<ProbeRPC> received = new ProbeRPC(d);
    // unpack then process is the order an arriving event goes through; process reaches invoke only
    // after a clean unpack.
    received->unpack(nullptr, stream);
    ASSERT_TRUE(stream.isValid());
    received->process(nullptr);
    ASSERT_TRUE(received->called);
    const RPCArguments& got = received->got;
    // S8 and SignedInt come back as negative integers; U32 keeps its full unsigned range.
    EXPECT_EQ(got.integer(0), -2);
    EXPECT_EQ(got.u32(1), 0xBEEFu);
    EXPECT_EQ(got.u32(2), 0xFFFFFFFFu);
    EXPECT_EQ(got.real(3), 1.5f);
    EXPECT_EQ(got.integer(4), -3);
    EXPECT_EQ(got.integer(5), 5);
    EXPECT_EQ(got.real(6), 1.0f);
    EXPECT_EQ(got.integer(7), 17);
    EXPECT_TRUE(got.flag(8));
    ASSERT_EQ(got.elements(9).size(), 2u);
    EXPECT_EQ(std::get<std::int64_t>(got.elements(9)[1]), 2);
    ASSERT_NE(got.buffer(10), nullptr);
    EXPECT_EQ(*got.buffer(10), *buffer);
    EXPECT_EQ(got.address(11).netNum[0], 0x7F000001u);
    EXPECT_EQ(got.address(11).port, 28000);
}

TEST(RPCMarshalling, StringsAndStringEntriesComeBackWhateverTheirPlace) {
    static const RPCMethodDescriptor d =
        Parse("(StringTableEntryRef a, const char *b, const Vector<StringTableEntry> &c, const char *d)");
    RefPtr<ProbeRPC> rpc = new ProbeRPC(d);
    RPCArguments args;
    args.add(HNet::StringTableEntry("first entry"))
        .add(std::string("Hello"))
        .addVector({HNet::StringTableEntry("vector one"), HNet::StringTableEntry("vector two")})
        .add(std::string("Help me"));
    ASSERT_TRUE(rpc->marshal(args));
    HNet::BitStream stream;
    // A string is written ahead of the RPC in the same stream, and the reader takes it off the
    // same way, so both sides have seen the same strings before the RPC's own.
    stream.putString("something before, sharing nothing");
    rpc->pack(nullptr, stream);
    const std::uint32_t end = stream.getBitPosition();
    stream.setMaxSizes(end, 0);
    stream.setBitPosition(0);
    char skip[256];
    stream.getString(skip);
    RefPtr<ProbeRPC> received = new ProbeRPC(d);
    received->unpack(nullptr, stream);
    ASSERT_TRUE(stream.isValid());
    // unpack consumed exactly the bits pack wrote.
    EXPECT_EQ(stream.getBitPosition(), end);
    received->process(nullptr);
    ASSERT_TRUE(received->called);
    EXPECT_STREQ(received->got.entry(0).getString(), "first entry");
    EXPECT_EQ(received->got.text(1), "Hello");
    ASSERT_EQ(received->got.elements(2).size(), 2u);
    EXPECT_STREQ(std::get<HNet::StringTableEntry>(received->got.elements(2)[1]).getString(), "vector two");
    // "Help me" begins like "Hello" and must still come back whole.
    EXPECT_EQ(received->got.text(3), "Help me");
}

TEST(RPCMarshalling, ValuesThatDoNotFitTheSignatureAreNotMarshalled) {
    static const RPCMethodDescriptor d =
        Parse("(RangedU32<10, 20> a, const char *b, const Vector<U8> &c, ByteBufferRef d)");
    // ok is a one-element vector and buffer(n) an n-byte buffer: valid fillers around each faulty
    // argument.
    const std::vector<RPCValue> ok = {std::int64_t{1}};
    const auto buffer = [](std::size_t n) {
        return RefPtr<HNet::ByteBuffer>(new HNet::ByteBuffer(static_cast<std::uint32_t>(n)));
    };
    struct Case {
        const char* name;
        RPCArguments args;
    };
    // Each case breaks one limit: 9 is below the range minimum, the 9-bit vector count tops out at
    // 511, the 10-bit buffer length tops out at 1023, and 256 characters exceed the string limit.
    const Case cases[] = {
        {"too few", RPCArguments().add(std::int64_t{10})},
        {"below the range", RPCArguments().add(std::int64_t{9}).add(std::string("x")).addVector(ok).add(buffer(1))},
        {"a float for an integer", RPCArguments().add(1.0f).add(std::string("x")).addVector(ok).add(buffer(1))},
        {"a string of 256",
         RPCArguments().add(std::int64_t{10}).add(std::string(256, 'a')).addVector(ok).add(buffer(1))},
        {"512 elements", RPCArguments()
                             .add(std::int64_t{10})
                             .add(std::string("x"))
                             .addVector(std::vector<RPCValue>(512, std::int64_t{1}))
                             .add(buffer(1))},
        {"a buffer of 1024",
         RPCArguments().add(std::int64_t{10}).add(std::string("x")).addVector(ok).add(buffer(1024))},
    };
    for (const Case& c : cases) {
        RefPtr<ProbeRPC> rpc = new ProbeRPC(d);
        EXPECT_FALSE(rpc->marshal(c.args)) << c.name;
        // A refused marshal keeps no argument bits.
        EXPECT_EQ(rpc->argumentBitCount(), 0u) << c.name;
    }
}

TEST(RPCMarshalling, MalformedArgumentsNeverReachTheHandler) {
    struct Case {
        const char* name;
        const char* signature;
        BitWriter bits;
    };
    // Each stream is short or holds a bad value: 15 as the range offset gives 25, past 20; a
    // 1000-byte buffer has 8 bits behind it; 511 U32s have one; 300 entries have none; a string
    // claims a 9-character prefix with no earlier string; a U32 reads from nothing.
    Case cases[] = {
        {"range value past its maximum", "(RangedU32<10, 20> a)", BitWriter().Bits(15, 4)},
        {"buffer longer than the packet", "(ByteBufferRef a)", BitWriter().Bits(1000, 10).Bits(1, 8)},
        {"vector count past the packet", "(const Vector<U32> &a)", BitWriter().Bits(511, 9).Bits(1, 32)},
        {"string entries past the packet", "(const Vector<StringTableEntry> &a)", BitWriter().Bits(300, 9)},
        {"string prefix past the last string", "(const char *a)", BitWriter().Flag(true).Bits(9, 8)},
        {"nothing at all", "(U32 a)", BitWriter()},
    };
    for (Case& c : cases) {
        const RPCMethodDescriptor d = Parse(c.signature);
        std::vector<std::uint8_t> bytes = c.bits.bytes();
        // One spare zero byte follows the data, so a read past the end is stopped by the bit limit
        // set below rather than by the buffer's size.
        bytes.resize(bytes.size() + 1);
        HNet::BitStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        stream.setMaxSizes(c.bits.bitCount(), 0);
        RefPtr<ProbeRPC> rpc = new ProbeRPC(d);
        rpc->unpack(nullptr, stream);
        EXPECT_FALSE(stream.isValid()) << c.name;
        // process still runs, to show that a failed unpack keeps invoke from being called.
        rpc->process(nullptr);
        EXPECT_FALSE(rpc->called) << c.name;
    }
}

// A connection asks an RPC class once whether it is the RPC's target while RPCs of that class keep
// arriving; RPCs of a class it refuses never run, and a connection asks again after another class.
TEST(RPCDispatch, AConnectionChecksAnRPCClassOnceWhileItsRPCsKeepArriving) {
    static const RPCMethodDescriptor d = Parse("(U8 a)");
    TargetCounts accepted;
    TargetCounts refused;
    // Feeds one RPC to a connection as if it had arrived: the byte 5 for U8 a, then unpack and
    // process.
    const auto arrive = [](HNet::RPCEvent* rpc, HNet::EventConnection* connection) {
        // keep holds a counted reference while the event is used, so the newly made event is
        // released when arrive returns.
        const RefPtr<HNet::RPCEvent> keep = rpc;
        std::uint8_t bytes[8] = {5};
        HNet::BitStream stream(bytes, sizeof bytes);
        rpc->unpack(connection, stream);
        rpc->process(connection);
    };
    const RefPtr<halvorn::test::TestEventConnection> connection = new halvorn::test::TestEventConnection();
    for (int i = 0; i < 3; ++i) {
        arrive(new TargetRPC<true>(d, &accepted), connection.get());
    }
    EXPECT_EQ(accepted.calls, 3);
    // The connection asked the accepting class once and reused that answer for the next two.
    EXPECT_EQ(accepted.checks, 1);
    for (int i = 0; i < 2; ++i) {
        arrive(new TargetRPC<false>(d, &refused), connection.get());
    }
    EXPECT_EQ(refused.calls, 0);
    // The refusing class was asked once, and neither of its RPCs ran.
    EXPECT_EQ(refused.checks, 1);
    arrive(new TargetRPC<true>(d, &accepted), connection.get());
    EXPECT_EQ(accepted.calls, 4);
    // Another class came in between, so returning to the accepting class asks again.
    EXPECT_EQ(accepted.checks, 2);

    const RefPtr<halvorn::test::TestEventConnection> other = new halvorn::test::TestEventConnection();
    arrive(new TargetRPC<false>(d, &refused), other.get());
    // A second connection does not share the first one's answer and asks the refusing class
    // itself.
    EXPECT_EQ(refused.checks, 2);
    EXPECT_EQ(refused.calls, 0);
}

}  // namespace

namespace {

// The bits of a marshalled RPC as a packet carries them.
std::vector<std::uint8_t> PackedBits(HNet::RPCEvent& rpc, std::uint32_t* bits) {
    // Packs into a new stream; the bit count comes back through bits because the last byte may be
    // only partly used.
    HNet::BitStream stream;
    rpc.pack(nullptr, stream);
    *bits = stream.getBitPosition();
    return std::vector<std::uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getBytePosition());
}

// Plain arguments given as a list of values marshal to the bits the argument list gives; the list
// form takes no vector signature and no wrong count.
TEST(RPCMarshalling, AListOfPlainValuesMarshalsAsTheArgumentList) {
    static const RPCMethodDescriptor d = Parse("(U16 a, const char *b, bool c, ByteBufferRef d)");
    const RefPtr<HNet::ByteBuffer> buffer = HNet::ByteBuffer::copyOf(std::vector<std::uint8_t>{1, 2, 3, 250});
    RefPtr<ProbeRPC> fromList = new ProbeRPC(d);
    RefPtr<ProbeRPC> fromArguments = new ProbeRPC(d);
    // The list form and RPCArguments built from the same values must pack to identical bytes and
    // bit counts.
    ASSERT_TRUE(fromList->marshal({std::int64_t{513}, std::string("list"), true, buffer}));
    ASSERT_TRUE(
        fromArguments->marshal(RPCArguments().add(std::int64_t{513}).add(std::string("list")).add(true).add(buffer)));
    std::uint32_t listBits = 0;
    std::uint32_t argumentBits = 0;
    EXPECT_EQ(PackedBits(*fromList, &listBits), PackedBits(*fromArguments, &argumentBits));
    EXPECT_EQ(listBits, argumentBits);

    // Three values for four arguments are refused, and the refusal keeps no bits.
    EXPECT_FALSE(fromList->marshal({std::int64_t{513}, std::string("list"), true}));
    EXPECT_EQ(fromList->argumentBitCount(), 0u);
    static const RPCMethodDescriptor withVector = Parse("(const Vector<U8> &a)");
    RefPtr<ProbeRPC> vector = new ProbeRPC(withVector);
    // A vector argument cannot be given in the list form, even with one value; built with
    // addVector, the same value marshals.
    EXPECT_FALSE(vector->marshal({std::int64_t{1}}));
    EXPECT_TRUE(vector->marshal(RPCArguments().addVector({std::int64_t{1}})));
}

// Arguments too long to be kept inside the event are kept beside it and come back whole; a
// failure after a long marshalling keeps nothing.
TEST(RPCMarshalling, ArgumentsLongerThanTheEventKeepsComeBackWhole) {
    static const RPCMethodDescriptor d = Parse("(U8 a, ByteBufferRef b, const Vector<U32> &c)");
    std::vector<std::uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes 0, 13, 26 and onward, wrapping at 256, so a shifted or reordered byte would show.
        bytes[i] = static_cast<std::uint8_t>(i * 13);
    }
    const RefPtr<HNet::ByteBuffer> buffer = HNet::ByteBuffer::copyOf(bytes);
    std::vector<RPCValue> numbers;
    for (std::int64_t i = 0; i < 40; ++i) {
        // Multiples of 100000 up to 3900000, each sent in 32 bits.
        numbers.emplace_back(i * 100000);
    }
    RefPtr<ProbeRPC> rpc = new ProbeRPC(d);
    ASSERT_TRUE(rpc->marshal(RPCArguments().add(std::int64_t{7}).add(buffer).addVector(numbers)));
    // 8 for the U8, 10 for the buffer length, 8000 for its 1000 bytes, 9 for the vector count and
    // 1280 for forty U32s: 9307 bits.
    EXPECT_EQ(rpc->argumentBitCount(), 8u + 10u + 8000u + 9u + 40u * 32u);
    HNet::BitStream stream;
    stream.putFlag(true);  // not byte-aligned
    rpc->pack(nullptr, stream);
    stream.setMaxSizes(stream.getBitPosition(), 0);
    // Reading starts after the leading flag, at bit 1.
    stream.setBitPosition(1);
    RefPtr<ProbeRPC> received = new ProbeRPC(d);
    received->unpack(nullptr, stream);
    received->process(nullptr);
    ASSERT_TRUE(received->called);
    EXPECT_EQ(received->got.integer(0), 7);
    ASSERT_NE(received->got.buffer(1), nullptr);
    EXPECT_EQ(*received->got.buffer(1), *buffer);
    ASSERT_EQ(received->got.elements(2).size(), 40u);
    EXPECT_EQ(std::get<std::int64_t>(received->got.elements(2)[39]), 3900000);

    // A float element in a U32 vector fails, and the long arguments from the earlier marshal are
    // dropped with it.
    EXPECT_FALSE(rpc->marshal(RPCArguments().add(std::int64_t{7}).add(buffer).addVector({1.5f})));
    EXPECT_EQ(rpc->argumentBitCount(), 0u);
}

}  // namespace

}  // namespace rpc_event_test
