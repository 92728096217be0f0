/*
 * Tests SgScenePicker on small scenes whose leaves report fixed hit distances rather than real
 * geometry, so the rules for sorting, find-first, append, bound-only, culling and switches can be
 * read straight from the distance lists. A ray from (0, 0, 10) along -z passes through every leaf
 * bound; moving it to x = 10 misses them. Each test gives the picker a root, sets its public mode
 * fields, and calls PickObjects. That call fills the hit list, which Distances reads back in
 * stored order.
 */
#include "engine/core/scene/SgScenePicker.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene/SgCollisionSwitch.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgSwitchNode.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SgTestLeaf.h"

namespace sg_scene_picker_test {

using halvorn::test::SgTestLeaf;

namespace {

class SgScenePickerTest : public halvorn::test::EngineTest {};

// A leaf that adds the hits it was given when the ray meets its bound.
class FixedHitsLeaf : public SgTestLeaf {
public:
    FixedHitsLeaf(const SgSphereBound& bound, std::vector<float> distances)
        : SgTestLeaf(bound), distances_(std::move(distances)) {}
    // The leaf first checks the ray against its world bound, so its parent must be updated before
    // picking. Bound-only mode adds one hit with no distance. Otherwise the leaf adds one hit per
    // distance, tagging each with its position as the triangle number, and reports a hit only if
    // it has any distances.
    bool FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) override {
        ++asked;
        if (!RayHitsWorldBound(origin, direction)) {
            return false;
        }
        if (picker.intersectMode == SgScenePicker::BOUND_ONLY) {
            picker.AddHit(new SgPickHit(this));
            return true;
        }
        for (std::size_t i = 0; i < distances_.size(); ++i) {
            auto* hit = new SgPickHit(this);
            hit->distance = distances_[i];
            hit->triangle = static_cast<std::uint16_t>(i);
            picker.AddHit(hit);
        }
        return !distances_.empty();
    }
    // This counts every call, including misses, so a test can prove that the picker never reached
    // the leaf.
    int asked = 0;

private:
    std::vector<float> distances_;
};

struct Scene {
    SgPointer<SgNode> root = new SgNode;
    SgPointer<FixedHitsLeaf> first;
    SgPointer<FixedHitsLeaf> second;
    // The first leaf sits at the origin and the second 5 units further along -z, both with radius
    // 1. The final Update gives them the world bounds that the ray test reads.
    Scene(std::vector<float> a, std::vector<float> b) {
        first = new FixedHitsLeaf(SgSphereBound{{0.0f, 0.0f, 0.0f}, 1.0f}, std::move(a));
        second = new FixedHitsLeaf(SgSphereBound{{0.0f, 0.0f, -5.0f}, 1.0f}, std::move(b));
        root->AttachChild(first, false);
        root->AttachChild(second, false);
        root->Update(0.0f, false);
    }
};

std::vector<float> Distances(const SgScenePicker& picker) {
    std::vector<float> d;
    for (std::uint32_t i = 0; i < picker.GetHitCount(); ++i) {
        d.push_back(picker.GetHit(i)->distance);
    }
    return d;
}

// The ray starts 10 units up the z axis and points down through both leaf centres.
const SgVector3 kOrigin{0.0f, 0.0f, 10.0f};
const SgVector3 kDown{0.0f, 0.0f, -1.0f};

}  // namespace

