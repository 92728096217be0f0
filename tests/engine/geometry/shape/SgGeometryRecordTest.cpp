// Each geometry record kind read from bytes laid out field by field, saved back to the same bytes,
// and malformed records refused.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgLines.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "engine/geometry/shape/SgTriStrip.h"
#include "engine/geometry/shape/SgTriStrips.h"
#include "engine/geometry/shape/SgTriangles.h"
#include "engine/geometry/skin/SgSkinData.h"
#include "engine/geometry/skin/SgSkinInstance.h"
#include "engine/geometry/skin/SgSkinPartition.h"
#include "tests/engine/geometry/shape/GeometryRecords.h"
#include "tests/support/EngineTest.h"

namespace sg_geometry_record_test {

namespace {

using namespace halvorn::test;
// The link id a record writes where it links to no object, as for the camera's absent scene and
// the skin data's absent partition.
constexpr std::uint32_t kNone = SceneBytes::kNone;

// Engine classes are registered once for the whole suite, before any test loads a file whose
// records name them by class.
class SgGeometryRecordTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// A file of `count` objects written by `objects`, top-level object 0.
SceneBytes File(std::uint32_t count, const std::function<void(SceneBytes&)>& objects) {
    SceneBytes b;
    // The count is the number of records the callback writes, e.g. 2 for a shape followed by its
    // data.
    b.Header(count);
    objects(b);
    // Object 0 is the only top-level object, and link ids are record indices in write order: a
    // shape written first links the data written after it as 1.
    WriteTopLevel(b, {0});
    return b;
}

// The class name is a parameter so the dynamic-data subclass can reuse these same leading fields
// and append its own.
void TriShapeDataRecord(SceneBytes& b, const char* className = "SgTriShapeData") {
    WriteGeomData(b, className, TriangleData());
    b.U16(1);                 // triangles
    b.U32(3);                 // list length
    WriteU16s(b, {0, 1, 2});  // list
    // Each of the three groups is a U16 member count followed by that many U16 vertex indices, so
    // the groups below take 2 + 1 + 3 = 6 words.
    b.U16(3);                 // shared-normal groups, one per vertex
    b.U16(1).U16(1);          // vertex 0 shares with vertex 1
    b.U16(0);                 // vertex 1: none
    b.U16(2).U16(0).U16(1);   // vertex 2 shares with 0 and 1
}

// One round-trip case: the name labels failures, bytes builds the file, and check inspects
// top-level object 0 after the load.
struct Fixture {
    const char* name;
    std::function<SceneBytes()> bytes;
    std::function<void(SgObject*)> check;
};

// Every case must save back to exactly its input bytes, so each field written here must be one the
// loader keeps and writes again unchanged.
std::vector<Fixture> Fixtures() {
    return {
        {"tri-shape",
         [] {
             return File(2, [](SceneBytes& b) {
                 // The skin link is left at kNone, which is why the check expects no skin
                 // instance.
                 WriteShape(b, "SgTriShape", AVRecord("shape"), 1);
                 TriShapeDataRecord(b);
             });
         },
         [](SgObject* top) {
             auto* shape = SgDynamicCast<SgTriShape>(top);
             ASSERT_NE(shape, nullptr);
             SgTriShapeData* data = shape->GetShapeData();
             ASSERT_NE(data, nullptr);
             EXPECT_EQ(data->GetTriListLength(), 3u);
             EXPECT_EQ(data->GetSharedNormalGroupCount(), 3u);
             // Vertex 1 is floats 3 to 5 of the triangle data, (2, 0, 0).
             EXPECT_EQ(data->GetVertices()[1], SgVector3(2, 0, 0));
             EXPECT_EQ(shape->GetSkinInstance(), nullptr);
         }},
        {"tri-shape dynamic data",
         [] {
             return File(2, [](SceneBytes& b) {
                 WriteShape(b, "SgTriShape", AVRecord(), 1);
                 TriShapeDataRecord(b, "SgTriShapeDynamicData");
                 // The dynamic subclass adds two U16 after the tri-shape fields: 2 active vertices
                 // and 1 active triangle, read back in that order below.
                 b.U16(2).U16(1);
             });
         },
         [](SgObject* top) {
             // GetModelData returns the data through its base type; SgDynamicCast yields null
             // unless the loader built the dynamic subclass the record names.
             auto* data = SgDynamicCast<SgTriShapeDynamicData>(static_cast<SgTriShape*>(top)->GetModelData());
             ASSERT_NE(data, nullptr);
             EXPECT_EQ(data->GetActiveVertexCount(), 2u);
             EXPECT_EQ(data->GetActiveTriangleCount(), 1u);
         }},
        {"triangles",
         [] {
             return File(2, [](SceneBytes& b) {
                 WriteShape(b, "SgTriangles", AVRecord(), 1);
                 WriteGeomData(b, "SgTrianglesData", TriangleData());
                 b.U16(1).U16(1);  // triangles, active triangles
             });
         },
         [](SgObject* top) {
             auto* shape = SgDynamicCast<SgTriangles>(top);
             ASSERT_NE(shape, nullptr);
             // The 3 active vertices equal both the vertex count and three per active triangle.
             EXPECT_EQ(shape->GetShapeData()->GetActiveVertexCount(), 3u);
         }},
        {"strip",
         [] {
             return File(2, [](SceneBytes& b) {
                 WriteShape(b, "SgTriStrip", AVRecord(), 1);
                 GeomDataRecord r;
                 r.vertexCount = 4;
                 r.vertices = std::vector<float>{0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
                 // Centre of the unit square, radius √0.5 ≈ 0.7071: the distance from the centre
                 // to each corner.
                 r.bound = {0.5f, 0.5f, 0.0f, 0.707106769f};
                 WriteGeomData(b, "SgTriStripData", r);
                 // A single strip of four vertices makes 4 − 2 = 2 triangles.
                 b.U16(2).U16(2);
             });
         },
         [](SgObject* top) {
             auto* shape = SgDynamicCast<SgTriStrip>(top);
             ASSERT_NE(shape, nullptr);
             EXPECT_EQ(shape->GetShapeData()->GetActiveVertexCount(), 4u);
         }},
        {"strips",
         [] {
             return File(2, [](SceneBytes& b) {
                 WriteShape(b, "SgTriStrips", AVRecord(), 1);
                 GeomDataRecord r;
                 r.vertexCount = 4;
                 r.vertices = std::vector<float>{0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
                 WriteGeomData(b, "SgTriStripsData", r);
                 // Strips of 4 and 3 indices give (4 − 2) + (3 − 2) = 3 triangles, and the index
                 // list holds 4 + 3 = 7 entries.
                 b.U16(3);              // triangles
                 b.U16(2);              // strips
                 WriteU16s(b, {4, 3});  // lengths
                 WriteU16s(b, {0, 1, 2, 3, 3, 2, 1});
             });
         },
         [](SgObject* top) {
             SgTriStripsData* data = SgDynamicCast<SgTriStrips>(top)->GetShapeData();
             ASSERT_NE(data, nullptr);
             std::uint16_t i[3];
             // Triangle 1 is the second of the first strip: from 0, 1, 2, 3 it takes 1, 2, 3 with
             // its first two swapped, giving (2, 1, 3).
             data->GetTriangleIndices(1, i[0], i[1], i[2]);
             EXPECT_EQ(std::vector<std::uint16_t>(i, i + 3), (std::vector<std::uint16_t>{2, 1, 3}));
             // Triangle 2 is the first of the second strip, whose indices start 3, 2, 1.
             data->GetTriangleIndices(2, i[0], i[1], i[2]);
             EXPECT_EQ(std::vector<std::uint16_t>(i, i + 3), (std::vector<std::uint16_t>{3, 2, 1}));
         }},
        {"lines",
         [] {
             return File(2, [](SceneBytes& b) {
                 WriteShape(b, "SgLines", AVRecord(), 1);
                 GeomDataRecord r = TriangleData();
                 // Four colour floats for each of the three vertices.
                 r.colors = std::vector<float>(12, 0.5f);
                 WriteGeomData(b, "SgLinesData", r);
                 b.U8(1).U8(0).U8(1);  // one flag byte per vertex
             });
         },
         [](SgObject* top) {
             SgLinesData* data = SgDynamicCast<SgLines>(top)->GetLinesData();
             ASSERT_NE(data, nullptr);
             // The third flag byte written is 1.
             EXPECT_EQ(data->GetFlags()[2], 1u);
             EXPECT_EQ(data->GetColors()[1].a, 0.5f);
         }},
        {"skinned mesh with partition",
         [] {
             // Records in order: 0 root node with children 1 and 2, 1 bone node, 2 shape linking
             // data 3 and skin 4, 3 its data, 4 skin instance, 5 skin data, 6 partition.
             return File(7, [](SceneBytes& b) {
                 WriteNodeRecord(b, AVRecord("root"), {1, 2});
                 WriteNodeRecord(b, AVRecord("bone"), {});
                 WriteShape(b, "SgTriShape", AVRecord("skinned"), 3, 4);
                 TriShapeDataRecord(b);
                 // Skin instance fields: skin data link 5, root parent link 0, bone count 1, then
                 // the one bone link, 1.
                 b.String("SgSkinInstance").U32(5).U32(0).U32(1).U32(1);
                 b.String("SgSkinData");
                 // Thirteen floats for the skin-wide transform: a 3×3 identity, zero translation,
                 // scale 1.
                 for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) {
                     b.F32(v);
                 }
                 b.U32(1).U32(6);  // one bone, the partition
                 // Per bone: thirteen transform floats like the skin-wide ones, then four bound
                 // floats, then its weights.
                 for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) {
                     b.F32(v);
                 }
                 b.F32(0).F32(0).F32(0).F32(2);  // bound
                 // Three weights, each a U16 vertex index followed by an F32 weight of 1.
                 b.U16(3).U16(0).F32(1).U16(1).F32(1).U16(2).F32(1);
                 // One partition follows.
                 b.String("SgSkinPartition").U32(1);
                 b.U16(3).U16(1).U16(1).U16(0).U16(1);  // vertices, triangles, bones, strips, per vertex
                 WriteU16s(b, {0});                     // bones
                 // The vertex map has one entry per partition vertex, and the weights one per
                 // vertex per bone-per-vertex, 3 × 1 = 3.
                 WriteU16s(b, {0, 1, 2});               // vertex map
                 b.F32(1).F32(1).F32(1);                // weights
                 WriteU16s(b, {0, 1, 2});               // triangles
                 // A leading byte of 1 says bone indices follow, here one per vertex; a leading 0
                 // writes none.
                 b.U8(1).U8(0).U8(0).U8(0);             // bone indices
             });
         },
         [](SgObject* top) {
             auto* root = SgDynamicCast<SgNode>(top);
             ASSERT_NE(root, nullptr);
             auto* shape = SgDynamicCast<SgTriShape>(root->GetAt(1));
             ASSERT_NE(shape, nullptr);
             SgSkinInstance* skin = shape->GetSkinInstance();
             ASSERT_NE(skin, nullptr);
             // The root parent link 0 resolves to the root node itself.
             EXPECT_EQ(skin->GetRootParent(), root);
             ASSERT_EQ(skin->GetBones().size(), 1u);
             // Bone link 1 is the root's first child, the bone node.
             EXPECT_EQ(skin->GetBones()[0], root->GetAt(0));
             ASSERT_NE(skin->GetSkinData()->GetPartition(), nullptr);
             EXPECT_EQ(skin->GetSkinData()->GetPartition()->GetPartitionCount(), 1u);
         }},
    };
}

TEST_F(SgGeometryRecordTest, EachRecordKindLoadsFromItsFieldsAndSavesBackToTheSameBytes) {
    // SCOPED_TRACE labels each failure with the case name; an ASSERT failing inside check returns
    // only from that lambda, so the save and compare still run for that case.
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const SceneBytes bytes = fixture.bytes();
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromMemory(bytes.Span())) << stream.GetLastResult().detail;
        fixture.check(stream.GetTopObject(0));
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(stream.SaveToMemory(saved));
        // Byte equality checks both the loaded values and that every field the loader read is
        // written again in the same order.
        EXPECT_EQ(saved, bytes.Bytes());
    }
}

