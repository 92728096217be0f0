#include "engine/core/scene/SgAVObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/animation/SgTimeController.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgShadeProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "tests/engine/core/scene/SceneGraphRecords.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SgTestLeaf.h"

namespace sg_av_object_test {

namespace {

using halvorn::test::AVRecord;
using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;
using halvorn::test::SgTestLeaf;

class SgAVObjectTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        halvorn::test::RegisterTestLeafClass();
    }
};

// Records what the culling pass shows it: each call of OnVisible with the camera's plane state.
class CullProbe : public SgTestLeaf {
public:
    using SgTestLeaf::SgTestLeaf;
    // Keeps element 0 of the camera's plane state as it is at the moment of the call. That element
    // holds the plane bits the culling test compares.
    void OnVisible(SgCamera& camera) override { seen.push_back(camera.GetPlaneState()[0]); }
    std::vector<std::uint32_t> seen;
};

// Appends its name to a shared log when updated.
class LoggingController : public SgTimeController {
public:
    LoggingController(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    // The time is ignored. Each call appends exactly one entry, so the log shows both the order of
    // the calls and how many there were.
    void Update(float) override { log_->push_back(name_); }
    bool TargetIsRequiredType() const override { return true; }

private:
    // Not owned: the vector must outlive the controller.
    std::vector<std::string>* log_;
    std::string name_;
};

// Worked numbers: world translation = parent translation + parent scale × child local, so (0,0,1)
// + 2·(1,0,0) = (2,0,1). World velocity = parent velocity + child velocity = (1,0,0) + (0,1,0) =
// (1,1,0), with no factor of 2.
TEST_F(SgAVObjectTest, WorldTransformAndVelocityWithAndWithoutAParent) {
    SgPointer<SgNode> parent = new SgNode;
    parent->SetLocalScale(2.0f);
    parent->SetLocalVelocity({1, 0, 0});
    parent->SetLocalTranslation({0, 0, 1});
    auto* child = new SgTestLeaf;
    child->SetLocalVelocity({0, 1, 0});
    child->SetLocalTranslation({1, 0, 0});
    parent->AttachChild(child);
    parent->Update(0.0f, false);
    // A parent's scale moves its children's positions but not their velocities.
    EXPECT_EQ(child->GetWorldVelocity(), SgVector3(1, 1, 0));
    EXPECT_EQ(child->GetWorldTranslation(), SgVector3(2, 0, 1));
    EXPECT_EQ(child->GetWorldScale(), 2.0f);
    // Without a parent the world data are the local ones.
    EXPECT_EQ(parent->GetWorldTransform(), parent->GetLocalTransform());
    EXPECT_EQ(parent->GetWorldVelocity(), SgVector3(1, 0, 0));
    // With a turned parent the velocity turns with it.
    SgMatrix3x3 quarter;
    // The columns send x to (0,1,0) and y to (-1,0,0). The child's velocity (0,1,0) therefore
    // turns to (-1,0,0), and adding the parent's (1,0,0) gives (0,0,0).
    quarter.SetColumns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    parent->SetLocalRotation(quarter);
    parent->Update(0.0f, false);
    EXPECT_EQ(child->GetWorldVelocity(), SgVector3(0, 0, 0));
}

TEST_F(SgAVObjectTest, NegativeScalesAreStoredAsZero) {
    struct Case {
        float given;
        float stored;
    };
    SgPointer<SgTestLeaf> object = new SgTestLeaf;
    // A negative value, even a tiny one, is stored as 0. Zero stays 0 and a positive value is kept
    // unchanged.
    for (const Case& c : {Case{-1.0f, 0.0f}, Case{-0.0001f, 0.0f}, Case{0.0f, 0.0f}, Case{2.5f, 2.5f}}) {
        object->SetLocalScale(c.given);
        EXPECT_EQ(object->GetLocalScale(), c.stored) << c.given;
    }
}

TEST_F(SgAVObjectTest, RayHitsWorldBound) {
    struct Case {
        const char* what;
        SgVector3 origin;
        SgVector3 direction;
        bool hits;
    };
    // The bound: centre (0, 0, 0), radius 1.
    const Case cases[] = {
        {"origin inside", {0.5f, 0, 0}, {0, 1, 0}, true},
        {"origin on the sphere", {1, 0, 0}, {1, 0, 0}, true},
        {"straight at the centre", {-5, 0, 0}, {1, 0, 0}, true},
        {"grazing the top, long direction", {-5, 1, 0}, {10, 0, 0}, true},
        {"pointing away", {-5, 0, 0}, {-1, 0, 0}, false},
        {"perpendicular to the centre direction", {-5, 0, 0}, {0, 1, 0}, false},
        {"passing above", {-5, 1.01f, 0}, {1, 0, 0}, false},
    };
    // With an identity transform, Update makes the world bound equal to this model bound. Without
    // the Update call the world bound would not be computed.
    SgPointer<SgTestLeaf> object = new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f));
    object->Update(0.0f, false);
    for (const Case& c : cases) {
        // A ray that touches the sphere as a tangent counts as a hit. Origins outside that point
        // away or sideways miss.
        EXPECT_EQ(object->RayHitsWorldBound(c.origin, c.direction), c.hits) << c.what;
    }
}

