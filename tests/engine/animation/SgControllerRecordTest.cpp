// Each controller and key-data record read from a file built field by field: the objects link to
// their targets and data, animate as their keys say, clone to equal copies and save back to the
// same bytes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/SgAlphaController.h"
#include "engine/animation/SgFlipController.h"
#include "engine/animation/SgGeomMorpherController.h"
#include "engine/animation/SgLightColorController.h"
#include "engine/animation/SgLookAtController.h"
#include "engine/animation/SgMaterialColorController.h"
#include "engine/animation/SgMorphData.h"
#include "engine/animation/SgPathController.h"
#include "engine/animation/SgRollController.h"
#include "engine/animation/SgUVController.h"
#include "engine/animation/SgVisController.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"

namespace sg_controller_record_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;
using halvorn::test::VectorNear;

// The "no object" link, written wherever a record has no next controller, no target or no
// controller.
constexpr std::uint32_t kNone = SceneBytes::kNone;

// Engine classes are registered once so the stream can build each record's class by name.
class SgControllerRecordTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// The time-controller part: next, flags, frequency, phase, key range, target.
SceneBytes& TimeControllerPart(SceneBytes& b, const char* className, std::uint16_t flags, float lo, float hi,
                               std::uint32_t target) {
    // The next link is always none, and frequency and phase are fixed at 1 and 0. Each caller
    // appends its class's own fields after the target link.
    return b.String(className).U32(kNone).U16(flags).F32(1).F32(0).F32(lo).F32(hi).U32(target);
}

// A scene-graph object part with no name, no extra data and the given controller.
SceneBytes& AVPart(SceneBytes& b, const char* className, std::uint32_t controller, float x = 0) {
    // The translation is (x, 0, 0) and the rotation is the identity, written row by row; the
    // remaining fields keep fixed values.
    b.ObjectHead(className, {}, kNone, controller).U16(0x000C);
    b.F32(x).F32(0).F32(0);
    for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) {
        b.F32(v);
    }
    return b.F32(1).F32(0).F32(0).F32(0).U32(0).U32(0);
}

SceneBytes& Node(SceneBytes& b, std::uint32_t controller, float x = 0) {
    return AVPart(b, "SgNode", controller, x).U32(0).U32(0);
}

SceneBytes& Material(SceneBytes& b, std::uint32_t controller) {
    // Twelve 0.5 values make the colours grey 0.5, which the colour fixture checks on diffuse.
    b.ObjectHead("SgMaterialProperty", {}, kNone, controller).U16(0x0001);
    for (int i = 0; i < 12; ++i) {
        b.F32(0.5f);
    }
    return b.F32(4).F32(1);
}

// Linear float keys.
SceneBytes& FloatData(SceneBytes& b, std::vector<std::pair<float, float>> keys) {
    // The key count, then the key type word 1, then (time, value) pairs; a type word of 7 is
    // rejected in BadRecordsFailTheLoad.
    b.String("SgFloatData").U32(static_cast<std::uint32_t>(keys.size())).U32(1);
    for (const auto& [t, v] : keys) {
        b.F32(t).F32(v);
    }
    return b;
}

// Linear position keys.
SceneBytes& PosData(SceneBytes& b, std::vector<std::pair<float, SgVector3>> keys) {
    // Same layout as FloatData, with three floats per key value.
    b.String("SgPosData").U32(static_cast<std::uint32_t>(keys.size())).U32(1);
    for (const auto& [t, v] : keys) {
        b.F32(t).F32(v.x).F32(v.y).F32(v.z);
    }
    return b;
}

// A triangle-shape data record: (0, 0, 0), (2, 0, 0), (0, 2, 0) with their bound, optionally one
// texture set, one triangle, no shared normals.
SceneBytes& TriangleData(SceneBytes& b, bool texture) {
    b.String("SgTriShapeData").U16(3).U32(1);
    for (float v : {0.f, 0.f, 0.f, 2.f, 0.f, 0.f, 0.f, 2.f, 0.f}) {
        b.F32(v);
    }
    // The bound's centre (1, 1, 0) and radius √2 ≈ 1.41421354 enclose all three points, each
    // exactly √2 from the centre.
    b.U32(0).F32(1).F32(1).F32(0).F32(1.41421354f).U32(0);
    // When requested, one set of texture coordinates follows: (0.5, 0.5), (0.75, 0) and (0, 1).
    // The UV fixture reads the second one, whose u is 0.75.
    b.U16(texture ? 1 : 0).U32(texture ? 1 : 0);
    if (texture) {
        for (float v : {0.5f, 0.5f, 0.75f, 0.f, 0.f, 1.f}) {
            b.F32(v);
        }
    }
    // One triangle with the three indices 0, 1 and 2.
    return b.U16(1).U32(3).U16(0).U16(1).U16(2).U16(0);
}

