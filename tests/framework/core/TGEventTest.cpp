/*
 * Exercises TGEvent and its payload subclasses. It covers their defaults and use counting, the
 * full stream form written by SaveToStream and read back through TGObjectFactory::ReadObject, the
 * compact network form of WriteToNetStream and ReadEventFromNetStream, and the back references
 * between events and the handler objects they name. The network form begins with a class index
 * whose width follows the table given to SetNetworkEventClasses, or with a 4-byte type id when
 * that table is empty. Each case starts with the classes registered and no network table. Teardown
 * empties the queue and checks the live object count, so any leaked event fails the case.
 */
#include "framework/core/TGEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "framework/core/TGBoolEvent.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGCharEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGFloatEvent.h"
#include "framework/core/TGIntEvent.h"
#include "framework/core/TGObjPtrEvent.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGShortEvent.h"
#include "framework/core/TGStringEvent.h"
#include "framework/core/TGVoidPtrEvent.h"
#include "framework/memory/TGMemory.h"
#include "tests/framework/core/CoreTestSupport.h"

namespace tg_event_test {

namespace {

using halvorn::test::Bytes;
using halvorn::test::ReadStream;
using halvorn::test::Written;

// The network class table the game sets at start.
constexpr std::int32_t kGameNetworkClasses[] = {32769, 32770, 257, 263, 32771, 32772, 32773, 32774};

class TGEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEventClasses();
        TGEvent::SetNetworkEventClasses(nullptr, 0);
        // The baseline is taken after registration, so teardown counts only the objects this case
        // made.
        liveObjects_ = TGObject::GetLiveObjectCount();
    }
    void TearDown() override {
        TGEvent::SetNetworkEventClasses(nullptr, 0);
        // The queue is emptied before the count check so that events a case posted and left are
        // freed rather than reported as leaks.
        TGEventManager::Instance().EmptyQueue();
        EXPECT_EQ(TGObject::GetLiveObjectCount(), liveObjects_) << "objects left behind";
    }

    std::uint32_t liveObjects_ = 0;
};

// Time defaults to -1 rather than 0, and the event can be found by its object id from construction
// onward.
TEST_F(TGEventTest, ANewEventHasTheDocumentedDefaultsAndIsLive) {
    TGEvent event;
    EXPECT_EQ(event.GetEventId(), 0);
    EXPECT_EQ(event.GetSource(), nullptr);
    EXPECT_EQ(event.GetDestination(), nullptr);
    EXPECT_FALSE(event.IsDiscarded());
    EXPECT_FLOAT_EQ(event.GetTime(), -1.0f);
    EXPECT_EQ(event.GetFlags(), 0);
    EXPECT_EQ(event.GetUseCount(), 0);
    EXPECT_EQ(event.GetCurrentTable(), nullptr);
    EXPECT_EQ(event.GetCurrentEntry(), nullptr);
    EXPECT_EQ(TGEvent::FindEventById(event.GetObjectId()), &event);
}

// Two AddUse calls followed by a Release take the count from 2 to 1, so the event is still found;
// the next Release reaches 0, which deletes the event and drops its id from the map.
TEST_F(TGEventTest, ReleaseDeletesTheEventWhenItsLastUseGoes) {
    auto* event = new TGIntEvent();
    const std::uint32_t id = event->GetObjectId();
    event->AddUse();
    event->AddUse();
    event->Release();
    EXPECT_EQ(TGEvent::FindEventById(id), event);
    event->Release();
    EXPECT_EQ(TGEvent::FindEventById(id), nullptr);
    // An event nobody took a use of goes at its first release.
    auto* unused = new TGEvent();
    const std::uint32_t unusedId = unused->GetObjectId();
    unused->Release();
    EXPECT_EQ(TGEvent::FindEventById(unusedId), nullptr);
}

