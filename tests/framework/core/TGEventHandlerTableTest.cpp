/*
 * Checks how an object's own event handler table is written to a stream, read back and used
 * afterwards. The expected bytes are built with Bytes and compared with what Written collects, so
 * each test spells the layout out: an id count, then for each id the event id, the chain length
 * and, head first, a flags word, function hash and filter key for each entry. SetUp rebinds the
 * framework handlers, registers Recorder's handler names and empties Recorder's class table.
 * Deliver sends one plain event through TGEventManager and returns the DeliveryLog lines it
 * caused.
 */
#include "framework/core/TGEventHandlerTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/containers/HashString.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGObjectFactory.h"
#include "tests/framework/core/CoreTestSupport.h"
#include "tests/framework/core/TestHandlers.h"

namespace tg_event_handler_table_test {

namespace {

using halvorn::test::Bytes;
using halvorn::test::DeliveryLog;
using halvorn::test::ReadStream;
using halvorn::test::Recorder;
using halvorn::test::Written;
using Lines = std::vector<std::string>;

// kId is 16. The lines logged for a plain event to it end in 16, and those for kId + 1 end in 17.
constexpr std::int32_t kId = 0x10;
// This is the filter key written for an entry added without a filter, as the first test's bytes
// show. Read back, it leaves CanResolveReferences true, unlike the real object ids in
// FilterIdsResolveToLiveObjects.
constexpr std::uint32_t kAny = 0xFFFFFFFFu;

std::uint32_t Hash(const char* name) { return HashString(name); }

class TGEventHandlerTableTest : public ::testing::Test {
protected:
    // Recorder's class table outlives each test, so it is emptied here; otherwise bindings one
    // test adds to it would answer in the next.
    void SetUp() override {
        TGEventModule module;
        module.Create(0);
        Recorder::RegisterHandlers();
        Recorder::ClassTable().Empty();
    }

    // Dispatches an event of the id to the object and returns what was logged.
    Lines Deliver(Recorder& object, std::int32_t eventId) {
        // The use taken before DispatchEvent keeps the event alive through the call, and the
        // Release after it drops that use again.
        auto* event = new TGEvent();
        event->SetEventId(eventId);
        event->SetDestination(&object);
        event->AddUse();
        TGEventManager::Instance().DispatchEvent(event);
        event->Release();
        // Take returns only the lines logged since the last Take, so consecutive deliveries are
        // compared separately.
        return log_.Take();
    }

