#include "engine/core/scene/SgNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgDitherProperty.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgShadeProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "tests/engine/core/scene/SceneGraphRecords.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SgTestLeaf.h"

namespace sg_node_test {

namespace {

using halvorn::test::AVRecord;
using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;
using halvorn::test::SgTestLeaf;

constexpr std::uint32_t kNone = SceneBytes::kNone;

class SgNodeTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        halvorn::test::RegisterTestLeafClass();
    }

    static SgNode* Named(const char* name) {
        auto* node = new SgNode;
        node->SetName(name);
        return node;
    }

    // The names of the slots 0 to size - 1, "-" for an empty slot.
    static std::vector<std::string> Slots(const SgNode& node) {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < node.GetArrayCount(); ++i) {
            const SgAVObject* child = node.GetAt(i);
            names.push_back(child == nullptr ? "-" : (child->GetName() ? child->GetName() : "?"));
        }
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(SgNodeTest, AttachDetachAndSetAtKeepSlotsSizesAndParents) {
    SgPointer<SgNode> root = Named("root");
    SgPointer<SgAVObject> a = Named("a"), b = Named("b"), c = Named("c");
    root->AttachChild(a);
    root->AttachChild(b);
    root->AttachChild(c);
    EXPECT_EQ(Slots(*root), (Names{"a", "b", "c"}));

    // Detaching the first leaves a hole that the first-free attach fills; the plain attach appends.
    EXPECT_EQ(root->DetachChildAt(0).Get(), a.Get());
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(Slots(*root), (Names{"-", "b", "c"}));
    EXPECT_EQ(root->GetChildCount(), 2u);
    root->AttachChild(a, true);
    EXPECT_EQ(Slots(*root), (Names{"a", "b", "c"}));
    SgPointer<SgAVObject> d = Named("d");
    root->DetachChild(a);
    root->AttachChild(d, false);
    EXPECT_EQ(Slots(*root), (Names{"-", "b", "c", "d"}));

    // A middle child leaves a hole; the last one shrinks the size by one, leaving a trailing hole.
    EXPECT_EQ(root->DetachChild(c).Get(), c.Get());
    EXPECT_EQ(Slots(*root), (Names{"-", "b", "-", "d"}));
    root->DetachChild(d);
    EXPECT_EQ(Slots(*root), (Names{"-", "b", "-"}));
    EXPECT_EQ(root->DetachChild(d).Get(), nullptr);
    EXPECT_EQ(root->DetachChildAt(7).Get(), nullptr);
    EXPECT_EQ(root->DetachChildAt(0).Get(), nullptr);

    // SetAt replaces and hands back the old child, or grows the array.
    EXPECT_EQ(root->SetAt(1, c).Get(), b.Get());
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(c->GetParent(), root.Get());
    EXPECT_EQ(root->SetAt(5, d).Get(), nullptr);
    EXPECT_EQ(Slots(*root), (Names{"-", "c", "-", "-", "-", "d"}));
    EXPECT_EQ(root->SetAt(1, nullptr).Get(), c.Get());
    EXPECT_EQ(c->GetParent(), nullptr);

    // Attaching a child of this node again detaches it first: from the last slot it comes back to
    // the same index, from another slot it moves to the end. A child of another node moves over.
    root->AttachChild(d);
    EXPECT_EQ(Slots(*root), (Names{"-", "-", "-", "-", "-", "d"}));
    root->AttachChild(c, true);
    root->AttachChild(c);
    EXPECT_EQ(Slots(*root), (Names{"-", "-", "-", "-", "-", "d", "c"}));
    root->DetachChild(c);
    SgPointer<SgNode> other = Named("other");
    other->AttachChild(d);
    EXPECT_EQ(d->GetParent(), other.Get());
    EXPECT_EQ(root->GetChildCount(), 0u);
    EXPECT_EQ(Slots(*other), (Names{"d"}));
    root->AttachChild(nullptr);
    EXPECT_EQ(root->GetChildCount(), 0u);
}

TEST_F(SgNodeTest, SetAtKeepsAChildThatOnlyItsOldParentHeld) {
    SgPointer<SgNode> first = Named("first");
    SgPointer<SgNode> second = Named("second");
    SgAVObject* child = Named("child");
    first->AttachChild(child);
    ASSERT_EQ(child->GetRefCount(), 1u);

    // Leaving the first parent releases its reference before the second one takes its own.
    second->SetAt(2, child);
    ASSERT_EQ(second->GetAt(2), child);
    EXPECT_EQ(child->GetParent(), second.Get());
    EXPECT_EQ(child->GetRefCount(), 1u);
    EXPECT_EQ(first->GetChildCount(), 0u);
    EXPECT_STREQ(child->GetName(), "child");
}

TEST_F(SgNodeTest, ANodeCannotHoldItselfOrAnAncestor) {
    SgPointer<SgNode> root = Named("root");
    SgPointer<SgNode> middle = Named("middle");
    SgPointer<SgNode> leaf = Named("leaf");
    root->AttachChild(middle);
    middle->AttachChild(leaf);

    EXPECT_FALSE(leaf->AttachChild(leaf));
    EXPECT_FALSE(leaf->AttachChild(root));
    EXPECT_FALSE(leaf->AttachChild(middle, true));
    EXPECT_EQ(leaf->SetAt(0, root).Get(), nullptr);
    EXPECT_EQ(middle->SetAt(0, middle).Get(), nullptr);
    EXPECT_EQ(leaf->GetArrayCount(), 0u);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(middle->GetAt(0), leaf.Get());
    EXPECT_EQ(Slots(*root), (Names{"middle"}));

    // A descendant may move up.
    EXPECT_TRUE(root->AttachChild(leaf));
    EXPECT_EQ(Slots(*root), (Names{"middle", "leaf"}));
}

TEST_F(SgNodeTest, DownwardUpdateComposesTransformsAndMergesBoundsInIndexOrder) {
    // root: rotated a quarter turn about Z (local X becomes world Y), at (10, 0, 0), scale 2.
    SgPointer<SgNode> root = Named("root");
    SgMatrix3x3 quarter;
    quarter.SetColumns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    root->SetLocalRotation(quarter);
    root->SetLocalTranslation({10, 0, 0});
    root->SetLocalScale(2.0f);
    // index 0: node at (1, 0, 0) holding a unit sphere leaf at (0, 2, 0).
    SgNode* middle = Named("middle");
    middle->SetLocalTranslation({1, 0, 0});
    root->AttachChild(middle);
    auto* near = new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f), "near");
    near->SetLocalTranslation({0, 2, 0});
    middle->AttachChild(near);
    // index 1: a light, which has no bound; index 2: a scaled leaf whose model sphere is off-centre.
    root->AttachChild(new SgPointLight);
    auto* far = new SgTestLeaf(SgSphereBound({1, 0, 0}, 0.5f), "far");
    far->SetLocalTranslation({0, 0, 3});
    far->SetLocalScale(2.0f);
    root->AttachChild(far);

    root->Update(0.0f, false);

    EXPECT_EQ(middle->GetWorldTranslation(), SgVector3(10, 2, 0));
    EXPECT_EQ(middle->GetWorldScale(), 2.0f);
    EXPECT_EQ(near->GetWorldTranslation(), SgVector3(6, 2, 0));
    EXPECT_EQ(near->GetWorldRotation(), quarter);
    EXPECT_EQ(near->GetWorldBound(), SgSphereBound({6, 2, 0}, 2.0f));
    EXPECT_EQ(far->GetWorldTranslation(), SgVector3(10, 0, 6));
    EXPECT_EQ(far->GetWorldScale(), 4.0f);
    EXPECT_EQ(far->GetWorldBound(), SgSphereBound({10, 4, 6}, 2.0f));
    EXPECT_EQ(middle->GetWorldBound(), near->GetWorldBound());
    // Two equal spheres merge into the sphere around their far points: centre halfway, radius
    // half the centre distance plus 2.
    const SgSphereBound& bound = root->GetWorldBound();
    EXPECT_NEAR(bound.center.x, 8.0f, 1e-5f);
    EXPECT_NEAR(bound.center.y, 3.0f, 1e-5f);
    EXPECT_NEAR(bound.center.z, 3.0f, 1e-5f);
    EXPECT_NEAR(bound.radius, std::sqrt(14.0f) + 2.0f, 1e-5f);
    EXPECT_TRUE(root->HasBound());

    // Moving a leaf and updating only it refreshes the ancestors' bounds but not their transforms.
    root->SetLocalTranslation({99, 99, 99});
    near->SetLocalTranslation({0, 0, 0});
    near->Update(0.0f, false);
    EXPECT_EQ(root->GetWorldTranslation(), SgVector3(10, 0, 0));
    EXPECT_EQ(middle->GetWorldBound(), SgSphereBound({10, 2, 0}, 2.0f));
    EXPECT_NEAR(root->GetWorldBound().center.x, 10.0f, 1e-5f);
    EXPECT_NEAR(root->GetWorldBound().center.y, 3.0f, 1e-5f);
    EXPECT_NEAR(root->GetWorldBound().center.z, 3.0f, 1e-5f);
    EXPECT_NEAR(root->GetWorldBound().radius, std::sqrt(10.0f) + 2.0f, 1e-5f);
}