// The expected bytes trace the full form. It holds the type id 263, the object id, event id,
// source id and destination id, then time, flags, use count and the next-queued id, and finally
// the int payload. That is 4+4+4+4+4+4+2+2+4 = 32 header bytes plus 4 payload bytes, 36 in all.
TEST_F(TGEventTest, TheIntEventFullFormFollowsTheFieldTable) {
    TGEventHandlerObject source;
    TGEventHandlerObject destination;
    TGIntEvent event;
    event.SetEventId(0x30002);
    event.SetSource(&source);
    event.SetDestination(&destination);
    event.SetTime(2.5f);
    event.SetFlags(TGEvent::FLAG_RETAIN);
    event.SetValue(-7);
    const std::vector<std::uint8_t> expected = Bytes()
                                                   .I32(263)
                                                   .U32(event.GetObjectId())
                                                   .I32(0x30002)
                                                   .U32(source.GetObjectId())
                                                   .U32(destination.GetObjectId())
                                                   .F32(2.5f)
                                                   .U16(0x0001)
                                                   .I16(0)
                                                   .U32(0)
                                                   .I32(-7);
    ASSERT_EQ(expected.size(), 36u);
    EXPECT_EQ(Written([&](TGStream& s) { return event.SaveToStream(s); }), expected);
}

// A payload-less event writes 32 bytes. Both the explicit Discard marker and a destination whose
// object has been destroyed come out as all ones in that field.
TEST_F(TGEventTest, TheDiscardDestinationIsWrittenAsAllOnesAlsoAfterTheDestinationEnds) {
    auto destination = std::make_unique<TGEventHandlerObject>();
    TGEvent discarded;
    discarded.SetDestination(TGEvent::Discard());
    TGEvent orphaned;
    orphaned.SetDestination(destination.get());
    // Destroying the named destination turns the event into a discarded one, as the next check
    // shows.
    destination.reset();
    EXPECT_TRUE(orphaned.IsDiscarded());
    for (const TGEvent* event : {&discarded, &orphaned}) {
        const std::vector<std::uint8_t> bytes = Written([&](TGStream& s) { return event->SaveToStream(s); });
        ASSERT_EQ(bytes.size(), 32u);
        // Type id, object id, event id, source: then the destination field.
        EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 16, bytes.begin() + 20)),
                  (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    }
}

// The last 4 bytes of a payload-less full write hold the id of the next queued event. The
// transient event in between is skipped, so first names kept, and kept, being last in the queue,
// writes 0.
TEST_F(TGEventTest, AFullWriteNamesTheNextQueuedEventThatIsNotTransient) {
    TGEventManager& manager = TGEventManager::Instance();
    auto* first = new TGEvent();
    auto* transient = new TGEvent();
    transient->SetFlag(TGEvent::FLAG_TRANSIENT, true);
    auto* kept = new TGEvent();
    ASSERT_TRUE(manager.PostEvent(first));
    ASSERT_TRUE(manager.PostEvent(transient));
    ASSERT_TRUE(manager.PostEvent(kept));
    const auto nextField = [](const TGEvent* event) {
        const std::vector<std::uint8_t> bytes = Written([&](TGStream& s) { return event->SaveToStream(s); });
        return std::vector<std::uint8_t>(bytes.end() - 4, bytes.end());
    };
    const std::uint32_t keptId = kept->GetObjectId();
    EXPECT_EQ(nextField(first), Bytes().U32(keptId).Data());
    EXPECT_EQ(nextField(kept), Bytes().U32(0).Data());
    // Frees the queued events before the fixture's leak check.
    manager.EmptyQueue();
}

