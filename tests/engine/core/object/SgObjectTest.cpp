/*
 * Tests the object core: reference counting through SgPointer and SgPointerList, and the
 * class-info chains behind IsDerivedFrom, CastTo and SgDynamicCast. On SgObjectNET it covers
 * names, extra-data chains and controller chains, with their equality, cloning and viewer lines.
 * Tracked counts its own destruction, so a test sees exactly when the last reference goes. The
 * clone naming mode is process-wide state that the clone tests change and then set again.
 */
#include "engine/core/object/SgObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object/SgExtraData.h"
#include "engine/core/object/SgObjectNET.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/object/SgPointerList.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/object/SgVertWeightsExtraData.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SgTestObjects.h"

namespace sg_object_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SgTestController;
using halvorn::test::SgTestNamedObject;

// Counts its own destruction, so tests can tell exactly when an object goes.
class Tracked : public SgExtraData {
public:
    // Keeps a pointer to a counter owned by the test, which must outlive the object.
    explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
    // Runs once per destruction, so the counter equals the number of Tracked objects destroyed so
    // far.
    ~Tracked() override { ++*destroyed_; }

private:
    int* destroyed_;
};

// Returns an unheld record; the first SgPointer or chain link that takes it holds the reference
// that keeps it alive.
SgStringExtraData* Text(const char* text, SgExtraData* next = nullptr) {
    auto* record = new SgStringExtraData;
    record->SetString(text);
    record->SetNext(next);
    return record;
}

// Walks from GetExtraData along GetNext and records "?" for a record that is not a text record or
// has no text, so both order and gaps show.
std::vector<std::string> ChainTexts(const SgObjectNET& object) {
    std::vector<std::string> texts;
    for (const SgExtraData* e = object.GetExtraData(); e != nullptr; e = e->GetNext()) {
        const auto* s = SgDynamicCast<SgStringExtraData>(e);
        texts.push_back(s != nullptr && s->GetString() != nullptr ? s->GetString() : "?");
    }
    return texts;
}

class SgObjectTest : public EngineTest {};

TEST_F(SgObjectTest, ReferenceCountDeletesAtZeroAndLiveCountFollowsObjects) {
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    int destroyed = 0;
    auto* object = new Tracked(&destroyed);
    // A new object starts at a count of zero yet is counted live from construction, before any
    // pointer holds it.
    EXPECT_EQ(object->GetRefCount(), 0u);
    EXPECT_EQ(SgRefObject::GetLiveObjectCount(), live + 1);
    {
        SgPointer<Tracked> a(object);
        SgPointer<Tracked> b = a;
        EXPECT_EQ(object->GetRefCount(), 2u);
        b = nullptr;
        EXPECT_EQ(object->GetRefCount(), 1u);
        // Assigning the object the pointer already holds must not release it first, or its count
        // would reach zero and delete it.
        a = object;  // the object it already holds: no count changes, nothing destroyed
        EXPECT_EQ(object->GetRefCount(), 1u);
        EXPECT_EQ(destroyed, 0);
    }
    // Leaving the scope drops the last reference, so the object is deleted and the live count
    // returns to its starting value.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(SgRefObject::GetLiveObjectCount(), live);
}

TEST_F(SgObjectTest, PointerAssignmentKeepsTheNewObjectAliveWhenOnlyTheOldOneHeldIt) {
    // p = p->next, where next is held only by the object p releases.
    int destroyed = 0;
    auto* second = new Tracked(&destroyed);
    auto* first = new Tracked(&destroyed);
    first->SetNext(second);
    SgPointer<SgExtraData> p(first);
    // The only reference to second is first's link; if p released first before taking second,
    // destroying first would free second as well. Here first goes (destroyed is 1) while second
    // survives on p's single reference.
    p = p->GetNext();
    EXPECT_EQ(destroyed, 1);
    ASSERT_EQ(p.Get(), second);
    EXPECT_EQ(second->GetRefCount(), 1u);
    p = nullptr;
    EXPECT_EQ(destroyed, 2);
}

