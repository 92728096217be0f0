// The scene graph as a whole: the scene writer's generated scene graph is loaded, given test
// leaves, updated, pushed its properties and effects, drawn through the recording renderer,
// cloned and released. Expected values are worked out by hand from the recipe's transforms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SgTestLeaf.h"
#include "tools/scenewriter/SceneRecipes.cpp"

namespace {

using halvorn::test::EngineTest;
using halvorn::test::RecordingRenderer;
using halvorn::test::SgTestLeaf;

class SgSceneGraphTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        halvorn::test::RegisterTestLeafClass();
    }

    void SetUp() override {
        EngineTest::SetUp();
        SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
        // The generated file, loaded.
        SgStream writer;
        FindSceneRecipe("scene-graph")->build(writer);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(writer.SaveToMemory(bytes));
        SgStream reader;
        ASSERT_TRUE(reader.LoadFromMemory(bytes)) << reader.GetLastResult().detail;
        ASSERT_EQ(reader.GetTopObjectCount(), 2u);
        world = SgDynamicCast<SgNode>(reader.GetTopObject(0));
        eye = SgDynamicCast<SgCamera>(reader.GetTopObject(1));
        ASSERT_TRUE(world && eye);
        left = Find<SgNode>("left");
        right = Find<SgNode>("right");
        far = Find<SgNode>("far");
        sun = Find<SgDirectionalLight>("sun");
        lamp = Find<SgPointLight>("lamp");
        ASSERT_TRUE(left && right && far && sun && lamp);

        // Drawables: one in each of left and right (right's second with a material of its own),
        // one beyond the far plane and one above the view.
        a = new SgTestLeaf(SgSphereBound({0, 0, 0}, 0.5f), "a");
        left->AttachChild(a);
        b = new SgTestLeaf(SgSphereBound({0, 0, 0}, 0.25f), "b");
        right->AttachChild(b);
        e = new SgTestLeaf(SgSphereBound({0, 0, 0}, 0.25f), "e");
        material = new SgMaterialProperty;
        e->AttachProperty(material);
        right->AttachChild(e);
        c = new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f), "c");
        far->AttachChild(c);
        d = new SgTestLeaf(SgSphereBound({0, 0, 0}, 0.5f), "d");
        d->SetLocalTranslation({0, 5, 0});
        world->AttachChild(d);
    }

    void TearDown() override {
        SgObjectNET::SetCloneNaming(SgObjectNET::kCloneUnnamed);
        eye = nullptr;
        world = nullptr;
        EngineTest::TearDown();
    }

    template <class T>
    T* Find(const char* name) {
        return SgDynamicCast<T>(world->GetObjectByName(name));
    }

    static void ExpectSphere(const SgSphereBound& actual, const SgVector3& centre, float radius) {
        EXPECT_NEAR(actual.center.x, centre.x, 1e-4f);
        EXPECT_NEAR(actual.center.y, centre.y, 1e-4f);
        EXPECT_NEAR(actual.center.z, centre.z, 1e-4f);
        EXPECT_NEAR(actual.radius, radius, 1e-4f);
    }

    // The effects of a drawable's state, lights first.
    static std::vector<const SgDynamicEffect*> Lights(const SgAVObject* leaf) {
        std::vector<const SgDynamicEffect*> found;
        if (const SgPointer<SgEffectState> state = leaf->GetEffectState()) {
            for (const SgPointer<SgDynamicEffect>& effect : state->GetLights()) {
                found.push_back(effect.Get());
            }
        }
        return found;
    }

    // The lights in the order an effect state files them: by effect index.
    static std::vector<const SgDynamicEffect*> ByIndex(std::vector<const SgDynamicEffect*> lights) {
        std::sort(lights.begin(), lights.end(),
                  [](const SgDynamicEffect* x, const SgDynamicEffect* y) { return x->GetIndex() < y->GetIndex(); });
        return lights;
    }

    SgPointer<SgNode> world;
    SgPointer<SgCamera> eye;
    SgNode* left = nullptr;
    SgNode* right = nullptr;
    SgNode* far = nullptr;
    SgDirectionalLight* sun = nullptr;
    SgPointLight* lamp = nullptr;
    SgTestLeaf* a = nullptr;
    SgTestLeaf* b = nullptr;
    SgTestLeaf* c = nullptr;
    SgTestLeaf* d = nullptr;
    SgTestLeaf* e = nullptr;
    SgMaterialProperty* material = nullptr;
};