TEST_F(SgGeometryRecordTest, ScreenPolygonKeepsDefaultsWhereTheFileListsNoProperty) {
    // A camera with one polygon without coordinates or colours, listing an alpha property only.
    SceneBytes b;
    // Three records: the camera, its polygon and the alpha property.
    b.Header(3);
    WriteAVRecord(b, "SgCamera", AVRecord("eye"));
    for (float v : {-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 2.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f}) {
        b.F32(v);
    }
    // The polygon link 1 is the next record.
    b.U32(kNone).U32(1).U32(1);  // no scene, one polygon
    // The vertex count 3 comes before nine position floats.
    b.String("SgScreenPolygon").U16(3);
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) {
        b.F32(v);
    }
    b.U32(0).U32(0);  // no coordinates, no colours
    // The link 2 is the alpha property record.
    b.U32(1).U32(2);  // one property link
    WritePlainPropertyRecord(b, "SgAlphaProperty", 1).U8(0);
    WriteTopLevel(b, {0});
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* camera = SgDynamicCast<SgCamera>(stream.GetTopObject(0));
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->GetScreenPolygonCount(), 1u);
    SgScreenPolygon* polygon = camera->GetScreenPolygon(0);
    EXPECT_EQ(polygon->GetVertexCount(), 3u);
    EXPECT_EQ(polygon->GetTextures(), nullptr);
    SgPropertyBundle* bundle = polygon->GetPropertyBundle();
    // Only the alpha slot holds the loaded property; every other slot must return the shared
    // default for its type, not a freshly made property.
    for (std::uint32_t type = 0; type < SgPropertyBundle::kSlotCount; ++type) {
        if (type == SgAlphaProperty::kType) {
            EXPECT_EQ(bundle->GetProperty(type)->GetClassInfo().GetName(), std::string("SgAlphaProperty"));
            EXPECT_NE(bundle->GetProperty(type), SgProperty::GetDefault(type));
        } else {
            EXPECT_EQ(bundle->GetProperty(type), SgProperty::GetDefault(type)) << type;
        }
    }
}