TEST_F(SgNodeTest, ANodeWithoutBoundedChildrenClearsItsFlagAndKeepsItsBound) {
    SgPointer<SgNode> root = Named("root");
    SgNode* empty = Named("empty");
    root->AttachChild(empty);
    auto* leaf = new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f));
    empty->AttachChild(leaf);
    root->Update(0.0f, false);
    ASSERT_TRUE(empty->HasBound());
    // Without the leaf, only a camera and a light remain: neither adds a bound.
    empty->DetachChild(leaf);
    empty->AttachChild(new SgCamera);
    empty->AttachChild(new SgDirectionalLight);
    root->Update(0.0f, false);
    EXPECT_FALSE(empty->HasBound());
    EXPECT_FALSE(root->HasBound());
    EXPECT_EQ(empty->GetWorldBound(), SgSphereBound({0, 0, 0}, 1.0f));
    EXPECT_EQ(root->GetWorldBound(), SgSphereBound({0, 0, 0}, 1.0f));
}

TEST_F(SgNodeTest, NameSearchIsDepthFirstInIndexOrder) {
    SgPointer<SgNode> root = Named("root");
    SgNode* first = Named("first");
    SgNode* deep = Named("match");
    first->AttachChild(deep);
    SgNode* second = Named("match");
    root->AttachChild(first);
    root->AttachChild(second);
    EXPECT_EQ(root->GetObjectByName("match"), deep);
    first->DetachChild(deep);
    EXPECT_EQ(root->GetObjectByName("match"), second);
    EXPECT_EQ(root->GetObjectByName("root"), root.Get());
    EXPECT_EQ(root->GetObjectByName("MATCH"), nullptr);
    EXPECT_EQ(root->GetObjectByName(nullptr), nullptr);
}