// objects is the count in the file header and must equal the number of records written. top lists
// the object indices written after the records, in the order GetTopObject returns them.
struct Fixture {
    const char* what;
    std::uint32_t objects;
    std::vector<std::uint32_t> top;
    std::function<void(SceneBytes&)> records;
    // Animates the loaded objects and checks the result.
    std::function<void(SgStream&)> check;
};

// Records are written in index order, so the first is object 0 and links such as controller 1 or
// data 2 name later records by their index.
std::vector<Fixture> Fixtures() {
    return {
        {"alpha controller and float data",
         3,
         {0},
         [](SceneBytes& b) {
             Material(b, 1);
             // Keys (0, 1) and (2, 0) give an alpha of 1 - 0.5/2 = 0.75 at time 0.5.
             TimeControllerPart(b, "SgAlphaController", 12, 0, 2, 0).U32(2);
             FloatData(b, {{0, 1}, {2, 0}});
         },
         [](SgStream& s) {
             auto* material = static_cast<SgMaterialProperty*>(s.GetTopObject(0));
             material->SetChanged(false);
             material->GetControllers()->Update(0.5f);
             EXPECT_FLOAT_EQ(material->GetAlpha(), 0.75f);
             EXPECT_TRUE(material->IsChanged());
         }},
        {"roll controller",
         3,
         {0},
         [](SceneBytes& b) {
             Node(b, 1);
             // Keys (0, 0) and (1, 1) give 0.5 rad at time 0.5.
             TimeControllerPart(b, "SgRollController", 12, 0, 1, 0).U32(2);
             FloatData(b, {{0, 0}, {1, 1}});
         },
         [](SgStream& s) {
             auto* node = static_cast<SgNode*>(s.GetTopObject(0));
             node->GetControllers()->Update(0.5f);
             // A rotation about Z by 0.5 rad, x turning toward y.
             EXPECT_TRUE(VectorNear(node->GetLocalRotation().GetColumn(0), {std::cos(0.5f), std::sin(0.5f), 0}, 1e-6f));
         }},
        {"material colour controller on the specular colour",
         3,
         {0},
         [](SceneBytes& b) {
             Material(b, 1);
             // The field 2 is shifted up by four bits into the flags word. The check finds it
             // wrote the specular colour and left diffuse at 0.5.
             TimeControllerPart(b, "SgMaterialColorController", 12 | (2 << 4), 0, 1, 0).U32(2);
             PosData(b, {{0, {0, 0, 0}}, {1, {1, 0.5f, 0.25f}}});
         },
         [](SgStream& s) {
             auto* material = static_cast<SgMaterialProperty*>(s.GetTopObject(0));
             material->GetControllers()->Update(1.0f);
             EXPECT_EQ(material->GetSpecularColor(), SgRGB(1, 0.5f, 0.25f));
             EXPECT_EQ(material->GetDiffuseColor(), SgRGB(0.5f, 0.5f, 0.5f));
         }},
        {"light colour controller in ambient mode",
         3,
         {0},
         [](SceneBytes& b) {
             AVPart(b, "SgAmbientLight", 1).U32(0).F32(1);
             for (int i = 0; i < 9; ++i) {
                 b.F32(1);
             }
             // A single key gives its colour at time 0. Only the ambient colour takes it; diffuse
             // and specular become black. The revision grows by three, once for each colour
             // written.
             TimeControllerPart(b, "SgLightColorController", 12 | 0x10, 0, 1, 0).U32(2);
             PosData(b, {{0, {0.25f, 0.5f, 0.75f}}});
         },
         [](SgStream& s) {
             auto* light = static_cast<SgAmbientLight*>(s.GetTopObject(0));
             const std::uint32_t revision = light->GetRevision();
             light->GetControllers()->Update(0.0f);
             EXPECT_EQ(light->GetAmbientColor(), SgRGB(0.25f, 0.5f, 0.75f));
             EXPECT_EQ(light->GetDiffuseColor(), SgRGB(0, 0, 0));
             EXPECT_EQ(light->GetSpecularColor(), SgRGB(0, 0, 0));
             EXPECT_EQ(light->GetRevision(), revision + 3);
         }},
        {"flip controller with two frames",
         4,
         {0},
         [](SceneBytes& b) {
             b.ObjectHead("SgTexturingProperty", {}, kNone, 1).U16(0).U32(2).U32(0);
             TimeControllerPart(b, "SgFlipController", 12, 0, 0.5f, 0);
             // Records 2 and 3 are the two textures. At 0.25 seconds per frame, two frames last
             // 0.5, and time 0.3 picks frame 1.
             b.U32(0).F32(0).F32(0.25f).U32(2).U32(2).U32(3);
             for (const char* file : {"one.tga", "two.tga"}) {
                 b.ObjectHead("SgSourceTexture").U8(1).String(file).U32(5).U32(2).U32(3).U8(1);
             }
         },
         [](SgStream& s) {
             auto* property = static_cast<SgTexturingProperty*>(s.GetTopObject(0));
             auto* flip = static_cast<SgFlipController*>(property->GetControllers());
             EXPECT_EQ(flip->GetFrameCount(), 2u);
             EXPECT_FLOAT_EQ(flip->GetDuration(), 0.5f);
             flip->Update(0.3f);
             EXPECT_EQ(flip->GetCurrentIndex(), 1u);
             ASSERT_NE(property->GetBaseMap(), nullptr);
             EXPECT_EQ(property->GetBaseMap()->GetTexture(), flip->GetTexture(1));
             EXPECT_EQ(property->GetBaseMap()->GetClampMode(), SgTexturingProperty::WRAP_S_WRAP_T);
             EXPECT_EQ(property->GetBaseMap()->GetFilterMode(), SgTexturingProperty::FILTER_BILERP);
         }},
        {"visibility controller and data",
         3,
         {0},
         [](SceneBytes& b) {
             Node(b, 1);
             TimeControllerPart(b, "SgVisController", 12, 0, 2, 0).U32(2);
             // Three keys: visible at 0, hidden at 1, visible again at 2. Time 1.5 takes the key
             // at 1, so the node ends up culled.
             b.String("SgVisData").U32(3).F32(0).U8(1).F32(1).U8(0).F32(2).U8(1);
         },
         [](SgStream& s) {
             auto* node = static_cast<SgNode*>(s.GetTopObject(0));
             node->GetControllers()->Update(1.5f);
             EXPECT_TRUE(node->GetAppCulled());
         }},
        {"path controller with position and percent data",
         4,
         {0},
         [](SceneBytes& b) {
             Node(b, 1);
             TimeControllerPart(b, "SgPathController", 12 | 0x10 | 0x20 | 0x100, 0, 1, 0);
             // The check reads back a bank direction of -1 and a follow axis of 1; records 2 and 3
             // are the path data and the percent data.
             b.U32(static_cast<std::uint32_t>(-1)).F32(0.5f).F32(0.25f).U16(1).U32(2).U32(3);
             PosData(b, {{0, {0, 0, 0}}, {0.5f, {0, 3, 0}}, {1, {0, 3, 1}}});
             FloatData(b, {{0, 0}, {1, 1}});
         },
         [](SgStream& s) {
             auto* node = static_cast<SgNode*>(s.GetTopObject(0));
             auto* path = static_cast<SgPathController*>(node->GetControllers());
             EXPECT_EQ(path->GetBankDirection(), -1);
             EXPECT_EQ(path->GetFollowAxis(), 1);
             // Constant velocity: linked lengths 3 and 1, so half way is at 2 along the first.
             EXPECT_FLOAT_EQ(path->GetTotalLength(), 4.0f);
             path->Update(0.5f);
             EXPECT_TRUE(VectorNear(node->GetLocalTranslation(), {0, 2, 0}, 1e-4f));
         }},
        {"look-at controller",
         3,
         {0, 2},
         [](SceneBytes& b) {
             Node(b, 1);
             TimeControllerPart(b, "SgLookAtController", 12 | 0x10, 0, 0, 0).U32(2);
             // The look-at link names record 2, this node at x 10. It is also listed as a top
             // object so the check can fetch it.
             Node(b, kNone, 10.0f);
         },
         [](SgStream& s) {
             auto* node = static_cast<SgNode*>(s.GetTopObject(0));
             auto* beacon = static_cast<SgNode*>(s.GetTopObject(1));
             auto* aim = static_cast<SgLookAtController*>(node->GetControllers());
             EXPECT_EQ(aim->GetLookAt(), beacon);
             beacon->Update(0.0f, false);
             // The beacon at (10, 0, 0) lies along +x from the node at the origin, so the x column
             // points straight at it.
             aim->Update(0.0f);
             EXPECT_TRUE(VectorNear(node->GetLocalRotation().GetColumn(0), {1, 0, 0}, 1e-6f));
         }},
        {"texture-coordinate controller and data",
         4,
         {0},
         [](SceneBytes& b) {
             // A triangle shape with controller 1 and data record 3.
             AVPart(b, "SgTriShape", 1).U32(3).U32(kNone);
             TimeControllerPart(b, "SgUVController", 12, 0, 1, 0).U16(0).U32(2);
             b.String("SgUVData");
             b.U32(2).U32(1).F32(0).F32(0).F32(1).F32(0.25f);  // U offset
             b.U32(0);                                         // V offset
             b.U32(1).U32(1).F32(0).F32(2);                    // U tiling
             b.U32(0);                                         // V tiling
             TriangleData(b, true);
         },
         [](SgStream& s) {
             auto* shape = static_cast<SgGeometry*>(s.GetTopObject(0));
             // At time 1 the U offset is 0.25 and the U tiling 2. Vertex 1 starts at u 0.75, so
             // the expected u is 2 × (0.75 − 0.5) + 0.5 − 0.25 = 0.75, and v stays 0.
             shape->GetControllers()->Update(1.0f);
             const SgTexCoord* uv = shape->GetModelData()->GetTextures();
             EXPECT_FLOAT_EQ(uv[1].u, 2 * (0.75f - 0.5f) + 0.5f - 0.25f);
             EXPECT_FLOAT_EQ(uv[1].v, 0.0f);
         }},
        {"geometry morpher over absolute targets",
         4,
         {0},
         [](SceneBytes& b) {
             AVPart(b, "SgTriShape", 1).U32(3).U32(kNone);
             // The morph data has two targets of three vertices each. Each target has one key,
             // with weight 1 for the first and 0.5 for the second.
             TimeControllerPart(b, "SgGeomMorpherController", 12, 0, 1, 0).U32(2).U8(0);
             b.String("SgMorphData").U32(2).U32(3).U8(0);
             b.U32(1).U32(1).F32(0).F32(1);
             for (float v : {0.f, 0.f, 0.f, 2.f, 0.f, 0.f, 0.f, 2.f, 0.f}) {
                 b.F32(v);
             }
             b.U32(1).U32(1).F32(0).F32(0.5f);
             for (float v : {0.f, 0.f, 0.f, 2.f, 0.f, 0.f, 0.f, 2.f, 0.f}) {
                 b.F32(v);
             }
             TriangleData(b, false);
         },
         [](SgStream& s) {
             auto* shape = static_cast<SgGeometry*>(s.GetTopObject(0));
             SgTimeController* morph = shape->GetControllers();
             // Vertex 1 is (2, 0, 0) in both targets, so its morphed x is 2 × 1 + 2 × 0.5 = 3. The
             // vertices are checked after UpdateBeforeDraw.
             morph->Update(0.0f);
             morph->UpdateBeforeDraw();
             // Weights 1 and 0.5 of the same triangle.
             EXPECT_EQ(shape->GetModelData()->GetVertices()[1], SgVector3(3, 0, 0));
         }},
        {"morph data: relative, a target without keys but a type word, and one with keys",
         1,
         {0},
         [](SceneBytes& b) {
             // Two targets of two vertices each, with the relative byte 1.
             b.String("SgMorphData").U32(2).U32(2).U8(1);
             // Target 0 has a key count of 0 but still a type word of 1, followed by its vertices
             // (0, 0, 0) and (1, 0, 0).
             b.U32(0).U32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0);
             // Target 1 has the two keys (0, 0) and (1, 1), then the vertices (0, 1, 0) and (0, 2,
             // 0).
             b.U32(2).U32(1).F32(0).F32(0).F32(1).F32(1).F32(0).F32(1).F32(0).F32(0).F32(2).F32(0);
         },
         [](SgStream& s) {
             auto* data = static_cast<SgMorphData*>(s.GetTopObject(0));
             ASSERT_EQ(data->GetNumTargets(), 2u);
             EXPECT_TRUE(data->GetRelativeTargets());
             EXPECT_EQ(data->GetTarget(0).weights.GetCount(), 0u);
             EXPECT_EQ(data->GetTarget(1).weights.GetCount(), 2u);
             EXPECT_EQ(data->GetTarget(1).vertices[1], SgVector3(0, 2, 0));
         }},
    };
}