TEST_F(SgObjectTest, PointerListAddsAtTheHeadAndRemovesAnywhere) {
    SgPointerList<SgExtraData> list;
    SgPointer<SgExtraData> x = new SgExtraData, y = new SgExtraData, z = new SgExtraData;
    // A null entry is ignored, so the list stays empty.
    list.AddHead(nullptr);
    EXPECT_TRUE(list.IsEmpty());
    list.AddHead(x);
    list.AddHead(y);
    list.AddHead(z);
    EXPECT_EQ(std::vector<SgExtraData*>(list.begin(), list.end()), (std::vector<SgExtraData*>{z, y, x}));
    // x is held both by the test's pointer and by the list.
    EXPECT_EQ(x->GetRefCount(), 2u);

    EXPECT_TRUE(list.Remove(z));  // the embedded first entry
    EXPECT_TRUE(list.Remove(x));  // the last heap entry
    // Removing an entry that is no longer present returns false and changes nothing.
    EXPECT_FALSE(list.Remove(x));
    EXPECT_EQ(std::vector<SgExtraData*>(list.begin(), list.end()), (std::vector<SgExtraData*>{y}));
    EXPECT_EQ(x->GetRefCount(), 1u);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    // RemoveAll drops the list's references, leaving y held only by the test.
    EXPECT_EQ(y->GetRefCount(), 1u);
}

TEST_F(SgObjectTest, TypeRecordsFormChainsEndingAtSgObject) {
    SgPointer<SgStringExtraData> text = new SgStringExtraData;
    // The root class has no base, so every chain walked through GetBase stops at SgObject.
    EXPECT_EQ(SgObject::kClassInfo.GetBase(), nullptr);
    EXPECT_STREQ(text->GetClassInfo().GetName(), "SgStringExtraData");
    EXPECT_TRUE(text->IsDerivedFrom(SgObject::kClassInfo));
    EXPECT_TRUE(text->IsDerivedFrom(SgExtraData::kClassInfo));
    EXPECT_FALSE(text->IsDerivedFrom(SgVertWeightsExtraData::kClassInfo));
    EXPECT_FALSE(text->IsDerivedFrom(SgObjectNET::kClassInfo));
    EXPECT_EQ(text->CastTo(SgExtraData::kClassInfo), text.Get());
    // CastTo returns the object for a class on its chain and null for any other, here SgObjectNET.
    EXPECT_EQ(text->CastTo(SgObjectNET::kClassInfo), nullptr);
    EXPECT_TRUE(text->IsExactly(SgStringExtraData::kClassInfo));
    EXPECT_FALSE(text->IsExactly(SgExtraData::kClassInfo));
    EXPECT_EQ(SgDynamicCast<SgVertWeightsExtraData>(static_cast<SgObject*>(text.Get())), nullptr);
}

TEST_F(SgObjectTest, ObjectEqualityComparesClassNamesOnly) {
    SgPointer<SgExtraData> a = new SgExtraData, b = new SgExtraData;
    SgPointer<SgStringExtraData> c = new SgStringExtraData;
    const std::uint8_t bytes[] = {1, 2, 3};
    a->SetData(bytes);
    // Calling the SgObject version directly skips the derived comparison, so different byte blocks
    // still compare equal when the classes match.
    EXPECT_TRUE(a->SgObject::IsEqualTo(b));
    EXPECT_FALSE(a->SgObject::IsEqualTo(c));
    EXPECT_FALSE(a->SgObject::IsEqualTo(nullptr));
}

TEST_F(SgObjectTest, NamedObjectEqualityComparesNamesAndBothChains) {
    SgPointer<SgTestNamedObject> a = new SgTestNamedObject, b = new SgTestNamedObject;
    EXPECT_TRUE(a->IsEqualTo(b));
    a->SetName("hull");
    EXPECT_FALSE(a->IsEqualTo(b));  // one name absent
    b->SetName("hull");
    EXPECT_TRUE(a->IsEqualTo(b));

    a->SetExtraData(Text("x", Text("y")));
    b->SetExtraData(Text("x"));
    EXPECT_FALSE(a->IsEqualTo(b));  // chains of different lengths
    b->GetExtraData()->SetNext(Text("y"));
    EXPECT_TRUE(a->IsEqualTo(b));

    a->PrependController(new SgTestController);
    // A controller on one side only makes the objects unequal.
    EXPECT_FALSE(a->IsEqualTo(b));
    auto* controller = new SgTestController;
    controller->SetFrequency(2.0f);
    b->PrependController(controller);
    // Controllers compare by their settings. A frequency of 2 differs from a's, and setting it to
    // 1 makes them equal, so a new controller's frequency compares equal to 1.
    EXPECT_FALSE(a->IsEqualTo(b));
    controller->SetFrequency(1.0f);
    EXPECT_TRUE(a->IsEqualTo(b));
}

