// Dynamic effects and the four light kinds: records built byte by byte from the field tables, round
// trips, clones, equality, viewer lines, effect indices, affected-node pairing, the revision rules
// and the notification of renderers when a light goes away.

#include "engine/core/properties/SgLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgSpotLight.h"
#include "engine/core/scene/SgNode.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SceneRoundTrip.h"

namespace sg_light_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::LoadOne;
using halvorn::test::OneObjectFile;
using halvorn::test::SaveOne;
using halvorn::test::SceneBytes;

class SgLightTest : public EngineTest {
protected:
    // Engine classes are registered once for the whole suite, before its first test runs.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// The start of every light record: class name, the SgObjectNET part, the SgAVObject part (flags
// with propagation mode 2, translation, identity rotation row by row, scale, velocity, no
// properties, no volume) and the SgDynamicEffect part with `skipped` affected-node words.
SceneBytes& LightHead(SceneBytes& b, const char* className, std::uint32_t skipped = 0) {
    b.ObjectHead(className, "lamp");
    b.U16(0x0004);
    // Translation (1, 2, 3), as ExpectLightFields checks.
    b.F32(1.0f).F32(2.0f).F32(3.0f);
    b.F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    b.F32(1.0f);
    b.F32(0.0f).F32(0.0f).F32(0.0f);
    b.U32(0).U32(0);
    // Affected-node count, followed by that many words. The words carry arbitrary values because
    // the loader skips them.
    b.U32(skipped);
    for (std::uint32_t i = 0; i < skipped; ++i) {
        b.U32(0xDEAD0000u + i);
    }
    // SgLight: dimmer, ambient, diffuse, specular.
    return b.F32(0.5f).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(0.5f).F32(0.6f).F32(0.7f).F32(0.8f).F32(0.9f);
}

// Checks the values LightHead writes, plus state that is not stored: a loaded light affects no
// node, its switch is on and its revision is 1.
void ExpectLightFields(const SgLight* light) {
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->GetName(), "lamp");
    EXPECT_EQ(light->GetLocalTranslation(), SgVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(light->GetDimmer(), 0.5f);
    EXPECT_EQ(light->GetAmbientColor(), SgRGB(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(light->GetDiffuseColor(), SgRGB(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(light->GetSpecularColor(), SgRGB(0.7f, 0.8f, 0.9f));
    EXPECT_EQ(light->GetAffectedNodeCount(), 0u);
    EXPECT_TRUE(light->GetSwitch());
    EXPECT_EQ(light->GetRevision(), 1u);
}

// One light kind: its class name, the effect type it must report, the bytes its record adds after
// the common head, and checks of its own fields.
struct RecordCase {
    const char* className;
    std::uint32_t effectType;
    std::function<void(SceneBytes&)> appended;
    std::function<void(const SgObject*)> check;
};

// A point record adds constant, linear and quadratic attenuation. A spot record adds the same
// three, then angle and exponent; neither stores a world direction.
std::vector<RecordCase> RecordCases() {
    return {
        {"SgAmbientLight", SgDynamicEffect::AMBIENT_LIGHT, [](SceneBytes&) {}, [](const SgObject*) {}},
        {"SgDirectionalLight", SgDynamicEffect::DIRECTIONAL_LIGHT, [](SceneBytes&) {},
         [](const SgObject* o) {
             // Not stored: the default until the first update.
             EXPECT_EQ(SgDynamicCast<SgDirectionalLight>(o)->GetWorldDirection(), SgVector3(1.0f, 0.0f, 0.0f));
         }},
        {"SgPointLight", SgDynamicEffect::POINT_LIGHT, [](SceneBytes& b) { b.F32(0.25f).F32(0.125f).F32(2.0f); },
         [](const SgObject* o) {
             const auto* p = SgDynamicCast<SgPointLight>(o);
             EXPECT_EQ(p->GetConstantAttenuation(), 0.25f);
             EXPECT_EQ(p->GetLinearAttenuation(), 0.125f);
             EXPECT_EQ(p->GetQuadraticAttenuation(), 2.0f);
         }},
        {"SgSpotLight", SgDynamicEffect::SPOT_LIGHT,
         [](SceneBytes& b) { b.F32(1.0f).F32(0.0f).F32(0.5f).F32(30.0f).F32(8.0f); },
         [](const SgObject* o) {
             const auto* p = SgDynamicCast<SgSpotLight>(o);
             EXPECT_EQ(p->GetConstantAttenuation(), 1.0f);
             EXPECT_EQ(p->GetLinearAttenuation(), 0.0f);
             EXPECT_EQ(p->GetQuadraticAttenuation(), 0.5f);
             EXPECT_EQ(p->GetSpotAngle(), 30.0f);
             EXPECT_EQ(p->GetSpotExponent(), 8.0f);
             EXPECT_EQ(p->GetWorldDirection(), SgVector3(1.0f, 0.0f, 0.0f));
         }},
    };
}

// Each kind loads to the values written, and saving it again gives back the exact file bytes.
TEST_F(SgLightTest, HandBuiltRecordsLoadToTheirFieldValuesAndSaveToTheSameBytes) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.className);
        const SceneBytes file = OneObjectFile([&](SceneBytes& b) {
            LightHead(b, c.className);
            c.appended(b);
        });
        const SgPointer<SgObject> object = LoadOne(file.Span());
        ASSERT_NE(object, nullptr);
        const auto* light = SgDynamicCast<SgLight>(object.Get());
        ExpectLightFields(light);
        EXPECT_STREQ(object->GetClassInfo().GetName(), c.className);
        EXPECT_EQ(light->GetEffectType(), c.effectType);
        c.check(object);
        EXPECT_EQ(SaveOne(object), file.Bytes());
    }
}

// Three skipped words change no field. The count is not kept either: ExpectLightFields still
// requires zero affected nodes.
TEST_F(SgLightTest, AffectedNodeWordsInARecordAreSkipped) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.className);
        const SceneBytes file = OneObjectFile([&](SceneBytes& b) {
            LightHead(b, c.className, 3);
            c.appended(b);
        });
        const SgPointer<SgObject> object = LoadOne(file.Span());
        ASSERT_NE(object, nullptr);
        ExpectLightFields(SgDynamicCast<SgLight>(object.Get()));
        c.check(object);
    }
}

