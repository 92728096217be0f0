// The visibility order of collected geometry: depth clusters, screen clusters, the pair test and
// the order graph with its cycle breaking.

#include "engine/core/sorting/SgClusterSorter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/core/sorting/SgOrderGraph.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SgTestLeaf.h"

namespace sg_cluster_sorter_test {

namespace {

using halvorn::test::RecordingRenderer;
using halvorn::test::SgTestLeaf;
using Names = std::vector<std::string>;

class SgClusterSorterTest : public halvorn::test::EngineTest {
protected:
    // The default properties exist before any test counts objects.
    static void SetUpTestSuite() { RegisterEngineClasses(); }

    void SetUp() override {
        EngineTest::SetUp();
        // At the origin looking along +X; screen x grows with +Z, y with +Y.
        camera = new SgCamera;
        SgViewFrustum frustum;
        frustum.left = frustum.bottom = -1.0f;
        frustum.right = frustum.top = 1.0f;
        frustum.farDistance = 1000.0f;
        camera->SetFrustum(frustum);
        camera->Update(0.0f, false);
    }
    void TearDown() override {
        camera = nullptr;
        queue.clear();
        EngineTest::TearDown();
    }
    void Add(const char* name, const SgVector3& at, float radius = 1.0f) {
        SgPointer<SgTestLeaf> leaf = new SgTestLeaf(SgSphereBound({0.0f, 0.0f, 0.0f}, radius), name);
        leaf->SetLocalTranslation(at);
        leaf->Update(0.0f, false);
        queue.emplace_back(leaf.Get());
    }
    // The names in drawing order (far to near).
    Names Draw(SgClusterSorter& sorter) {
        sorter.SetCamera(camera);
        sorter.Sort(queue);
        sorter.BeginDrain();
        Names names;
        while (SgGeometry* geometry = sorter.NextGeometry()) {
            names.push_back(geometry->GetName());
        }
        sorter.ReleaseItems();
        sorter.SetCamera(nullptr);
        return names;
    }

    SgPointer<SgCamera> camera;
    std::vector<SgPointer<SgGeometry>> queue;
};

TEST_F(SgClusterSorterTest, AnEmptyQueueSortsToNothing) {
    SgClusterSorter sorter;
    EXPECT_EQ(Draw(sorter), Names{});
}

TEST_F(SgClusterSorterTest, BoxesApartInDepthDrawFartherFirstWhereverTheyAreOnScreen) {
    SgClusterSorter sorter;
    Add("near right", {10.0f, 0.0f, 5.0f});
    Add("far left", {30.0f, 0.0f, -5.0f});
    Add("middle", {20.0f, 0.0f, 0.0f});
    EXPECT_EQ(Draw(sorter), (Names{"far left", "middle", "near right"}));
    std::reverse(queue.begin(), queue.end());
    EXPECT_EQ(Draw(sorter), (Names{"far left", "middle", "near right"}));
}

TEST_F(SgClusterSorterTest, BoxesOverlappingInDepthButApartOnScreenDrawByScreenPosition) {
    // One depth cluster, split on screen x; the pair test gives them no order, so whatever the
    // queue order the cluster with the larger x is drawn first.
    SgClusterSorter sorter;
    Add("left", {20.0f, 0.0f, -10.0f});
    Add("right", {20.5f, 0.0f, 10.0f});
    EXPECT_EQ(Draw(sorter), (Names{"right", "left"}));
    std::reverse(queue.begin(), queue.end());
    EXPECT_EQ(Draw(sorter), (Names{"right", "left"}));
}

TEST_F(SgClusterSorterTest, TheNearerOfTwoOverlappingBoxesByThePairTestIsDrawnLast) {
    // The big box starts nearer, but the camera lies on the small one's side.
    SgClusterSorter sorter;
    Add("small", {33.0f, 0.0f, 0.0f}, 0.5f);
    Add("big", {36.0f, 0.0f, 0.0f}, 5.0f);
    EXPECT_EQ(Draw(sorter), (Names{"big", "small"}));
    std::reverse(queue.begin(), queue.end());
    EXPECT_EQ(Draw(sorter), (Names{"big", "small"}));
}

TEST_F(SgClusterSorterTest, PointsOnlySortingBoxesBoundsAsTheirCentres) {
    SgClusterSorter sorter(true);
    Add("big", {20.0f, 0.0f, 0.0f}, 5.0f);
    Add("small", {20.0f, 0.0f, 0.0f}, 1.0f);
    sorter.SetCamera(camera);
    sorter.Sort(queue);
    const auto order = sorter.GetOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]->min, order[1]->min);
    EXPECT_EQ(order[0]->max, order[1]->max);
    EXPECT_EQ(order[0]->min, order[0]->max);
    sorter.ReleaseItems();
    Names drawn = Draw(sorter);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (Names{"big", "small"}));
}

TEST_F(SgClusterSorterTest, ThePairTestAnswersByDepthGapThenByTheCameraSide) {
    SgSortItem a;
    SgSortItem b;
    a.min = {-0.5f, -0.5f, 0.2f};
    a.max = {0.5f, 0.5f, 0.4f};
    b.min = {-0.5f, -0.5f, 0.5f};
    b.max = {0.5f, 0.5f, 0.7f};
    const SgVector3 eye;
    EXPECT_EQ(SgClusterSorter::PairTest(a, b, eye), -1);
    EXPECT_EQ(SgClusterSorter::PairTest(b, a, eye), 1);
    // Apart on screen in x or in y: no order.
    b.min.x = 0.6f;
    b.max.x = 0.9f;
    EXPECT_EQ(SgClusterSorter::PairTest(a, b, eye), 0);
    b.min.x = -0.5f;
    b.min.y = 0.51f;
    b.max.y = 0.9f;
    EXPECT_EQ(SgClusterSorter::PairTest(b, a, eye), 0);
}