TEST_F(SgScenePickerTest, SortsKeepsNearestOrLeavesTheOrder) {
    struct Case {
        SgScenePicker::PickMode pick;
        SgScenePicker::SortMode sort;
        std::vector<float> expected;
    };
    // Both leaves are met; the first reports 5, 2 and 2, and the second reports 7. Unsorted output
    // keeps traversal order, first leaf then second. Sorted find-first keeps only the nearest hit.
    // Unsorted find-first keeps every hit of the first leaf that was hit.
    const Case cases[] = {
        {SgScenePicker::FIND_ALL, SgScenePicker::SORT, {2.0f, 2.0f, 5.0f, 7.0f}},
        {SgScenePicker::FIND_ALL, SgScenePicker::NO_SORT, {5.0f, 2.0f, 2.0f, 7.0f}},
        {SgScenePicker::FIND_FIRST, SgScenePicker::SORT, {2.0f}},
        // Find first without sorting stops at the first object hit.
        {SgScenePicker::FIND_FIRST, SgScenePicker::NO_SORT, {5.0f, 2.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        // The scene is rebuilt for each case so that every picker starts from fresh leaves.
        Scene scene({5.0f, 2.0f, 2.0f}, {7.0f});
        SgScenePicker picker;
        picker.SetRoot(scene.root);
        picker.pickMode = c.pick;
        picker.sortMode = c.sort;
        ASSERT_TRUE(picker.PickObjects(kOrigin, kDown, false));
        EXPECT_EQ(Distances(picker), c.expected) << c.pick << " " << c.sort;
        EXPECT_NE(picker.GetLastHit(), nullptr);
    }
}

// With the default sort mode, find-first keeps one hit. Of the two hits at 2, those with triangles
// 1 and 2, the earlier one stays, so a later hit at an equal distance does not replace it.
TEST_F(SgScenePickerTest, FindFirstKeepsTheFirstOfEqualNearestHits) {
    Scene scene({5.0f, 2.0f, 2.0f}, {});
    SgScenePicker picker;
    picker.SetRoot(scene.root);
    picker.pickMode = SgScenePicker::FIND_FIRST;
    ASSERT_TRUE(picker.PickObjects(kOrigin, kDown, false));
    ASSERT_EQ(picker.GetHitCount(), 1u);
    SgPickHit* kept = picker.GetHit(0);
    EXPECT_EQ(kept->distance, 2.0f);
    EXPECT_EQ(kept->triangle, 1) << "of the two hits at 2, the one found first";
    EXPECT_EQ(picker.GetLastHit(), kept);
}

TEST_F(SgScenePickerTest, MissAndAppend) {
    Scene scene({3.0f}, {4.0f});
    SgScenePicker picker;
    EXPECT_FALSE(picker.PickObjects(kOrigin, kDown, false)) << "no root";
    picker.SetRoot(scene.root);
    // At x = 10 the ray passes 10 units from both centres, beyond their radius of 1.
    EXPECT_FALSE(picker.PickObjects({10.0f, 0.0f, 10.0f}, kDown, false));
    EXPECT_EQ(picker.GetHitCount(), 0u);
    ASSERT_TRUE(picker.PickObjects(kOrigin, kDown, false));
    EXPECT_EQ(picker.GetHitCount(), 2u);
    EXPECT_FALSE(picker.PickObjects({10.0f, 0.0f, 10.0f}, kDown, true));
    EXPECT_EQ(picker.GetHitCount(), 2u) << "a miss with append keeps the hits";
    EXPECT_TRUE(picker.PickObjects(kOrigin, kDown, true));
    // The second pick appended 3 and 4 to the existing 3 and 4. The combined list comes out
    // ordered by distance, not as 3, 4, 3, 4.
    EXPECT_EQ(Distances(picker), (std::vector<float>{3.0f, 3.0f, 4.0f, 4.0f}));
    picker.ClearResults();
    EXPECT_EQ(picker.GetHitCount(), 0u);
    EXPECT_EQ(picker.GetLastHit(), nullptr);
}

// In bound-only find-first mode, the root node's own bound yields the hit and the leaves are never
// asked. Find-all instead descends to each leaf. Under triangle mode, an app-culled root blocks
// the pick only while observeAppCulled is set.
TEST_F(SgScenePickerTest, BoundOnlyAndAppCulling) {
    Scene scene({3.0f}, {4.0f});
    SgScenePicker picker;
    picker.SetRoot(scene.root);
    picker.intersectMode = SgScenePicker::BOUND_ONLY;
    picker.pickMode = SgScenePicker::FIND_FIRST;
    ASSERT_TRUE(picker.PickObjects(kOrigin, kDown, false));
    ASSERT_EQ(picker.GetHitCount(), 1u);
    EXPECT_EQ(picker.GetHit(0)->GetObject(), scene.root.Get()) << "bound only, find first: the node is the hit";
    EXPECT_EQ(scene.first->asked, 0);

    picker.pickMode = SgScenePicker::FIND_ALL;
    ASSERT_TRUE(picker.PickObjects(kOrigin, kDown, false));
    ASSERT_EQ(picker.GetHitCount(), 2u) << "bound only, find all: each leaf whose bound is met";
    EXPECT_EQ(picker.GetHit(0)->GetObject(), scene.first.Get());

    picker.intersectMode = SgScenePicker::TRIANGLES;
    picker.observeAppCulled = true;
    scene.root->SetAppCulled(true);
    EXPECT_FALSE(picker.PickObjects(kOrigin, kDown, false));
    picker.observeAppCulled = false;
    EXPECT_TRUE(picker.PickObjects(kOrigin, kDown, false));
}

// Leaf a lies at the origin and reports 3; leaf b lies 3 units along -z and reports 6. The switch
// node holds both, under a collision switch.
TEST_F(SgScenePickerTest, SwitchNodesPickTheirActiveChildAndCollisionSwitchesWhileOn) {
    SgPointer<FixedHitsLeaf> a = new FixedHitsLeaf(SgSphereBound{{0.0f, 0.0f, 0.0f}, 1.0f}, {3.0f});
    SgPointer<FixedHitsLeaf> b = new FixedHitsLeaf(SgSphereBound{{0.0f, 0.0f, -3.0f}, 1.0f}, {6.0f});
    SgPointer<SgSwitchNode> switchNode = new SgSwitchNode;
    switchNode->AttachChild(a, false);
    switchNode->AttachChild(b, false);
    SgPointer<SgCollisionSwitch> collisionSwitch = new SgCollisionSwitch;
    collisionSwitch->AttachChild(switchNode, false);
    struct Case {
        std::int32_t index;
        bool onlyActive;
        bool collisionOn;
        std::vector<float> expected;
    };
    // With only-active set, the pick uses just the child at the index, and an index of -1 or 5
    // selects no child. Without it, both children are picked in order. With collision off, nothing
    // below the switch is picked.
    const Case cases[] = {
        {1, true, true, {6.0f}}, {0, true, true, {3.0f}},         {-1, true, true, {}},
        {5, true, true, {}},     {-1, false, true, {3.0f, 6.0f}},  // without update-only-active, the node's pick
        {0, true, false, {}},                                      // collision switch off: no picking below it
    };
    for (const Case& c : cases) {
        switchNode->SetIndex(c.index);
        switchNode->SetUpdateOnlyActive(c.onlyActive);
        collisionSwitch->SetCollisionOn(c.collisionOn);
        // Bounds of both children, whatever the index.
        switchNode->SetUpdateOnlyActive(false);
        collisionSwitch->Update(0.0f, false);
        switchNode->SetUpdateOnlyActive(c.onlyActive);
        SgScenePicker picker;
        picker.SetRoot(collisionSwitch);
        // PickObjects returns true exactly when at least one hit was recorded.
        EXPECT_EQ(picker.PickObjects(kOrigin, kDown, false), !c.expected.empty()) << c.index;
        EXPECT_EQ(Distances(picker), c.expected) << c.index << " " << c.onlyActive << " " << c.collisionOn;
    }
}

}  // namespace sg_scene_picker_test