TEST_F(SgLightTest, ShortRecordsAndImpossibleNodeCountsFailTheLoad) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.className);
        const SceneBytes file = OneObjectFile([&](SceneBytes& b) {
            LightHead(b, c.className, 2);
            c.appended(b);
        });
        // Every prefix from 48 bytes up to one byte short of the whole file must fail the load,
        // whichever field the cut lands in.
        for (std::size_t size = 48; size < file.Size(); ++size) {
            SgStream stream;
            EXPECT_FALSE(stream.LoadFromMemory(file.Prefix(size))) << "cut at " << size;
        }
    }
    // A count whose words cannot be in the file fails before anything is read for it.
    SceneBytes huge;
    huge.Header(1);
    huge.ObjectHead("SgAmbientLight").U16(0);
    // Sixteen floats: translation 3, rotation 9, scale 1, velocity 3.
    for (int i = 0; i < 16; ++i) {
        huge.F32(0.0f);
    }
    // Property count 0 and no volume, then an affected-node count of 0x40000000. At four bytes per
    // word that is 4 GiB, far beyond the bytes that follow.
    huge.U32(0).U32(0).U32(0x40000000u).U32(0).U32(1).U32(0);
    SgStream stream;
    EXPECT_FALSE(stream.LoadFromMemory(huge.Span()));
}

// Each kind with every stored and copied field away from its default.
std::vector<SgPointer<SgLight>> ChangedLights() {
    std::vector<SgPointer<SgLight>> lights = {new SgAmbientLight, new SgDirectionalLight, new SgPointLight,
                                              new SgSpotLight};
    for (const SgPointer<SgLight>& light : lights) {
        light->SetName("changed");
        light->SetLocalTranslation({4.0f, 5.0f, 6.0f});
        light->SetDimmer(0.75f);
        light->SetAmbientColor({0.1f, 0.0f, 0.0f});
        light->SetDiffuseColor({0.0f, 0.2f, 0.0f});
        light->SetSpecularColor({0.0f, 0.0f, 0.3f});
        // The switch and renderer word are changed too, so the tests below can show that neither
        // is stored and which ones a clone copies.
        light->SetSwitch(false);
        light->SetRendererWord(77);
    }
    // The static_casts rely on the vector's order: index 2 is the point light and index 3 is the
    // spot light.
    auto* point = static_cast<SgPointLight*>(lights[2].Get());
    point->SetConstantAttenuation(1.0f);
    point->SetLinearAttenuation(0.5f);
    point->SetQuadraticAttenuation(0.25f);
    auto* spot = static_cast<SgSpotLight*>(lights[3].Get());
    spot->SetConstantAttenuation(2.0f);
    spot->SetSpotAngle(45.0f);
    spot->SetSpotExponent(3.0f);
    return lights;
}