// Each fixture's bytes are the header, the records, then the top-object count and indices. The
// loaded stream is saved again and must match byte for byte, before any check animates the
// objects. Its first top object must clone to an equal copy and produce viewer strings before the
// fixture's own check runs.
TEST_F(SgControllerRecordTest, RecordsLoadAnimateCloneAndSaveTheirBytes) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.what);
        SceneBytes b;
        b.Header(f.objects);
        f.records(b);
        b.U32(static_cast<std::uint32_t>(f.top.size()));
        for (std::uint32_t id : f.top) {
            b.U32(id);
        }
        SgStream stream;
        // On failure, the stream's last result detail is printed with the assertion.
        ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(stream.SaveToMemory(saved));
        EXPECT_EQ(saved, b.Bytes());
        SgPointer<SgObject> copy = stream.GetTopObject(0)->Clone();
        EXPECT_TRUE(copy->IsEqualTo(stream.GetTopObject(0)));
        SgViewerStrings lines;
        stream.GetTopObject(0)->AddViewerStrings(lines);
        f.check(stream);
    }
}

// Three objects: a flip controller with no target and two textures, with only object 0 listed at
// the top. Without a target no frames are kept, so the count and duration are 0 and the index
// stays 0.
TEST_F(SgControllerRecordTest, FlipControllerWithoutTargetKeepsNoFrames) {
    SceneBytes b;
    b.Header(3);
    TimeControllerPart(b, "SgFlipController", 12, 0, 0.5f, kNone);
    b.U32(0).F32(0).F32(0.25f).U32(2).U32(1).U32(2);
    for (const char* file : {"one.tga", "two.tga"}) {
        b.ObjectHead("SgSourceTexture").U8(1).String(file).U32(5).U32(2).U32(3).U8(1);
    }
    b.U32(1).U32(0);
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* flip = static_cast<SgFlipController*>(stream.GetTopObject(0));
    EXPECT_EQ(flip->GetFrameCount(), 0u);
    EXPECT_EQ(flip->GetDuration(), 0.0f);
    flip->Update(0.25f);  // no frames: nothing to pick
    EXPECT_EQ(flip->GetCurrentIndex(), 0u);
}