TEST_F(SgSceneGraphTest, UpdateGivesTheHandWorkedTransformsAndBounds) {
    const std::uint32_t lampRevision = lamp->GetRevision();
    world->Update(0.0f, false);

    EXPECT_EQ(left->GetWorldTranslation(), SgVector3(5, 0, -1));
    EXPECT_EQ(left->GetWorldScale(), 0.5f);
    EXPECT_EQ(a->GetWorldBound(), SgSphereBound({5, 0, -1}, 0.25f));
    EXPECT_EQ(b->GetWorldBound(), SgSphereBound({5, 0, 1}, 0.25f));
    EXPECT_EQ(b->GetWorldVelocity(), SgVector3(0, 1, 0));
    EXPECT_EQ(c->GetWorldBound(), SgSphereBound({105, 0, 0}, 1.0f));
    EXPECT_EQ(d->GetWorldBound(), SgSphereBound({5, 5, 0}, 0.5f));
    EXPECT_EQ(lamp->GetWorldTranslation(), SgVector3(5, 1, 1));
    EXPECT_GT(lamp->GetRevision(), lampRevision);
    EXPECT_EQ(sun->GetWorldDirection(), SgVector3(0, -1, 0));
    EXPECT_EQ(right->GetWorldBound(), SgSphereBound({5, 0, 1}, 0.25f));
    // left and right merge to the sphere around both: centre (5, 0, 0), radius 1.25. With far's
    // sphere 100 out: radius (100 + 1.25 + 1) / 2 = 51.125, centre 49.875 beyond (5, 0, 0). d lies
    // inside that and changes nothing.
    ExpectSphere(world->GetWorldBound(), {54.875f, 0, 0}, 51.125f);
}

TEST_F(SgSceneGraphTest, PropertyAndEffectPassesGiveEachLeafItsStates) {
    world->UpdateProperties();
    world->UpdateEffects();
    const SgProperty* zbuffer = *world->GetProperties().begin();
    const SgProperty* blend = *left->GetProperties().begin();
    ASSERT_TRUE(zbuffer->IsExactly(SgZBufferProperty::kClassInfo));
    ASSERT_TRUE(blend->IsExactly(SgAlphaProperty::kClassInfo));
    struct Expected {
        const SgTestLeaf* leaf;
        const SgProperty* alpha;
        const SgProperty* materialSlot;
        std::vector<const SgDynamicEffect*> lights;
    };
    const Expected expected[] = {
        {a, blend, SgProperty::GetDefault(SgProperty::MATERIAL), {sun}},
        {b, SgProperty::GetDefault(SgProperty::ALPHA), SgProperty::GetDefault(SgProperty::MATERIAL),
         ByIndex({sun, lamp})},
        {e, SgProperty::GetDefault(SgProperty::ALPHA), material, ByIndex({sun, lamp})},
        {c, SgProperty::GetDefault(SgProperty::ALPHA), SgProperty::GetDefault(SgProperty::MATERIAL), {sun}},
    };
    for (const Expected& x : expected) {
        SCOPED_TRACE(x.leaf->GetName());
        const SgPointer<SgPropertyBundle> state = x.leaf->GetPropertyState();
        ASSERT_TRUE(state);
        EXPECT_EQ(state->GetProperty(SgProperty::ZBUFFER), zbuffer);
        EXPECT_EQ(state->GetProperty(SgProperty::ALPHA), x.alpha);
        EXPECT_EQ(state->GetProperty(SgProperty::MATERIAL), x.materialSlot);
        EXPECT_EQ(state->GetProperty(SgProperty::SHADE), SgProperty::GetDefault(SgProperty::SHADE));
        EXPECT_EQ(Lights(x.leaf), x.lights);
    }
    // b and e are under the same effects and share one state.
    EXPECT_EQ(b->GetEffectState().Get(), e->GetEffectState().Get());

    // A light's colour change is a new revision, so renderers convert it again.
    const std::uint32_t revision = lamp->GetRevision();
    lamp->SetDiffuseColor({0.5f, 0.5f, 0.5f});
    EXPECT_GT(lamp->GetRevision(), revision);
}