// A record's bytes with one field spoiled; each must fail the load.
struct Malformed {
    const char* name;
    std::function<SceneBytes()> bytes;
};

TEST_F(SgGeometryRecordTest, MalformedIndicesCountsAndWeightsAreRefused) {
    // Writes a strips shape with four zero vertices; the strip count is taken from lengths.size(),
    // so each case sets triangles, lengths and indices freely.
    const auto strips = [](std::uint16_t triangles, std::vector<std::uint16_t> lengths,
                           std::vector<std::uint16_t> lists) {
        return File(2, [=](SceneBytes& b) {
            WriteShape(b, "SgTriStrips", AVRecord(), 1);
            GeomDataRecord r;
            r.vertexCount = 4;
            r.vertices = std::vector<float>(12, 0.0f);
            WriteGeomData(b, "SgTriStripsData", r);
            b.U16(triangles).U16(static_cast<std::uint16_t>(lengths.size()));
            WriteU16s(b, lengths);
            WriteU16s(b, lists);
        });
    };
    const std::vector<Malformed> cases = {
        {"triangle index beyond the vertices",
         [] {
             return File(1, [](SceneBytes& b) {
                 WriteGeomData(b, "SgTriShapeData", TriangleData());
                 b.U16(1).U32(3);
                 // Index 3 with only vertices 0 to 2; the last U16 is a shared-normal group count
                 // of 0.
                 WriteU16s(b, {0, 1, 3}).U16(0);
             });
         }},
        {"list length not three per triangle",
         [] {
             return File(1, [](SceneBytes& b) {
                 WriteGeomData(b, "SgTriShapeData", TriangleData());
                 b.U16(1).U32(2);
                 // One triangle needs a list of 3, not 2.
                 WriteU16s(b, {0, 1}).U16(0);
             });
         }},
        {"shared-normal member beyond the vertices",
         [] {
             return File(1, [](SceneBytes& b) {
                 WriteGeomData(b, "SgTriShapeData", TriangleData());
                 b.U16(1).U32(3);
                 // One group holding one member, 7, past the three vertices.
                 WriteU16s(b, {0, 1, 2}).U16(1).U16(1).U16(7);
             });
         }},
        {"strip shorter than two",
         [&] {
             // The lengths add up to the six indices, but the first strip has one index.
             return strips(2, {1, 5}, {0, 1, 2, 3, 0, 1});
         }},
        {"strip lengths not adding up",
         [&] {
             // One strip of 4 gives 4 − 2 = 2 triangles, not the 3 the record claims.
             return strips(3, {4}, {0, 1, 2, 3});
         }},
        {"strip index beyond the vertices",
         [&] {
             // Index 4 with four vertices, valid indices 0 to 3.
             return strips(2, {4}, {0, 1, 2, 4});
         }},
        {"triangles beyond the vertices",
         [] {
             return File(1, [](SceneBytes& b) {
                 WriteGeomData(b, "SgTrianglesData", TriangleData());
                 // Two triangles need 6 vertices; the data has 3.
                 b.U16(2).U16(2);
             });
         }},
        {"vertex count beyond the file",
         [] { return File(1, [](SceneBytes& b) { b.String("SgTriShapeData").U16(60000).U32(1).F32(0); }); }},
        {"shape data of the wrong kind",
         [] {
             return File(2, [](SceneBytes& b) {
                 WriteShape(b, "SgTriShape", AVRecord(), 1);
                 WriteGeomData(b, "SgTrianglesData", TriangleData());
                 // A tri shape linking triangles data, which is not tri-shape data.
                 b.U16(1).U16(1);
             });
         }},
        {"skin weight not a number",
         [] {
             return File(1, [](SceneBytes& b) {
                 b.String("SgSkinData");
                 for (int i = 0; i < 13; ++i) {
                     b.F32(1);
                 }
                 // One bone and no partition; the 17 floats are the bone's transform and bound.
                 b.U32(1).U32(kNone);
                 for (int i = 0; i < 17; ++i) {
                     b.F32(1);
                 }
                 // One weight, on vertex 0, with a NaN value.
                 b.U16(1).U16(0).F32(std::numeric_limits<float>::quiet_NaN());
             });
         }},
        {"partition bone index beyond its bones",
         [] {
             return File(1, [](SceneBytes& b) {
                 b.String("SgSkinPartition").U32(1);
                 b.U16(3).U16(1).U16(1).U16(0).U16(1);
                 WriteU16s(b, {0});
                 WriteU16s(b, {0, 1, 2});
                 b.F32(1).F32(1).F32(1);
                 WriteU16s(b, {0, 1, 2});
                 // The third index, 1, is past the partition's single bone, index 0.
                 b.U8(1).U8(0).U8(1).U8(0);
             });
         }},
        {"partition triangle beyond its vertices",
         [] {
             return File(1, [](SceneBytes& b) {
                 b.String("SgSkinPartition").U32(1);
                 b.U16(2).U16(1).U16(1).U16(0).U16(1);
                 WriteU16s(b, {0});
                 WriteU16s(b, {0, 1});
                 b.F32(1).F32(1);
                 WriteU16s(b, {0, 1, 2});
                 // Two partition vertices, so triangle index 2 is out of range; the 0 byte writes
                 // no bone indices.
                 b.U8(0);
             });
         }},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        SgStream stream;
        const SceneBytes bytes = c.bytes();
        const SgLoadResult result = stream.LoadFromMemory(bytes.Span());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, SgStream::kErrorCannotLoad);
        // A failed load must also leave no top-level objects behind.
        EXPECT_EQ(stream.GetTopObjectCount(), 0u);
    }
}