TEST_F(SgAVObjectTest, CullingShowsVisibleObjectsAndClearsTheBitsItSet) {
    SgPointer<SgCamera> camera = new SgCamera;
    // Each call builds a fresh probe, so seen holds only that case's calls. Update gives the probe
    // its world bound before Cull.
    const auto cull = [&](const SgSphereBound& bound, bool appCulled = false) {
        SgPointer<CullProbe> probe = new CullProbe(bound);
        probe->SetAppCulled(appCulled);
        probe->Update(0.0f, false);
        probe->Cull(*camera);
        return probe->seen;
    };
    using Seen = std::vector<std::uint32_t>;
    // Wholly inside: visible, with the bits of all six planes set while it is shown.
    EXPECT_EQ(cull(SgSphereBound({1.5f, 0, 0}, 0.1f)), Seen{0x3F});
    // 0x3F has all six plane bits set. Once Cull returns, the camera's state is back to all clear,
    // because the bits set on the way in are cleared again.
    EXPECT_EQ(camera->GetPlaneState(), SgAVObject::PlaneMask{});
    // Across the near plane: visible, the near bit not set.
    EXPECT_EQ(cull(SgSphereBound({1.0f, 0, 0}, 0.1f)), Seen{0x3E});
    // Beyond the far plane after the four side planes were passed: culled, no bit left set.
    EXPECT_EQ(cull(SgSphereBound({5.0f, 0, 0}, 0.1f)), Seen{});
    EXPECT_EQ(camera->GetPlaneState(), SgAVObject::PlaneMask{});
    // Left of the view.
    EXPECT_EQ(cull(SgSphereBound({1.5f, 0, -2}, 0.1f)), Seen{});
    // App-culled objects are never shown.
    EXPECT_EQ(cull(SgSphereBound({1.5f, 0, 0}, 0.1f), true), Seen{});

    // A plane that an enclosing subtree lies inside is not tested again, and its bit stays.
    camera->SetPlaneInside(SgCamera::FAR_PLANE);
    // The far bit is already set, so the far plane is skipped. The sphere at x = 5 is then shown,
    // and only the far bit is left afterwards.
    EXPECT_EQ(cull(SgSphereBound({5.0f, 0, 0}, 0.1f)), Seen{0x3F});
    EXPECT_EQ(camera->GetPlaneState()[0], 1u << SgCamera::FAR_PLANE);
}

