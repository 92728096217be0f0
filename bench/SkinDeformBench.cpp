// Software skinning of a 10,000-vertex mesh with 4 bones per vertex through the skin instance's
// deform, against a plain loop over arrays doing the same arithmetic (per-bone matrices made once,
// then each weight adds its bone's transformed position and rotated normal).

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/skin/SgSkinData.h"
#include "engine/geometry/skin/SgSkinInstance.h"

namespace {

constexpr std::uint32_t kVertices = 10000;
constexpr std::uint32_t kBones = 16;
// The four weights a vertex gets (0.4, 0.3, 0.2, 0.1) sum to 1, so each output is a weighted
// average of four bone transforms.
constexpr std::uint32_t kBonesPerVertex = 4;

struct Mesh {
    SgPointer<SgNode> root = new SgNode;
    SgPointer<SgSkinData> data = new SgSkinData;
    SgPointer<SgSkinInstance> skin;
    std::vector<SgVector3> positions;
    std::vector<SgVector3> normals;

    // Each vertex starts on a 100 by 100 grid in the z = 0 plane, spaced 0.1 apart, with its
    // normal along +z.
    Mesh() : positions(kVertices), normals(kVertices) {
        std::vector<SgAVObject*> bones;
        for (std::uint32_t b = 0; b < kBones; ++b) {
            auto* bone = new SgNode;
            SgMatrix3x3 rotation;
            rotation.MakeZRotation(0.1f * static_cast<float>(b));
            bone->SetLocalRotation(rotation);
            bone->SetLocalTranslation({static_cast<float>(b), 0.5f, -1.0f});
            bone->SetLocalScale(1.0f + 0.01f * static_cast<float>(b));
            root->AttachChild(bone);
            bones.push_back(bone);
            SgSkinData::BoneData record;
            record.skinToBone.translation = {-static_cast<float>(b), 0.0f, 0.0f};
            data->Bones().push_back(record);
        }
        // The hierarchy is updated once, before the skin instance is built; neither benchmark
        // updates it again, so every iteration deforms against the same bone poses.
        root->Update(0.0f, false);
        const float weights[kBonesPerVertex] = {0.4f, 0.3f, 0.2f, 0.1f};
        for (std::uint32_t v = 0; v < kVertices; ++v) {
            positions[v] = {static_cast<float>(v % 100) * 0.1f, static_cast<float>(v / 100) * 0.1f, 0.0f};
            normals[v] = {0.0f, 0.0f, 1.0f};
            for (std::uint32_t k = 0; k < kBonesPerVertex; ++k) {
                // Adding k*3 gives offsets 0, 3, 6 and 9, so a vertex's four bones are always
                // distinct, and each run of 25 vertices shares them: v = 30 gives v/25 = 1 and
                // bones 1, 4, 7 and 10.
                const std::uint32_t bone = (v / 25 + k * 3) % kBones;
                // The vertex index fits the 16-bit field because kVertices is 10,000; each bone's
                // list grows in ascending vertex order.
                data->Bones()[bone].weights.push_back({static_cast<std::uint16_t>(v), weights[k]});
            }
        }
        skin = new SgSkinInstance(data, root, bones);
    }
};

// The static is built on the first call, outside both timed loops, and both benchmarks read the
// same mesh.
Mesh& TheMesh() {
    static Mesh mesh;
    return mesh;
}

void BM_DeformVertices(benchmark::State& state) {
    Mesh& mesh = TheMesh();
    std::vector<SgVector3> outPositions(kVertices);
    std::vector<SgVector3> outNormals(kVertices);
    for (auto _ : state) {
        mesh.skin->DeformVertices(mesh.positions.data(), mesh.normals.data(), kVertices, outPositions.data(),
                                  outNormals.data(), sizeof(SgVector3));
        // Together with ClobberMemory, this keeps the compiler from dropping the deform's writes
        // as unused.
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DeformVertices)->Repetitions(5);

// The same work over flat arrays: the bone matrices, then per bone its (vertex, weight) pairs.
void BM_PlainLoop(benchmark::State& state) {
    Mesh& mesh = TheMesh();
    struct Weight {
        std::uint16_t vertex;
        float weight;
    };
    // The weights are copied into plain vectors before timing, so the timed loop touches no
    // skin-data containers.
    std::vector<std::vector<Weight>> weights(kBones);
    for (std::uint32_t b = 0; b < kBones; ++b) {
        for (const SgSkinData::VertexWeight& w : mesh.data->GetBones()[b].weights) {
            weights[b].push_back({w.vertex, w.weight});
        }
    }
    std::vector<SgVector3> outPositions(kVertices);
    std::vector<SgVector3> outNormals(kVertices);
    for (auto _ : state) {
        // The root's inverse and the combined transform are remade on every iteration, so this
        // timing includes that per-frame work.
        SgXform inverseRoot;
        mesh.root->GetWorldTransform().Invert(inverseRoot);
        const SgXform x = mesh.data->GetSkinTransform() * inverseRoot;
        // Outputs are zeroed first because every weight adds into them.
        for (std::uint32_t v = 0; v < kVertices; ++v) {
            outPositions[v] = SgVector3();
            outNormals[v] = SgVector3();
        }
        for (std::uint32_t b = 0; b < kBones; ++b) {
            // One matrix per bone per iteration, composed before its vertices, so the inner loop
            // only multiplies and adds.
            const SgXform m = x * mesh.skin->GetBones()[b]->GetWorldTransform() * mesh.data->GetBones()[b].skinToBone;
            // s carries the scale for positions; r is the bare rotation for normals, which are
            // neither scaled nor translated.
            float s[3][3];
            float r[3][3];
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    r[i][j] = m.rotation.GetEntry(i, j);
                    s[i][j] = r[i][j] * m.scale;
                }
            }
            for (const Weight& w : weights[b]) {
                const SgVector3& p = mesh.positions[w.vertex];
                const SgVector3& n = mesh.normals[w.vertex];
                SgVector3& o = outPositions[w.vertex];
                SgVector3& on = outNormals[w.vertex];
                o.x += w.weight * (s[0][0] * p.x + s[0][1] * p.y + s[0][2] * p.z + m.translation.x);
                o.y += w.weight * (s[1][0] * p.x + s[1][1] * p.y + s[1][2] * p.z + m.translation.y);
                o.z += w.weight * (s[2][0] * p.x + s[2][1] * p.y + s[2][2] * p.z + m.translation.z);
                on.x += w.weight * (r[0][0] * n.x + r[0][1] * n.y + r[0][2] * n.z);
                on.y += w.weight * (r[1][0] * n.x + r[1][1] * n.y + r[1][2] * n.z);
                on.z += w.weight * (r[2][0] * n.x + r[2][1] * n.y + r[2][2] * n.z);
            }
        }
        // A sum of weighted rotated normals is generally not of unit length, so each is rescaled;
        // a zero-length sum is left as zero rather than divided.
        for (SgVector3& n : outNormals) {
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (length != 0.0f) {
                n = n * (1.0f / length);
            }
        }
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoop)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    // The deform passes when its time is at most 1.5 times the plain loop's.
    static constexpr halvorn::bench::RatioPair pairs[] = {
        {"BM_DeformVertices", "BM_PlainLoop", halvorn::bench::AtMost(1.5)},
    };
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
