// The property base and the eleven render-state property kinds: records built byte by byte from the
// field tables, save/load/clone round trips, equality rules, viewer lines, the default instance of
// each kind, controller updates and the material's revision and renderer notification.

#include "engine/core/properties/SgProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/SgTimeController.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgDitherProperty.h"
#include "engine/core/properties/SgFogProperty.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgRendererSpecificProperty.h"
#include "engine/core/properties/SgShadeProperty.h"
#include "engine/core/properties/SgSpecularProperty.h"
#include "engine/core/properties/SgStencilProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgWireframeProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SceneRoundTrip.h"

namespace sg_property_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::LoadOne;
using halvorn::test::OneObjectFile;
using halvorn::test::SaveOne;
using halvorn::test::SceneBytes;

// Every test gets its own fixture object; the suite-level setup below runs once, before the first
// of them.
class SgPropertyTest : public EngineTest {
protected:
    // The default properties are made here, before any test counts live objects.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// Start of every property record: class name, the SgObjectNET part (name, no extra data, no
// controllers) and the 16-bit flags.
SceneBytes& PropertyHead(SceneBytes& b, const char* className, std::uint16_t flags, std::string_view name = {}) {
    // Returns the builder after the flags so each case chains its kind's fields straight on, in
    // the order the loader reads them.
    return b.ObjectHead(className, name).U16(flags);
}

template <class T>
SgPointer<T> As(const SgPointer<SgObject>& object) {
    // SgDynamicCast yields null when the loaded object is of another class.
    T* typed = SgDynamicCast<T>(object.Get());
    // EXPECT_NE records the mismatch without stopping, so a wrong class hands a null pointer back
    // to the caller's checks.
    EXPECT_NE(typed, nullptr);
    return typed;
}

// One hand-built record per kind and what it must load to.
struct RecordCase {
    // Shown through SCOPED_TRACE so a failure names its case.
    const char* label;
    // Appends one whole record to the builder that OneObjectFile passes in.
    std::function<void(SceneBytes&)> record;
    // Receives the object LoadOne returned and checks its fields with non-fatal expectations.
    std::function<void(const SgPointer<SgObject>&)> check;
    // Saving the loaded object gives the fixture's bytes again (false where loading changes a value).
    bool savesSameBytes = true;
};

std::vector<RecordCase> RecordCases() {
    return {
        {"alpha",
         [](SceneBytes& b) {
             // blending on, source 4, destination 9, test on, test function 5, unused bit 13 set
             PropertyHead(b, "SgAlphaProperty", 0x3729, "glass").U8(0x80);
         },
         [](const SgPointer<SgObject>& o) {
             const auto p = As<SgAlphaProperty>(o);
             EXPECT_STREQ(p->GetName(), "glass");
             // The flags come back whole, bit 13 included; the source sits in bits 1-4 and the
             // destination in bits 5-8, so (0x3729 >> 1) & 0xF = 4 and (0x3729 >> 5) & 0xF = 9,
             // and (0x3729 >> 10) & 7 = 5 is the test function.
             EXPECT_EQ(p->GetFlags(), 0x3729);
             EXPECT_TRUE(p->GetAlphaBlending());
             EXPECT_EQ(p->GetSrcBlendMode(), SgAlphaProperty::ALPHA_DESTCOLOR);
             EXPECT_EQ(p->GetDestBlendMode(), SgAlphaProperty::ALPHA_INVDESTALPHA);
             EXPECT_TRUE(p->GetAlphaTesting());
             EXPECT_EQ(p->GetTestMode(), 5u);
             // The test reference is the single byte written after the flags.
             EXPECT_EQ(p->GetTestRef(), 0x80);
         }},
        {"dither", [](SceneBytes& b) { PropertyHead(b, "SgDitherProperty", 0x0001); },
         [](const SgPointer<SgObject>& o) { EXPECT_TRUE(As<SgDitherProperty>(o)->GetDithering()); }},
        {"fog",
         [](SceneBytes& b) {
             // fog on (bit 1), FOG_VERTEX_ALPHA in bits 3-4
             PropertyHead(b, "SgFogProperty", 0x0012).F32(250.5f).F32(0.25f).F32(0.5f).F32(0.75f);
         },
         [](const SgPointer<SgObject>& o) {
             const auto p = As<SgFogProperty>(o);
             EXPECT_TRUE(p->GetFog());
             // 0x0012 sets bit 1 for fog on, and (0x12 >> 3) & 3 = 2 is FOG_VERTEX_ALPHA.
             EXPECT_EQ(p->GetFogFunction(), SgFogProperty::FOG_VERTEX_ALPHA);
             // The four floats after the flags are the depth, then the colour's three channels.
             EXPECT_EQ(p->GetDepth(), 250.5f);
             EXPECT_EQ(p->GetFogColor(), SgRGB(0.25f, 0.5f, 0.75f));
         }},
        {"material",
         [](SceneBytes& b) {
             // Fourteen floats: four colours of three channels each, then shininess and alpha.
             PropertyHead(b, "SgMaterialProperty", 0x0000)
                 .F32(0.1f)
                 .F32(0.2f)
                 .F32(0.3f)  // ambient
                 .F32(0.4f)
                 .F32(0.5f)
                 .F32(0.6f)  // diffuse
                 .F32(0.7f)
                 .F32(0.8f)
                 .F32(0.9f)  // specular
                 .F32(1.0f)
                 .F32(0.0f)
                 .F32(0.5f)  // emissive
                 .F32(12.0f)
                 .F32(0.25f);  // shininess, alpha
         },
         [](const SgPointer<SgObject>& o) {
             const auto p = As<SgMaterialProperty>(o);
             EXPECT_FALSE(p->IsChanged());  // the flags come from the file
             EXPECT_EQ(p->GetAmbientColor(), SgRGB(0.1f, 0.2f, 0.3f));
             EXPECT_EQ(p->GetDiffuseColor(), SgRGB(0.4f, 0.5f, 0.6f));
             EXPECT_EQ(p->GetSpecularColor(), SgRGB(0.7f, 0.8f, 0.9f));
             EXPECT_EQ(p->GetEmittance(), SgRGB(1.0f, 0.0f, 0.5f));
             EXPECT_EQ(p->GetShininess(), 12.0f);
             EXPECT_EQ(p->GetAlpha(), 0.25f);
             // A loaded material starts at revision 1 even though its flags say unchanged.
             EXPECT_EQ(p->GetRevision(), 1u);
         }},
        {"renderer-specific", [](SceneBytes& b) { PropertyHead(b, "SgRendererSpecificProperty", 0x0004); },
         [](const SgPointer<SgObject>& o) {
             const auto p = As<SgRendererSpecificProperty>(o);
             // The record is the flags alone; a loaded property carries no renderer data.
             EXPECT_EQ(p->GetFlags(), 0x0004);
             EXPECT_EQ(p->GetRendererData(), nullptr);
         }},
        {"shade", [](SceneBytes& b) { PropertyHead(b, "SgShadeProperty", 0x0000); },
         [](const SgPointer<SgObject>& o) { EXPECT_FALSE(As<SgShadeProperty>(o)->GetSmooth()); }},
        {"specular", [](SceneBytes& b) { PropertyHead(b, "SgSpecularProperty", 0x0001); },
         [](const SgPointer<SgObject>& o) { EXPECT_TRUE(As<SgSpecularProperty>(o)->GetSpecular()); }},
        {"stencil",
         [](SceneBytes& b) {
             // One byte for the switch, then seven 32-bit words.
             PropertyHead(b, "SgStencilProperty", 0x0000)
                 .U8(1)      // enabled
                 .U32(7)     // TEST_ALWAYS in the stencil numbering
                 .U32(0x10)  // reference
                 .U32(0xFF)  // mask
                 .U32(5)     // fail: ACTION_INVERT
                 .U32(2)     // z-fail: ACTION_REPLACE
                 .U32(1)     // pass: ACTION_ZERO
                 .U32(3);    // DRAW_BOTH
         },
         [](const SgPointer<SgObject>& o) {
             const auto p = As<SgStencilProperty>(o);
             // The switch reads back as the stored number 1.
             EXPECT_EQ(p->GetEnabled(), 1);
             EXPECT_EQ(p->GetTestFunction(), SgStencilProperty::TEST_ALWAYS);
             EXPECT_EQ(p->GetReference(), 0x10u);
             EXPECT_EQ(p->GetMask(), 0xFFu);
             EXPECT_EQ(p->GetFailAction(), SgStencilProperty::ACTION_INVERT);
             EXPECT_EQ(p->GetZFailAction(), SgStencilProperty::ACTION_REPLACE);
             EXPECT_EQ(p->GetPassAction(), SgStencilProperty::ACTION_ZERO);
             EXPECT_EQ(p->GetDrawMode(), SgStencilProperty::DRAW_BOTH);
         }},
        {"vertex colour", [](SceneBytes& b) { PropertyHead(b, "SgVertexColorProperty", 0x0000).U32(2).U32(0); },
         [](const SgPointer<SgObject>& o) {
             // Two 32-bit words follow the zero flags; the modes come only from these words.
             const auto p = As<SgVertexColorProperty>(o);
             EXPECT_EQ(p->GetSourceMode(), SgVertexColorProperty::SOURCE_AMB_DIFF);
             EXPECT_EQ(p->GetLightingMode(), SgVertexColorProperty::LIGHTING_E);
         }},
        {"wireframe", [](SceneBytes& b) { PropertyHead(b, "SgWireframeProperty", 0x0001); },
         [](const SgPointer<SgObject>& o) { EXPECT_TRUE(As<SgWireframeProperty>(o)->GetWireframe()); }},
        {"z-buffer", [](SceneBytes& b) { PropertyHead(b, "SgZBufferProperty", 0x0003); },
         [](const SgPointer<SgObject>& o) {
             const auto p = As<SgZBufferProperty>(o);
             // 0x0003 sets bits 0 and 1, and both switches read true.
             EXPECT_TRUE(p->GetZBufferTest());
             EXPECT_TRUE(p->GetZBufferWrite());
             // The test function is not stored: a loaded property always starts at TEST_LESSEQUAL.
             EXPECT_EQ(p->GetTestFunction(), SgZBufferProperty::TEST_LESSEQUAL);
         }},
        {"material with shininess 1.0",
         [](SceneBytes& b) {
             // Flags of 1 make IsChanged true below, unlike the zero flags of the other material
             // case.
             PropertyHead(b, "SgMaterialProperty", 0x0001);
             // Twelve zero floats fill the four colours; shininess 1.0 and alpha 1.0 follow.
             for (int i = 0; i < 12; ++i) {
                 b.F32(0.0f);
             }
             b.F32(1.0f).F32(1.0f);
         },
         [](const SgPointer<SgObject>& o) {
             const auto p = As<SgMaterialProperty>(o);
             EXPECT_TRUE(p->IsChanged());
             // A stored 1.0 loads as 4.0, so a resave writes 4.0 and cannot match the fixture;
             // hence the false below.
             EXPECT_EQ(p->GetShininess(), 4.0f);
         },
         false},
    };
}

// Each fixture goes through the whole loader: build a one-object file, load it, check the fields
// and, where the case allows, save again and compare byte for byte.
TEST_F(SgPropertyTest, HandBuiltRecordsLoadToTheirFieldValuesAndSaveToTheSameBytes) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.label);
        const SceneBytes file = OneObjectFile(c.record);
        const SgPointer<SgObject> object = LoadOne(file.Span());
        // With no object there is nothing to check, so a failed load stops the test here.
        ASSERT_NE(object, nullptr);
        c.check(object);
        if (c.savesSameBytes) {
            // Equal bytes show the saver writes every field in the order and width the fixture
            // used, including flag bits no getter reads.
            EXPECT_EQ(SaveOne(object), file.Bytes());
        }
    }
}

