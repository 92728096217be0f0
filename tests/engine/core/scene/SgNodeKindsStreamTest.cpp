// Scene-file records of the node kinds and accumulators, built byte by byte from their field
// tables: each loads to its field values and saves back to the same bytes; broken counts, slots and
// links fail the load.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgMemoryByteStream.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgBSPNode.h"
#include "engine/core/scene/SgBillboardNode.h"
#include "engine/core/scene/SgCollisionSwitch.h"
#include "engine/core/scene/SgFltAnimationNode.h"
#include "engine/core/scene/SgLODNode.h"
#include "engine/core/scene/SgSortAdjustNode.h"
#include "engine/core/scene/SgSwitchNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/core/sorting/SgClusterAccumulator.h"
#include "tests/engine/core/scene/SceneGraphRecords.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"

namespace sg_node_kinds_stream_test {

namespace {

using halvorn::test::AVRecord;
using halvorn::test::SceneBytes;
using halvorn::test::WriteAVRecord;
using halvorn::test::WriteTopLevel;

constexpr std::uint16_t kFlags = 0x000C;  // has-bound flag and propagation mode USE_OBBS

// The complete node part of a record of class `className`.
SceneBytes& NodeRecord(SceneBytes& b, const char* className, std::uint16_t flags,
                       const std::vector<std::uint32_t>& children, const char* name = "n") {
    // The AV part comes first, then the child count and one object id per child, then the effect
    // count; the ids are positions of later records in the same file, so each fixture's object
    // count must include those children.
    WriteAVRecord(b, className, AVRecord(name).Flags(flags));
    b.U32(static_cast<std::uint32_t>(children.size()));
    for (std::uint32_t id : children) {
        b.U32(id);
    }
    return b.U32(0);  // no effects
}

// Two plain nodes, the children of object 0 in the fixtures that have children.
SceneBytes& TwoChildren(SceneBytes& b) {
    // Records 1 and 2 of a file, named "a" and "b" so the checks can tell which child sits in a
    // given slot or is active.
    NodeRecord(b, "SgNode", kFlags, {}, "a");
    return NodeRecord(b, "SgNode", kFlags, {}, "b");
}

// One record kind to test: a name for the trace, a builder each test calls afresh for its own
// bytes, and a check run on both the loaded object and its clone.
struct Fixture {
    const char* name;
    std::function<SceneBytes()> bytes;
    std::function<void(SgObject*)> check;
};

// The header's object count must equal the records written, and the top-level list names only
// object 0, the record under test; the bsp fixture, for one, writes the node and its two children
// and so declares 3.
SceneBytes File(std::uint32_t objects, const std::function<void(SceneBytes&)>& records) {
    SceneBytes b;
    b.Header(objects);
    records(b);
    WriteTopLevel(b, {0});
    return b;
}

const std::vector<Fixture>& Fixtures() {
    // Built once on first use and shared by all three tests.
    static const std::vector<Fixture> fixtures = {
        {"billboard",
         [] { return File(1, [](SceneBytes& b) { NodeRecord(b, "SgBillboardNode", kFlags | 0x0040, {}); }); },
         [](SgObject* o) {
             auto* node = SgDynamicCast<SgBillboardNode>(o);
             ASSERT_NE(node, nullptr);
             EXPECT_EQ(node->GetMode(), SgBillboardNode::RIGID_FACE_CAMERA);
         }},
        {"collision switch",
         [] { return File(1, [](SceneBytes& b) { NodeRecord(b, "SgCollisionSwitch", kFlags, {}); }); },
         [](SgObject* o) {
             auto* node = SgDynamicCast<SgCollisionSwitch>(o);
             ASSERT_NE(node, nullptr);
             EXPECT_FALSE(node->GetCollisionOn());
         }},
        {"bsp",
         [] {
             return File(3, [](SceneBytes& b) {
                 NodeRecord(b, "SgBSPNode", kFlags, {1, 2});
                 // The plane as its normal (0, 1, 0) followed by the constant 2.5, in the order
                 // SgPlaneEq takes them in the check.
                 b.F32(0.0f).F32(1.0f).F32(0.0f).F32(2.5f);
                 TwoChildren(b);
             });
         },
         [](SgObject* o) {
             auto* node = SgDynamicCast<SgBSPNode>(o);
             ASSERT_NE(node, nullptr);
             EXPECT_EQ(node->GetModelPlane(), SgPlaneEq({0.0f, 1.0f, 0.0f}, 2.5f));
             // Exactly the two listed children; GetAt(1) is the second link, object 2, which
             // TwoChildren named "b".
             ASSERT_EQ(node->GetArrayCount(), 2u);
             EXPECT_STREQ(node->GetAt(1)->GetName(), "b");
         }},
        {"switch",
         [] {
             return File(3, [](SceneBytes& b) {
                 NodeRecord(b, "SgSwitchNode", kFlags | 0x0020, {1, 2});
                 // The active index 1 selects the second child, so GetActiveChild must give "b".
                 b.U32(1);
                 TwoChildren(b);
             });
         },
         [](SgObject* o) {
             auto* node = SgDynamicCast<SgSwitchNode>(o);
             ASSERT_NE(node, nullptr);
             EXPECT_EQ(node->GetIndex(), 1);
             EXPECT_TRUE(node->GetUpdateOnlyActive());
             EXPECT_STREQ(node->GetActiveChild()->GetName(), "b");
         }},
        {"animation",
         [] {
             return File(1, [](SceneBytes& b) {
                 NodeRecord(b, "SgFltAnimationNode", kFlags | 0x0060, {});
                 // The all-ones index loads as -1; the period follows as 2.0.
                 b.U32(0xFFFFFFFFu).F32(2.0f);
             });
         },
         [](SgObject* o) {
             auto* node = SgDynamicCast<SgFltAnimationNode>(o);
             ASSERT_NE(node, nullptr);
             EXPECT_EQ(node->GetIndex(), -1);
             EXPECT_EQ(node->GetPeriod(), 2.0f);
             EXPECT_TRUE(node->GetBounce());
         }},
        {"lod",
         [] {
             return File(3, [](SceneBytes& b) {
                 NodeRecord(b, "SgLODNode", kFlags | 0x0020, {1, 2});
                 // The index 0, then the centre (1, 2, 3).
                 b.U32(0).F32(1.0f).F32(2.0f).F32(3.0f);
                 // A range count of 2, then each range as near and far: 0 to 10, then 10 to 20.
                 b.U32(2).F32(0.0f).F32(10.0f).F32(10.0f).F32(20.0f);
                 TwoChildren(b);
             });
         },
         [](SgObject* o) {
             auto* node = SgDynamicCast<SgLODNode>(o);
             ASSERT_NE(node, nullptr);
             EXPECT_EQ(node->GetIndex(), 0);
             EXPECT_EQ(node->GetCenter(), SgVector3(1.0f, 2.0f, 3.0f));
             ASSERT_EQ(node->GetRangeCount(), 2u);
             EXPECT_EQ(node->GetRange(1).nearDistance, 10.0f);
             EXPECT_EQ(node->GetRange(1).farDistance, 20.0f);
         }},
        {"sort adjust",
         [] {
             return File(2, [](SceneBytes& b) {
                 NodeRecord(b, "SgSortAdjustNode", kFlags, {});
                 // Sorting mode 2, loaded as SORTING_SUBSORT, then a link to object 1, the
                 // accumulator record that follows as its class name alone.
                 b.U32(2).U32(1);
                 b.String("SgAlphaAccumulator");
             });
         },
         [](SgObject* o) {
             auto* node = SgDynamicCast<SgSortAdjustNode>(o);
             ASSERT_NE(node, nullptr);
             EXPECT_EQ(node->GetSortingMode(), SgSortAdjustNode::SORTING_SUBSORT);
             auto* accumulator = SgDynamicCast<SgAlphaAccumulator>(node->GetAccumulator());
             ASSERT_NE(accumulator, nullptr);
             EXPECT_TRUE(accumulator->GetObserveNoSort());
         }},
        {"sort adjust with a cluster accumulator",
         [] {
             return File(2, [](SceneBytes& b) {
                 NodeRecord(b, "SgSortAdjustNode", kFlags, {});
                 // Mode 1 loads as SORTING_OFF; the link again names object 1, here an accumulator
                 // of another class.
                 b.U32(1).U32(1);
                 b.String("SgClusterAccumulator");
             });
         },
         [](SgObject* o) {
             auto* node = SgDynamicCast<SgSortAdjustNode>(o);
             ASSERT_NE(node, nullptr);
             EXPECT_EQ(node->GetSortingMode(), SgSortAdjustNode::SORTING_OFF);
             ASSERT_NE(node->GetAccumulator(), nullptr);
             // IsExactly rules out a subclass passing the check.
             EXPECT_TRUE(node->GetAccumulator()->IsExactly(SgClusterAccumulator::kClassInfo));
         }},
    };
    return fixtures;
}

class SgNodeKindsStreamTest : public halvorn::test::EngineTest {
protected:
    // Registers the classes so the stream can create each record from the class name written in
    // the bytes.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// Each fixture goes through a load, a byte-exact save, and a clone compared with its source both
// ways.
TEST_F(SgNodeKindsStreamTest, HandBuiltRecordsLoadToTheirFieldsSaveToTheSameBytesAndCloneEqual) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const SceneBytes file = fixture.bytes();
        SgStream stream;
        // The last result's detail is printed so a failing fixture shows why it did not load.
        ASSERT_TRUE(stream.LoadFromMemory(file.Span())) << stream.GetLastResult().detail;
        SgObject* top = stream.GetTopObject(0);
        fixture.check(top);
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(stream.SaveToMemory(saved));
        // Saving must reproduce every byte, which pins each field's order and width as well as its
        // value.
        EXPECT_EQ(saved, file.Bytes());

