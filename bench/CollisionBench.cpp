// A moving sphere of about 2,000 triangles falling onto a plate of 20,000: every contact of one
// time step found through the two OBB trees (descended to triangle pairs) against every triangle
// pair through the moving-triangle query. Prints how many times the brute force takes.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/collision/SgOBBRoot.h"
#include "engine/geometry/collision/SgTriIntersector.h"
#include "tests/engine/geometry/collision/CollisionTestSupport.h"

namespace {

using halvorn::test::Mesh;

struct Scene {
    Mesh plate = halvorn::test::MakePlate(100, 10.0f, 0.0f);                     // 20,000 triangles
    Mesh sphere = halvorn::test::MakeSphere(32, 32, 0.5f, {0.1f, 0.13f, 0.0f});  // 1,984 triangles
    std::vector<SgVector3> plateWorld = plate.vertices;
    std::vector<SgVector3> sphereWorld = sphere.vertices;
    SgVector3 plateVelocity{0.0f, 0.0f, 0.0f};
    SgVector3 sphereVelocity{0.0f, 0.0f, -1.0f};
    float timeStep = 0.1f;
    int frame = 0;

    static constexpr float kHeights[2] = {0.58f, 0.55f};
    // Which of the two heights the next frame has.
    int NextHeight() const { return frame % 2; }
    // Moves the sphere to a new height (alternating between two, both meeting the plate within
    // the step), as a frame of a game would.
    SgXform NextSphereTransform() {
        SgXform transform;
        transform.translation = {0.0f, 0.0f, kHeights[frame++ % 2]};
        for (std::size_t i = 0; i < sphere.vertices.size(); ++i) {
            sphereWorld[i] = transform.TransformPoint(sphere.vertices[i]);
        }
        return transform;
    }
};

std::uint64_t& ContactCount() {
    static std::uint64_t count = 0;
    return count;
}
std::uint32_t CountContact(SgCollisionRecord&) {
    ++ContactCount();
    return 0;
}

// The contacts of each height, so that the two sides can be seen to find the same ones.
void ReportContacts(benchmark::State& state, const std::uint64_t (&contactsAt)[2]) {
    state.counters["contacts_0.58"] = static_cast<double>(contactsAt[0]);
    state.counters["contacts_0.55"] = static_cast<double>(contactsAt[1]);
}

void BM_OBBTrees(benchmark::State& state) {
    Scene scene;
    auto sphere =
        SgOBBRoot::Create(scene.sphere.TriangleCount(), scene.sphere.triangles, scene.sphere.vertices.data(),
                          scene.sphereWorld.data(), static_cast<std::uint32_t>(scene.sphere.vertices.size()), 1);
    auto plate = SgOBBRoot::Create(scene.plate.TriangleCount(), scene.plate.triangles, scene.plate.vertices.data(),
                                   scene.plateWorld.data(), static_cast<std::uint32_t>(scene.plate.vertices.size()), 1);
    SgPointer<SgNode> sphereObject = new SgNode;
    SgPointer<SgNode> plateObject = new SgNode;
    sphereObject->SetCollisionCallback(&CountContact);
    std::uint64_t contactsAt[2] = {0, 0};
    for (auto _ : state) {
        const int height = scene.NextHeight();
        sphere->SetWorldTransform(scene.NextSphereTransform());
        for (SgOBBRoot* holder : {sphere.get(), plate.get()}) {
            holder->SetTimeStep(scene.timeStep);
        }
        sphere->SetVelocity(scene.sphereVelocity);
        plate->SetVelocity(scene.plateVelocity);
        ContactCount() = 0;
        sphere->FindCollision(*plate, sphereObject, plateObject, sphereObject, plateObject, -1, -1);
        benchmark::DoNotOptimize(ContactCount());
        contactsAt[height] = ContactCount();
    }
    ReportContacts(state, contactsAt);
}

void BM_BruteForce(benchmark::State& state) {
    Scene scene;
    std::uint64_t contactsAt[2] = {0, 0};
    for (auto _ : state) {
        const int height = scene.NextHeight();
        scene.NextSphereTransform();
        std::uint64_t contacts = 0;
        const SgVector3* a = scene.sphereWorld.data();
        const SgVector3* b = scene.plateWorld.data();
        for (std::uint16_t i = 0; i < scene.sphere.TriangleCount(); ++i) {
            const std::uint16_t* ta = &scene.sphere.triangles[3 * i];
            for (std::uint32_t j = 0; j < scene.plate.TriangleCount(); ++j) {
                const std::uint16_t* tb = &scene.plate.triangles[3 * j];
                SgTriIntersector query;
                query.Init(a + ta[0], a + ta[1], a + ta[2], &scene.sphereVelocity, b + tb[0], b + tb[1], b + tb[2],
                           &scene.plateVelocity);
                float time = 0.0f;
                SgVector3 point;
                SgVector3 na;
                SgVector3 nb;
                contacts += query.Find(scene.timeStep, time, point, true, na, nb) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(contacts);
        contactsAt[height] = contacts;
    }
    ReportContacts(state, contactsAt);
}

BENCHMARK(BM_OBBTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForce)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{{"BM_BruteForce/iterations:2", "BM_OBBTrees", 0.0}}};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