// InvokeCollisionCallbacks calls object0's callback first, then object1's with the record
// exchanged. Each callback sees itself as object0 and its own normal as normal0. Here the result
// is false when every answer is 0 and true once one answer is 7.
TEST_F(SgAVObjectTest, CollisionCallbacksEachSeeThemselvesFirst) {
    struct Seen {
        SgAVObject* self;
        SgVector3 ownNormal;
    };
    // These are static so the captureless lambdas can reach them without a capture.
    static std::vector<Seen> seen;
    static std::uint32_t secondAnswer;
    seen.clear();
    const auto first = [](SgCollisionRecord& r) -> std::uint32_t {
        seen.push_back({r.object0, r.normal0});
        return 0;
    };
    const auto second = [](SgCollisionRecord& r) -> std::uint32_t {
        seen.push_back({r.object0, r.normal0});
        return secondAnswer;
    };
    SgPointer<SgTestLeaf> a = new SgTestLeaf, b = new SgTestLeaf;
    SgCollisionRecord record;
    record.object0 = a;
    record.object1 = b;
    record.normal0 = {1, 0, 0};
    record.normal1 = {-1, 0, 0};

    a->SetCollisionCallback(first);
    secondAnswer = 0;
    // b has no callback yet, so this call adds one entry; the next call adds two more, making
    // three.
    EXPECT_FALSE(SgAVObject::InvokeCollisionCallbacks(record)) << "only the first answers, with 0";
    b->SetCollisionCallback(second);
    secondAnswer = 7;
    EXPECT_TRUE(SgAVObject::InvokeCollisionCallbacks(record));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].self, a.Get());
    EXPECT_EQ(seen[1].ownNormal, SgVector3(1, 0, 0));
    EXPECT_EQ(seen[2].self, b.Get());
    EXPECT_EQ(seen[2].ownNormal, SgVector3(-1, 0, 0));
    // The record is back as it was.
    EXPECT_EQ(record.object0, a.Get());
    EXPECT_EQ(record.normal0, SgVector3(1, 0, 0));
    EXPECT_EQ(record.normal1, SgVector3(-1, 0, 0));
}

// Both spheres have radius 1, with a at x = 0 moving +2 per unit of time and b still at x = 5.
// Contact comes when 5 − 2t = 2, so t = 1.5. By t = 1 the gap is still 3 > 2, so there is no hit.
// The contact point is a's centre 3 + 1 = 4, and a's normal points toward b.
TEST_F(SgAVObjectTest, PairwiseCollisionUsesTheMovingBoundSpheres) {
    SgPointer<SgTestLeaf> a = new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f));
    SgPointer<SgTestLeaf> b = new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f));
    b->SetLocalTranslation({5, 0, 0});
    a->SetLocalVelocity({2, 0, 0});
    a->Update(0.0f, false);
    b->Update(0.0f, false);
    EXPECT_FALSE(a->TestCollision(1.0f, *b));
    EXPECT_TRUE(a->TestCollision(2.0f, *b));
    float time = -1;
    SgVector3 point, n0, n1;
    ASSERT_TRUE(a->FindCollision(2.0f, *b, time, point, true, n0, n1));
    EXPECT_NEAR(time, 1.5f, 1e-5f);
    EXPECT_NEAR(point.x, 4.0f, 1e-5f);
    EXPECT_NEAR(n0.x, 1.0f, 1e-5f);
}