// Every prefix from the header's end to one byte short of the whole file must fail to load, so a
// record cut anywhere is never accepted.
TEST_F(SgPropertyTest, EveryShortenedRecordFailsTheLoad) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.label);
        const SceneBytes file = OneObjectFile(c.record);
        // Cut inside the record or the top-level list behind it; the header alone is 48 bytes.
        for (std::size_t size = 48; size < file.Size(); ++size) {
            // A new stream for each cut, so each load starts from nothing.
            SgStream stream;
            EXPECT_FALSE(stream.LoadFromMemory(file.Prefix(size))) << "cut at " << size;
        }
    }
}

// Stored shininess at or below 1.0 comes back as 4.0, the default material's value, while larger
// values come back as stored.
TEST_F(SgPropertyTest, MaterialShininessAtOrBelowOneLoadsAsFour) {
    const struct {
        float stored;
        float loaded;
    } cases[] = {{1.0f, 4.0f}, {0.5f, 4.0f}, {0.0f, 4.0f}, {-3.0f, 4.0f}, {1.5f, 1.5f}, {100.0f, 100.0f}};
    for (const auto& c : cases) {
        const SceneBytes file = OneObjectFile([&](SceneBytes& b) {
            PropertyHead(b, "SgMaterialProperty", 0);
            for (int i = 0; i < 12; ++i) {
                b.F32(0.5f);
            }
            // The 13th float is the shininess under test; the 14th is alpha.
            b.F32(c.stored).F32(1.0f);
        });
        const SgPointer<SgObject> object = LoadOne(file.Span());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(As<SgMaterialProperty>(object)->GetShininess(), c.loaded) << c.stored;
    }
    const SceneBytes nan = OneObjectFile([](SceneBytes& b) {
        PropertyHead(b, "SgMaterialProperty", 0);
        for (int i = 0; i < 12; ++i) {
            b.F32(0.5f);
        }
        b.U32(0x7FC00000).F32(1.0f);  // a quiet NaN stays as read
    });
    const SgPointer<SgObject> object = LoadOne(nan.Span());
    ASSERT_NE(object, nullptr);
    // A NaN fails every comparison and comes back unchanged, so only values that compare at or
    // below 1 are replaced.
    EXPECT_TRUE(std::isnan(As<SgMaterialProperty>(object)->GetShininess()));
}