TEST_F(SgGeometryRecordTest, SkinInstanceTakesItsBoneCountFromTheSkinData) {
    // The instance stores three bones; its skin data has one.
    const SceneBytes bytes = File(3, [](SceneBytes& b) {
        // Skin data link 1, no root parent, a count of 3, then bone links 2, kNone, 2; link 2 is
        // the node written last.
        b.String("SgSkinInstance").U32(1).U32(kNone).U32(3).U32(2).U32(kNone).U32(2);
        b.String("SgSkinData");
        for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) {
            b.F32(v);
        }
        // One bone and no partition.
        b.U32(1).U32(kNone);
        for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) {
            b.F32(v);
        }
        // The bone has no weights.
        b.U16(0);
        WriteNodeRecord(b, AVRecord("bone"), {});
    });
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(bytes.Span())) << stream.GetLastResult().detail;
    auto* skin = SgDynamicCast<SgSkinInstance>(stream.GetTopObject(0));
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->GetBones().size(), 1u);
    SgViewerStrings lines;
    skin->AddViewerStrings(lines);
    // The viewer's last line shows the skin data's count, 1, not the instance's 3.
    EXPECT_EQ(lines.back(), "Bone Count = 1");
}

TEST_F(SgGeometryRecordTest, AnEmptyDataRecordKeepsItsPresenceWords) {
    GeomDataRecord r;
    // Present but empty arrays: each writes a presence word of 1 and no floats, unlike an absent
    // array, which writes 0.
    r.vertices = std::vector<float>{};
    r.normals = std::vector<float>{};
    r.colors = std::vector<float>{};
    r.texCoords = std::vector<float>{};
    const SceneBytes bytes = File(1, [&](SceneBytes& b) {
        WriteGeomData(b, "SgTriShapeData", r);
        // Tri-shape fields: no triangles, a list length of 0, no shared-normal groups.
        b.U16(0).U32(0).U16(0);
    });
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(bytes.Span())) << stream.GetLastResult().detail;
    auto* data = SgDynamicCast<SgTriShapeData>(stream.GetTopObject(0));
    ASSERT_NE(data, nullptr);
    // The all-zero written bound equals a default-constructed SgSphereBound.
    EXPECT_EQ(data->GetBound(), SgSphereBound());
    // With textureSets 0, set 0 does not exist.
    EXPECT_EQ(data->TexCoordsOfSet(0), nullptr);  // no set
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(stream.SaveToMemory(saved));
    // The save must write the presence words of 1 again even though every array is empty.
    EXPECT_EQ(saved, bytes.Bytes());
}

}  // namespace

}  // namespace sg_geometry_record_test
