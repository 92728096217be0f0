/*
 * Tests the game's six connection event kinds: their type ids and ancestors, creation by the
 * factory, their fixed network byte forms, malformed input, copying, and setting a held payload
 * again. Each network form starts with a class index byte and a four-byte event id, followed by
 * the kind's own payload. Reading bytes back through ReadEventFromNetStream must give an event
 * that writes the same bytes again. The fixture registers the framework and game event classes
 * first. Afterwards it empties the class table and the event queue, and checks that every object a
 * test created was destroyed.
 */
#include "net/game/GameConnectionEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGIntEvent.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/memory/TGMemory.h"
#include "net/game/GameEventIds.h"
#include "tests/support/StreamBytes.h"

namespace game_connection_event_test {

namespace {

using halvorn::test::Bytes;
using halvorn::test::ReadStream;
using halvorn::test::Written;

// A connection stand-in: any counted network object.
class Peer : public HNet::Object {};

class GameConnectionEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEventClasses();
        RegisterGameEventClasses();
        // TearDown compares the live-object count against this starting value to catch leaked
        // events.
        liveObjects_ = TGObject::GetLiveObjectCount();
    }
    void TearDown() override {
        // Empties the network class table, so the next test's SetUp registers the classes again
        // from nothing.
        TGEvent::SetNetworkEventClasses(nullptr, 0);
        TGEventManager::Instance().EmptyQueue();
        EXPECT_EQ(TGObject::GetLiveObjectCount(), liveObjects_) << "objects left behind";
    }
    static std::vector<std::uint8_t> Sent(const TGEvent& event) {
        // Records exactly what WriteToNetStream puts on a stream, to compare with the expected
        // bytes.
        return Written([&](TGStream& s) { return event.WriteToNetStream(s); });
    }

    std::uint32_t liveObjects_ = 0;
};

TEST_F(GameConnectionEventTest, EachKindAnswersItsTypeItsAncestorsAndItsName) {
    const std::unique_ptr<TGEvent> events[] = {
        std::make_unique<GameConnectionEvent>(),         std::make_unique<GameConnectionStringEvent>(),
        std::make_unique<GameConnectionTGStringEvent>(), std::make_unique<GameConnectionBufferEvent>(),
        std::make_unique<GameConnectionIntEvent>(),      std::make_unique<GameConnectionFloatEvent>(),
    };
    const char* names[] = {"GameConnectionEvent",       "GameConnectionStringEvent", "GameConnectionTGStringEvent",
                           "GameConnectionBufferEvent", "GameConnectionIntEvent",    "GameConnectionFloatEvent"};
    for (int i = 0; i < 6; ++i) {
        const TGEvent& event = *events[i];
        SCOPED_TRACE(names[i]);
        // Type ids run one after another from 0x8001 in the listed order, with the base kind
        // first.
        EXPECT_EQ(event.GetTypeId(), 0x8001 + i);
        EXPECT_STREQ(event.GetClassName(), names[i]);
        // Each kind answers to its own id, to the base kind's 32769 (0x8001), and to 257 and 2.
        for (std::int32_t ancestor : {0x8001 + i, 32769, 257, 2}) {
            EXPECT_TRUE(event.IsA(ancestor)) << ancestor;
        }
        // The loop starts at 1 because index 0 is the base kind, and every kind is one.
        for (int other = 1; other < 6; ++other) {
            if (other != i) {
                EXPECT_FALSE(event.IsA(0x8001 + other));
            }
        }
        // A newly built event refers to no connection.
        EXPECT_EQ(static_cast<const GameConnectionEvent&>(event).GetConnection(), nullptr);
        // The factory makes each kind from its type id.
        std::unique_ptr<TGObject> made(CreateObjectByTypeId(0x8001 + i, 0));
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetClassName(), names[i]);
    }
}