TEST_F(SgObjectTest, ControllerChainPrependsAndRemoves) {
    SgPointer<SgTestNamedObject> owner = new SgTestNamedObject;
    SgPointer<SgTestController> a = new SgTestController, b = new SgTestController, c = new SgTestController;
    // A null controller is ignored.
    owner->PrependController(nullptr);
    owner->PrependController(c);
    owner->PrependController(b);
    owner->PrependController(a);
    EXPECT_EQ(SgTimeController::CountChain(owner->GetControllers()), 3u);
    owner->PrependController(c);  // already in the chain: prepending it would close a loop
    EXPECT_EQ(SgTimeController::CountChain(owner->GetControllers()), 3u);
    // Re-adding c leaves the chain unchanged, with c still last and pointing nowhere.
    EXPECT_EQ(c->GetNext(), nullptr);

    SgPointer<SgTestController> stranger = new SgTestController;
    owner->RemoveController(stranger);
    owner->RemoveController(nullptr);
    // Removing a controller that is not in the chain, or null, leaves the chain unchanged.
    EXPECT_EQ(SgTimeController::CountChain(owner->GetControllers()), 3u);
    // One that nobody holds yet stays its creator's to delete.
    auto* loose = new SgTestController;
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    owner->RemoveController(loose);
    ASSERT_EQ(SgRefObject::GetLiveObjectCount(), live);
    // RemoveController neither took nor dropped a reference, either of which would delete an
    // object at count zero, so it survives for the delete below.
    EXPECT_EQ(loose->GetRefCount(), 0u);
    delete loose;

    owner->RemoveController(b);  // from the middle
    EXPECT_EQ(owner->GetControllers(), a.Get());
    EXPECT_EQ(a->GetNext(), c.Get());
    EXPECT_EQ(b->GetNext(), nullptr);
    // The removed controller is unlinked and released by the owner, leaving only the test's
    // reference.
    EXPECT_EQ(b->GetRefCount(), 1u);
    owner->RemoveController(a);  // the first
    EXPECT_EQ(owner->GetControllers(), c.Get());
    EXPECT_EQ(SgTimeController::CountChain(nullptr), 0u);
}

TEST_F(SgObjectTest, CloneNamesCopiesByTheProcessWideMode) {
    struct Case {
        std::uint32_t mode;
        const char* source;
        const char* expected;  // null: no name
    };
    // Unnamed drops the name, SameName copies it, and DollarSuffix appends $ while keeping a
    // missing name missing. The unlisted mode 7 gives no name.
    const Case cases[] = {
        {SgObjectNET::kCloneUnnamed, "turret", nullptr},
        {SgObjectNET::kCloneSameName, "turret", "turret"},
        {SgObjectNET::kCloneDollarSuffix, "turret", "turret$"},
        {SgObjectNET::kCloneDollarSuffix, nullptr, nullptr},
        {7, "turret", nullptr},
    };
    // The mode is process-wide, so it is saved here and restored after the cases.
    const std::uint32_t saved = SgObjectNET::GetCloneNaming();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SgObjectNET::SetCloneNaming(c.mode);
        SgPointer<SgTestNamedObject> source = new SgTestNamedObject;
        source->SetName(c.source);
        SgPointer<SgObject> copy = source->Clone();
        const char* name = static_cast<SgTestNamedObject*>(copy.Get())->GetName();
        if (c.expected == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.expected);
            EXPECT_NE(name, source->GetName());  // a separate copy of the text
        }
    }
    SgObjectNET::SetCloneNaming(saved);
}

TEST_F(SgObjectTest, CloneCopiesChainsInOrderAndRepointsControllerTargets) {
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    SgPointer<SgTestNamedObject> source = new SgTestNamedObject;
    source->SetName("wing");
    source->SetExtraData(Text("A", Text("B", Text("C"))));
    auto* controller = new SgTestController;
    controller->SetTarget(source);
    controller->SetPhase(0.5f);

    SgPointer<SgObject> copyObject = source->Clone();
    auto* copy = static_cast<SgTestNamedObject*>(copyObject.Get());
    EXPECT_EQ(ChainTexts(*copy), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_NE(copy->GetExtraData(), source->GetExtraData());
    // Equality is checked in both directions, so neither side's comparison can skip fields the
    // other side has.
    EXPECT_TRUE(copy->IsEqualTo(source));
    EXPECT_TRUE(source->IsEqualTo(copy));
    ASSERT_NE(copy->GetControllers(), nullptr);
    EXPECT_NE(copy->GetControllers(), source->GetControllers());
    // The copied controller targets the copy rather than source, so references to objects cloned
    // in the same call are redirected.
    EXPECT_EQ(copy->GetControllers()->GetTarget(), copy);
    EXPECT_EQ(copy->GetControllers()->GetPhase(), 0.5f);
    // The clone map exists only during the clone.
    EXPECT_EQ(SgObject::FindClone(source), nullptr);
    // Puts the process-wide naming back to Unnamed for later tests.
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneUnnamed);
}

