/*
 * Tests the TGObject base layer, covering each framework class's type id, names and IsA answers,
 * casting by type id, object ids and the id map behind FindObjectById, the factory that creates
 * and reads objects by type id, and the object module's start. The id counter, the id map, the
 * factory and the loaded-object map are shared by every test in the program. Tests therefore read
 * GetNextObjectId or GetLiveObjectCount first and compare against that, rather than against fixed
 * ids. Objects read or made here are owned by unique_ptr, so they end and leave the id map by the
 * end of each test.
 */
#include "framework/core/TGObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/TGBoolEvent.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGCharEvent.h"
#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGFloatEvent.h"
#include "framework/core/TGIntEvent.h"
#include "framework/core/TGLoadedObjectMap.h"
#include "framework/core/TGObjPtrEvent.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGObjectModule.h"
#include "framework/core/TGShortEvent.h"
#include "framework/core/TGStringEvent.h"
#include "framework/core/TGTimer.h"
#include "framework/core/TGVoidPtrEvent.h"
#include "tests/framework/core/CoreTestSupport.h"

namespace tg_object_test {

namespace {

using halvorn::test::Bytes;
using halvorn::test::ReadStream;
using halvorn::test::TraceCapture;
using halvorn::test::Written;

// The framework's type ids and the classes they name.
constexpr std::int32_t kFrameworkTypeIds[] = {2, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268};

// One row per class: the name GetClassName must give, the id GetTypeId must give, the ids IsA must
// accept, and a maker whose new object the caller owns.
struct ClassCase {
    const char* className;
    std::int32_t typeId;
    std::vector<std::int32_t> accepted;
    std::function<TGObject*()> make;
};

// Builds a fresh table on each call. The accepted lists follow the class tree: every class accepts
// 2, each typed event also accepts 257, and no class accepts a sibling's id.
std::vector<ClassCase> FrameworkClasses() {
    return {
        {"TGObject", 2, {2}, [] { return new TGObject(); }},
        {"TGEvent", 257, {257, 2}, [] { return new TGEvent(); }},
        {"TGEventHandlerObject", 258, {258, 2}, [] { return new TGEventHandlerObject(); }},
        {"TGTimer", 259, {259, 2}, [] { return new TGTimer(); }},
        {"TGBoolEvent", 260, {260, 257, 2}, [] { return new TGBoolEvent(); }},
        {"TGCharEvent", 261, {261, 257, 2}, [] { return new TGCharEvent(); }},
        {"TGShortEvent", 262, {262, 257, 2}, [] { return new TGShortEvent(); }},
        {"TGIntEvent", 263, {263, 257, 2}, [] { return new TGIntEvent(); }},
        {"TGFloatEvent", 264, {264, 257, 2}, [] { return new TGFloatEvent(); }},
        {"TGStringEvent", 265, {265, 257, 2}, [] { return new TGStringEvent(); }},
        {"TGVoidPtrEvent", 266, {266, 257, 2}, [] { return new TGVoidPtrEvent(); }},
        {"TGObjPtrEvent", 267, {267, 257, 2}, [] { return new TGObjPtrEvent(); }},
        {"TGBufferEvent", 268, {268, 257, 2}, [] { return new TGBufferEvent(); }},
    };
}

// Linear search, used to turn a row's accepted list into the expected IsA answer for each
// framework id.
bool Contains(const std::vector<std::int32_t>& ids, std::int32_t id) {
    for (const std::int32_t i : ids) {
        if (i == id) {
            return true;
        }
    }
    return false;
}

TEST(TGObjectTest, EveryClassAnswersItsTypeIdNamesAndBases) {
    for (const ClassCase& c : FrameworkClasses()) {
        SCOPED_TRACE(c.className);
        std::unique_ptr<TGObject> object(c.make());
        EXPECT_EQ(object->GetTypeId(), c.typeId);
        EXPECT_STREQ(object->GetClassName(), c.className);
        // These two pointer type names are the same for every class, not per class.
        EXPECT_STREQ(object->GetPointerTypeName(), "_p_TGObject");
        EXPECT_STREQ(object->GetSmartPointerTypeName(), "TGObjectPtr");
        // IsA is checked against all thirteen framework ids, so a false answer is required as
        // well. For example, TGIntEvent (263) must refuse 260 and 259.
        for (const std::int32_t id : kFrameworkTypeIds) {
            EXPECT_EQ(object->IsA(id), Contains(c.accepted, id)) << "IsA(" << id << ")";
        }
        // The buffer keeps "keep" while the call returns the full class name, even one longer than
        // the buffer's 8 bytes, so the answer cannot have been written into it.
        char buffer[8] = "keep";
        EXPECT_STREQ(object->GetDebugText(buffer, sizeof buffer), c.className);
        EXPECT_STREQ(buffer, "keep");
    }
}

// The cast succeeds only when the object's IsA accepts the target's type id. A timer is no event,
// an int event is no bool event, and null stays null.
TEST(TGObjectTest, CastByTypeIdRefusesOtherClassesAndNull) {
    TGTimer timer;
    TGIntEvent event;
    EXPECT_EQ(TGObjectCast<TGTimer>(&timer), &timer);
    EXPECT_EQ(TGObjectCast<TGEvent>(&timer), nullptr);
    EXPECT_EQ(TGObjectCast<TGEvent>(&event), &event);
    EXPECT_EQ(TGObjectCast<TGBoolEvent>(&event), nullptr);
    EXPECT_EQ(TGObjectCast<TGEvent>(nullptr), nullptr);
}

// Fresh ids are consecutive counter values: if the counter reads 50, first gets 50 and second 51.
// Only the ended object's id stops resolving.
TEST(TGObjectTest, FreshIdsComeFromTheCounterAndAreFoundUntilTheObjectEnds) {
    const std::uint32_t next = TGObject::GetNextObjectId();
    auto first = std::make_unique<TGObject>();
    auto second = std::make_unique<TGObject>();
    EXPECT_EQ(first->GetObjectId(), next);
    EXPECT_EQ(second->GetObjectId(), next + 1);
    EXPECT_EQ(FindObjectById(next), first.get());
    first.reset();
    EXPECT_EQ(FindObjectById(next), nullptr);
    EXPECT_EQ(FindObjectById(next + 1), second.get());
}

TEST(TGObjectTest, AnExplicitIdMovesTheCounterOnlyWhenTheCounterIsNotAboveIt) {
    // A temporary takes the counter's value and ends at once. Its id is now certainly below the
    // counter, which has moved one past it.
    const std::uint32_t below = TGObject().GetObjectId();
    const std::uint32_t counter = TGObject::GetNextObjectId();
    ASSERT_EQ(counter, below + 1);
    {
        // Below the counter: the counter stays.
        TGObject low(below);
        EXPECT_EQ(TGObject::GetNextObjectId(), counter);
    }
    {
        // Far above: fresh ids continue after it.
        TGObject high(counter + 490);
        EXPECT_EQ(high.GetObjectId(), counter + 490);
        EXPECT_EQ(TGObject::GetNextObjectId(), counter + 491);
        TGObject fresh;
        EXPECT_EQ(fresh.GetObjectId(), counter + 491);
    }
    {
        // Equal to the counter: the counter passes it.
        const std::uint32_t at = TGObject::GetNextObjectId();
        // An explicit id equal to the counter is treated as used, so the counter moves one past
        // it.
        TGObject equal(at);
        EXPECT_EQ(TGObject::GetNextObjectId(), at + 1);
    }
}

// A second object given a live id keeps that id as its own, but the map still points at the first
// holder, and the clash shows up in the trace.
TEST(TGObjectTest, ARepeatedExplicitIdNeverTakesTheLiveEntry) {
    TraceCapture trace;
    auto live = std::make_unique<TGObject>();
    const std::uint32_t id = live->GetObjectId();
    {
        TGObject copy(id);
        EXPECT_EQ(copy.GetObjectId(), id);
        EXPECT_EQ(FindObjectById(id), live.get());
    }
    // The duplicate's end must not remove the live object's entry.
    EXPECT_EQ(FindObjectById(id), live.get());
    EXPECT_TRUE(trace.Contains("already live"));
    // The entry goes only when the object it names ends.
    live.reset();
    EXPECT_EQ(FindObjectById(id), nullptr);
}

TEST(TGObjectTest, TheCounterPassesTheHighestSignedIdWithoutOverflow) {
    {
        // Setting 0x7FFFFFFF as an explicit id drives the counter past the highest signed value
        // into the unsigned range, with no wrap to zero.
        TGObject highest(0x7FFFFFFFu);
        TGObject fresh;
        EXPECT_EQ(fresh.GetObjectId(), 0x80000000u);
        // Ids read as negative never move the counter, and neither do small ones now.
        TGObject negative(0x90000000u);
        TGObject small(5);
        EXPECT_EQ(TGObject::GetNextObjectId(), 0x80000001u);
    }
    // Once the block's objects have ended, a fresh id still avoids 0 and RESERVED_ID.
    TGObject again;
    EXPECT_NE(again.GetObjectId(), 0u);
    EXPECT_NE(again.GetObjectId(), TGObject::RESERVED_ID);
}

// A create function with the factory's signature, used to show that a second Register for the same
// type id replaces the first.
TGObject* MakeTimer(std::uint32_t id) { return new TGTimer(id); }

TEST(TGObjectTest, TheFactoryCreatesByTypeIdAndAnswersNullForUnknownIds) {
    // The id is unregistered when the test starts, so creation first answers null.
    constexpr std::int32_t kTypeId = 0x7F01;
    EXPECT_EQ(CreateObjectByTypeId(kTypeId, 0), nullptr);
    ASSERT_TRUE(TGObjectFactory::Register(kTypeId, &TGCreateObject<TGIntEvent>));
    std::unique_ptr<TGObject> made(CreateObjectByTypeId(kTypeId, 4242));
    ASSERT_NE(made, nullptr);
    // The made object carries the registered class's type id, not the key it was made under, and
    // takes the object id passed to CreateObjectByTypeId.
    EXPECT_EQ(made->GetTypeId(), TGIntEvent::TYPE_ID);
    EXPECT_EQ(made->GetObjectId(), 4242u);
    // Registering again replaces the create function.
    ASSERT_TRUE(TGObjectFactory::Register(kTypeId, &MakeTimer));
    std::unique_ptr<TGObject> replaced(CreateObjectByTypeId(kTypeId, 0));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetTypeId(), TGTimer::TYPE_ID);
    EXPECT_TRUE(TGObjectFactory::Unregister(kTypeId));
    // Unregister reports success for a registered id, and Register refuses a null create function.
    EXPECT_FALSE(TGObjectFactory::Register(kTypeId, nullptr));
}

TEST(TGObjectTest, TheStreamFormIsTheTypeIdThenTheObjectId) {
    TGObject object(0x01020304u);
    const std::vector<std::uint8_t> expected = Bytes().I32(2).U32(0x01020304u);
    // The stream form is eight bytes: the type id 2 as I32, then the object id as U32.
    EXPECT_EQ(Written([&](TGStream& s) { return object.SaveToStream(s); }), expected);
    // A stream too short for the fields reports failure.
    std::vector<std::uint8_t> tiny(3);
    // A 3-byte write buffer cannot hold the first 4-byte field, so the save reports false.
    TGBufferStream full(3, tiny.data(), TGBufferStream::DIRECTION_WRITE, false);
    EXPECT_FALSE(object.SaveToStream(full));
}

TEST(TGObjectTest, ReadingAnObjectCreatesItUnderTheStoredId) {
    // Registering the event classes lets the factory make type 258.
    RegisterEventClasses();
    // The stored id is kept 1000 past the counter so it cannot clash with an id already live.
    const std::uint32_t storedId = TGObject::GetNextObjectId() + 1000;
    // A TGEventHandlerObject without a table of its own: type id, object id, table byte 0.
    ReadStream in(Bytes().I32(258).U32(storedId).U8(0));
    std::unique_ptr<TGObject> object(TGObjectFactory::ReadObject(in.Stream()));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTypeId(), 258);
    EXPECT_EQ(object->GetObjectId(), storedId);
    EXPECT_EQ(FindObjectById(storedId), object.get());

    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } failures[] = {
        {"short header", Bytes().I32(258).Raw({1, 2})},
        {"unknown type id", Bytes().I32(0x7F55).U32(77)},
        {"the object's own read fails", Bytes().I32(258).U32(storedId + 1).U8(7)},
    };
    // An unchanged live count after each failure shows ReadObject ends any object it made before
    // returning null.
    const std::uint32_t live = TGObject::GetLiveObjectCount();
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        ReadStream bad(f.bytes);
        EXPECT_EQ(TGObjectFactory::ReadObject(bad.Stream()), nullptr);
        EXPECT_EQ(TGObject::GetLiveObjectCount(), live);
    }
}

TEST(TGObjectTest, TheObjectModuleEmptiesTheLoadedMapWhenItStarts) {
    TGObject loaded;
    // Enter takes a non-null object under a chosen id and refuses null.
    ASSERT_TRUE(TGLoadedObjectMap::Enter(1234, &loaded));
    EXPECT_EQ(TGLoadedObjectMap::Find(1234), &loaded);
    EXPECT_FALSE(TGLoadedObjectMap::Enter(1235, nullptr));
    TGObjectModule module;
    // Create then Start: after Start the loaded map holds nothing, so earlier entries no longer
    // resolve.
    module.Create(0);
    module.Start();
    EXPECT_TRUE(module.IsStarted());
    EXPECT_EQ(TGLoadedObjectMap::GetCount(), 0u);
    EXPECT_EQ(TGLoadedObjectMap::Find(1234), nullptr);
}

}  // namespace

}  // namespace tg_object_test