TEST_F(GameConnectionEventTest, EveryKindTravelsInItsHandWrittenByteForm) {
    GameConnectionEvent bare;
    bare.SetEventId(GameEventId::kRequestLogin);
    GameConnectionStringEvent noText;
    noText.SetEventId(GameEventId::kConnectFailed);
    GameConnectionStringEvent text;
    text.SetEventId(GameEventId::kDisconnected);
    text.SetString("abc");
    GameConnectionTGStringEvent wide;
    wide.SetEventId(GameEventId::kInvite);
    wide.String() = TGString(u"Hi");
    GameConnectionBufferEvent block;
    block.SetEventId(GameEventId::kStartingGame);
    const std::uint8_t data[] = {1, 2, 0xFF};
    block.SetBuffer(data, 3);
    GameConnectionBufferEvent empty;
    empty.SetEventId(GameEventId::kEndGameStat);
    GameConnectionIntEvent number;
    number.SetEventId(GameEventId::kQuickChat);
    number.SetValue(5);
    GameConnectionFloatEvent real;
    real.SetEventId(GameEventId::kSynchGame);
    real.SetValue(1.5f);

    // Each case pairs an event with its expected bytes: the class index (2 for the base kind up to
    // 7 for the float kind), the four-byte event id, then a 32-bit count or value with its low
    // byte first, followed by any data. A counted text includes its final zero byte (4 for "abc"),
    // a wide text counts characters and writes two bytes for each (2 for "Hi"), and an empty
    // buffer is a zero size with no data.
    const struct {
        const TGEvent& event;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {bare, {0x02, 0x06, 0x00, 0x80, 0x00}},
        {noText, {0x03, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {text, {0x03, 0x02, 0x00, 0x80, 0x00, 0x04, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0x00}},
        {wide, {0x04, 0x1F, 0x00, 0x80, 0x00, 0x02, 0x00, 0x00, 0x00, 'H', 0x00, 'i', 0x00}},
        {block, {0x05, 0x0A, 0x00, 0x80, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0xFF}},
        {empty, {0x05, 0x2A, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {number, {0x06, 0x31, 0x00, 0x80, 0x00, 0x05, 0x00, 0x00, 0x00}},
        {real, {0x07, 0x0D, 0x00, 0x80, 0x00, 0x00, 0x00, 0xC0, 0x3F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.GetClassName());
        EXPECT_EQ(Sent(c.event), c.bytes);
        // Read back, the event writes the same bytes again and nothing is left over.
        ReadStream in(c.bytes);
        // The first byte picks the class, so the read returns the right kind without being told.
        std::unique_ptr<TGEvent> back(ReadEventFromNetStream(in.Stream()));
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->GetClassName(), c.event.GetClassName());
        EXPECT_EQ(back->GetEventId(), c.event.GetEventId());
        EXPECT_EQ(Sent(*back), c.bytes);
        // No bytes left shows that the reader took exactly the written form, no more and no less.
        EXPECT_EQ(in.Left(), 0);
    }
    // The framework's own two classes keep indices 0 and 1.
    TGIntEvent plain;
    plain.SetEventId(GameEventId::kDelayedCommand);
    plain.SetValue(2);
    // A framework int event writes index 1, its id and its value, in the form the Bytes helper
    // builds.
    EXPECT_EQ(Sent(plain), Bytes().U8(1).I32(GameEventId::kDelayedCommand).I32(2).Data());
}

TEST_F(GameConnectionEventTest, MalformedPayloadsAreRefusedOrReadAsNull) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool read;                // an event comes back
        bool nullString = false;  // ... a string event holding null
    } cases[] = {
        {"text without NUL", Bytes().U8(3).I32(GameEventId::kDisconnected).I32(3).Raw("abc"), true, true},
        {"negative text count", Bytes().U8(3).I32(GameEventId::kDisconnected).I32(-5), true, true},
        {"text cut short", Bytes().U8(3).I32(GameEventId::kDisconnected).I32(0x7FFFFFFF).Raw("ab"), false},
        {"negative buffer size", Bytes().U8(5).I32(GameEventId::kHighScore).I32(-1), false},
        {"buffer cut short", Bytes().U8(5).I32(GameEventId::kHighScore).I32(0x7FFFFFFF).Raw("xyz"), false},
        {"negative wide count", Bytes().U8(4).I32(GameEventId::kInvite).I32(-1), false},
        {"wide text cut short", Bytes().U8(4).I32(GameEventId::kInvite).I32(1000).Wide(u"ab"), false},
        {"int cut short", Bytes().U8(6).I32(GameEventId::kQuickChat).U16(5), false},
        {"float cut short", Bytes().U8(7).I32(GameEventId::kSynchGame).U8(0), false},
        {"event id cut short", Bytes().U8(2).U16(6), false},
        {"index past the table", Bytes().U8(8).I32(GameEventId::kRequestLogin), false},
        {"no bytes", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The peak is compared against this value, so a read that reserves space from the claimed
        // count fails the check even if it frees that space again.
        const std::uint32_t inUse = TGGetAllocationStats().bytesInUse;
        ReadStream in(c.bytes);
        std::unique_ptr<TGEvent> back(ReadEventFromNetStream(in.Stream()));
        // Whether an event came back must match the expectation exactly.
        ASSERT_EQ(back != nullptr, c.read);
        if (c.nullString) {
            auto* text = TGObjectCast<GameConnectionStringEvent>(back.get());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetString(), nullptr);
        }
        back.reset();
        // A hostile count never makes the read allocate far beyond the bytes present.
        EXPECT_LT(TGGetAllocationStats().peakBytesInUse - inUse, 1u << 20);
    }
}

TEST_F(GameConnectionEventTest, CopiesTakeTheSourcesConnectionAndAPrivatePayload) {
    // The RefPtr holds the strong reference; the events' own references do not keep the peer
    // alive, as the end of the test shows.
    auto* peer = new Peer;
    HNet::RefPtr<Peer> hold(peer);
    GameConnectionBufferEvent source;
    source.SetEventId(GameEventId::kHighScore);
    source.SetConnection(peer);
    const std::uint8_t data[] = {9, 8, 7};
    source.SetBuffer(data, 3);

    GameConnectionBufferEvent copy;
    // The source is the same kind, so CopyFrom succeeds and copies the id, the connection and the
    // payload.
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(copy.GetEventId(), GameEventId::kHighScore);
    EXPECT_EQ(copy.GetConnection(), peer);
    ASSERT_EQ(copy.GetSize(), 3);
    // The copy owns its own block: a different pointer holding the same three bytes.
    EXPECT_NE(copy.GetBuffer(), source.GetBuffer());
    EXPECT_EQ(std::vector<std::uint8_t>(copy.GetBuffer(), copy.GetBuffer() + 3), std::vector<std::uint8_t>({9, 8, 7}));

    // A source of another kind: the common fields are copied, the result is false.
    GameConnectionIntEvent other;
    other.SetEventId(GameEventId::kQuickChat);
    EXPECT_FALSE(copy.CopyFrom(other));
    EXPECT_EQ(copy.GetEventId(), GameEventId::kQuickChat);
    // The int source had no connection, so copying the common fields clears the buffer event's
    // connection.
    EXPECT_EQ(copy.GetConnection(), nullptr);

    GameConnectionStringEvent text;
    text.SetString("callsign");
    GameConnectionStringEvent textCopy;
    ASSERT_TRUE(textCopy.CopyFrom(text));
    ASSERT_NE(textCopy.GetString(), nullptr);
    // The text is duplicated, not shared.
    EXPECT_NE(textCopy.GetString(), text.GetString());
    EXPECT_STREQ(textCopy.GetString(), "callsign");

    // The reference never keeps the connection: once it is gone the events read null.
    hold = nullptr;
    // Releasing the last strong reference destroys the peer, and from then on the source's
    // reference reads null.
    EXPECT_EQ(source.GetConnection(), nullptr);
}

TEST_F(GameConnectionEventTest, SettingTheHeldBlockOrTextAgainKeepsIt) {
    GameConnectionBufferEvent block;
    const std::uint8_t data[] = {1, 2, 3, 4};
    block.SetBuffer(data, 4);
    const std::uint8_t* held = block.GetBuffer();
    // Passing the event's own block with a smaller size keeps that block and only shortens it.
    block.SetBuffer(held, 2);
    EXPECT_EQ(block.GetBuffer(), held);
    EXPECT_EQ(block.GetSize(), 2);
    // A zero size releases the block, and the event then holds null with size 0.
    block.SetBuffer(data, 0);
    EXPECT_EQ(block.GetBuffer(), nullptr);
    EXPECT_EQ(block.GetSize(), 0);

    GameConnectionStringEvent text;
    text.SetString("abc");
    const char* kept = text.GetString();
    // Setting the held text to itself keeps the same pointer; setting null clears it.
    text.SetString(kept);
    EXPECT_EQ(text.GetString(), kept);
    text.SetString(nullptr);
    EXPECT_EQ(text.GetString(), nullptr);
}

}  // namespace

}  // namespace game_connection_event_test