    DeliveryLog log_;
};

// OnSecond was added later and heads the chain, so it is written first. The chain length 2 and the
// flags word 1 on each entry come from the two AddHandlerByName calls.
TEST_F(TGEventHandlerTableTest, AnOwnTableIsWrittenIdByIdWithEachChainFromItsHead) {
    Recorder object("R", log_);
    TGEventHandlerTable* own = object.GetOrCreateOwnHandlerTable();
    own->AddHandlerByName(kId, "Recorder::OnFirst");
    own->AddHandlerByName(kId, "Recorder::OnSecond");
    const std::vector<std::uint8_t> table = Bytes()
                                                .U32(1)
                                                .I32(kId)
                                                .U32(2)
                                                .U32(1)
                                                .U32(Hash("Recorder::OnSecond"))
                                                .U32(kAny)
                                                .U32(1)
                                                .U32(Hash("Recorder::OnFirst"))
                                                .U32(kAny);
    EXPECT_EQ(Written([&](TGStream& s) { return own->SaveToStream(s); }), table);

    // Saving the whole object puts I32 258 and the object id in front, then a flag byte and the
    // table. The flag is 1 here; a Recorder without an own table writes 0 and nothing after it.
    std::vector<std::uint8_t> whole = Bytes().I32(258).U32(object.GetObjectId()).U8(1);
    whole.insert(whole.end(), table.begin(), table.end());
    EXPECT_EQ(Written([&](TGStream& s) { return object.SaveToStream(s); }), whole);

    Recorder plain("P", log_);
    EXPECT_EQ(Written([&](TGStream& s) { return plain.SaveToStream(s); }),
              Bytes().I32(258).U32(plain.GetObjectId()).U8(0).Data());
}

// The stream given to LoadFromStream begins at the flag byte. Chains come back in stored order, so
// OnSecond still runs before OnFirst, and the kId + 1 entry with filter key 0 gets no filter.
TEST_F(TGEventHandlerTableTest, ATableReadFromBytesRebuildsTheChainsInTheStoredOrder) {
    Recorder object("R", log_);
    ReadStream in(Bytes()
                      .U8(1)
                      .U32(2)
                      .I32(kId)
                      .U32(2)
                      .U32(1)
                      .U32(Hash("Recorder::OnSecond"))
                      .U32(kAny)
                      .U32(1)
                      .U32(Hash("Recorder::OnFirst"))
                      .U32(kAny)
                      .I32(kId + 1)
                      .U32(1)
                      .U32(1)
                      .U32(Hash("Recorder::OnClass"))
                      .U32(0));
    ASSERT_TRUE(object.LoadFromStream(in.Stream()));
    ASSERT_NE(object.GetOwnHandlerTable(), nullptr);
    // The loaded table hangs under Recorder's class table, as an own table from
    // GetOrCreateOwnHandlerTable does.
    EXPECT_EQ(object.GetOwnHandlerTable()->GetParent(), &Recorder::ClassTable());
    // Neither kAny nor 0 names an object, so nothing waits for ResolveReferences.
    EXPECT_TRUE(object.CanResolveReferences());
    EXPECT_EQ(Deliver(object, kId), (Lines{"R:second:16", "R:first:16"}));
    EXPECT_EQ(Deliver(object, kId + 1), (Lines{"R:class:17"}));
    EXPECT_EQ(object.GetOwnHandlerTable()->FindChain(kId + 1)->GetFilter(), nullptr);

    // Byte 0 frees the own table.
    ReadStream none(Bytes().U8(0));
    ASSERT_TRUE(object.LoadFromStream(none.Stream()));
    EXPECT_EQ(object.GetOwnHandlerTable(), nullptr);
}

// Each case breaks the stream in a different place: flag 2; an end before the id count; 0xFFFFFFFF
// ids or 0x7FFFFFFF entries with data for only one; a hash no name was registered under; kId
// twice; and an entry cut before its filter key. The load must fail as a whole, so the OnList
// binding made before it still answers kId.
TEST_F(TGEventHandlerTableTest, MalformedTablesAreRefusedAndLeaveTheOldBindings) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"table flag 2", Bytes().U8(2)},
        {"missing id count", Bytes().U8(1)},
        {"id count larger than the data", Bytes().U8(1).U32(0xFFFFFFFF).I32(kId).U32(0)},
        {"chain longer than the data",
         Bytes().U8(1).U32(1).I32(kId).U32(0x7FFFFFFF).U32(1).U32(Hash("Recorder::OnFirst")).U32(kAny)},
        {"unknown function hash", Bytes().U8(1).U32(1).I32(kId).U32(1).U32(1).U32(Hash("Nobody::Here")).U32(kAny)},
        {"one id twice", Bytes().U8(1).U32(2).I32(kId).U32(0).I32(kId).U32(0)},
        {"short entry", Bytes().U8(1).U32(1).I32(kId).U32(1).U32(1).U32(Hash("Recorder::OnFirst"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder object("R", log_);
        object.GetOrCreateOwnHandlerTable()->AddHandlerByName(kId, "Recorder::OnList");
        ReadStream in(c.bytes);
        EXPECT_FALSE(object.LoadFromStream(in.Stream()));
        ASSERT_NE(object.GetOwnHandlerTable(), nullptr);
        EXPECT_EQ(Deliver(object, kId), (Lines{"R:list:16"}));
    }
    // A table that could not be read is not left behind on an object that had none.
    Recorder fresh("F", log_);
    // Apart from the unknown hash this stream is complete, so the failed function lookup alone
    // makes the load fail.
    ReadStream bad(Bytes().U8(1).U32(1).I32(kId).U32(1).U32(1).U32(Hash("Nobody::Here")).U32(kAny));
    EXPECT_FALSE(fresh.LoadFromStream(bad.Stream()));
    EXPECT_EQ(fresh.GetOwnHandlerTable(), nullptr);
}

TEST_F(TGEventHandlerTableTest, StoredRunningBitsAreNotTaken) {
    Recorder object("R", log_);
    // Flags 0x0D: member call, running, free after call.
    ReadStream in(Bytes().U8(1).U32(1).I32(kId).U32(1).U32(0x0D).U32(Hash("Recorder::OnFirst")).U32(kAny));
    // Loading keeps only FLAG_MEMBER of the stored flags, so the entry stays bound as an idle one
    // and both deliveries in a row call OnFirst.
    ASSERT_TRUE(object.LoadFromStream(in.Stream()));
    EXPECT_EQ(object.GetOwnHandlerTable()->FindChain(kId)->GetFlags(), TGHandlerEntry::FLAG_MEMBER);
    EXPECT_EQ(Deliver(object, kId), (Lines{"R:first:16"}));
    EXPECT_EQ(Deliver(object, kId), (Lines{"R:first:16"}));
}

TEST_F(TGEventHandlerTableTest, FilterIdsResolveToLiveObjects) {
    Recorder object("R", log_);
    TGObject filter;
    // This id is beyond the next one to be handed out, so no live object carries it, and its entry
    // resolves to no filter.
    const std::uint32_t unknown = TGObject::GetNextObjectId() + 100;
    ReadStream in(Bytes()
                      .U8(1)
                      .U32(1)
                      .I32(kId)
                      .U32(2)
                      .U32(1)
                      .U32(Hash("Recorder::OnFirst"))
                      .U32(filter.GetObjectId())
                      .U32(1)
                      .U32(Hash("Recorder::OnFirst"))
                      .U32(unknown));
    ASSERT_TRUE(object.LoadFromStream(in.Stream()));
    // Real object ids as filter keys make the object wait for ResolveReferences.
    EXPECT_FALSE(object.CanResolveReferences());
    object.ResolveReferences();
    const TGHandlerEntry* head = object.GetOwnHandlerTable()->FindChain(kId);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetFilter(), &filter);
    // The key stays after resolution, and SaveToStream writes it, which the next test relies on.
    EXPECT_EQ(head->GetFilterKey(), filter.GetObjectId());
    EXPECT_EQ(head->GetNext()->GetFilter(), nullptr);
}

// The expected output is the table exactly as loaded, filter id included, even after the filter
// object has been destroyed.
TEST_F(TGEventHandlerTableTest, AFilterThatHasEndedIsStillWrittenByItsId) {
    Recorder object("R", log_);
    auto filter = std::make_unique<TGObject>();
    const std::uint32_t filterId = filter->GetObjectId();
    const std::vector<std::uint8_t> table =
        Bytes().U32(1).I32(kId).U32(1).U32(1).U32(Hash("Recorder::OnFirst")).U32(filterId);
    std::vector<std::uint8_t> stored = Bytes().U8(1);
    stored.insert(stored.end(), table.begin(), table.end());
    ReadStream in(stored);
    ASSERT_TRUE(object.LoadFromStream(in.Stream()));
    object.ResolveReferences();
    ASSERT_EQ(object.GetOwnHandlerTable()->FindChain(kId)->GetFilter(), filter.get());
    // Nothing tells the entry that its filter ended; writing must not reach into the old object.
    filter.reset();
    EXPECT_EQ(Written([&](TGStream& s) { return object.GetOwnHandlerTable()->SaveToStream(s); }), table);
}

void Unregistered(TGEventHandlerObject*, TGEvent*) {}

TEST_F(TGEventHandlerTableTest, AnEntryWhoseFunctionIsNotRegisteredCannotBeWritten) {
    TGEventHandlerTable table;
    table.AddEntry(kId, new TGHandlerEntry(&Unregistered, TGHandlerEntry::FLAG_MEMBER));
    bool ok = true;
    // Unregistered was never given to RegisterHandlerFunction, so SaveToStream has no hash for the
    // entry and fails; Written reports that through ok.
    Written([&](TGStream& s) { return table.SaveToStream(s); }, &ok);
    EXPECT_FALSE(ok);
}

// Registering the same class table twice succeeds without raising the count. EmptyClassTables
// empties every registered table, the framework's own included, which is why the event module is
// created again at the end.
TEST_F(TGEventHandlerTableTest, TheClassTableListEmptiesEveryClassTable) {
    TGEventHandlerTable classTable;
    ASSERT_TRUE(TGEventHandlerTable::RegisterClassTable(&classTable));
    const std::uint32_t count = TGEventHandlerTable::GetClassTableCount();
    EXPECT_TRUE(TGEventHandlerTable::RegisterClassTable(&classTable));
    EXPECT_EQ(TGEventHandlerTable::GetClassTableCount(), count);
    classTable.AddHandlerByName(kId, "Recorder::OnFirst");
    TGEventHandlerTable::EmptyClassTables();
    EXPECT_EQ(classTable.GetCount(), 0u);
    // Rebinding the framework's delete stages for the tests that follow.
    TGEventModule module;
    module.Create(0);
    EXPECT_NE(TGEventHandlerObject::ClassHandlerTable().FindChain(TGEventHandlerObject::EVENT_DELETE_STAGE_1), nullptr);
}

}  // namespace

}  // namespace tg_event_handler_table_test
