/*
 * Checks the four input event kinds (the plain input event, keyboard, mouse and controller)
 * against the object model. It covers the type ids, class names and event ids each kind is created
 * with from its type id, and the bytes each writes in the full file form and in the network form.
 * It reads both forms back through the readers and checks CopyFrom between kinds. Each test starts
 * with the input module's event classes registered, which lets the factory find the four kinds by
 * type id. Each test ends by clearing the network class table, since a table left set would change
 * the network form of the next test. Expected bytes are built with the Bytes helper and compared
 * with what Written collects from a save call.
 */
#include "framework/input/TGIEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/TGObjectFactory.h"
#include "framework/input/TGGamepadEvent.h"
#include "framework/input/TGInputModule.h"
#include "framework/input/TGKeyboardEvent.h"
#include "framework/input/TGMouseEvent.h"
#include "tests/framework/input/InputTestSupport.h"

namespace tgi_event_test {

namespace {

using halvorn::test::Bytes;
using halvorn::test::ReadStream;
using halvorn::test::Written;
using ByteList = std::vector<std::uint8_t>;

// The ASSERT in SetUp stops the test when registration fails, so no later check runs against
// classes the factory cannot create.
class InputEventTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TGInputModule::RegisterEventClasses()); }
    // A null table with count 0 clears any class table a test set, so the network form again
    // carries the full 32-bit type id.
    void TearDown() override { TGEvent::SetNetworkEventClasses(nullptr, 0); }
};

// For each kind, creates an object from its type id alone and checks what it reports about itself,
// then checks IsA against every kind in the table.
TEST_F(InputEventTest, EachKindAnswersItsTypeIdsNameAndEventId) {
    struct Case {
        std::int32_t typeId;
        const char* name;
        std::int32_t eventId;
    };
    // Only the keyboard and controller kinds carry event ids of their own; the plain and mouse
    // kinds answer 0.
    const Case cases[] = {{1027, "TGIEvent", 0},
                          {1028, "TGKeyboardEvent", 0x30002},
                          {1029, "TGMouseEvent", 0},
                          {1030, "TGGamepadEvent", 0x30003}};
    for (const Case& c : cases) {
        // The unique_ptr owns the created object, so it is freed even when an ASSERT ends the test
        // in the middle of the loop.
        std::unique_ptr<TGObject> object(CreateObjectByTypeId(c.typeId, 0));
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->GetTypeId(), c.typeId);
        EXPECT_STREQ(object->GetClassName(), c.name);
        auto* event = TGObjectCast<TGEvent>(object.get());
        ASSERT_NE(event, nullptr) << c.name;
        EXPECT_EQ(event->GetEventId(), c.eventId) << c.name;
        // Example: the keyboard object (1028) is an instance of 1028 and of 1027, the plain input
        // event, but not of 1029 or 1030.
        for (const Case& other : cases) {
            // Every kind is an input event; none is one of the other kinds.
            const bool expected = other.typeId == c.typeId || other.typeId == TGIEvent::TYPE_ID;
            EXPECT_EQ(object->IsA(other.typeId), expected) << c.name << " is " << other.name;
        }
        EXPECT_TRUE(object->IsA(TGEvent::TYPE_ID));
        EXPECT_TRUE(object->IsA(TGObject::TYPE_ID));
        EXPECT_FALSE(object->IsA(263));  // TGIntEvent
    }
}

// The full form: the object's and the event's fields, then the payload.
Bytes EventFields(std::int32_t typeId, std::uint32_t objectId, std::int32_t eventId, float time) {
    Bytes bytes;
    // Header layout: type id, object id, event id, two zero words, the time as a float, an
    // unsigned and a signed 16-bit zero, and a last zero word. Callers append the kind's payload
    // to the returned builder.
    bytes.I32(typeId).U32(objectId).I32(eventId).U32(0).U32(0).F32(time).U16(0).I16(0).U32(0);
    return bytes;
}