// Each kind with values away from its defaults, named, so that clones and round trips carry
// every field.
std::vector<SgPointer<SgProperty>> ChangedProperties() {
    // Raw pointers here go straight into the SgPointer entries of the returned vector, which then
    // hold them.
    auto* alpha = new SgAlphaProperty;
    // 0x1FFF sets every bit from 0 to 12, so each alpha field is away from its default; bits 13-15
    // stay clear.
    alpha->SetFlags(0x1FFF);
    alpha->SetTestRef(7);
    auto* dither = new SgDitherProperty;
    dither->SetDithering(true);
    auto* fog = new SgFogProperty;
    fog->SetFog(true);
    fog->SetFogFunction(SgFogProperty::FOG_RANGE_SQ);
    fog->SetDepth(0.75f);
    fog->SetFogColor({0.1f, 0.2f, 0.3f});
    auto* material = new SgMaterialProperty;
    material->SetAmbientColor({0.1f, 0.1f, 0.1f});
    material->SetDiffuseColor({0.2f, 0.2f, 0.2f});
    material->SetSpecularColor({0.3f, 0.3f, 0.3f});
    material->SetEmittance({0.4f, 0.4f, 0.4f});
    material->SetShininess(20.0f);
    material->SetAlpha(0.5f);
    auto* rendererSpecific = new SgRendererSpecificProperty;
    // Bit 15 is the only change, as the property has no stored field besides its flags.
    rendererSpecific->SetFlags(0x8000);
    auto* shade = new SgShadeProperty;
    // Shade is smooth by default, so the changed value is false.
    shade->SetSmooth(false);
    auto* specular = new SgSpecularProperty;
    specular->SetSpecular(true);
    auto* stencil = new SgStencilProperty;
    stencil->SetEnabled(1);
    stencil->SetTestFunction(SgStencilProperty::TEST_EQUAL);
    stencil->SetReference(3);
    stencil->SetMask(0x0F);
    stencil->SetFailAction(SgStencilProperty::ACTION_ZERO);
    stencil->SetZFailAction(SgStencilProperty::ACTION_DECREMENT);
    stencil->SetPassAction(SgStencilProperty::ACTION_REPLACE);
    stencil->SetDrawMode(SgStencilProperty::DRAW_CW);
    auto* vertexColor = new SgVertexColorProperty;
    vertexColor->SetSourceMode(SgVertexColorProperty::SOURCE_EMISSIVE);
    vertexColor->SetLightingMode(SgVertexColorProperty::LIGHTING_E);
    auto* wireframe = new SgWireframeProperty;
    wireframe->SetWireframe(true);
    auto* zBuffer = new SgZBufferProperty;
    zBuffer->SetZBufferTest(true);
    zBuffer->SetZBufferWrite(true);
    std::vector<SgPointer<SgProperty>> all = {alpha,    dither,  fog,         material,  rendererSpecific, shade,
                                              specular, stencil, vertexColor, wireframe, zBuffer};
    // A name on each makes the name field travel through save, load and clone too.
    for (const SgPointer<SgProperty>& p : all) {
        p->SetName("changed");
    }
    return all;
}