TEST_F(TGEventTest, AFullReadKeepsIdsUntilReferencesAreResolved) {
    TGEventHandlerObject source;
    // Offsets from the next object id (+5000 and +6000) name no live object, so the stored id is
    // free for the read event and unknown resolves to nothing.
    const std::uint32_t unknown = TGObject::GetNextObjectId() + 5000;
    const std::uint32_t storedId = TGObject::GetNextObjectId() + 6000;
    const std::vector<std::uint8_t> bytes = Bytes()
                                                .I32(263)
                                                .U32(storedId)
                                                .I32(12)
                                                .U32(source.GetObjectId())
                                                .U32(unknown)
                                                .F32(4.0f)
                                                .U16(0x0102)
                                                .I16(3)
                                                .U32(0)
                                                .I32(99);
    ReadStream in(bytes);
    // Right after the read, source and destination are still only ids: GetSource stays null until
    // ResolveReferences maps them to live objects.
    std::unique_ptr<TGObject> object(TGObjectFactory::ReadObject(in.Stream()));
    auto* event = TGObjectCast<TGIntEvent>(object.get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetObjectId(), storedId);
    EXPECT_EQ(event->GetEventId(), 12);
    EXPECT_EQ(event->GetSource(), nullptr);
    EXPECT_FLOAT_EQ(event->GetTime(), 4.0f);
    // Flags 0x0102 and use count 3 come back exactly as stored.
    EXPECT_EQ(event->GetFlags(), 0x0102);
    EXPECT_EQ(event->GetUseCount(), 3);
    EXPECT_EQ(event->GetValue(), 99);
    EXPECT_TRUE(event->CanResolveReferences());
    event->ResolveReferences();
    EXPECT_EQ(event->GetSource(), &source);
    // The unknown destination id resolves to the discarded state, and the source now holds one
    // back reference, to this event.
    EXPECT_TRUE(event->IsDiscarded());
    EXPECT_EQ(TGEvent::GetReferenceCount(&source), 1);

    // A next-event id that no live event has cannot be resolved.
    ReadStream dangling(Bytes().I32(257).U32(storedId + 1).I32(1).U32(0).U32(0).F32(0).U16(0).I16(0).U32(unknown));
    std::unique_ptr<TGObject> second(TGObjectFactory::ReadObject(dangling.Stream()));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->CanResolveReferences());
}

// Both the source and destination ids name a live plain TGEvent, which is not a handler object.
// Resolving leaves the source null and marks the destination discarded.
TEST_F(TGEventTest, AReferenceToAnObjectThatIsNoHandlerResolvesToNothing) {
    TGEvent notAHandler;
    const std::vector<std::uint8_t> bytes = Bytes()
                                                .I32(257)
                                                .U32(TGObject::GetNextObjectId() + 7000)
                                                .I32(1)
                                                .U32(notAHandler.GetObjectId())
                                                .U32(notAHandler.GetObjectId())
                                                .F32(0)
                                                .U16(0)
                                                .I16(0)
                                                .U32(0);
    ReadStream in(bytes);
    std::unique_ptr<TGObject> object(TGObjectFactory::ReadObject(in.Stream()));
    auto* event = TGObjectCast<TGEvent>(object.get());
    ASSERT_NE(event, nullptr);
    event->CanResolveReferences();
    event->ResolveReferences();
    EXPECT_EQ(event->GetSource(), nullptr);
    EXPECT_TRUE(event->IsDiscarded());
}

// With the game table set, an int event goes out as the one-byte class index 1, the event id and
// the value, 1+4+4 = 9 bytes. Destination and time are not sent.
TEST_F(TGEventTest, TheGameIntEventTravelsAsNineBytes) {
    TGEvent::SetNetworkEventClasses(kGameNetworkClasses, 8);
    TGIntEvent event;
    event.SetEventId(5);
    event.SetValue(7);
    event.SetDestination(TGEvent::Discard());  // not sent
    event.SetTime(3.0f);                       // not sent
    const std::vector<std::uint8_t> expected = Bytes().U8(1).I32(5).I32(7);
    const std::vector<std::uint8_t> sent = Written([&](TGStream& s) { return event.WriteToNetStream(s); });
    EXPECT_EQ(sent, expected);
    ASSERT_EQ(sent.size(), 9u);

    ReadStream in(expected);
    // The received event gets a new object id and no destination, and Left reaching 0 shows that
    // all 9 bytes were consumed.
    std::unique_ptr<TGEvent> back(ReadEventFromNetStream(in.Stream()));
    auto* received = TGObjectCast<TGIntEvent>(back.get());
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->GetEventId(), 5);
    EXPECT_EQ(received->GetValue(), 7);
    EXPECT_NE(received->GetObjectId(), event.GetObjectId());
    EXPECT_EQ(received->GetDestination(), nullptr);
    EXPECT_EQ(in.Left(), 0);
    // TGEvent is index 0 of the same table.
    TGEvent plain;
    plain.SetEventId(-1);
    // Event id -1 travels as its 4 bytes after index 0.
    EXPECT_EQ(Written([&](TGStream& s) { return plain.WriteToNetStream(s); }), Bytes().U8(0).I32(-1).Data());
}