TEST_F(SgNodeTest, EffectsAreListedNewestFirstAndKnowTheirNodes) {
    SgPointer<SgNode> node = Named("node");
    SgPointer<SgPointLight> a = new SgPointLight;
    SgPointer<SgPointLight> b = new SgPointLight;
    node->AttachEffect(a);
    node->AttachEffect(b);
    node->AttachEffect(a);
    ASSERT_EQ(node->GetEffectCount(), 2u);
    EXPECT_EQ(node->GetEffects()[0], b.Get());
    EXPECT_EQ(node->GetEffects()[1], a.Get());
    EXPECT_TRUE(a->IsAffecting(node));
    node->DetachEffect(b);
    EXPECT_FALSE(b->IsAffecting(node));
    EXPECT_EQ(node->GetEffectCount(), 1u);
    // A node going away takes itself out of its effects' lists.
    node = nullptr;
    EXPECT_EQ(a->GetAffectedNodeCount(), 0u);
}

TEST_F(SgNodeTest, ApplyTransformReachesChildrenInTheirFrame) {
    // A probe leaf that records what it is given.
    class Probe : public SgTestLeaf {
    public:
        void ApplyTransform(const SgMatrix3x3& r, const SgVector3& t, bool local) override {
            rotation = r;
            translation = t;
            inLocalFrame = local;
        }
        SgMatrix3x3 rotation = SgMatrix3x3::ZERO;
        SgVector3 translation;
        bool inLocalFrame = false;
    };
    SgPointer<SgNode> node = Named("node");
    auto* probe = new Probe;
    node->AttachChild(probe);
    SgMatrix3x3 turn;
    turn.SetColumns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});

    node->ApplyTransform(turn, {1, 2, 3}, false);
    EXPECT_EQ(probe->rotation, turn);
    EXPECT_EQ(probe->translation, SgVector3(1, 2, 3));
    EXPECT_TRUE(probe->inLocalFrame);

    // In the local frame, with the node at T = (1, 0, 0), scale 2 and the same turn R:
    // M' = R^T M R = M (M commutes with itself), t' = R^T (M T + t - T) / 2. M T = (0, 1, 0),
    // + (1, 2, 3) - T = (0, 3, 3); R^T of that = (3, 0, 3); halved: (1.5, 0, 1.5).
    node->SetLocalRotation(turn);
    node->SetLocalTranslation({1, 0, 0});
    node->SetLocalScale(2.0f);
    node->ApplyTransform(turn, {1, 2, 3}, true);
    EXPECT_EQ(probe->rotation, turn);
    EXPECT_EQ(probe->translation, SgVector3(1.5f, 0, 1.5f));
    EXPECT_EQ(node->GetLocalTranslation(), SgVector3(1, 0, 0));
}

