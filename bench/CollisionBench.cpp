// A moving sphere of about 2,000 triangles falling onto a plate of 20,000: every contact of one
// time step found through the two OBB trees (descended to triangle pairs) against every triangle
// pair through the same triangle test the trees' leaves use, both checked to find the same
// contacts at both heights before anything is timed. Prints how many times the brute force takes.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/collision/SgOBBLeaf.h"
#include "engine/geometry/collision/SgOBBRoot.h"
#include "tests/engine/geometry/collision/CollisionTestSupport.h"

namespace {

using halvorn::test::Mesh;

struct Scene {
    // 20,000 triangles (800 in the short run, where every pair is tested three times).
    Mesh plate = halvorn::test::MakePlate(halvorn::bench::ShortOr(100, 20), 10.0f, 0.0f);
    // Its centre off the plate's grid lines (cells 0.1 or 0.5 wide): a pole landing exactly on an edge
    // two plate triangles share gives touches that only rounding decides, one way in the leaf test
    // and the other in the box test.
    Mesh sphere = halvorn::test::MakeSphere(32, 32, 0.5f, {0.137f, 0.13f, 0.0f});  // 1,984 triangles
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

// The two trees over the scene's meshes, and every leaf of each.
struct Trees {
    explicit Trees(Scene& scene)
        : sphere(SgOBBRoot::Create(scene.sphere.TriangleCount(), scene.sphere.triangles, scene.sphere.vertices.data(),
                                   scene.sphereWorld.data(), static_cast<std::uint32_t>(scene.sphere.vertices.size()),
                                   1)),
          plate(SgOBBRoot::Create(scene.plate.TriangleCount(), scene.plate.triangles, scene.plate.vertices.data(),
                                  scene.plateWorld.data(), static_cast<std::uint32_t>(scene.plate.vertices.size()),
                                  1)) {
        sphereObject->SetCollisionCallback(&CountContact);
        Collect(sphere->GetRoot(), sphereLeaves);
        Collect(plate->GetRoot(), plateLeaves);
    }

    // The next frame of the scene: the sphere moved, both holders given the step's motion.
    void Step(Scene& scene) {
        sphere->SetWorldTransform(scene.NextSphereTransform());
        for (SgOBBRoot* holder : {sphere.get(), plate.get()}) {
            holder->SetTimeStep(scene.timeStep);
        }
        sphere->SetVelocity(scene.sphereVelocity);
        plate->SetVelocity(scene.plateVelocity);
    }
    // Every contact of the step through the trees (boxes, then the leaves' triangle test).
    std::uint64_t ThroughTrees() {
        ContactCount() = 0;
        sphere->FindCollision(*plate, sphereObject, plateObject, sphereObject, plateObject, -1, -1);
        return ContactCount();
    }
    // The same triangle test on every pair of triangles.
    std::uint64_t EveryPair() const {
        std::uint64_t contacts = 0;
        for (const SgOBBLeaf* a : sphereLeaves) {
            for (const SgOBBLeaf* b : plateLeaves) {
                float time = 0.0f;
                SgVector3 point;
                contacts += SgOBBLeaf::FindTriangleContact(*a, *b, time, point) ? 1 : 0;
            }
        }
        return contacts;
    }

    std::unique_ptr<SgOBBRoot> sphere;
    std::unique_ptr<SgOBBRoot> plate;
    SgPointer<SgNode> sphereObject = new SgNode;
    SgPointer<SgNode> plateObject = new SgNode;
    std::vector<const SgOBBLeaf*> sphereLeaves;
    std::vector<const SgOBBLeaf*> plateLeaves;

private:
    static void Collect(const SgOBBNode* node, std::vector<const SgOBBLeaf*>& leaves) {
        if (node == nullptr) {
            return;
        }
        if (node->IsLeaf()) {
            leaves.push_back(static_cast<const SgOBBLeaf*>(node));
            return;
        }
        Collect(node->GetChild(0), leaves);
        Collect(node->GetChild(1), leaves);
    }
};

// The contacts of each height by both ways, found once before anything is timed: the two sides
// must find the same contacts for their times to be compared.
struct Contacts {
    std::uint64_t trees[2] = {0, 0};
    std::uint64_t everyPair[2] = {0, 0};
    bool Same() const { return trees[0] == everyPair[0] && trees[1] == everyPair[1]; }
};

const Contacts& CheckedContacts() {
    static const Contacts contacts = [] {
        Contacts found;
        Scene scene;
        Trees trees(scene);
        for (int frame = 0; frame < 2; ++frame) {
            const int height = scene.NextHeight();
            trees.Step(scene);
            found.trees[height] = trees.ThroughTrees();
            found.everyPair[height] = trees.EveryPair();
        }
        return found;
    }();
    return contacts;
}

// False (the state stopped with both counts) when the two ways find different contacts.
bool SameContacts(benchmark::State& state) {
    const Contacts& contacts = CheckedContacts();
    if (contacts.Same()) {
        return true;
    }
    const std::string message = "the trees find " + std::to_string(contacts.trees[0]) + " and " +
                                std::to_string(contacts.trees[1]) + " contacts, every pair " +
                                std::to_string(contacts.everyPair[0]) + " and " + std::to_string(contacts.everyPair[1]);
    state.SkipWithError(message.c_str());
    return false;
}

// The contacts of each height, so that the two sides can be seen to find the same ones.
void ReportContacts(benchmark::State& state, const std::uint64_t (&contactsAt)[2]) {
    state.counters["contacts_0.58"] = static_cast<double>(contactsAt[0]);
    state.counters["contacts_0.55"] = static_cast<double>(contactsAt[1]);
}

void BM_OBBTrees(benchmark::State& state) {
    if (!SameContacts(state)) {
        return;
    }
    Scene scene;
    Trees trees(scene);
    std::uint64_t contactsAt[2] = {0, 0};
    for (auto _ : state) {
        const int height = scene.NextHeight();
        trees.Step(scene);
        const std::uint64_t contacts = trees.ThroughTrees();
        benchmark::DoNotOptimize(contacts);
        contactsAt[height] = contacts;
    }
    ReportContacts(state, contactsAt);
}

void BM_BruteForce(benchmark::State& state) {
    if (!SameContacts(state)) {
        return;
    }
    Scene scene;
    Trees trees(scene);
    std::uint64_t contactsAt[2] = {0, 0};
    for (auto _ : state) {
        const int height = scene.NextHeight();
        trees.Step(scene);
        const std::uint64_t contacts = trees.EveryPair();
        benchmark::DoNotOptimize(contacts);
        contactsAt[height] = contacts;
    }
    ReportContacts(state, contactsAt);
}

BENCHMARK(BM_OBBTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForce)->Unit(benchmark::kMillisecond)->Iterations(halvorn::bench::ShortOr(2, 1));

}  // namespace

int main(int argc, char** argv) {
    // The trees must spare at least this much of testing every triangle pair.
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_BruteForce", "BM_OBBTrees", halvorn::bench::AtLeast(50.0), "(speed-up of the trees)"},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