TEST_F(SgObjectTest, ObjectsThatDoNotCopyThemselvesAreSharedByClones) {
    // The base CreateClone returns the object itself (shared data).
    class Shared : public SgObject {};
    SgPointer<SgObject> shared = new Shared;
    SgPointer<SgObject> copy = shared->Clone();
    // The clone is the very same object, now held by both pointers.
    EXPECT_EQ(copy.Get(), shared.Get());
}

TEST_F(SgObjectTest, ViewerLinesListBaseLinesThenEachChainRecordInOrder) {
    SgPointer<SgTestNamedObject> object = new SgTestNamedObject;
    SgViewerStrings lines;
    object->AddViewerStrings(lines);
    // A bare object yields five lines, three from SgObject and two from SgObjectNET; the count
    // reads 1 because only the test's pointer holds it.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "--- SgObject ---");
    EXPECT_EQ(lines[1].rfind("this = ", 0), 0u);
    EXPECT_EQ(lines[2], "m_uiRefCount = 1");
    EXPECT_EQ(lines[3], "--- SgObjectNET ---");
    EXPECT_EQ(lines[4], "m_pName = NULL");

    object->SetName("dock");
    object->SetExtraData(Text("first", Text(nullptr)));
    lines.clear();
    object->AddViewerStrings(lines);
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        // The this lines print addresses that change from run to run, so they are left out of the
        // comparison.
        if (line.rfind("this = ", 0) != 0) {
            texts.push_back(line);
        }
    }
    // After the owner's own lines, each chain record adds its SgObject, SgExtraData and
    // SgStringExtraData lines in chain order. Every record reads a count of 1 because exactly one
    // holder, the owner or the previous record, references it.
    const std::vector<std::string> expected = {
        "--- SgObject ---",          "m_uiRefCount = 1",  "--- SgObjectNET ---",       "m_pName = dock",
        "--- SgObject ---",          "m_uiRefCount = 1",  "--- SgExtraData ---",       "m_uiSize = 0",
        "--- SgStringExtraData ---", "m_pString = first", "--- SgObject ---",          "m_uiRefCount = 1",
        "--- SgExtraData ---",       "m_uiSize = 0",      "--- SgStringExtraData ---", "m_pString = NULL",
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(SgObjectTest, ViewerLineMakersFormatEachKind) {
    static constexpr const char* kNames[] = {"LOOP", "REVERSE"};
    // Floats print without trailing zeros, a null text prints NULL, and an enum index past the
    // given names prints UNKNOWN with the index.
    const std::pair<std::string, std::string> cases[] = {
        {SgViewerHeaderString("SgNode"), "--- SgNode ---"},
        {SgViewerStringBool("on", true), "on = true"},
        {SgViewerStringBool("on", false), "on = false"},
        {SgViewerStringU8("b", 255), "b = 255"},
        {SgViewerStringI16("s", -2), "s = -2"},
        {SgViewerStringU16("u", 65535), "u = 65535"},
        {SgViewerStringI32("i", -7), "i = -7"},
        {SgViewerStringU32("n", 4000000000u), "n = 4000000000"},
        {SgViewerStringFloat("f", 0.25f), "f = 0.25"},
        {SgViewerStringText("t", "abc"), "t = abc"},
        {SgViewerStringText("t", nullptr), "t = NULL"},
        {SgViewerStringVector3("v", 1.0f, -2.5f, 0.0f), "v = (1,-2.5,0)"},
        {SgViewerStringEnum("cycle", 1, kNames, 2), "cycle = REVERSE"},
        {SgViewerStringEnum("cycle", 2, kNames, 2), "cycle = UNKNOWN(2)"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(SgObjectTest, LongChainsAreReleasedWithoutRecursion) {
    // Deep enough to exhaust the stack if each record released the next from its destructor.
    SgPointer<SgExtraData> first = new SgExtraData;
    SgExtraData* last = first;
    for (int i = 0; i < 200000; ++i) {
        auto* next = new SgExtraData;
        last->SetNext(next);
        last = next;
    }
    // Dropping the only outside reference frees all 200001 records; the test passes by finishing
    // without a crash.
    first = nullptr;
}

}  // namespace

}  // namespace sg_object_test