TEST_F(TGEventTest, TheClassIndexWidthFollowsTheTableSize) {
    // Ids below 263 fill the table, so TGIntEvent's index is the table's size - 1.
    const struct {
        std::int32_t size;
        std::vector<std::uint8_t> index;
    } cases[] = {
        {1, Bytes().U8(0)},          {255, Bytes().U8(254)},      {256, Bytes().U16(255)},
        {65535, Bytes().U16(65534)}, {65536, Bytes().U32(65535)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::int32_t> ids(static_cast<std::size_t>(c.size));
        // Fills all but the last slot with -(size-1) up to -1; size 256, for example, gives
        // -255..-1. That places TGIntEvent in the last slot, at index size-1.
        std::iota(ids.begin(), ids.end() - 1, -(c.size - 1));
        ids.back() = TGIntEvent::TYPE_ID;
        TGEvent::SetNetworkEventClasses(ids.data(), c.size);
        TGIntEvent event;
        event.SetEventId(9);
        event.SetValue(10);
        std::vector<std::uint8_t> expected = c.index;
        const std::vector<std::uint8_t> rest = Bytes().I32(9).I32(10);
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(Written([&](TGStream& s) { return event.WriteToNetStream(s); }), expected);
        ReadStream in(expected);
        std::unique_ptr<TGEvent> back(ReadEventFromNetStream(in.Stream()));
        ASSERT_NE(TGObjectCast<TGIntEvent>(back.get()), nullptr);
        EXPECT_EQ(static_cast<TGIntEvent*>(back.get())->GetValue(), 10);
    }
}

TEST_F(TGEventTest, ATypeOutsideTheClassTableIsNotSent) {
    TGEvent::SetNetworkEventClasses(kGameNetworkClasses, 8);
    TGBoolEvent event;
    bool ok = true;
    Written([&](TGStream& s) { return event.WriteToNetStream(s); }, &ok);
    // TGBoolEvent's type id is not in the game table, so the write reports failure.
    EXPECT_FALSE(ok);
    // Clearing the table sends the 4-byte type id instead.
    TGEvent::SetNetworkEventClasses(kGameNetworkClasses, 0);
    EXPECT_EQ(TGEvent::GetNetworkEventClassCount(), 0);
    // The expected bytes are type id 260, event id 0, and then the bool payload byte 0.
    EXPECT_EQ(Written([&](TGStream& s) { return event.WriteToNetStream(s); }), Bytes().I32(260).I32(0).U8(0).Data());
}

// One payload kind: a factory that builds a filled event, the payload bytes expected after the
// header, and a check to run on the event that is read back.
struct PayloadCase {
    const char* name;
    std::function<TGEvent*()> make;
    std::vector<std::uint8_t> payload;
    std::function<void(const TGEvent&)> check;
};

// Payload encodings: bool as one byte, short -2 as 0xFFFE, float 1.5 as its IEEE 754 bits, string
// as a 32-bit length 2 followed by two UTF-16 units, and buffer as a 32-bit size 3 followed by the
// bytes.
std::vector<PayloadCase> PayloadCases() {
    return {
        {"bool",
         [] {
             auto* e = new TGBoolEvent();
             e->SetValue(true);
             return e;
         },
         Bytes().U8(1), [](const TGEvent& e) { EXPECT_TRUE(static_cast<const TGBoolEvent&>(e).GetValue()); }},
        {"char",
         [] {
             auto* e = new TGCharEvent();
             e->SetValue('A');
             return e;
         },
         Bytes().U8(0x41), [](const TGEvent& e) { EXPECT_EQ(static_cast<const TGCharEvent&>(e).GetValue(), 'A'); }},
        {"short",
         [] {
             auto* e = new TGShortEvent();
             e->SetValue(-2);
             return e;
         },
         Bytes().U16(0xFFFE), [](const TGEvent& e) { EXPECT_EQ(static_cast<const TGShortEvent&>(e).GetValue(), -2); }},
        {"int",
         [] {
             auto* e = new TGIntEvent();
             e->SetValue(0x12345678);
             return e;
         },
         Bytes().U32(0x12345678),
         [](const TGEvent& e) { EXPECT_EQ(static_cast<const TGIntEvent&>(e).GetValue(), 0x12345678); }},
        {"float",
         [] {
             auto* e = new TGFloatEvent();
             e->SetValue(1.5f);
             return e;
         },
         Bytes().U32(0x3FC00000),
         [](const TGEvent& e) { EXPECT_EQ(static_cast<const TGFloatEvent&>(e).GetValue(), 1.5f); }},
        {"string",
         [] {
             auto* e = new TGStringEvent();
             e->SetString(TGString(u"hi"));
             return e;
         },
         Bytes().U32(2).U16(u'h').U16(u'i'),
         [](const TGEvent& e) {
             EXPECT_EQ(static_cast<const TGStringEvent&>(e).GetString().Compare(TGString(u"hi"), true), 0);
         }},
        {"void pointer",
         [] {
             auto* e = new TGVoidPtrEvent();
             // The pointer is not written, so its payload is empty and the event read back holds
             // null.
             e->SetPointer(&e);
             return e;
         },
         {},
         [](const TGEvent& e) { EXPECT_EQ(static_cast<const TGVoidPtrEvent&>(e).GetPointer(), nullptr); }},
        {"object reference",
         [] {
             auto* e = new TGObjPtrEvent();
             e->SetReference(0x11223344);
             return e;
         },
         Bytes().U32(0x11223344),
         [](const TGEvent& e) { EXPECT_EQ(static_cast<const TGObjPtrEvent&>(e).GetReference(), 0x11223344u); }},
        {"buffer",
         [] {
             auto* e = new TGBufferEvent();
             const std::uint8_t data[] = {1, 2, 3};
             // With false, the event copies the stack array instead of adopting it.
             e->SetBuffer(data, 3, false);
             return e;
         },
         Bytes().I32(3).Raw({1, 2, 3}),
         [](const TGEvent& e) {
             const auto& b = static_cast<const TGBufferEvent&>(e);
             ASSERT_EQ(b.GetSize(), 3);
             EXPECT_EQ(std::vector<std::uint8_t>(b.GetBuffer(), b.GetBuffer() + 3),
                       (std::vector<std::uint8_t>{1, 2, 3}));
         }},
    };
}

// Without a network table, each event goes out as a 4-byte type id and a 4-byte event id followed
// by the payload, and reading it back must consume every byte.
TEST_F(TGEventTest, EveryPayloadKindTravelsInTheNetworkFormAndBack) {
    for (const PayloadCase& c : PayloadCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TGEvent> event(c.make());
        event->SetEventId(0x800007);
        std::vector<std::uint8_t> expected = Bytes().I32(event->GetTypeId()).I32(0x800007);
        expected.insert(expected.end(), c.payload.begin(), c.payload.end());
        EXPECT_EQ(Written([&](TGStream& s) { return event->WriteToNetStream(s); }), expected);

        ReadStream in(expected);
        std::unique_ptr<TGEvent> back(ReadEventFromNetStream(in.Stream()));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetTypeId(), event->GetTypeId());
        EXPECT_EQ(back->GetEventId(), 0x800007);
        c.check(*back);
        EXPECT_EQ(in.Left(), 0);
    }
}