TEST_F(SgClusterSorterTest, TheOrderGraphBreaksACycleByTheFewestIncomingEdges) {
    // Scripted answers by queue index: 0 is nearer than 1, 1 nearer than 2, and 2 nearer than 0.
    SgSortItem items[3];
    SgSortItem* order[3] = {&items[0], &items[1], &items[2]};
    for (std::uint32_t i = 0; i < 3; ++i) {
        items[i].queueIndex = i;
    }
    const SgOrderGraph::PairTest cycle = [](const SgSortItem& x, const SgSortItem& y, const SgVector3&) {
        const std::uint32_t i = x.queueIndex;
        const std::uint32_t j = y.queueIndex;
        if ((i == 0 && j == 1) || (i == 1 && j == 2)) {
            return -1;
        }
        return i == 0 && j == 2 ? 1 : 0;
    };
    SgOrderGraph graph(2);
    EXPECT_TRUE(graph.Sort(order, {}, cycle));
    // All tie on one edge in and one out: the first (0) is taken for the back; then 2 and 1
    // follow the edges. Nearest first: 1, 2, 0.
    EXPECT_EQ(order[0], &items[1]);
    EXPECT_EQ(order[1], &items[2]);
    EXPECT_EQ(order[2], &items[0]);
    EXPECT_GE(graph.GetCapacity(), 3u);

    // Without a cycle the order follows the edges: 2 nearer than 1 nearer than 0; unrelated 3
    // stays in front.
    SgSortItem more[4];
    SgSortItem* chain[4] = {&more[0], &more[1], &more[2], &more[3]};
    for (std::uint32_t i = 0; i < 4; ++i) {
        more[i].queueIndex = i;
    }
    const SgOrderGraph::PairTest nearer = [](const SgSortItem& x, const SgSortItem& y, const SgVector3&) {
        const std::uint32_t i = x.queueIndex;
        const std::uint32_t j = y.queueIndex;
        return (i == 3 || j == 3) ? 0 : (i < j ? 1 : -1);
    };
    EXPECT_FALSE(graph.Sort(chain, {}, nearer));
    EXPECT_EQ(chain[0], &more[3]);
    EXPECT_EQ(chain[1], &more[2]);
    EXPECT_EQ(chain[2], &more[1]);
    EXPECT_EQ(chain[3], &more[0]);
}

TEST_F(SgClusterSorterTest, ACrowdTooLargeForTheOrderGraphIsStillDrawnOnceEach) {
    // One cluster: big overlapping spheres along the view line.
    SgClusterSorter sorter;
    const std::uint32_t count = SgClusterSorter::kMaxGraphedCluster + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        Add("crowd", {20.0f + 0.01f * static_cast<float>(i), 0.0f, 0.0f}, 5.0f);
    }
    EXPECT_EQ(Draw(sorter).size(), count);
}

TEST_F(SgClusterSorterTest, TheAlphaAccumulatorKeepsOnlySortableBlendedGeometryDuringAFrame) {
    SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
    camera->SetRenderer(renderer);
    SgPointer<SgAlphaAccumulator> accumulator = new SgAlphaAccumulator;
    SgPointer<SgTestLeaf> leaf = new SgTestLeaf(SgSphereBound({0.0f, 0.0f, 0.0f}, 1.0f), "leaf");
    SgPointer<SgPropertyBundle> state = new SgPropertyBundle;
    SgPointer<SgAlphaProperty> alpha = new SgAlphaProperty;
    state->SetProperty(SgProperty::ALPHA, alpha);
    renderer->SetPropertyState(state);

    struct Case {
        bool inFrame;
        bool blending;
        bool noSort;
        bool observeNoSort;
        bool kept;
    };
    const Case cases[] = {
        {true, true, false, true, true}, {false, true, false, true, false}, {true, false, false, true, false},
        {true, true, true, true, false}, {true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inFrame << c.blending << c.noSort << c.observeNoSort);
        alpha->SetAlphaBlending(c.blending);
        alpha->SetFlags(static_cast<std::uint16_t>(c.noSort ? (alpha->GetFlags() | SgAlphaAccumulator::kNoSortBit)
                                                            : (alpha->GetFlags() & ~SgAlphaAccumulator::kNoSortBit)));
        accumulator->SetObserveNoSort(c.observeNoSort);
        if (c.inFrame) {
            ASSERT_TRUE(accumulator->StartAccumulating(camera));
            EXPECT_FALSE(accumulator->StartAccumulating(camera));  // one frame at a time
        }
        EXPECT_EQ(accumulator->RegisterObject(leaf), c.kept);
        EXPECT_EQ(accumulator->GetQueueSize(), c.kept ? 1u : 0u);
        accumulator->FinishAccumulating();
        EXPECT_EQ(accumulator->GetQueueSize(), 0u);
    }
    // The clone keeps the no-sort setting.
    accumulator->SetObserveNoSort(false);
    const SgPointer<SgObject> copy = accumulator->Clone();
    EXPECT_FALSE(static_cast<SgAlphaAccumulator*>(copy.Get())->GetObserveNoSort());
    renderer->SetPropertyState(nullptr);
    camera->SetRenderer(nullptr);
}

}  // namespace

}  // namespace sg_cluster_sorter_test