        // Copies keep their sources' names, as in the game.
        SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
        // Same-name cloning lets the check's name comparisons hold on the copy's children, and
        // lets IsEqualTo hold in both directions; the naming is set to kCloneUnnamed right after
        // the copy is made.
        const SgPointer<SgObject> copy = top->Clone();
        SgObjectNET::SetCloneNaming(SgObjectNET::kCloneUnnamed);
        fixture.check(copy);
        EXPECT_TRUE(copy->IsEqualTo(top));
        EXPECT_TRUE(top->IsEqualTo(copy));
        SgViewerStrings lines;
        copy->AddViewerStrings(lines);
        // Every node kind must give the viewer at least one line.
        EXPECT_FALSE(lines.empty());
    }
}

TEST_F(SgNodeKindsStreamTest, EveryShortenedRecordFailsTheLoad) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const SceneBytes file = fixture.bytes();
        // Every prefix, from empty up to one byte short, so a cut inside any field, the top-level
        // list included, must be caught.
        for (std::size_t size = 0; size < file.Size(); ++size) {
            SgStream stream;
            const std::vector<std::uint8_t> prefix = file.Prefix(size);
            ASSERT_FALSE(stream.LoadFromMemory(prefix)) << size;
        }
    }
}

TEST_F(SgNodeKindsStreamTest, BrokenCountsSlotsAndLinksFailTheLoadWithTheStreamError) {
    struct Case {
        const char* name;
        SceneBytes file;
    };
    const Case cases[] = {
        {"a range count beyond the file", File(1,
                                               [](SceneBytes& b) {
                                                   NodeRecord(b, "SgLODNode", kFlags, {});
                                                   b.U32(0).F32(0.0f).F32(0.0f).F32(0.0f);
                                                   // Each range is two floats, 8 bytes, so this count
                                                   // asks for 2^32 bytes while only one pair follows.
                                                   b.U32(0x20000000u).F32(0.0f).F32(1.0f);
                                               })},
        {"a BSP node with a third slot", File(4,
                                              [](SceneBytes& b) {
                                                  // Three links where a BSP node takes two; the third
                                                  // names a real node, so only the slot count can fail
                                                  // it.
                                                  NodeRecord(b, "SgBSPNode", kFlags, {1, 2, 3});
                                                  b.F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f);
                                                  TwoChildren(b);
                                                  NodeRecord(b, "SgNode", kFlags, {}, "c");
                                              })},
        {"a BSP node with an empty third slot", File(3,
                                                     [](SceneBytes& b) {
                                                         // The third slot holds no object, and the load must
                                                         // still fail on the slot count alone.
                                                         NodeRecord(b, "SgBSPNode", kFlags, {1, 2, SceneBytes::kNone});
                                                         b.F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f);
                                                         TwoChildren(b);
                                                     })},
        {"an accumulator link naming a node", File(2,
                                                   [](SceneBytes& b) {
                                                       NodeRecord(b, "SgSortAdjustNode", kFlags, {});
                                                       b.U32(2).U32(1);
                                                       // Object 1 exists but is a plain node, so the load
                                                       // must check the class of what the link names.
                                                       NodeRecord(b, "SgNode", kFlags, {}, "not an accumulator");
                                                   })},
        {"an accumulator link beyond the objects", File(1,
                                                        [](SceneBytes& b) {
                                                            NodeRecord(b, "SgSortAdjustNode", kFlags, {});
                                                            // Link 7 in a file that declares one object.
                                                            b.U32(2).U32(7);
                                                        })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SgStream stream;
        const SgLoadResult result = stream.LoadFromMemory(c.file.Span());
        // Each case must fail with kErrorCannotLoad and leave no top objects behind.
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, SgStream::kErrorCannotLoad);
        EXPECT_EQ(stream.GetTopObjectCount(), 0u);
        // The same from an input whose size is not known beforehand (a file inside an archive).
        SgMemoryReader unsized(c.file.Span());
        SgStream other;
        EXPECT_FALSE(other.LoadFromFile(&unsized).ok);
    }
}

}  // namespace

}  // namespace sg_node_kinds_stream_test