TEST_F(SgPropertyTest, SaveLoadAndCloneKeepEveryStoredField) {
    // Same-name cloning lets each clone keep "changed" and compare equal, since names count for
    // equality; the old setting is put back at the end.
    const std::uint32_t oldNaming = SgObjectNET::GetCloneNaming();
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    for (const SgPointer<SgProperty>& source : ChangedProperties()) {
        SCOPED_TRACE(source->GetClassInfo().GetName());
        const std::vector<std::uint8_t> bytes = SaveOne(source);
        const SgPointer<SgObject> loaded = LoadOne(bytes);
        ASSERT_NE(loaded, nullptr);
        // IsEqualTo skips some flag bits, so the flags are compared on their own next.
        EXPECT_TRUE(loaded->IsEqualTo(source));
        EXPECT_EQ(static_cast<SgProperty*>(loaded.Get())->GetFlags(), source->GetFlags());
        // Saving what was loaded reproduces the first save exactly.
        EXPECT_EQ(SaveOne(loaded), bytes);

        const SgPointer<SgObject> copy = source->Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.Get(), source.Get());
        // IsExactly checks the exact class, not just a base of it.
        EXPECT_TRUE(copy->IsExactly(source->GetClassInfo()));
        EXPECT_TRUE(copy->IsEqualTo(source));
        EXPECT_EQ(static_cast<SgProperty*>(copy.Get())->GetFlags(), source->GetFlags());
        // The clone carries the fields equality does not look at, too.
        EXPECT_EQ(SaveOne(copy), bytes);
    }
    SgObjectNET::SetCloneNaming(oldNaming);
}

// The z-buffer's test function is not in the record, yet Clone copies it; a loaded one would read
// TEST_LESSEQUAL instead.
TEST_F(SgPropertyTest, CloneOfAZBufferKeepsTheUnstoredTestFunction) {
    SgPointer<SgZBufferProperty> z = new SgZBufferProperty;
    z->SetTestFunction(SgZBufferProperty::TEST_GREATER);
    const SgPointer<SgObject> copy = z->Clone();
    EXPECT_EQ(As<SgZBufferProperty>(copy)->GetTestFunction(), SgZBufferProperty::TEST_GREATER);
}

TEST_F(SgPropertyTest, MaterialCloneHasItsOwnIndexAndRevisionButTheChangedBit) {
    SgPointer<SgMaterialProperty> source = new SgMaterialProperty;
    // CommitChange clears the changed bit and raises the revision to 2; SetChanged then turns the
    // bit back on.
    source->CommitChange();
    source->SetChanged(true);
    ASSERT_EQ(source->GetRevision(), 2u);
    const SgPointer<SgMaterialProperty> copy = As<SgMaterialProperty>(SgPointer<SgObject>(source->Clone()));
    // Materials take consecutive indices and none is made in between, so the clone's is the
    // source's plus one.
    EXPECT_EQ(copy->GetIndex(), source->GetIndex() + 1);
    // The revision is not copied: the clone starts at 1 like any new material.
    EXPECT_EQ(copy->GetRevision(), 1u);
    // The changed bit travels with the flags.
    EXPECT_TRUE(copy->IsChanged());
}

TEST_F(SgPropertyTest, CloneOfARendererSpecificPropertyHasNoRendererData) {
    // Sets the test's flag when destroyed, so the test can see when its owner lets go.
    struct Data : SgRendererSpecificProperty::RendererData {
        explicit Data(bool* deleted) : deleted_(deleted) {}
        ~Data() override { *deleted_ = true; }
        bool* deleted_;
    };
    bool deleted = false;
    {
        SgPointer<SgRendererSpecificProperty> p = new SgRendererSpecificProperty;
        p->SetRendererData(std::make_unique<Data>(&deleted));
        const SgPointer<SgObject> copy = p->Clone();
        // The clone starts with no renderer data while the source keeps its own, so only the
        // source holds it.
        EXPECT_EQ(As<SgRendererSpecificProperty>(copy)->GetRendererData(), nullptr);
        EXPECT_NE(p->GetRendererData(), nullptr);
        // Neither cloning nor the reads so far have destroyed the data.
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);  // the property owns its data
}

// A change to one field of a fresh property of some kind, and whether equality must still hold.
struct EqualityCase {
    const char* label;
    std::function<SgProperty*()> make;
    // Applied to the second of two fresh properties only.
    std::function<void(SgProperty*)> change;
    // True where the changed field is one IsEqualTo does not compare.
    bool stillEqual;
};

template <class T>
EqualityCase Case(const char* label, std::function<void(T*)> change, bool stillEqual) {
    // The change lambda casts back to T, which matches because the same case's make built a T;
    // change is captured by value so the case outlives the argument.
    return {label, [] { return new T; }, [change](SgProperty* p) { change(static_cast<T*>(p)); }, stillEqual};
}