TEST_F(SgLightTest, SaveAndLoadKeepEveryStoredField) {
    for (const SgPointer<SgLight>& source : ChangedLights()) {
        SCOPED_TRACE(source->GetClassInfo().GetName());
        const std::vector<std::uint8_t> bytes = SaveOne(source);
        const SgPointer<SgObject> loaded = LoadOne(bytes);
        ASSERT_NE(loaded, nullptr);
        // Equality is checked in both directions.
        EXPECT_TRUE(loaded->IsEqualTo(source));
        EXPECT_TRUE(source->IsEqualTo(loaded));
        EXPECT_EQ(SaveOne(loaded), bytes);
        // Switch, renderer word, index and revision are not stored.
        const auto* light = SgDynamicCast<SgLight>(loaded.Get());
        EXPECT_TRUE(light->GetSwitch());
        EXPECT_EQ(light->GetRendererWord(), 0u);
        EXPECT_EQ(light->GetRevision(), 1u);
        // A loaded light is a new effect and takes a fresh index.
        EXPECT_NE(light->GetIndex(), source->GetIndex());
    }
}

TEST_F(SgLightTest, CloneCopiesTheLightButAffectsNoNodeAndTakesANewIndex) {
    // Clone naming is global; it is saved here and restored after the loop so later tests see the
    // old setting.
    const std::uint32_t oldNaming = SgObjectNET::GetCloneNaming();
    // Same-name cloning keeps "changed", which the check below relies on.
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    for (const SgPointer<SgLight>& source : ChangedLights()) {
        SCOPED_TRACE(source->GetClassInfo().GetName());
        SgPointer<SgNode> node = new SgNode;
        // Updating before the clone gives the directional and spot lights a world direction to
        // carry over.
        source->Update(0.0f, false);  // world data for the kinds that keep some
        node->AttachEffect(source);
        const SgPointer<SgObject> object = source->Clone();
        const auto* copy = SgDynamicCast<SgLight>(object.Get());
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->IsExactly(source->GetClassInfo()));
        EXPECT_EQ(copy->GetAffectedNodeCount(), 0u);
        // Cloning leaves the node's effect list alone: it still holds only the source.
        EXPECT_EQ(node->GetEffectCount(), 1u);
        // The copy is made later, so it takes a greater index.
        EXPECT_GT(copy->GetIndex(), source->GetIndex());
        EXPECT_EQ(copy->GetRevision(), source->GetRevision());
        // The renderer word is copied, while a load resets it to 0.
        EXPECT_EQ(copy->GetRendererWord(), 77u);
        EXPECT_TRUE(copy->GetSwitch());  // the switch is not copied
        EXPECT_STREQ(copy->GetName(), "changed");
        EXPECT_EQ(copy->GetDimmer(), 0.75f);
        EXPECT_EQ(copy->GetSpecularColor(), SgRGB(0.0f, 0.0f, 0.3f));
        // Equality counts affected nodes: the source affects one, the copy none.
        EXPECT_FALSE(copy->IsEqualTo(source));
        node->DetachEffect(source);
        // Once detached, the source also affects no node, so the two compare equal again.
        EXPECT_TRUE(copy->IsEqualTo(source));
        EXPECT_EQ(SaveOne(object), SaveOne(source));
    }
    SgObjectNET::SetCloneNaming(oldNaming);
}