// The void-pointer kind refuses both to save and to load the full form. Every other kind ends its
// full form with the same payload bytes that the network form uses.
TEST_F(TGEventTest, EveryPayloadKindButThePointerSurvivesTheFullForm) {
    for (const PayloadCase& c : PayloadCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TGEvent> event(c.make());
        bool ok = false;
        std::vector<std::uint8_t> bytes = Written([&](TGStream& s) { return event->SaveToStream(s); }, &ok);
        if (event->GetTypeId() == TGVoidPtrEvent::TYPE_ID) {
            EXPECT_FALSE(ok);
            TGVoidPtrEvent reader;
            ReadStream in(Bytes().I32(1).U32(0).U32(0).F32(0).U16(0).I16(0).U32(0));
            // LoadFromStream refuses this input for the pointer kind as well, so the full form
            // cannot carry it in either direction.
            EXPECT_FALSE(reader.LoadFromStream(in.Stream()));
            continue;
        }
        ASSERT_TRUE(ok);
        // The payload closes the full form.
        ASSERT_GE(bytes.size(), 32u + c.payload.size());
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(c.payload.size()), bytes.end()),
                  c.payload);
        // Read back under a fresh id (the stored one is live).
        bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
        ReadStream in(bytes);
        std::unique_ptr<TGObject> back(TGObjectFactory::ReadObject(in.Stream()));
        ASSERT_NE(TGObjectCast<TGEvent>(back.get()), nullptr);
        c.check(static_cast<const TGEvent&>(*back));
    }
}