// Each case changes one field of one fresh property; a true result means equality ignores that
// field.
TEST_F(SgPropertyTest, EqualityComparesExactlyTheListedFields) {
    using A = SgAlphaProperty;
    using F = SgFogProperty;
    using M = SgMaterialProperty;
    using S = SgStencilProperty;
    using V = SgVertexColorProperty;
    using Z = SgZBufferProperty;
    // Alpha bits 13 and 15 lie above the test-function field (bits 10-12) and are ignored, while
    // every alpha field and the name count.
    const EqualityCase cases[] = {
        Case<A>(
            "alpha bit 13", [](A* p) { p->SetFlags(p->GetFlags() | 0x2000); }, true),
        Case<A>(
            "alpha bit 15", [](A* p) { p->SetFlags(p->GetFlags() | 0x8000); }, true),
        Case<A>(
            "alpha blending", [](A* p) { p->SetAlphaBlending(true); }, false),
        Case<A>(
            "alpha destination", [](A* p) { p->SetDestBlendMode(A::ALPHA_ONE); }, false),
        Case<A>(
            "alpha test function", [](A* p) { p->SetTestMode(7); }, false),
        Case<A>(
            "alpha test reference", [](A* p) { p->SetTestRef(1); }, false),
        Case<A>(
            "alpha name", [](A* p) { p->SetName("other"); }, false),
        Case<SgDitherProperty>(
            "dither bit 0", [](SgDitherProperty* p) { p->SetDithering(true); }, false),
        Case<SgDitherProperty>(
            "dither bit 1", [](SgDitherProperty* p) { p->SetFlags(2); }, true),
        Case<SgShadeProperty>(
            "shade bit 0", [](SgShadeProperty* p) { p->SetSmooth(false); }, false),
        Case<SgSpecularProperty>(
            "specular bit 0", [](SgSpecularProperty* p) { p->SetSpecular(true); }, false),
        Case<SgWireframeProperty>(
            "wireframe bit 0", [](SgWireframeProperty* p) { p->SetWireframe(true); }, false),
        Case<SgWireframeProperty>(
            "wireframe bit 4", [](SgWireframeProperty* p) { p->SetFlags(0x10); }, true),
        Case<F>(
            "fog bit 0", [](F* p) { p->SetFlags(1); }, true),
        Case<F>(
            "fog on", [](F* p) { p->SetFog(true); }, false),
        Case<F>(
            "fog function", [](F* p) { p->SetFogFunction(F::FOG_RANGE_SQ); }, false),
        Case<F>(
            "fog depth", [](F* p) { p->SetDepth(2.0f); }, false),
        Case<F>(
            "fog colour",
            [](F* p) {
                // Against the default black, a single blue channel of 0.5 is enough to break
                // equality.
                p->SetFogColor({0.0f, 0.0f, 0.5f});
            },
            false),
        Case<M>(
            "material changed bit", [](M* p) { p->SetChanged(false); }, true),
        Case<M>(
            "material ambient",
            [](M* p) {
                // The default ambient is 0.5 grey, so only the blue channel differs here.
                p->SetAmbientColor({0.5f, 0.5f, 0.25f});
            },
            false),
        Case<M>(
            "material diffuse",
            [](M* p) {
                p->SetDiffuseColor({0.25f, 0.5f, 0.5f});
            },
            false),
        Case<M>(
            "material specular",
            [](M* p) {
                p->SetSpecularColor({0.0f, 0.1f, 0.0f});
            },
            false),
        Case<M>(
            "material emissive",
            [](M* p) {
                p->SetEmittance({0.0f, 0.0f, 0.1f});
            },
            false),
        Case<M>(
            "material shininess", [](M* p) { p->SetShininess(5.0f); }, false),
        Case<M>(
            "material alpha", [](M* p) { p->SetAlpha(0.5f); }, false),
        Case<SgRendererSpecificProperty>(
            "renderer-specific flags", [](SgRendererSpecificProperty* p) { p->SetFlags(1); }, true),
        Case<S>(
            "stencil flags", [](S* p) { p->SetFlags(1); }, true),
        Case<S>(
            "stencil enabled", [](S* p) { p->SetEnabled(1); }, false),
        Case<S>(
            "stencil test", [](S* p) { p->SetTestFunction(S::TEST_LESS); }, false),
        Case<S>(
            "stencil reference", [](S* p) { p->SetReference(1); }, false),
        Case<S>(
            "stencil mask", [](S* p) { p->SetMask(1); }, false),
        Case<S>(
            "stencil fail", [](S* p) { p->SetFailAction(S::ACTION_ZERO); }, false),
        Case<S>(
            "stencil z-fail", [](S* p) { p->SetZFailAction(S::ACTION_ZERO); }, false),
        Case<S>(
            "stencil pass", [](S* p) { p->SetPassAction(S::ACTION_KEEP); }, false),
        Case<S>(
            "stencil draw mode", [](S* p) { p->SetDrawMode(S::DRAW_CW); }, false),
        Case<V>(
            "vertex colour flags", [](V* p) { p->SetFlags(3); }, true),
        Case<V>(
            "vertex colour source", [](V* p) { p->SetSourceMode(V::SOURCE_EMISSIVE); }, false),
        Case<V>(
            "vertex colour lighting", [](V* p) { p->SetLightingMode(V::LIGHTING_E); }, false),
        Case<Z>(
            "z-buffer bit 2", [](Z* p) { p->SetFlags(4); }, true),
        Case<Z>(
            "z-buffer test on", [](Z* p) { p->SetZBufferTest(true); }, false),
        Case<Z>(
            "z-buffer write on", [](Z* p) { p->SetZBufferWrite(true); }, false),
        Case<Z>(
            "z-buffer test function", [](Z* p) { p->SetTestFunction(Z::TEST_ALWAYS); }, false),
    };
    // Both orders are checked, so equality must agree whichever side runs the comparison.
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.label);
        SgPointer<SgProperty> a = c.make();
        SgPointer<SgProperty> b = c.make();
        // Two fresh properties of one kind must start equal, or the case proves nothing.
        ASSERT_TRUE(a->IsEqualTo(b));
        c.change(b);
        EXPECT_EQ(a->IsEqualTo(b), c.stillEqual);
        EXPECT_EQ(b->IsEqualTo(a), c.stillEqual);
    }
}

TEST_F(SgPropertyTest, PropertiesOfDifferentKindsOrNullAreNeverEqual) {
    // Both defaults have zero flags, so only the class tells them apart.
    SgPointer<SgProperty> dither = new SgDitherProperty;
    SgPointer<SgProperty> specular = new SgSpecularProperty;
    EXPECT_FALSE(dither->IsEqualTo(specular));
    EXPECT_FALSE(specular->IsEqualTo(dither));
    // A null argument gives false rather than failing.
    EXPECT_FALSE(dither->IsEqualTo(nullptr));
}

// The lines each kind adds after the SgProperty lines (which end with "--- SgProperty ---").
struct ViewerCase {
    // Builds the property, which the loop's SgPointer then holds.
    std::function<SgProperty*()> make;
    // The expected lines after "--- SgProperty ---", in order.
    std::vector<std::string> tail;
};