TEST_F(SgLightTest, ClonesKeepTheWorldDirection) {
    SgMatrix3x3 rotation;
    // The first column (0, 0, 1) becomes the world direction after the update, as the update test
    // shows for its own rotation.
    rotation.SetColumns({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    SgPointer<SgDirectionalLight> directional = new SgDirectionalLight;
    SgPointer<SgSpotLight> spot = new SgSpotLight;
    for (SgAVObject* light : {static_cast<SgAVObject*>(directional.Get()), static_cast<SgAVObject*>(spot.Get())}) {
        light->SetLocalRotation(rotation);
        light->Update(0.0f, false);
    }
    const SgPointer<SgObject> directionalCopy = directional->Clone();
    const SgPointer<SgObject> spotCopy = spot->Clone();
    // The copy keeps the source's world direction even though the value is never written to a
    // file.
    EXPECT_EQ(SgDynamicCast<SgDirectionalLight>(directionalCopy.Get())->GetWorldDirection(),
              SgVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(SgDynamicCast<SgSpotLight>(spotCopy.Get())->GetWorldDirection(), SgVector3(0.0f, 0.0f, 1.0f));
}

struct EqualityCase {
    const char* label;
    std::function<SgLight*()> make;
    std::function<void(SgLight*)> change;
    bool stillEqual;
};

// Case adapts a change written for type T to the SgLight* the loop passes. The static_cast holds
// because make always builds a T.
template <class T>
EqualityCase Case(const char* label, std::function<void(T*)> change, bool stillEqual) {
    return {label, [] { return new T; }, [change](SgLight* l) { change(static_cast<T*>(l)); }, stillEqual};
}

TEST_F(SgLightTest, EqualityComparesTheStoredFieldsOnly) {
    SgMatrix3x3 turned;
    turned.SetColumns({0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // World directions differ after an update of one side with a turned parent; the local data
    // stay equal.
    const auto turnWorld = [turned](SgAVObject* light) {
        SgPointer<SgNode> parent = new SgNode;
        parent->SetLocalRotation(turned);
        parent->AttachChild(light);
        parent->Update(0.0f, false);
        parent->DetachChild(light);
    };
    const EqualityCase cases[] = {
        Case<SgAmbientLight>(
            "dimmer", [](SgAmbientLight* l) { l->SetDimmer(0.5f); }, false),
        Case<SgAmbientLight>(
            "ambient",
            [](SgAmbientLight* l) {
                l->SetAmbientColor({0.0f, 1.0f, 1.0f});
            },
            false),
        Case<SgAmbientLight>(
            "diffuse",
            [](SgAmbientLight* l) {
                l->SetDiffuseColor({1.0f, 0.0f, 1.0f});
            },
            false),
        Case<SgAmbientLight>(
            "specular",
            [](SgAmbientLight* l) {
                l->SetSpecularColor({1.0f, 1.0f, 0.0f});
            },
            false),
        Case<SgAmbientLight>(
            "switch", [](SgAmbientLight* l) { l->SetSwitch(false); }, true),
        Case<SgAmbientLight>(
            "renderer word", [](SgAmbientLight* l) { l->SetRendererWord(5); }, true),
        Case<SgAmbientLight>(
            "revision", [](SgAmbientLight* l) { l->IncrementRevision(); }, true),
        Case<SgAmbientLight>(
            "translation",
            [](SgAmbientLight* l) {
                l->SetLocalTranslation({0.0f, 0.0f, 1.0f});
            },
            false),
        Case<SgDirectionalLight>(
            "directional world direction", [turnWorld](SgDirectionalLight* l) { turnWorld(l); }, true),
        Case<SgPointLight>(
            "point constant", [](SgPointLight* l) { l->SetConstantAttenuation(1.0f); }, false),
        Case<SgPointLight>(
            "point linear", [](SgPointLight* l) { l->SetLinearAttenuation(0.0f); }, false),
        Case<SgPointLight>(
            "point quadratic", [](SgPointLight* l) { l->SetQuadraticAttenuation(0.5f); }, false),
        Case<SgSpotLight>(
            "spot quadratic", [](SgSpotLight* l) { l->SetQuadraticAttenuation(0.5f); }, false),
        Case<SgSpotLight>(
            "spot angle", [](SgSpotLight* l) { l->SetSpotAngle(10.0f); }, false),
        Case<SgSpotLight>(
            "spot exponent", [](SgSpotLight* l) { l->SetSpotExponent(2.0f); }, false),
        Case<SgSpotLight>(
            "spot world direction", [turnWorld](SgSpotLight* l) { turnWorld(l); }, true),
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.label);
        SgPointer<SgLight> a = c.make();
        SgPointer<SgLight> b = c.make();
        // Two fresh lights of one kind start equal. After b is changed they are compared in both
        // directions.
        ASSERT_TRUE(a->IsEqualTo(b));
        c.change(b);
        EXPECT_EQ(a->IsEqualTo(b), c.stillEqual);
        EXPECT_EQ(b->IsEqualTo(a), c.stillEqual);
    }
    SgPointer<SgLight> point = new SgPointLight;
    SgPointer<SgLight> spot = new SgSpotLight;
    // The kinds differ even with default fields. A spot light carries a point light's section in
    // its viewer lines, yet it never equals a point light.
    EXPECT_FALSE(point->IsEqualTo(spot));
    EXPECT_FALSE(spot->IsEqualTo(point));
    EXPECT_FALSE(point->IsEqualTo(nullptr));
}

// Indices follow creation order with no gaps, starting at 1 or more.
TEST_F(SgLightTest, EffectsTakeConsecutiveIndicesAndHaveNoBound) {
    SgPointer<SgLight> a = new SgAmbientLight;
    SgPointer<SgLight> b = new SgSpotLight;
    SgPointer<SgLight> c = new SgPointLight;
    EXPECT_GE(a->GetIndex(), 1u);
    EXPECT_EQ(b->GetIndex(), a->GetIndex() + 1);
    EXPECT_EQ(c->GetIndex(), a->GetIndex() + 2);
    EXPECT_FALSE(a->HasBound());
    EXPECT_FALSE(b->HasBound());
}

TEST_F(SgLightTest, EverySetterAddsOneToTheRevision) {
    using Setter = std::function<void(SgLight*)>;
    const std::pair<const char*, Setter> setters[] = {
        {"dimmer", [](SgLight* l) { l->SetDimmer(0.5f); }},
        {"ambient",
         [](SgLight* l) {
             l->SetAmbientColor({0.5f, 0.5f, 0.5f});
         }},
        {"diffuse",
         [](SgLight* l) {
             l->SetDiffuseColor({0.5f, 0.5f, 0.5f});
         }},
        {"specular",
         [](SgLight* l) {
             l->SetSpecularColor({0.5f, 0.5f, 0.5f});
         }},
        // The same value again still counts: the renderer cannot tell otherwise.
        {"unchanged dimmer", [](SgLight* l) { l->SetDimmer(l->GetDimmer()); }},
        {"constant", [](SgLight* l) { static_cast<SgPointLight*>(l)->SetConstantAttenuation(1.0f); }},
        {"linear", [](SgLight* l) { static_cast<SgPointLight*>(l)->SetLinearAttenuation(2.0f); }},
        {"quadratic", [](SgLight* l) { static_cast<SgPointLight*>(l)->SetQuadraticAttenuation(3.0f); }},
        {"angle", [](SgLight* l) { static_cast<SgSpotLight*>(l)->SetSpotAngle(20.0f); }},
        {"exponent", [](SgLight* l) { static_cast<SgSpotLight*>(l)->SetSpotExponent(4.0f); }},
    };
    for (const auto& [label, set] : setters) {
        SCOPED_TRACE(label);
        // A spot light is used because its viewer lines include the point section, so the point
        // setters' casts apply to it as well.
        SgPointer<SgLight> light = new SgSpotLight;
        ASSERT_EQ(light->GetRevision(), 1u);
        set(light);
        EXPECT_EQ(light->GetRevision(), 2u);
    }
    // The light colour controller writes three colours per update: three more.
    SgPointer<SgLight> ambient = new SgAmbientLight;
    ambient->SetAmbientColor({0.0f, 0.0f, 0.0f});
    ambient->SetDiffuseColor({1.0f, 0.0f, 0.0f});
    ambient->SetSpecularColor({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(ambient->GetRevision(), 4u);
}

// Growth per update is 0 for ambient, 1 for directional and point, and 2 for spot. For a spot
// light two updates give 1, then 3, then 5.
TEST_F(SgLightTest, WorldUpdateSetsTheDirectionAndGrowsTheRevisionByKind) {
    SgMatrix3x3 turned;  // first column (0, 1, 0)
    turned.SetColumns({0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    const struct {
        std::function<SgLight*()> make;
        std::uint32_t growth;
    } cases[] = {
        {[] { return new SgAmbientLight; }, 0},
        {[] { return new SgDirectionalLight; }, 1},
        {[] { return new SgPointLight; }, 1},
        {[] { return new SgSpotLight; }, 2},
    };
    for (const auto& c : cases) {
        SgPointer<SgLight> light = c.make();
        SCOPED_TRACE(light->GetClassInfo().GetName());
        light->SetLocalRotation(turned);
        light->Update(0.0f, false);
        EXPECT_EQ(light->GetRevision(), 1 + c.growth);
        light->Update(0.0f, false);
        EXPECT_EQ(light->GetRevision(), 1 + 2 * c.growth);
    }

    SgPointer<SgDirectionalLight> directional = new SgDirectionalLight;
    directional->SetLocalRotation(turned);
    directional->Update(0.0f, false);
    // The world direction is the first column of the world rotation: (0, 1, 0) here.
    EXPECT_EQ(directional->GetWorldDirection(), SgVector3(0.0f, 1.0f, 0.0f));

    // Under a turned parent the direction is the world one: the parent's turn applied to the
    // light's own (identity) rotation.
    SgPointer<SgNode> parent = new SgNode;
    parent->SetLocalRotation(turned);
    SgPointer<SgSpotLight> spot = new SgSpotLight;
    parent->AttachChild(spot);
    parent->Update(0.0f, false);
    EXPECT_EQ(spot->GetWorldDirection(), SgVector3(0.0f, 1.0f, 0.0f));
    // One update of the spot light under its parent adds 2 to its starting revision of 1.
    EXPECT_EQ(spot->GetRevision(), 3u);
}

TEST_F(SgLightTest, AffectedNodesPairWithTheNodesEffectLists) {
    SgPointer<SgLight> light = new SgPointLight;
    SgPointer<SgNode> a = new SgNode;
    SgPointer<SgNode> b = new SgNode;

    light->AttachAffectedNode(a);
    // A second attach of the same node is ignored. Both the light's list and the node's list
    // change together.
    light->AttachAffectedNode(a);
    EXPECT_EQ(light->GetAffectedNodeCount(), 1u);
    EXPECT_EQ(a->GetEffectCount(), 1u);

    b->AttachEffect(light);  // either side may start the pairing
    b->AttachEffect(light);
    ASSERT_EQ(light->GetAffectedNodeCount(), 2u);
    // b was paired last, so it comes first.
    EXPECT_EQ(light->GetAffectedNodes()[0], b.Get());  // newest first
    EXPECT_EQ(light->GetAffectedNodes()[1], a.Get());
    EXPECT_TRUE(b->HasEffect(light));

    // Detaching from the node's side also removes the node from the light's list.
    a->DetachEffect(light);
    EXPECT_FALSE(light->IsAffecting(a));
    EXPECT_EQ(a->GetEffectCount(), 0u);
    light->DetachAffectedNode(a);  // not listed: nothing
    light->DetachAffectedNode(b);
    EXPECT_EQ(light->GetAffectedNodeCount(), 0u);
    EXPECT_EQ(b->GetEffectCount(), 0u);
    // A null node is ignored.
    light->AttachAffectedNode(nullptr);
    EXPECT_EQ(light->GetAffectedNodeCount(), 0u);

    // The counts are not references: neither side keeps the other alive.
    const std::uint32_t lightRefs = light->GetRefCount();
    light->AttachAffectedNode(a);
    light->AttachAffectedNode(b);
    EXPECT_EQ(light->GetRefCount(), lightRefs);
    // a is held only by its local pointer, so the light took no reference to it.
    EXPECT_EQ(a->GetRefCount(), 1u);

    // A destroyed node leaves the light's list, and a destroyed light leaves the nodes' lists.
    b = nullptr;
    ASSERT_EQ(light->GetAffectedNodeCount(), 1u);
    EXPECT_EQ(light->GetAffectedNodes()[0], a.Get());
    // Detaching all nodes also empties each node's effect list.
    light->DetachAllAffectedNodes();
    EXPECT_EQ(a->GetEffectCount(), 0u);
    light->AttachAffectedNode(a);
    // Destroying the light removes it from a's effect list.
    light = nullptr;
    EXPECT_EQ(a->GetEffectCount(), 0u);
}

// Logs the effects the renderer list is told to forget.
class EffectPurgeLog : public halvorn::test::RecordingRenderer {
public:
    // The log belongs to the test and must outlive both renderers.
    EffectPurgeLog(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void PurgeEffectData(SgDynamicEffect* effect) override {
        // The light is still whole while renderers are told.
        const auto* light = SgDynamicCast<SgLight>(effect);
        log_->push_back(name_ + (light != nullptr ? " light " : " effect ") + std::to_string(effect->GetIndex()));
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// Renderer a is made before b, and the log must show a told first, then b, once each per destroyed
// light.
TEST_F(SgLightTest, DestroyingALightTellsEveryRendererFromTheHead) {
    std::vector<std::string> log;
    SgPointer<SgRenderer> a = new EffectPurgeLog(&log, "a");
    SgPointer<SgRenderer> b = new EffectPurgeLog(&log, "b");
    for (SgLight* made : {static_cast<SgLight*>(new SgAmbientLight), static_cast<SgLight*>(new SgSpotLight)}) {
        SgPointer<SgLight> light = made;
        // The index is taken while the light is alive, so it can be matched against what the
        // renderers log.
        const std::string index = std::to_string(light->GetIndex());
        log.clear();
        // Dropping the last reference destroys the light and triggers the purge calls.
        light = nullptr;
        EXPECT_EQ(log, (std::vector<std::string>{"a light " + index, "b light " + index}));
    }
}

// Uses the same %p form as the viewer lines, so the expected text matches the platform's pointer
// format.
std::string PointerLine(const char* name, const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "%s = %p", name, p);
    return text;
}

TEST_F(SgLightTest, ViewerLinesOfEachKind) {
    // Default lines: dimmer 1 and white ambient, diffuse and specular colours.
    const std::vector<std::string> light = {"--- SgLight ---", "m_fDimmer = 1", "m_kAmb = (1.000,1.000,1.000)",
                                            "m_kDiff = (1.000,1.000,1.000)", "m_kSpec = (1.000,1.000,1.000)"};
    const auto with = [&light](std::vector<std::string> tail) {
        std::vector<std::string> all = {"--- SgDynamicEffect ---"};
        all.insert(all.end(), light.begin(), light.end());
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const struct {
        std::function<SgLight*()> make;
        std::vector<std::string> tail;
    } cases[] = {
        {[] { return new SgAmbientLight; }, with({"--- SgAmbientLight ---"})},
        {[] { return new SgDirectionalLight; }, with({"--- SgDirectionalLight ---"})},
        {[] { return new SgPointLight; },
         with({"--- SgPointLight ---", "m_fAtten0 = 0", "m_fAtten1 = 1", "m_fAtten2 = 0"})},
        {[] {
             auto* spot = new SgSpotLight;
             spot->SetSpotAngle(22.5f);
             spot->SetSpotExponent(2.0f);
             spot->SetDimmer(0.25f);
             spot->SetDiffuseColor({0.5f, 0.125f, 1.0f});
             return spot;
         },
         {"--- SgDynamicEffect ---", "--- SgLight ---", "m_fDimmer = 0.25", "m_kAmb = (1.000,1.000,1.000)",
          "m_kDiff = (0.500,0.125,1.000)", "m_kSpec = (1.000,1.000,1.000)", "--- SgPointLight ---", "m_fAtten0 = 0",
          "m_fAtten1 = 1", "m_fAtten2 = 0", "--- SgSpotLight ---", "m_kWorldDir = (1,0,0)", "m_fSpotAngle = 22.5",
          "m_fSpotExponent = 2"}},
    };
    for (const auto& c : cases) {
        SgPointer<SgLight> light = c.make();
        SCOPED_TRACE(light->GetClassInfo().GetName());
        SgViewerStrings lines;
        light->AddViewerStrings(lines);
        // Only the lines from the SgDynamicEffect header onward are compared; the lines before it
        // belong to the base classes.
        const auto start = std::find(lines.begin(), lines.end(), "--- SgDynamicEffect ---");
        ASSERT_NE(start, lines.end());
        EXPECT_EQ(std::vector<std::string>(start, lines.end()), c.tail);
        // The SgAVObject section appears exactly once, whatever the kind.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "--- SgAVObject ---"), 1);
    }

    // One "node[i]" line per affected node, in list order (newest first).
    SgPointer<SgLight> lamp = new SgAmbientLight;
    SgPointer<SgNode> first = new SgNode;
    SgPointer<SgNode> second = new SgNode;
    lamp->AttachAffectedNode(first);
    lamp->AttachAffectedNode(second);
    SgViewerStrings lines;
    lamp->AddViewerStrings(lines);
    const auto header = std::find(lines.begin(), lines.end(), "--- SgDynamicEffect ---");
    // At least three lines must follow the header before it can be indexed.
    ASSERT_TRUE(header != lines.end() && lines.end() - header > 3);
    // Node lines sit between the SgDynamicEffect and SgLight headers, newest node first.
    EXPECT_EQ(header[1], PointerLine("node[0]", second.Get()));
    EXPECT_EQ(header[2], PointerLine("node[1]", first.Get()));
    EXPECT_EQ(header[3], "--- SgLight ---");
}

}  // namespace

}  // namespace sg_light_test