// The fixture file: a node "root" with a dither property, children [node "child", empty slot,
// node "tail" with two empty slots, an ambient light] and the light as its effect; the light's
// record lists root as affected.
SceneBytes NodeFile() {
    SceneBytes b;
    b.Header(5);
    const AVRecord root = AVRecord("root")
                              .Flags(0x000D)
                              .Translation(1, 2, 3)
                              .Rotation({0, -1, 0, 1, 0, 0, 0, 0, 1})
                              .Scale(2.0f)
                              .Velocity(0, 0, -1)
                              .Properties({1});
    halvorn::test::WriteNodeRecord(b, root, {2, kNone, 3, 4}, {4});
    halvorn::test::WritePlainPropertyRecord(b, "SgDitherProperty", 1);
    halvorn::test::WriteNodeRecord(b, AVRecord("child"), {});
    halvorn::test::WriteNodeRecord(b, AVRecord("tail").Flags(0x0006), {kNone, kNone});
    halvorn::test::WriteAmbientLightRecord(b, AVRecord("light"), {0}, 0.5f);
    return halvorn::test::WriteTopLevel(b, {0});
}

TEST_F(SgNodeTest, HandBuiltNodeRecordsLoadToTheirFieldValuesAndSaveToTheSameBytes) {
    const SceneBytes file = NodeFile();
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(file.Span())) << stream.GetLastResult().detail;
    ASSERT_EQ(stream.GetTopObjectCount(), 1u);
    const auto* root = SgDynamicCast<SgNode>(stream.GetTopObject(0));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "root");
    EXPECT_EQ(root->GetFlags(), 0x000D);
    EXPECT_TRUE(root->GetAppCulled());
    EXPECT_EQ(root->GetCollisionPropagation(), SgAVObject::USE_OBBS);
    EXPECT_EQ(root->GetLocalTranslation(), SgVector3(1, 2, 3));
    EXPECT_EQ(root->GetLocalRotation(), SgMatrix3x3(0, -1, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_EQ(root->GetLocalScale(), 2.0f);
    EXPECT_EQ(root->GetLocalVelocity(), SgVector3(0, 0, -1));
    ASSERT_EQ(root->GetProperties().GetCount(), 1u);
    EXPECT_TRUE((*root->GetProperties().begin())->IsExactly(SgDitherProperty::kClassInfo));

    EXPECT_EQ(Slots(*root), (Names{"child", "-", "tail", "light"}));
    EXPECT_EQ(root->GetAt(0)->GetParent(), root);
    const auto* tail = SgDynamicCast<SgNode>(root->GetAt(2));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->GetArrayCount(), 2u);
    EXPECT_EQ(tail->GetChildCount(), 0u);
    EXPECT_EQ(tail->GetCollisionPropagation(), SgAVObject::CONTINUE);

    ASSERT_EQ(root->GetEffectCount(), 1u);
    const auto* light = SgDynamicCast<SgAmbientLight>(root->GetEffects()[0]);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetDimmer(), 0.5f);
    EXPECT_TRUE(light->IsAffecting(root));

    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(stream.SaveToMemory(saved));
    EXPECT_EQ(saved, file.Bytes());
}