TEST_F(InputEventTest, FullFormsFollowTheFieldTablesAndReadBack) {
    TGKeyboardEvent key(70001);
    key.SetKeyCode(0xBEEF);
    key.SetWords(7, -8);
    key.SetTime(2.5f);
    // The keyboard payload is the 16-bit key code followed by the two 32-bit words. The time 2.5
    // set above sits in the header.
    const ByteList keyBytes = EventFields(1028, 70001, 0x30002, 2.5f).U16(0xBEEF).I32(7).I32(-8).Data();
    EXPECT_EQ(Written([&](TGStream& s) { return key.SaveToStream(s); }), keyBytes);

    TGMouseEvent mouse(70002);
    mouse.SetPosition(0.25f, -3.0f);
    // SetTime is never called on the mouse and controller objects, so their header carries the
    // default time of -1.
    const ByteList mouseBytes = EventFields(1029, 70002, 0, -1.0f).F32(0.25f).F32(-3.0f).Data();
    EXPECT_EQ(Written([&](TGStream& s) { return mouse.SaveToStream(s); }), mouseBytes);

    TGGamepadEvent pad(70003);
    pad.Set(0.125f, 3, 0x106, 2);
    // Controller payload order: value, controller, code, state, the same order as the arguments of
    // Set.
    const ByteList padBytes = EventFields(1030, 70003, 0x30003, -1.0f).F32(0.125f).I32(3).I32(0x106).I32(2).Data();
    EXPECT_EQ(Written([&](TGStream& s) { return pad.SaveToStream(s); }), padBytes);

    TGIEvent plain(70004);
    // The plain input event has no payload, so its full form is the header alone.
    EXPECT_EQ(Written([&](TGStream& s) { return plain.SaveToStream(s); }), EventFields(1027, 70004, 0, -1.0f).Data());

    // Read back through the factory, as a file reader does.
    ReadStream keyIn(EventFields(1028, 70011, 0x30002, 1.0f).U16(0x00E0).I32(-1).I32(99).Data());
    // ReadObject picks the class from the leading type id 1028. Left() being 0 below shows the
    // reader took the whole payload and no more.
    std::unique_ptr<TGObject> readKey(TGObjectFactory::ReadObject(keyIn.Stream()));
    auto* k = TGObjectCast<TGKeyboardEvent>(readKey.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetKeyCode(), 0x00E0);
    EXPECT_EQ(k->GetFirstWord(), -1);
    EXPECT_EQ(k->GetSecondWord(), 99);
    EXPECT_EQ(keyIn.Left(), 0);

    ReadStream padIn(EventFields(1030, 70012, 0x30003, 1.0f).F32(-1.0f).I32(5).I32(0x23).I32(1).Data());
    std::unique_ptr<TGObject> readPad(TGObjectFactory::ReadObject(padIn.Stream()));
    auto* p = TGObjectCast<TGGamepadEvent>(readPad.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetValue(), -1.0f);
    EXPECT_EQ(p->GetController(), 5);
    EXPECT_EQ(p->GetCode(), 0x23);
    EXPECT_EQ(p->GetState(), 1);

    // A payload cut short is a failed read and leaves nothing behind.
    ByteList shortPad = padBytes;
    // Dropping the last byte leaves the state field one byte short, so the payload read must fail.
    shortPad.pop_back();
    shortPad[4] = 0x14;  // another object id than the live one above
    // Byte 4 is the first byte of the object id, which follows the 4-byte type id.
    ReadStream cut(shortPad);
    // A null result from ReadObject means no half-read object is handed back to the caller.
    EXPECT_EQ(TGObjectFactory::ReadObject(cut.Stream()), nullptr);
}