TEST_F(SgPropertyTest, ViewerLinesNameEveryFieldAndSurviveValuesOutsideTheTables) {
    // A value a kind has no name for prints as UNKNOWN with the raw number, beside the named
    // values of the same fields.
    const ViewerCase cases[] = {
        {[] { return new SgAlphaProperty; },
         {"--- SgAlphaProperty ---", "m_bAlpha = false", "m_destBlend = ALPHA_INVSRCALPHA"}},
        {[] {
             auto* p = new SgAlphaProperty;
             p->SetAlphaBlending(true);
             p->SetDestBlendMode(static_cast<SgAlphaProperty::AlphaFunction>(15));  // a file may hold 11-15
             return p;
         },
         {"--- SgAlphaProperty ---", "m_bAlpha = true", "m_destBlend = UNKNOWN(15)"}},
        {[] { return new SgDitherProperty; }, {"--- SgDitherProperty ---", "m_bDither = false"}},
        {[] { return new SgShadeProperty; }, {"--- SgShadeProperty ---", "m_bSmooth = true"}},
        {[] { return new SgSpecularProperty; }, {"--- SgSpecularProperty ---", "m_bSpec = false"}},
        {[] { return new SgWireframeProperty; }, {"--- SgWireframeProperty ---", "m_bWireframe = false"}},
        {[] {
             auto* p = new SgFogProperty;
             p->SetFog(true);
             // Plain floats print in shortest form (0.5, 1, 4), while colour channels print with
             // three decimals.
             p->SetDepth(0.5f);
             p->SetFogFunction(SgFogProperty::FOG_RANGE_SQ);
             p->SetFogColor({0.25f, 1.0f, 0.125f});
             return p;
         },
         {"--- SgFogProperty ---", "m_bFog = true", "m_fDepth = 0.5", "m_uiFunc = FOG_RANGE_SQ",
          "m_color = (0.250,1.000,0.125)"}},
        {[] {
             // 0x18 fills both function bits, (0x18 >> 3) & 3 = 3, and leaves bit 1 clear, so fog
             // stays off.
             auto* p = new SgFogProperty;
             p->SetFlags(0x18);  // fog function 3 has no name
             return p;
         },
         {"--- SgFogProperty ---", "m_bFog = false", "m_fDepth = 1", "m_uiFunc = UNKNOWN(3)",
          "m_color = (0.000,0.000,0.000)"}},
        {[] { return new SgMaterialProperty; },
         {"--- SgMaterialProperty ---", "m_amb = (0.500,0.500,0.500)", "m_diff = (0.500,0.500,0.500)",
          "m_spec = (0.000,0.000,0.000)", "m_emit = (0.000,0.000,0.000)", "m_fShine = 4", "m_fAlpha = 1"}},
        {[] { return new SgRendererSpecificProperty; }, {"--- SgRendererSpecificProperty ---"}},
        {[] { return new SgStencilProperty; },
         {"--- SgStencilProperty ---", "m_bEnable = 0", "m_uiRef = 0", "m_uiMask = 4294967295",
          "m_eTest = TEST_GREATER", "m_eFailAct = ACTION_KEEP", "m_eZFailAct = ACTION_KEEP",
          "m_ePassAct = ACTION_INCREMENT", "m_eDrawMode = DRAW_CCW_OR_BOTH"}},
        {[] {
             auto* p = new SgStencilProperty;
             // 8, 6 and 4 are one above TEST_ALWAYS (7), ACTION_INVERT (5) and DRAW_BOTH (3) in
             // the record test's numbering.
             p->SetTestFunction(static_cast<SgStencilProperty::TestFunction>(8));
             p->SetFailAction(static_cast<SgStencilProperty::Action>(6));
             p->SetZFailAction(SgStencilProperty::ACTION_INVERT);
             // The full 32-bit value prints unsigned, as 4294967295, like the default mask.
             p->SetPassAction(static_cast<SgStencilProperty::Action>(0xFFFFFFFFu));
             p->SetDrawMode(static_cast<SgStencilProperty::DrawMode>(4));
             return p;
         },
         {"--- SgStencilProperty ---", "m_bEnable = 0", "m_uiRef = 0", "m_uiMask = 4294967295", "m_eTest = UNKNOWN(8)",
          "m_eFailAct = UNKNOWN(6)", "m_eZFailAct = ACTION_INVERT", "m_ePassAct = UNKNOWN(4294967295)",
          "m_eDrawMode = UNKNOWN(4)"}},
        {[] { return new SgVertexColorProperty; },
         {"--- SgVertexColorProperty ---", "m_eSource = SOURCE_IGNORE", "m_eLighting = LIGHTING_E_A_D"}},
        {[] {
             auto* p = new SgVertexColorProperty;
             p->SetSourceMode(static_cast<SgVertexColorProperty::SourceMode>(3));
             p->SetLightingMode(static_cast<SgVertexColorProperty::LightingMode>(2));
             return p;
         },
         {"--- SgVertexColorProperty ---", "m_eSource = UNKNOWN(3)", "m_eLighting = UNKNOWN(2)"}},
        {[] { return new SgZBufferProperty; },
         {"--- SgZBufferProperty ---", "m_bZTest = false", "m_bZWrite = false", "m_eTest = TEST_LESSEQUAL"}},
        {[] {
             auto* p = new SgZBufferProperty;
             p->SetZBufferWrite(true);
             // As with stencil, a test function of 8 prints as UNKNOWN(8).
             p->SetTestFunction(static_cast<SgZBufferProperty::TestFunction>(8));
             return p;
         },
         {"--- SgZBufferProperty ---", "m_bZTest = false", "m_bZWrite = true", "m_eTest = UNKNOWN(8)"}},
    };
    for (const ViewerCase& c : cases) {
        SgPointer<SgProperty> property = c.make();
        SCOPED_TRACE(property->GetClassInfo().GetName());
        SgViewerStrings lines;
        property->AddViewerStrings(lines);
        // SgObject (3 lines), SgObjectNET (2), SgProperty (1), then the kind's own.
        ASSERT_EQ(lines.size(), 6 + c.tail.size());
        EXPECT_EQ(lines[3], "--- SgObjectNET ---");
        // A new property has no name, which prints as NULL.
        EXPECT_EQ(lines[4], "m_pName = NULL");
        EXPECT_EQ(lines[5], "--- SgProperty ---");
        // The kind's own lines must follow in exactly this order and count.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()), c.tail);
    }
}