TEST_F(SgNodeTest, EffectIdsAttachInFileOrder) {
    SceneBytes b;
    b.Header(3);
    halvorn::test::WriteNodeRecord(b, AVRecord("root"), {1, 2}, {1, 2});
    halvorn::test::WriteAmbientLightRecord(b, AVRecord("first"), {});
    halvorn::test::WriteAmbientLightRecord(b, AVRecord("second"), {});
    halvorn::test::WriteTopLevel(b, {0});
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    const auto* root = SgDynamicCast<SgNode>(stream.GetTopObject(0));
    ASSERT_EQ(root->GetEffectCount(), 2u);
    EXPECT_STREQ(root->GetEffects()[0]->GetName(), "first");
    EXPECT_STREQ(root->GetEffects()[1]->GetName(), "second");
}

TEST_F(SgNodeTest, FilesWhoseChildLinksFormACycleOrTheWrongClassFailToLoad) {
    struct Case {
        const char* what;
        SceneBytes file;
    };
    std::vector<Case> cases;
    {
        SceneBytes b;
        b.Header(1);
        halvorn::test::WriteNodeRecord(b, AVRecord("self"), {0});
        cases.push_back({"a node naming itself", halvorn::test::WriteTopLevel(b, {0})});
    }
    {
        SceneBytes b;
        b.Header(2);
        halvorn::test::WriteNodeRecord(b, AVRecord("a"), {1});
        halvorn::test::WriteNodeRecord(b, AVRecord("b"), {kNone, 0});
        cases.push_back({"two nodes naming each other", halvorn::test::WriteTopLevel(b, {0})});
    }
    {
        SceneBytes b;
        b.Header(3);
        halvorn::test::WriteNodeRecord(b, AVRecord("c"), {1});
        halvorn::test::WriteNodeRecord(b, AVRecord("b"), {2});
        halvorn::test::WriteNodeRecord(b, AVRecord("a"), {0});
        cases.push_back({"a grandchild naming the root, linked last", halvorn::test::WriteTopLevel(b, {1})});
    }
    {
        SceneBytes b;
        b.Header(2);
        halvorn::test::WriteNodeRecord(b, AVRecord("a"), {1});
        halvorn::test::WritePlainPropertyRecord(b, "SgShadeProperty", 0);
        cases.push_back({"a property as a child", halvorn::test::WriteTopLevel(b, {0})});
    }
    {
        SceneBytes b;
        b.Header(2);
        halvorn::test::WriteNodeRecord(b, AVRecord("a"), {}, {1});
        halvorn::test::WriteNodeRecord(b, AVRecord("b"), {});
        cases.push_back({"a node as an effect", halvorn::test::WriteTopLevel(b, {0})});
    }
    {
        SceneBytes b;
        b.Header(2);
        halvorn::test::WriteNodeRecord(b, AVRecord("a").Properties({1}), {});
        halvorn::test::WriteNodeRecord(b, AVRecord("b"), {});
        cases.push_back({"a node as a property", halvorn::test::WriteTopLevel(b, {0})});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SgStream stream;
        EXPECT_FALSE(stream.LoadFromMemory(c.file.Span()));
        EXPECT_EQ(stream.GetLastResult().code, SgStream::kErrorCannotLoad);
        EXPECT_EQ(stream.GetTopObjectCount(), 0u);
    }
}

TEST_F(SgNodeTest, LoadedTreesHaveAtMost512Levels) {
    // A chain of nested nodes, the deepest first, so every link finds its subtree complete.
    const auto chain = [](std::uint32_t levels) {
        SceneBytes b;
        b.Header(levels);
        for (std::uint32_t i = 0; i < levels; ++i) {
            halvorn::test::WriteNodeRecord(b, AVRecord{},
                                           i == 0 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{i - 1});
        }
        return halvorn::test::WriteTopLevel(b, {levels - 1});
    };
    SgStream stream;
    EXPECT_TRUE(stream.LoadFromMemory(chain(512).Span())) << stream.GetLastResult().detail;
    stream.ClearTopObjects();
    EXPECT_FALSE(stream.LoadFromMemory(chain(513).Span()));
    EXPECT_NE(stream.GetLastResult().detail.find("512"), std::string::npos);
}

