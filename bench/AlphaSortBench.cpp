// The cluster sort of a frame's blended geometry (screen boxes, depth and screen clusters, pair
// tests and order graphs), against the plain painter's sort of the same geometry by distance from
// the camera.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/sorting/SgClusterSorter.h"
#include "tests/support/SgTestLeaf.h"

namespace {

using halvorn::test::SgTestLeaf;

// Blended leaves scattered in front of a camera at the origin looking along +X: some in rows that
// overlap on screen, so clusters of several items occur as in a real scene.
struct Scene {
    explicit Scene(int count) {
        camera = new SgCamera;
        SgViewFrustum frustum;
        frustum.left = frustum.bottom = -1.0f;
        frustum.right = frustum.top = 1.0f;
        frustum.farDistance = 1000.0f;
        camera->SetFrustum(frustum);
        camera->Update(0.0f, false);
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < count; ++i) {
            SgPointer<SgTestLeaf> leaf = new SgTestLeaf(SgSphereBound({0.0f, 0.0f, 0.0f}, 0.5f + next() * 2.0f));
            const float x = 10.0f + next() * 200.0f;
            leaf->SetLocalTranslation({x, (next() - 0.5f) * x, (next() - 0.5f) * x});
            leaf->Update(0.0f, false);
            queue.emplace_back(leaf.Get());
        }
    }
    SgPointer<SgCamera> camera;
    std::vector<SgPointer<SgGeometry>> queue;
};

void BM_ClusterSort(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    SgClusterSorter sorter;
    sorter.SetCamera(scene.camera);
    for (auto _ : state) {
        sorter.Sort(scene.queue);
        sorter.BeginDrain();
        while (SgGeometry* geometry = sorter.NextGeometry()) {
            benchmark::DoNotOptimize(geometry);
        }
        sorter.ReleaseItems();
    }
    sorter.SetCamera(nullptr);
}

void BM_DistanceSort(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    struct Item {
        float distance;
        SgGeometry* geometry;
    };
    std::vector<Item> items(scene.queue.size());
    for (auto _ : state) {
        const SgVector3 eye = scene.camera->GetWorldLocation();
        for (std::size_t i = 0; i < scene.queue.size(); ++i) {
            SgGeometry* geometry = scene.queue[i];
            items[i] = {SgVec3::SquaredLength(geometry->GetWorldBound().center - eye), geometry};
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
        for (const Item& item : items) {
            benchmark::DoNotOptimize(item.geometry);
        }
    }
}

constexpr int kRepetitions = 5;
BENCHMARK(BM_ClusterSort)->Arg(64)->Arg(512)->Repetitions(kRepetitions);
BENCHMARK(BM_DistanceSort)->Arg(64)->Arg(512)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // Each item pays for a projection of its bound and three comparison sorts instead of one, and
    // overlapping items for their pair tests.
    constexpr std::array<halvorn::bench::RatioPair, 2> pairs{{
        {"BM_ClusterSort/64", "BM_DistanceSort/64", halvorn::bench::AtMost(12.0)},
        // One crowd of 512 overlapping items is a single cluster: its pair tests and order graph
        // grow with the square of its size, so no aim is set.
        {"BM_ClusterSort/512", "BM_DistanceSort/512", halvorn::bench::Informative(),
         "(one crowd of 512: quadratic by design)"},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