// The network form has no object id, time or other header words: only the class, the event id and
// the payload.
TEST_F(InputEventTest, NetworkFormsCarryTheClassTheEventIdAndThePayload) {
    TGKeyboardEvent key;
    key.SetKeyCode(57);
    key.SetWords(1, 2);
    // With no class table, the class goes as the full 32-bit type id 1028.
    const ByteList keyBytes = Bytes().I32(1028).I32(0x30002).U16(57).I32(1).I32(2).Data();
    EXPECT_EQ(Written([&](TGStream& s) { return key.WriteToNetStream(s); }), keyBytes);
    ReadStream keyIn(keyBytes);
    // ReadEventFromNetStream creates the object from the class and reads the event id and payload
    // into it.
    std::unique_ptr<TGEvent> back(ReadEventFromNetStream(keyIn.Stream()));
    auto* k = TGObjectCast<TGKeyboardEvent>(back.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetKeyCode(), 57);
    EXPECT_EQ(k->GetSecondWord(), 2);

    TGMouseEvent mouse;
    mouse.SetPosition(1.0f, 0.5f);
    EXPECT_EQ(Written([&](TGStream& s) { return mouse.WriteToNetStream(s); }),
              Bytes().I32(1029).I32(0).F32(1.0f).F32(0.5f).Data());

    // With a class table, the class goes as its index.
    const std::int32_t classes[] = {257, 1030};
    TGEvent::SetNetworkEventClasses(classes, 2);
    TGGamepadEvent pad;
    pad.Set(0.5f, 2, 0x100, 0);
    // In the table {257, 1030}, 1030 sits at index 1, so the class goes as the single byte 1
    // instead of four bytes.
    ByteList padBytes{1};
    const ByteList rest = Bytes().I32(0x30003).F32(0.5f).I32(2).I32(0x100).I32(0).Data();
    padBytes.insert(padBytes.end(), rest.begin(), rest.end());
    EXPECT_EQ(Written([&](TGStream& s) { return pad.WriteToNetStream(s); }), padBytes);
    ReadStream padIn(padBytes);
    std::unique_ptr<TGEvent> padBack(ReadEventFromNetStream(padIn.Stream()));
    auto* p = TGObjectCast<TGGamepadEvent>(padBack.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCode(), 0x100);
    EXPECT_EQ(p->GetValue(), 0.5f);
    EXPECT_TRUE(Written([&](TGStream& s) { return key.WriteToNetStream(s); }).empty()) << "1028 is not in the table";
}

// CopyFrom succeeds only when the source is an instance of the target's kind. It copies the header
// time along with the payload.
TEST_F(InputEventTest, CopyTakesThePayloadOfTheSameKindOnly) {
    TGGamepadEvent source;
    source.Set(0.75f, 4, 9, 1);
    source.SetTime(3.0f);
    TGGamepadEvent copy;
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(copy.GetValue(), 0.75f);
    EXPECT_EQ(copy.GetController(), 4);
    EXPECT_EQ(copy.GetCode(), 9);
    EXPECT_EQ(copy.GetState(), 1);
    EXPECT_EQ(copy.GetTime(), 3.0f);

    TGKeyboardEvent key;
    key.SetKeyCode(30);
    key.SetWords(5, 6);
    TGKeyboardEvent keyCopy;
    ASSERT_TRUE(keyCopy.CopyFrom(key));
    EXPECT_EQ(keyCopy.GetKeyCode(), 30);
    EXPECT_EQ(keyCopy.GetFirstWord(), 5);
    EXPECT_EQ(keyCopy.GetSecondWord(), 6);

    TGMouseEvent mouse;
    mouse.SetPosition(0.1f, 0.2f);
    TGMouseEvent mouseCopy;
    ASSERT_TRUE(mouseCopy.CopyFrom(mouse));
    EXPECT_EQ(mouseCopy.GetX(), 0.1f);

    EXPECT_FALSE(keyCopy.CopyFrom(source)) << "a controller event is no keyboard event";
    EXPECT_EQ(keyCopy.GetKeyCode(), 30);
    // -1 is the default time, so the refused copy did not take the source's header either.
    EXPECT_EQ(keyCopy.GetTime(), -1.0f) << "nothing was copied";
    TGIEvent plain;
    EXPECT_TRUE(plain.CopyFrom(source)) << "every kind is an input event";
    TGEvent other;
    // A base TGEvent is not an input event, so even the plain input event refuses it.
    EXPECT_FALSE(plain.CopyFrom(other));
}

}  // namespace

}  // namespace tgi_event_test