// Only the byte 1 reads as relative; 0, 2 and 255 all read as absolute.
TEST_F(SgControllerRecordTest, MorphDataReadsOnlyTheByteOneAsRelative) {
    for (const std::uint8_t relative : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{255}}) {
        SceneBytes b;
        // One target of one vertex, (1, 2, 3), with no keys.
        b.Header(1).String("SgMorphData").U32(1).U32(1).U8(relative).U32(0).U32(0).F32(1).F32(2).F32(3);
        b.U32(1).U32(0);
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
        EXPECT_EQ(static_cast<SgMorphData*>(stream.GetTopObject(0))->GetRelativeTargets(), relative == 1);
    }
}

// Counts far beyond the bytes that follow, an unknown key type, and a path link to a record of the
// wrong class must each make LoadFromMemory return false.
TEST_F(SgControllerRecordTest, BadRecordsFailTheLoad) {
    struct Case {
        const char* what;
        std::function<void(SceneBytes&)> record;
        // Most cases write a single record; the path case adds its float data as object 1.
        std::uint32_t objects = 1;
    };
    const Case cases[] = {
        {"float keys of an unknown type", [](SceneBytes& b) { b.String("SgFloatData").U32(1).U32(7).F32(0).F32(0); }},
        {"visibility keys past the end", [](SceneBytes& b) { b.String("SgVisData").U32(1000000).F32(0).U8(1); }},
        {"morph targets past the end", [](SceneBytes& b) { b.String("SgMorphData").U32(0x7FFFFFFF).U32(1).U8(0); }},
        {"morph vertices past the end",
         [](SceneBytes& b) { b.String("SgMorphData").U32(1).U32(0x40000000).U8(0).U32(0).U32(0).F32(0); }},
        {"flip frames past the end",
         [](SceneBytes& b) {
             TimeControllerPart(b, "SgFlipController", 12, 0, 1, kNone).U32(0).F32(0).F32(1).U32(0x10000000);
         }},
        {"a path naming float data as its path",
         [](SceneBytes& b) {
             TimeControllerPart(b, "SgPathController", 12, 0, 1, kNone).U32(1).F32(0).F32(0).U16(0).U32(1).U32(1);
             FloatData(b, {{0, 0}});
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneBytes b;
        b.Header(c.objects);
        c.record(b);
        // Every case lists a single top object, index 0.
        b.U32(1).U32(0);
        SgStream stream;
        EXPECT_FALSE(stream.LoadFromMemory(b.Span()));
    }
}

}  // namespace

}  // namespace sg_controller_record_test