// Each malformed input must yield null without leaving an object alive or allocating anything near
// a declared length. The table is set per case because some inputs start with an index and others
// with a raw type id.
TEST_F(TGEventTest, BadNetworkInputGivesNullAndLeavesNothingBehind) {
    TGEvent::SetNetworkEventClasses(kGameNetworkClasses, 8);
    const struct {
        const char* what;
        bool withTable;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"index outside the table", true, Bytes().U8(8).I32(1)},
        {"index missing", true, {}},
        {"type id without create function", false, Bytes().I32(0x7E00).I32(1)},
        {"object that is not an event", false, Bytes().I32(259).I32(1)},
        {"handler object", false, Bytes().I32(258).I32(1)},
        {"short event id", false, Bytes().I32(263).Raw({1, 2})},
        {"short payload", false, Bytes().I32(263).I32(1).Raw({7, 0})},
        {"string shorter than its length", false, Bytes().I32(265).I32(1).U32(3).U16(u'a')},
        {"negative string length", false, Bytes().I32(265).I32(1).I32(-1)},
        {"buffer shorter than its size", false, Bytes().I32(268).I32(1).I32(0x7FFFFFFF).Raw({1, 2, 3})},
    };
    const std::uint32_t live = TGObject::GetLiveObjectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withTable) {
            TGEvent::SetNetworkEventClasses(kGameNetworkClasses, 8);
        } else {
            TGEvent::SetNetworkEventClasses(nullptr, 0);
        }
        // The snapshots are taken per case, so the peak bound below is measured against this
        // single read.
        const std::uint32_t inUse = TGGetAllocationStats().bytesInUse;
        const std::uint32_t peakBefore = TGGetAllocationStats().peakBytesInUse;
        ReadStream in(c.bytes);
        EXPECT_EQ(ReadEventFromNetStream(in.Stream()), nullptr);
        EXPECT_EQ(TGObject::GetLiveObjectCount(), live);
        // A hostile length never turns into an allocation of that size (the peak is the program's
        // own: tests run before this one may have set it higher).
        EXPECT_LE(TGGetAllocationStats().peakBytesInUse, std::max(peakBefore, inUse + (1u << 20)));
    }
}