// With true as the second argument, the attached property's controllers run before the object's
// own. With false no controller runs, so the log stays at two entries.
TEST_F(SgAVObjectTest, PropertyControllersRunBeforeTheObjectsOwn) {
    std::vector<std::string> log;
    SgPointer<SgTestLeaf> object = new SgTestLeaf;
    auto* shade = new SgShadeProperty;
    object->AttachProperty(shade);
    object->PrependController(new LoggingController(&log, "object"));
    shade->PrependController(new LoggingController(&log, "property"));
    object->Update(1.0f, true);
    EXPECT_EQ(log, (std::vector<std::string>{"property", "object"}));
    object->Update(2.0f, false);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(SgAVObjectTest, ATreeRunsEveryControllerOnceDepthFirst) {
    // root (property, own) holding [node "a" (own) holding [leaf "a0" (property, own)], empty
    // slot, leaf "b" (own)].
    std::vector<std::string> log;
    // Adds one logging controller to the given object under the given name.
    const auto controlled = [&log](SgObjectNET* object, const char* name) {
        object->PrependController(new LoggingController(&log, name));
    };
    SgPointer<SgNode> root = new SgNode;
    auto* rootShade = new SgShadeProperty;
    root->AttachProperty(rootShade);
    controlled(rootShade, "root property");
    controlled(root, "root");
    auto* a = new SgNode;
    controlled(a, "a");
    auto* a0 = new SgTestLeaf;
    auto* a0Shade = new SgShadeProperty;
    a0->AttachProperty(a0Shade);
    controlled(a0Shade, "a0 property");
    controlled(a0, "a0");
    a->AttachChild(a0);
    root->AttachChild(a);
    auto* b = new SgTestLeaf;
    controlled(b, "b");
    // Leaves slot 1 empty, so the walk must step over an empty child slot.
    root->SetAt(2, b);
    // Depth first: each object's property controllers, then its own controllers, then its children
    // in slot order.
    const std::vector<std::string> expected{"root property", "root", "a", "a0 property", "a0", "b"};

    // The downward update runs each node's own controllers before its children's, once each.
    root->Update(1.0f, true);
    EXPECT_EQ(log, expected);
    // The node's controller update alone walks the subtree the same way.
    log.clear();
    root->UpdateControllers(1.0f);
    EXPECT_EQ(log, expected);
    // Updating a branch runs only that branch's controllers.
    log.clear();
    // Only a's subtree runs; the root's controllers and b's controller do not.
    a->Update(1.0f, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a0 property", "a0"}));
}

TEST_F(SgAVObjectTest, PropertyPassGivesEachLeafTheKindsSetAboveIt) {
    SgPointer<SgNode> root = new SgNode;
    SgPointer<SgAlphaProperty> alpha = new SgAlphaProperty;
    root->AttachProperty(alpha);
    SgNode* left = new SgNode;
    SgPointer<SgZBufferProperty> zbuffer = new SgZBufferProperty;
    left->AttachProperty(zbuffer);
    auto* leftLeaf = new SgTestLeaf;
    auto* leftLeaf2 = new SgTestLeaf;
    left->AttachChild(leftLeaf);
    left->AttachChild(leftLeaf2);
    auto* rightLeaf = new SgTestLeaf;
    SgPointer<SgShadeProperty> shade = new SgShadeProperty;
    rightLeaf->AttachProperty(shade);
    root->AttachChild(left);
    root->AttachChild(rightLeaf);

    // For each property kind, each leaf gets the nearest property of that kind on its path from
    // the root, or the kind's default.
    root->UpdateProperties();
    const SgPointer<SgPropertyBundle> l = leftLeaf->GetPropertyState();
    const SgPointer<SgPropertyBundle> r = rightLeaf->GetPropertyState();
    ASSERT_TRUE(l && r);
    for (std::uint32_t kind = 0; kind < SgPropertyBundle::kSlotCount; ++kind) {
        SCOPED_TRACE(kind);
        const SgProperty* expectLeft = kind == SgProperty::ALPHA     ? alpha.Get()
                                       : kind == SgProperty::ZBUFFER ? zbuffer.Get()
                                                                     : SgProperty::GetDefault(kind);
        const SgProperty* expectRight = kind == SgProperty::ALPHA   ? alpha.Get()
                                        : kind == SgProperty::SHADE ? shade.Get()
                                                                    : SgProperty::GetDefault(kind);
        EXPECT_EQ(l->GetProperty(kind), expectLeft);
        EXPECT_EQ(r->GetProperty(kind), expectRight);
    }
    // Leaves without properties of their own share the bundle handed to them.
    EXPECT_EQ(leftLeaf2->GetPropertyState().Get(), l.Get());

    // Updating a subtree gathers what holds above it.
    left->DetachProperty(zbuffer);
    // ZBUFFER now falls back to its default, while ALPHA is still gathered from the root above
    // left.
    left->UpdateProperties();
    EXPECT_EQ(leftLeaf->GetPropertyState()->GetProperty(SgProperty::ALPHA), alpha.Get());
    EXPECT_EQ(leftLeaf->GetPropertyState()->GetProperty(SgProperty::ZBUFFER),
              SgProperty::GetDefault(SgProperty::ZBUFFER));
}

TEST_F(SgAVObjectTest, OfTwoPropertiesOfOneKindTheOneStoredLaterWins) {
    SceneBytes b;
    b.Header(4);
    // Object 0 is the root, with properties 1 and 2 and child 3. Objects 1 and 2 are shade
    // properties named "first" and "second". Object 3 is the leaf, and the top-level list holds
    // object 0.
    halvorn::test::WriteNodeRecord(b, AVRecord("root").Properties({1, 2}), {3});
    halvorn::test::WritePlainPropertyRecord(b, "SgShadeProperty", 0, "first");
    halvorn::test::WritePlainPropertyRecord(b, "SgShadeProperty", 1, "second");
    // The four floats are the leaf's model bound: centre (0,0,0) and radius 1.
    halvorn::test::WriteAVRecord(b, "SgTestLeaf", AVRecord("leaf")).F32(0).F32(0).F32(0).F32(1);
    halvorn::test::WriteTopLevel(b, {0});
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* root = static_cast<SgNode*>(stream.GetTopObject(0));
    ASSERT_EQ(root->GetProperties().GetCount(), 2u);
    // Properties keep file order, so "first" heads the list.
    EXPECT_STREQ((*root->GetProperties().begin())->GetName(), "first");
    root->UpdateProperties();
    const SgPointer<SgPropertyBundle> state = root->GetAt(0)->GetPropertyState();
    // Both shade properties sit on the same node, and the one stored later is the one the bundle
    // keeps.
    EXPECT_STREQ(state->GetProperty(SgProperty::SHADE)->GetName(), "second");
}

TEST_F(SgAVObjectTest, EffectPassGivesEachLeafTheEffectsOfItsAncestors) {
    SgPointer<SgNode> root = new SgNode;
    auto* sun = new SgDirectionalLight;
    root->AttachChild(sun);
    // The sun is both a child of the root and an effect of the root.
    root->AttachEffect(sun);
    SgNode* lit = new SgNode;
    auto* lamp = new SgPointLight;
    lit->AttachChild(lamp);
    lit->AttachEffect(lamp);
    auto* a = new SgTestLeaf;
    auto* b = new SgTestLeaf;
    lit->AttachChild(a);
    lit->AttachChild(b);
    // Another node under the same lamp, with a state of its own that is equal to lit's.
    SgNode* alsoLit = new SgNode;
    alsoLit->AttachEffect(lamp);
    auto* c = new SgTestLeaf;
    alsoLit->AttachChild(c);
    auto* plain = new SgTestLeaf;
    root->AttachChild(lit);
    root->AttachChild(alsoLit);
    root->AttachChild(plain);
    SgPointer<SgNode> dark = new SgNode;
    auto* unlit = new SgTestLeaf;
    // dark is a separate tree with no effects, so its leaf ends up with no effect state at all.
    dark->AttachChild(unlit);

    root->UpdateEffects();
    dark->UpdateEffects();
    const auto lights = [](const SgAVObject* leaf) {
        std::vector<const SgDynamicEffect*> found;
        if (const SgPointer<SgEffectState> state = leaf->GetEffectState()) {
            for (const SgPointer<SgDynamicEffect>& e : state->GetLights()) {
                found.push_back(e.Get());
            }
        }
        return found;
    };
    using Lights = std::vector<const SgDynamicEffect*>;
    // Lights are filed by effect index: the sun was made first.
    EXPECT_EQ(lights(a), (Lights{sun, lamp}));
    EXPECT_EQ(lights(plain), (Lights{sun}));
    EXPECT_EQ(unlit->GetEffectState().Get(), nullptr);
    // Consecutive leaves under the same effects share one state.
    EXPECT_EQ(lights(c), (Lights{sun, lamp}));
    EXPECT_EQ(a->GetEffectState().Get(), b->GetEffectState().Get());
    // c shares a's state even though it sits under a different node, because its effects are the
    // same.
    EXPECT_EQ(c->GetEffectState().Get(), a->GetEffectState().Get());

    // Updating a subtree gathers the effects above it; a detached effect is gone after the pass,
    // while the state a leaf still holds keeps it alive until then.
    root->DetachEffect(sun);
    // Keeping this reference holds the old state, and through it the sun, after the sun is
    // detached as a child.
    SgPointer<SgEffectState> old = a->GetEffectState();
    root->DetachChild(sun);
    EXPECT_EQ(old->GetLights()[0]->GetEffectType(), SgDynamicEffect::DIRECTIONAL_LIGHT);
    // Only lit's subtree is updated, so plain keeps its old state.
    lit->UpdateEffects();
    EXPECT_EQ(lights(a), (Lights{lamp}));
    EXPECT_EQ(lights(plain), (Lights{sun})) << "not updated";
}

// The flags 0x0003 load as app-culled with propagation USE_TRIANGLES. The four floats after the
// record give the model bound: centre (0,0,1) and radius 2. Properties({1}) refers to the shade
// record, which is object 1.
TEST_F(SgAVObjectTest, HandBuiltRecordLoadsToItsFieldValues) {
    SceneBytes b;
    b.Header(2);
    halvorn::test::WriteAVRecord(b, "SgTestLeaf",
                                 AVRecord("leaf")
                                     .Flags(0x0003)
                                     .Translation(1, -2, 3.5f)
                                     .Rotation({1, 0, 0, 0, 0, -1, 0, 1, 0})
                                     .Scale(0.25f)
                                     .Velocity(4, 5, 6)
                                     .Properties({1}))
        .F32(0)
        .F32(0)
        .F32(1)
        .F32(2);
    halvorn::test::WritePlainPropertyRecord(b, "SgShadeProperty", 1);
    halvorn::test::WriteTopLevel(b, {0});
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* leaf = SgDynamicCast<SgTestLeaf>(stream.GetTopObject(0));
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->GetAppCulled());
    EXPECT_EQ(leaf->GetCollisionPropagation(), SgAVObject::USE_TRIANGLES);
    EXPECT_EQ(leaf->GetLocalTranslation(), SgVector3(1, -2, 3.5f));
    EXPECT_EQ(leaf->GetLocalRotation(), SgMatrix3x3(1, 0, 0, 0, 0, -1, 0, 1, 0));
    EXPECT_EQ(leaf->GetLocalScale(), 0.25f);
    EXPECT_EQ(leaf->GetLocalVelocity(), SgVector3(4, 5, 6));
    ASSERT_EQ(leaf->GetProperties().GetCount(), 1u);
    EXPECT_EQ(leaf->GetModelBound(), SgSphereBound({0, 0, 1}, 2.0f));
    EXPECT_EQ(leaf->GetModelABV(), nullptr);
    std::vector<std::uint8_t> saved;
    // Saving reproduces the input bytes exactly, so every field is written back in the order it
    // was read.
    ASSERT_TRUE(stream.SaveToMemory(saved));
    EXPECT_EQ(saved, b.Bytes());

    // World bound: the rotation's rows applied to (0,0,1) give (0,-1,0). Scaled by 0.25 that is
    // (0,-0.25,0), and adding (1,-2,3.5) gives the centre (1,-2.25,3.5). The radius is 2 × 0.25 =
    // 0.5.
    leaf->Update(0.0f, false);
    SgViewerStrings lines;
    leaf->AddViewerStrings(lines);
    const auto header = std::find(lines.begin(), lines.end(), "--- SgAVObject ---");
    ASSERT_NE(header, lines.end());
    // The lines run up to the end of the list, so the next class's header is part of the match;
    // that pins the exact end of the SgAVObject section.
    const std::vector<std::string> own(header, lines.end());
    EXPECT_EQ(own, (std::vector<std::string>{
                       "--- SgAVObject ---",
                       "m_bAppCulled = true",
                       "m_localTranslate = (1,-2,3.5)",
                       "m_localRotate = ((1,0,0),(0,0,-1),(0,1,0))",
                       "m_fLocalScale = 0.25",
                       "m_kLocalVelocity = (4,5,6)",
                       "m_worldTranslate = (1,-2,3.5)",
                       "m_worldRotate = ((1,0,0),(0,0,-1),(0,1,0))",
                       "m_worldScale = 0.25",
                       "m_kWorldVelocity = (4,5,6)",
                       "m_kWorldBound = (1, -2.25, 3.5) , 0.5",
                       "m_ePropagate = USE_TRIANGLES",
                       "property = SgShadeProperty",
                       "--- SgGeometry ---",
                   }));
}

TEST_F(SgAVObjectTest, AStoredBoundingVolumeCannotBeReadWithoutVolumeKinds) {
    // A present volume of kind 0, which this program has no reader for: the load fails rather
    // than misreading the bytes after it.
    SceneBytes b;
    b.Header(1);
    halvorn::test::WriteAVRecord(b, "SgTestLeaf", AVRecord("leaf").VolumePresence(1));
    // The first word is the volume kind 0. The four words after it would be left unread if the
    // volume were skipped.
    b.U32(0).U32(0).U32(0).U32(0).U32(0);
    halvorn::test::WriteTopLevel(b, {0});
    SgStream stream;
    EXPECT_FALSE(stream.LoadFromMemory(b.Span()));
    // The failure is reported as kErrorCannotLoad.
    EXPECT_EQ(stream.GetLastResult().code, SgStream::kErrorCannotLoad);
}

}  // namespace

}  // namespace sg_av_object_test