TEST_F(SgNodeTest, CloneCopiesChildrenSlotsAndEffectsAndComparesEqual) {
    // Copies keep their sources' names, as in the game.
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    SgPointer<SgNode> root = Named("root");
    root->AttachProperty(new SgShadeProperty);
    SgNode* left = Named("left");
    left->SetLocalTranslation({1, 2, 3});
    root->AttachChild(left);
    root->SetAt(2, new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f), "leaf"));
    root->SetAt(4, nullptr);          // a trailing empty slot
    auto* inside = new SgPointLight;  // a light that is part of the cloned graph
    left->AttachChild(inside);
    SgPointer<SgDirectionalLight> outside = new SgDirectionalLight;  // one that is not
    root->AttachEffect(inside);
    root->AttachEffect(outside);
    left->AttachEffect(inside);

    SgPointer<SgNode> copy = static_cast<SgNode*>(root->Clone());
    EXPECT_TRUE(copy->IsEqualTo(root));
    EXPECT_TRUE(root->IsEqualTo(copy));
    EXPECT_EQ(Slots(*copy), (Names{"left", "-", "leaf", "-", "-"}));
    EXPECT_EQ(copy->GetAt(1), nullptr);
    EXPECT_NE(copy->GetAt(0), root->GetAt(0));
    EXPECT_EQ(copy->GetAt(0)->GetParent(), copy.Get());
    // Properties are shared; the light inside the graph is replaced by its copy, in the same place
    // of the list; the one outside is shared.
    EXPECT_EQ(*copy->GetProperties().begin(), *root->GetProperties().begin());
    ASSERT_EQ(copy->GetEffectCount(), 2u);
    EXPECT_EQ(copy->GetEffects()[0], outside.Get());
    const auto* copiedLeft = SgDynamicCast<SgNode>(copy->GetAt(0));
    ASSERT_NE(copiedLeft, nullptr);
    EXPECT_EQ(copy->GetEffects()[1], copiedLeft->GetAt(0));
    ASSERT_EQ(copiedLeft->GetEffectCount(), 1u);
    EXPECT_EQ(copiedLeft->GetEffects()[0], copiedLeft->GetAt(0));
    EXPECT_EQ(outside->GetAffectedNodeCount(), 2u);

    // A difference anywhere below makes them unequal.
    static_cast<SgNode*>(copy->GetAt(0))->SetLocalScale(3.0f);
    EXPECT_FALSE(copy->IsEqualTo(root));
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneUnnamed);
}

TEST_F(SgNodeTest, CollisionDescentFollowsThePropagationModes) {
    // Two nodes, each holding a unit sphere leaf; the leaves overlap.
    struct Side {
        SgPointer<SgNode> node;
        SgTestLeaf* leaf;
    };
    const auto side = [](float x) {
        Side s{new SgNode, new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f))};
        s.leaf->SetLocalTranslation({x, 0, 0});
        s.node->AttachChild(s.leaf);
        s.node->Update(0.0f, false);
        return s;
    };
    Side a = side(0.0f);
    Side b = side(1.5f);
    const SgCollisionParticipant pa{a.node, a.node};
    const SgCollisionParticipant pb{b.node, b.node};
    static int calls;
    calls = 0;
    a.node->SetCollisionCallback([](SgCollisionRecord& record) -> std::uint32_t {
        ++calls;
        return record.geometry1 != nullptr ? 1u : 0u;
    });

    // Nodes in NONE answer from their own bounds.
    a.node->SetCollisionPropagation(SgAVObject::NONE);
    b.node->SetCollisionPropagation(SgAVObject::NONE);
    EXPECT_TRUE(a.node->TestCollisions(0.0f, pa, pb));
    EXPECT_EQ(a.node->FindCollisions(0.0f, pa, pb), 1);
    EXPECT_EQ(calls, 1);
    // USE_OBBS nodes hand the query to their children, whose leaves answer no contact here.
    a.node->SetCollisionPropagation(SgAVObject::USE_OBBS);
    EXPECT_FALSE(a.node->TestCollisions(0.0f, pa, pb));
    // Far apart, nothing answers.
    b.leaf->SetLocalTranslation({5, 0, 0});
    b.node->Update(0.0f, false);
    a.node->SetCollisionPropagation(SgAVObject::NONE);
    EXPECT_FALSE(a.node->TestCollisions(0.0f, pa, pb));
    // Moving towards each other fast enough, they meet within the step.
    a.leaf->SetLocalVelocity({4, 0, 0});
    a.node->Update(0.0f, false);
    EXPECT_FALSE(a.node->TestCollisions(1.0f, pa, pb)) << "the node's own velocity is zero";
    a.node->SetLocalVelocity({4, 0, 0});
    a.node->Update(0.0f, false);
    EXPECT_TRUE(a.node->TestCollisions(1.0f, pa, pb));
}