TEST_F(TGEventTest, ABoolReadTakesOnlyTheByteOneAsTrue) {
    for (const std::uint8_t byte : {0, 1, 2, 0xFF}) {
        // Type id 260 and event id 0 are followed by the value byte. Besides 0 and 1, two other
        // non-zero bytes are tried, and they must read as false.
        ReadStream in(Bytes().I32(260).I32(0).U8(byte));
        std::unique_ptr<TGEvent> back(ReadEventFromNetStream(in.Stream()));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(static_cast<TGBoolEvent&>(*back).GetValue(), byte == 1) << int{byte};
    }
}

TEST_F(TGEventTest, ABufferOfSizeZeroOrBelowReadsAsNoBuffer) {
    // A size of 0 or -5 still gives a successful read, with a null buffer of size 0.
    for (const std::int32_t size : {0, -5}) {
        ReadStream in(Bytes().I32(268).I32(3).I32(size));
        std::unique_ptr<TGEvent> back(ReadEventFromNetStream(in.Stream()));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(static_cast<TGBufferEvent&>(*back).GetBuffer(), nullptr);
        EXPECT_EQ(static_cast<TGBufferEvent&>(*back).GetSize(), 0);
    }
    // Larger than the first read step, so the buffer grows while the bytes arrive.
    std::vector<std::uint8_t> big(10000);
    // The uint8 values wrap modulo 256, giving a repeating 0..255 pattern to compare against.
    std::iota(big.begin(), big.end(), 0);
    Bytes bytes;
    bytes.I32(268).I32(3).I32(10000);
    // Bytes converts to its byte vector, and the 10000 data bytes are appended to it.
    std::vector<std::uint8_t> data = bytes;
    data.insert(data.end(), big.begin(), big.end());
    ReadStream in(data);
    std::unique_ptr<TGEvent> back(ReadEventFromNetStream(in.Stream()));
    ASSERT_NE(back, nullptr);
    const auto& buffer = static_cast<TGBufferEvent&>(*back);
    ASSERT_EQ(buffer.GetSize(), 10000);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.GetBuffer(), buffer.GetBuffer() + 10000), big);
}

// Copying with adopt false gives storage distinct from the source. Passing the held buffer itself
// with size 2 keeps the same pointer and only shrinks the size. With adopt true, the event takes
// the TGMalloc block exactly as given. A null pointer clears both buffer and size, whatever size
// is passed.
TEST_F(TGEventTest, SetBufferCopiesAdoptsOrOnlyResizesTheHeldBuffer) {
    TGBufferEvent event;
    const std::uint8_t data[] = {9, 8, 7, 6};
    ASSERT_TRUE(event.SetBuffer(data, 4, false));
    EXPECT_NE(event.GetBuffer(), data);
    EXPECT_EQ(event.GetSize(), 4);
    const std::uint8_t* held = event.GetBuffer();
    ASSERT_TRUE(event.SetBuffer(held, 2, false));
    EXPECT_EQ(event.GetBuffer(), held);
    EXPECT_EQ(event.GetSize(), 2);
    auto* adopted = static_cast<std::uint8_t*>(TGMalloc(3));
    ASSERT_TRUE(event.SetBuffer(adopted, 3, true));
    EXPECT_EQ(event.GetBuffer(), adopted);
    ASSERT_TRUE(event.SetBuffer(nullptr, 5, false));
    EXPECT_EQ(event.GetBuffer(), nullptr);
    EXPECT_EQ(event.GetSize(), 0);
}