TEST_F(SgPropertyTest, DefaultOfEachKindHoldsTheConstructorValues) {
    // One class name per kind number, so names[type] is the class the default of that kind must
    // have.
    const char* const names[SgProperty::kTypeCount] = {
        "SgAlphaProperty",       "SgDitherProperty",           "SgFogProperty",
        "SgMaterialProperty",    "SgRendererSpecificProperty", "SgShadeProperty",
        "SgSpecularProperty",    "SgStencilProperty",          "SgTexturingProperty",
        "SgVertexColorProperty", "SgWireframeProperty",        "SgZBufferProperty",
    };
    for (std::uint32_t type = 0; type < SgProperty::kTypeCount; ++type) {
        SgProperty* property = SgProperty::GetDefault(type);
        ASSERT_NE(property, nullptr) << type;
        // Each default reports the kind number it was fetched by.
        EXPECT_EQ(property->GetType(), type);
        EXPECT_STREQ(property->GetClassInfo().GetName(), names[type]);
        EXPECT_EQ(property->GetName(), nullptr);
        EXPECT_EQ(SgProperty::GetDefault(type), property) << "one instance per kind";
    }
    // kTypeCount is one past the last kind and yields null.
    EXPECT_EQ(SgProperty::GetDefault(SgProperty::kTypeCount), nullptr);

    const auto* alpha = static_cast<SgAlphaProperty*>(SgProperty::GetDefault(SgProperty::ALPHA));
    // 0x00EC holds (0xEC >> 1) & 0xF = 6 in the source field and (0xEC >> 5) & 0xF = 7 in the
    // destination field, the two modes checked next; bits 0 and 9 are clear, so both switches are
    // off.
    EXPECT_EQ(alpha->GetFlags(), 0x00EC);
    EXPECT_FALSE(alpha->GetAlphaBlending());
    EXPECT_EQ(alpha->GetSrcBlendMode(), SgAlphaProperty::ALPHA_SRCALPHA);
    EXPECT_EQ(alpha->GetDestBlendMode(), SgAlphaProperty::ALPHA_INVSRCALPHA);
    EXPECT_FALSE(alpha->GetAlphaTesting());
    EXPECT_EQ(alpha->GetTestMode(), 0u);
    EXPECT_EQ(alpha->GetTestRef(), 0);

    EXPECT_EQ(SgProperty::GetDefault(SgProperty::DITHER)->GetFlags(), 0);
    EXPECT_EQ(SgProperty::GetDefault(SgProperty::RENDERER_SPECIFIC)->GetFlags(), 0);
    // Shade's default has bit 0 set, shown by the viewer as m_bSmooth = true.
    EXPECT_EQ(SgProperty::GetDefault(SgProperty::SHADE)->GetFlags(), 1);
    EXPECT_EQ(SgProperty::GetDefault(SgProperty::SPECULAR)->GetFlags(), 0);
    EXPECT_EQ(SgProperty::GetDefault(SgProperty::WIREFRAME)->GetFlags(), 0);

    const auto* fog = static_cast<SgFogProperty*>(SgProperty::GetDefault(SgProperty::FOG));
    EXPECT_EQ(fog->GetFlags(), 0);
    EXPECT_EQ(fog->GetDepth(), 1.0f);
    EXPECT_EQ(fog->GetFogColor(), SgRGB(0.0f, 0.0f, 0.0f));

    const auto* material = static_cast<SgMaterialProperty*>(SgProperty::GetDefault(SgProperty::MATERIAL));
    EXPECT_EQ(material->GetAmbientColor(), SgRGB(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(material->GetDiffuseColor(), SgRGB(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(material->GetSpecularColor(), SgRGB(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(material->GetEmittance(), SgRGB(0.0f, 0.0f, 0.0f));
    // 4.0 is also the value a loaded shininess at or below 1 is replaced with.
    EXPECT_EQ(material->GetShininess(), 4.0f);
    EXPECT_EQ(material->GetAlpha(), 1.0f);

    const auto* stencil = static_cast<SgStencilProperty*>(SgProperty::GetDefault(SgProperty::STENCIL));
    EXPECT_EQ(stencil->GetFlags(), 0);
    EXPECT_EQ(stencil->GetEnabled(), 0);
    EXPECT_EQ(stencil->GetTestFunction(), SgStencilProperty::TEST_GREATER);
    EXPECT_EQ(stencil->GetReference(), 0u);
    // The mask has all 32 bits set.
    EXPECT_EQ(stencil->GetMask(), 0xFFFFFFFFu);
    EXPECT_EQ(stencil->GetFailAction(), SgStencilProperty::ACTION_KEEP);
    EXPECT_EQ(stencil->GetZFailAction(), SgStencilProperty::ACTION_KEEP);
    EXPECT_EQ(stencil->GetPassAction(), SgStencilProperty::ACTION_INCREMENT);
    EXPECT_EQ(stencil->GetDrawMode(), SgStencilProperty::DRAW_CCW_OR_BOTH);

    const auto* vertexColor = static_cast<SgVertexColorProperty*>(SgProperty::GetDefault(SgProperty::VERTEX_COLOR));
    EXPECT_EQ(vertexColor->GetFlags(), 0);
    EXPECT_EQ(vertexColor->GetSourceMode(), SgVertexColorProperty::SOURCE_IGNORE);
    EXPECT_EQ(vertexColor->GetLightingMode(), SgVertexColorProperty::LIGHTING_E_A_D);

    const auto* zBuffer = static_cast<SgZBufferProperty*>(SgProperty::GetDefault(SgProperty::ZBUFFER));
    EXPECT_EQ(zBuffer->GetFlags(), 0);
    // The flags are zero yet the test function reads TEST_LESSEQUAL, since it is kept outside the
    // flag word and the record.
    EXPECT_EQ(zBuffer->GetTestFunction(), SgZBufferProperty::TEST_LESSEQUAL);
}

TEST_F(SgPropertyTest, ReleasedDefaultsAreBuiltAgainWhenAskedFor) {
    // The test's pointer adds a reference of its own.
    SgPointer<SgProperty> held = SgProperty::GetDefault(SgProperty::ALPHA);
    const std::uint32_t refs = held->GetRefCount();
    SgProperty::ReleaseDefaults();
    // ReleaseDefaults drops only the table's reference, so the held object lives on, one count
    // lower.
    EXPECT_EQ(held->GetRefCount(), refs - 1);  // a holder keeps its default alive
    // With the table empty, asking again builds a new instance: a different object, equal in value
    // to the old one.
    SgProperty* rebuilt = SgProperty::GetDefault(SgProperty::ALPHA);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, held.Get());
    EXPECT_TRUE(rebuilt->IsEqualTo(held));
    SgProperty::CreateDefaults();  // kinds that have a default keep it
    EXPECT_EQ(SgProperty::GetDefault(SgProperty::ALPHA), rebuilt);
}

TEST_F(SgPropertyTest, NewMaterialIsChangedWithRevisionOneAndTheNextIndex) {
    SgPointer<SgMaterialProperty> first = new SgMaterialProperty;
    SgPointer<SgMaterialProperty> second = new SgMaterialProperty;
    // The index counter moves by one per new material.
    EXPECT_EQ(second->GetIndex(), first->GetIndex() + 1);
    // The changed bit is the only flag a new material has.
    EXPECT_EQ(first->GetFlags(), SgMaterialProperty::kChangedBit);
    EXPECT_EQ(first->GetRevision(), 1u);

    // CommitChange returns true only when the changed bit was set, clearing it and adding one to
    // the revision; the second call finds it clear and changes nothing.
    EXPECT_TRUE(first->CommitChange());
    EXPECT_FALSE(first->IsChanged());
    EXPECT_EQ(first->GetRevision(), 2u);
    EXPECT_FALSE(first->CommitChange());
    EXPECT_EQ(first->GetRevision(), 2u);
}

// Logs the materials the renderer list is told to forget.
class PurgeLog : public halvorn::test::RecordingRenderer {
public:
    // log_ points to the test's vector; the renderer appends to it but does not delete it.
    PurgeLog(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void PurgeMaterial(SgMaterialProperty* material) override {
        // The material is still whole while renderers are told.
        log_->push_back(name_ + " material " + std::to_string(material->GetIndex()));
    }

private:
    std::vector<std::string>* log_;
    // The prefix of each log entry, telling the renderers apart.
    std::string name_;
};

// Both renderers exist before the material; when its last reference goes, each is told once, in
// the order they were made.
TEST_F(SgPropertyTest, DestroyingAMaterialTellsEveryRendererFromTheHead) {
    std::vector<std::string> log;
    SgPointer<SgRenderer> a = new PurgeLog(&log, "a");
    SgPointer<SgRenderer> b = new PurgeLog(&log, "b");
    SgPointer<SgMaterialProperty> material = new SgMaterialProperty;
    // The index is read while the material still exists, to build the expected lines.
    const std::string index = std::to_string(material->GetIndex());
    SgPointer<SgProperty> other = new SgFogProperty;
    other = nullptr;  // other kinds tell nobody
    EXPECT_TRUE(log.empty());
    // Dropping the only pointer destroys the material and brings the two PurgeMaterial calls, a
    // first, then b.
    material = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"a material " + index, "b material " + index}));
}

// Appends its name to a shared log on every update.
class OrderController : public SgTimeController {
public:
    OrderController(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    // The time is cut to an int, so 3.0f logs as "3".
    void Update(float time) override { log_->push_back(name_ + " " + std::to_string(static_cast<int>(time))); }
    bool TargetIsRequiredType() const override { return true; }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

TEST_F(SgPropertyTest, UpdateControllersRunsTheWholeChainFirstControllerFirst) {
    std::vector<std::string> log;
    SgPointer<SgProperty> property = new SgAlphaProperty;
    property->UpdateControllers(1.0f);  // no controllers: nothing happens
    EXPECT_TRUE(log.empty());
    // Each prepended controller goes to the head, so adding "second" and then "first" makes the
    // chain first, second.
    property->PrependController(new OrderController(&log, "second"));
    property->PrependController(new OrderController(&log, "first"));
    property->UpdateControllers(3.0f);
    // Both ran with the same time, in chain order.
    EXPECT_EQ(log, (std::vector<std::string>{"first 3", "second 3"}));
}

TEST_F(SgPropertyTest, FlagBitFieldsKeepTheirNeighbours) {
    SgPointer<SgAlphaProperty> alpha = new SgAlphaProperty;
    // Starting from all ones, every bit a setter clears shows in the result.
    alpha->SetFlags(0xFFFF);
    // ALPHA_ONE is 0, so the source field, bits 1-4 (0x1E), is cleared: 0xFFFF & ~0x1E = 0xFFE1.
    alpha->SetSrcBlendMode(SgAlphaProperty::ALPHA_ONE);
    EXPECT_EQ(alpha->GetFlags(), 0xFFE1);
    alpha->SetDestBlendMode(static_cast<SgAlphaProperty::AlphaFunction>(0x12));  // cut to 4 bits
    EXPECT_EQ(alpha->GetDestBlendMode(), 2u);
    // 0x12 & 0xF = 2 lands in bits 5-8 (0x1E0): (0xFFE1 & ~0x1E0) | (2 << 5) = 0xFE41.
    EXPECT_EQ(alpha->GetFlags(), 0xFE41);
    alpha->SetTestMode(0);
    // Test mode 0 clears bits 10-12 (0x1C00): 0xFE41 & ~0x1C00 = 0xE241.
    EXPECT_EQ(alpha->GetFlags(), 0xE241);
    alpha->SetAlphaTesting(false);
    alpha->SetAlphaBlending(false);
    // The two switches occupy bits 0 and 9 (0x201): 0xE241 & ~0x201 = 0xE040, leaving bits 6 and
    // 13-15 untouched.
    EXPECT_EQ(alpha->GetFlags(), 0xE040);

    SgPointer<SgFogProperty> fog = new SgFogProperty;
    fog->SetFlags(0xFFFF);
    fog->SetFogFunction(SgFogProperty::FOG_Z_LINEAR);
    fog->SetFog(false);
    // FOG_Z_LINEAR is 0, clearing the function bits 3-4 (0x18), and fog off clears bit 1: 0xFFFF &
    // ~0x1A = 0xFFE5.
    EXPECT_EQ(fog->GetFlags(), 0xFFE5);
}

}  // namespace

}  // namespace sg_property_test