// Collision callback of the descent test: logs the pair it is told about as "own/other" and
// answers as the test says.
std::vector<std::string> g_contacts;
std::uint32_t g_contactAnswer = 0;

std::uint32_t LogContact(SgCollisionRecord& record) {
    g_contacts.push_back(std::string(record.geometry0->GetName()) + "/" + record.geometry1->GetName());
    return g_contactAnswer;
}

TEST_F(SgNodeTest, CollisionDescentReportsThePairsEachModeReaches) {
    // Two overlapping trees: node "A" holding node "A1", node "B" holding node "B1"; A1 and B1 are
    // in mode NONE and hold a unit sphere each. A's callback logs every reported pair from A's side.
    // With "apart", A's own bound is left behind far away while A1 still overlaps B, so only the
    // descent without contact can reach A1.
    struct Case {
        SgAVObject::CollisionPropagation a;
        SgAVObject::CollisionPropagation b;
        bool apart;
        std::uint32_t answer;
        Names contacts;
    };
    using P = SgAVObject;
    const Case cases[] = {
        {P::NONE, P::NONE, false, 0, {"A/B"}},
        {P::NONE, P::CONTINUE, false, 0, {"A/B"}},
        {P::NONE, P::USE_OBBS, false, 0, {"A/B1"}},
        {P::NONE, P::USE_TRIANGLES, false, 0, {"A/B1"}},
        {P::CONTINUE, P::NONE, false, 0, {"A/B"}},
        {P::CONTINUE, P::CONTINUE, false, 0, {"A/B"}},
        // B descends (finding B1, then A1 against B1 through B's descent over A's node children),
        // and then A1 takes A's place, which again makes B descend.
        {P::CONTINUE, P::USE_OBBS, false, 0, {"A/B1", "A1/B1", "A1/B1"}},
        {P::USE_OBBS, P::NONE, false, 0, {"A1/B"}},
        {P::USE_OBBS, P::CONTINUE, false, 0, {"A1/B", "A1/B1"}},
        {P::USE_OBBS, P::USE_OBBS, false, 0, {"A1/B1"}},
        // A non-zero answer ends the whole search.
        {P::USE_OBBS, P::CONTINUE, false, 1, {"A1/B"}},
        {P::CONTINUE, P::USE_OBBS, false, 1, {"A/B1"}},
        // Without contact only CONTINUE descends.
        {P::CONTINUE, P::NONE, true, 0, {"A1/B"}},
        {P::USE_OBBS, P::NONE, true, 0, {}},
        {P::NONE, P::CONTINUE, true, 0, {}},
    };
    const auto tree = [](const char* name, const char* childName) {
        SgPointer<SgNode> node = Named(name);
        SgNode* child = Named(childName);
        child->SetCollisionPropagation(SgAVObject::NONE);
        child->AttachChild(new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f)));
        node->AttachChild(child);
        node->Update(0.0f, false);
        return node;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.a << " against " << c.b << (c.apart ? " apart" : "") << " answering " << c.answer);
        SgPointer<SgNode> a = tree("A", "A1");
        SgPointer<SgNode> b = tree("B", "B1");
        b->SetLocalTranslation({0.5f, 0, 0});
        b->Update(0.0f, false);
        if (c.apart) {
            a->SetLocalTranslation({100, 0, 0});
            a->Update(0.0f, false);
            // A1 moves back to B without refreshing A's bound.
            a->GetAt(0)->SetLocalTranslation({-100, 0, 0});
            a->GetAt(0)->UpdateDownward(0.0f, false);
        }
        a->SetCollisionPropagation(c.a);
        b->SetCollisionPropagation(c.b);
        a->SetCollisionCallback(&LogContact);
        g_contactAnswer = c.answer;
        g_contacts.clear();
        const SgCollisionParticipant pa{a, a};
        const SgCollisionParticipant pb{b, b};

        EXPECT_EQ(a->FindCollisions(0.0f, pa, pb), c.answer != 0 && !c.contacts.empty() ? 1 : 0);
        EXPECT_EQ(g_contacts, c.contacts);
        // The test form reaches a pair exactly when the find form reports one.
        EXPECT_EQ(a->TestCollisions(0.0f, pa, pb), !c.contacts.empty());
    }
}

}  // namespace

}  // namespace sg_node_test