// CopyFrom carries the event id, source, destination, time, flags and payload, but not the use
// count, which stays 0. The true value shows up in the flags as FLAG_BOOL_VALUE, and because the
// copy names the same source, that source's reference count rises to 2.
TEST_F(TGEventTest, CopyFromCarriesBaseFieldsAndPayload) {
    TGEventHandlerObject source;
    TGBoolEvent original;
    original.SetEventId(44);
    original.SetSource(&source);
    original.SetDestination(TGEvent::Discard());
    original.SetTime(1.25f);
    original.SetFlags(TGEvent::FLAG_TRANSIENT);
    original.SetValue(true);
    original.AddUse();
    TGBoolEvent copy;
    ASSERT_TRUE(copy.CopyFrom(original));
    EXPECT_EQ(copy.GetEventId(), 44);
    EXPECT_EQ(copy.GetSource(), &source);
    EXPECT_TRUE(copy.IsDiscarded());
    EXPECT_FLOAT_EQ(copy.GetTime(), 1.25f);
    EXPECT_TRUE(copy.GetValue());
    EXPECT_EQ(copy.GetFlags(), TGEvent::FLAG_TRANSIENT | TGEvent::FLAG_BOOL_VALUE);
    EXPECT_EQ(copy.GetUseCount(), 0);
    EXPECT_EQ(TGEvent::GetReferenceCount(&source), 2);

    TGBufferEvent buffer;
    const std::uint8_t data[] = {5, 6};
    buffer.SetBuffer(data, 2, false);
    TGBufferEvent bufferCopy;
    ASSERT_TRUE(bufferCopy.CopyFrom(buffer));
    // The buffer is copied into new storage with the same bytes.
    EXPECT_NE(bufferCopy.GetBuffer(), buffer.GetBuffer());
    EXPECT_EQ(std::vector<std::uint8_t>(bufferCopy.GetBuffer(), bufferCopy.GetBuffer() + 2),
              (std::vector<std::uint8_t>{5, 6}));

    // A payload of another kind is refused.
    TGIntEvent other;
    EXPECT_FALSE(other.CopyFrom(buffer));
}

// Each handler object keeps a list of the events that name it. Naming a as both ends gives a count
// of 1. Moving the source to b leaves a at 1 through the destination and gives b 1. Moving the
// destination to Discard drops a to 0, and a null destination leaves b at 1 through the source.
TEST_F(TGEventTest, BackReferencesFollowSourceAndDestination) {
    auto a = std::make_unique<TGEventHandlerObject>();
    auto b = std::make_unique<TGEventHandlerObject>();
    {
        TGEvent event;
        event.SetSource(a.get());
        event.SetDestination(a.get());
        // Source and destination are one object: the event sits once in its list.
        EXPECT_EQ(TGEvent::GetReferenceCount(a.get()), 1);
        event.SetSource(b.get());
        EXPECT_EQ(TGEvent::GetReferenceCount(a.get()), 1);
        EXPECT_EQ(TGEvent::GetReferenceCount(b.get()), 1);
        event.SetDestination(TGEvent::Discard());
        EXPECT_EQ(TGEvent::GetReferenceCount(a.get()), 0);
        event.SetDestination(nullptr);
        EXPECT_EQ(TGEvent::GetReferenceCount(b.get()), 1);
    }
    // The event's end leaves every list, and the map goes with the last one.
    EXPECT_EQ(TGEvent::GetReferenceCount(b.get()), 0);
    EXPECT_FALSE(TGEvent::HasReferenceMap());
}

// Destroying a handler sets to null any source that named it and turns any destination that named
// it into the discarded state; fromIt's destination stays null because it never had one. With no
// named objects left, the reference map is removed.
TEST_F(TGEventTest, DestroyingAnObjectDetachesTheEventsThatNameIt) {
    auto object = std::make_unique<TGEventHandlerObject>();
    TGEvent fromIt;
    fromIt.SetSource(object.get());
    TGEvent toIt;
    toIt.SetDestination(object.get());
    TGEvent both;
    both.SetSource(object.get());
    both.SetDestination(object.get());
    object.reset();
    EXPECT_EQ(fromIt.GetSource(), nullptr);
    EXPECT_EQ(fromIt.GetDestination(), nullptr);
    EXPECT_EQ(toIt.GetSource(), nullptr);
    EXPECT_TRUE(toIt.IsDiscarded());
    EXPECT_EQ(both.GetSource(), nullptr);
    EXPECT_TRUE(both.IsDiscarded());
    EXPECT_FALSE(TGEvent::HasReferenceMap());
}

}  // namespace

}  // namespace tg_event_test