TEST_F(SgSceneGraphTest, ACameraFrameDrawsExactlyTheLeavesInsideTheFrustum) {
    world->Update(0.0f, false);
    world->UpdateProperties();
    world->UpdateEffects();
    // A loaded camera's planes follow its stored frustum from its first update on.
    eye->Update(0.0f, false);
    SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
    eye->SetRenderer(renderer);
    eye->RenderFrame();
    eye->DisplayFrame();

    using Operations = std::vector<std::string>;
    EXPECT_EQ(renderer->GetFrameOperations(),
              (Operations{"camera", "begin", "DrawTriShape", "DrawTriShape", "DrawTriShape", "end", "display"}));
    EXPECT_EQ(renderer->GetDrawnSources(), (std::vector<const SgObject*>{a, b, e}));
    for (const RecordingRenderer::FrameCall& call : renderer->GetFrameCalls()) {
        if (call.source == nullptr) {
            continue;
        }
        const auto* leaf = static_cast<const SgTestLeaf*>(call.source);
        SCOPED_TRACE(leaf->GetName());
        EXPECT_EQ(call.properties.Get(), leaf->GetPropertyState().Get());
        EXPECT_EQ(call.effects.Get(), leaf->GetEffectState().Get());
        EXPECT_EQ(call.bound, leaf->GetWorldBound());
        EXPECT_EQ(call.world, leaf->GetWorldTransform());
    }
    // No plane bit outlives the frame.
    EXPECT_EQ(eye->GetPlaneState(), SgAVObject::PlaneMask{});

    // Where the drawn leaves appear: a at (5, 0, -1) is 1/5 left of the view line, 0.2 of the
    // half-width 0.5: x = 0.5 - 0.2 = 0.3.
    float x = 0, y = 0;
    ASSERT_TRUE(eye->WorldToViewport(a->GetWorldTranslation(), x, y));
    EXPECT_NEAR(x, 0.3f, 1e-6f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);
    ASSERT_TRUE(eye->WorldToViewport(lamp->GetWorldTranslation(), x, y));
    EXPECT_NEAR(x, 0.7f, 1e-6f);
    EXPECT_NEAR(y, 0.7f, 1e-6f);
    EXPECT_FALSE(eye->WorldToViewport(d->GetWorldTranslation(), x, y));

    // Turned away from the world, the camera draws nothing; app-culling a subtree hides it.
    eye->SetLocalRotation(SgMatrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
    eye->Update(0.0f, false);
    renderer->ClearFrameCalls();
    eye->RenderFrame();
    EXPECT_TRUE(renderer->GetDrawnSources().empty());
    eye->SetLocalRotation(SgMatrix3x3::IDENTITY);
    eye->Update(0.0f, false);
    left->SetAppCulled(true);
    renderer->ClearFrameCalls();
    eye->RenderFrame();
    EXPECT_EQ(renderer->GetDrawnSources(), (std::vector<const SgObject*>{b, e}));
}

TEST_F(SgSceneGraphTest, AClonedOrReloadedGraphComparesEqualAndEverythingIsReleased) {
    world->Update(0.0f, false);
    SgPointer<SgNode> copy = static_cast<SgNode*>(world->Clone());
    EXPECT_TRUE(copy->IsEqualTo(world));
    EXPECT_TRUE(world->IsEqualTo(copy));
    SgPointer<SgCamera> eyeCopy = static_cast<SgCamera*>(eye->Clone());
    EXPECT_TRUE(eyeCopy->IsEqualTo(eye));

    // The copy's lights are the copies, attached to the copied nodes.
    auto* copiedLamp = SgDynamicCast<SgPointLight>(copy->GetObjectByName("lamp"));
    auto* copiedRight = SgDynamicCast<SgNode>(copy->GetObjectByName("right"));
    ASSERT_TRUE(copiedLamp && copiedRight);
    EXPECT_NE(copiedLamp, lamp);
    EXPECT_TRUE(copiedLamp->IsAffecting(copiedRight));
    EXPECT_FALSE(copiedLamp->IsAffecting(right));

    // Saved with its leaves and loaded again, it is the same graph.
    SgStream writer;
    writer.InsertTopObject(world);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(writer.SaveToMemory(bytes));
    SgStream reader;
    ASSERT_TRUE(reader.LoadFromMemory(bytes)) << reader.GetLastResult().detail;
    EXPECT_TRUE(reader.GetTopObject(0)->IsEqualTo(world));

    // Releasing the graphs, the camera and the streams leaves no engine object behind (the
    // fixture checks the live count against its start when the test ends).
    copy->UpdateEffects();
    world->UpdateEffects();
    world->UpdateProperties();
}

}  // namespace
