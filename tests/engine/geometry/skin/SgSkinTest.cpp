// Skin partitions and the software deform.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "engine/geometry/skin/SgSkinData.h"
#include "engine/geometry/skin/SgSkinInstance.h"
#include "engine/geometry/skin/SgSkinPartition.h"
#include "samples/GeometryScenes.h"
#include "tests/support/EngineTest.h"

namespace sg_skin_test {

namespace {

using halvorn::test::EngineTest;
using Triangle = std::array<std::uint16_t, 3>;
// Per bone, its (vertex, weight) records.
using Weights = std::vector<std::vector<SgSkinData::VertexWeight>>;

class SgSkinTest : public EngineTest {};

// Vertex i is placed at (i, i % 3, 0), so vertex 5 sits at (5, 2, 0) and no two vertices share a
// position; normals and the other per-vertex arrays are passed as null.
SgPointer<SgTriShapeData> Mesh(std::uint16_t vertexCount, const std::vector<Triangle>& triangles) {
    auto vertices = std::make_unique<SgVector3[]>(vertexCount);
    for (std::uint16_t i = 0; i < vertexCount; ++i) {
        vertices[i] = {static_cast<float>(i), static_cast<float>(i % 3), 0.0f};
    }
    // Triangle t fills slots 3t to 3t+2 of the flat index list, with its corners in their given
    // order.
    auto list = std::make_unique<std::uint16_t[]>(3 * triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        std::copy(triangles[t].begin(), triangles[t].end(), list.get() + 3 * t);
    }
    return new SgTriShapeData(vertexCount, std::move(vertices), nullptr, nullptr, nullptr,
                              static_cast<std::uint16_t>(triangles.size()), std::move(list));
}

// Adds one BoneData per outer entry of weights, in order, so a bone's index is its position in
// weights; an empty inner list gives a bone that weights no vertex, and only the weights field is
// set.
SgPointer<SgSkinData> Skin(const Weights& weights) {
    SgPointer<SgSkinData> skin = new SgSkinData;
    for (const auto& records : weights) {
        SgSkinData::BoneData bone;
        bone.weights = records;
        skin->Bones().push_back(bone);
    }
    return skin;
}

// The (bone, weight) pairs a partition gives a partition vertex, without zero weights.
std::map<std::uint16_t, float> VertexBones(const SgSkinPartition::Partition& part, std::uint32_t vertex) {
    // Slot weights are stored row by row, bonesPerVertex per vertex; with bone indices a slot
    // names a position in part.bones, and without them slot k is bone k of the partition for every
    // vertex.
    std::map<std::uint16_t, float> bones;
    for (std::uint32_t k = 0; k < part.bonesPerVertex; ++k) {
        const float weight = part.weights[vertex * part.bonesPerVertex + k];
        const std::uint16_t bone =
            part.hasBoneIndices ? part.bones[part.boneIndices[vertex * part.bonesPerVertex + k]] : part.bones[k];
        // Dropping zero weights hides padding slots, so a vertex reports only the bones that move
        // it.
        if (weight != 0.0f) {
            bones[bone] = weight;
        }
    }
    return bones;
}

// Vertices 2c and 2c+1 form column c and get first = c / 2; quad c joins columns c and c+1, whose
// firsts differ by at most one.
TEST_F(SgSkinTest, PartitionsOfSixBonesMeetBothLimitsAndHoldEveryTriangle) {
    // A strip of 10 quads; vertex column c is weighted by bones c/2, c/2 + 1 and c/2 + 2 (mod 6),
    // so triangles reach up to five bones before the limits apply.
    const std::uint16_t columns = 11;
    std::vector<Triangle> triangles;
    for (std::uint16_t c = 0; c + 1 < columns; ++c) {
        const auto a = static_cast<std::uint16_t>(2 * c);
        triangles.push_back({a, static_cast<std::uint16_t>(a + 2), static_cast<std::uint16_t>(a + 3)});
        triangles.push_back({a, static_cast<std::uint16_t>(a + 3), static_cast<std::uint16_t>(a + 1)});
    }
    // After the limit of two bones per vertex, a vertex keeps bones first and first + 1; the
    // firsts run 0 to 5 over the 11 columns, and column 10 also keeps bone (5 + 1) % 6 = 0, so all
    // six bones stay in use, which no single partition of four can hold.
    Weights weights(6);
    for (std::uint16_t v = 0; v < 2 * columns; ++v) {
        const std::uint16_t first = static_cast<std::uint16_t>((v / 2) / 2);
        weights[first % 6].push_back({v, 0.6f});
        weights[(first + 1) % 6].push_back({v, 0.3f});
        weights[(first + 2) % 6].push_back({v, 0.1f});
    }
    SgPointer<SgTriShapeData> mesh = Mesh(2 * columns, triangles);
    SgPointer<SgSkinData> skin = Skin(weights);
    SgPointer<SgSkinPartition> partition = new SgSkinPartition;
    // The third argument caps the bones per partition (checked against boneCount below) and the
    // fourth the bones per vertex (checked against bonesPerVertex).
    ASSERT_TRUE(partition->BuildPartitions(*mesh, *skin, 4, 2));
    ASSERT_GE(partition->GetPartitionCount(), 2u);

    // A multiset counts duplicates, so a triangle placed in two partitions, or in none, makes the
    // final comparison fail.
    std::multiset<Triangle> seen;
    for (const SgSkinPartition::Partition& part : partition->GetPartitions()) {
        EXPECT_LE(part.boneCount, 4u);
        EXPECT_TRUE(std::is_sorted(part.bones.begin(), part.bones.end()));
        EXPECT_EQ(part.bonesPerVertex, 2u);
        // Each vertex has two slots against up to four partition bones, so each slot must name its
        // bone through boneIndices.
        EXPECT_TRUE(part.hasBoneIndices);
        for (std::uint32_t v = 0; v < part.vertexCount; ++v) {
            const auto bones = VertexBones(part, v);
            EXPECT_FALSE(bones.empty());
            float sum = 0.0f;
            for (const auto& [bone, weight] : bones) {
                EXPECT_TRUE(std::binary_search(part.bones.begin(), part.bones.end(), bone));
                sum += weight;
            }
            // With the 0.1 weight dropped, 0.6 and 0.3 become 0.6 / 0.9 ≈ 0.667 and 0.3 / 0.9 ≈
            // 0.333, which still sum to 1.
            EXPECT_NEAR(sum, 1.0f, 1e-5f);
        }
        for (std::uint32_t t = 0; t < part.triangleCount; ++t) {
            Triangle mapped{};
            for (int c = 0; c < 3; ++c) {
                // Partition triangles index partition-local vertices, and vertexMap turns them
                // back into mesh indices with the corner order kept.
                mapped[c] = part.vertexMap[part.triangles[3 * t + c]];
            }
            seen.insert(mapped);
        }
    }
    EXPECT_EQ(seen, std::multiset<Triangle>(triangles.begin(), triangles.end()));
}

// Vertex 0 has weights 0.5, 0.3 and 0.2 on bones 0, 1 and 2; keeping the two heaviest gives a sum
// of 0.8, so 0.5 / 0.8 = 0.625 and 0.3 / 0.8 = 0.375.
TEST_F(SgSkinTest, VertexLimitKeepsTheHeaviestWeightsRenormalised) {
    SgPointer<SgTriShapeData> mesh = Mesh(3, {{0, 1, 2}});
    SgPointer<SgSkinData> skin = Skin({{{0, 0.5f}, {1, 1.0f}, {2, 1.0f}}, {{0, 0.3f}}, {{0, 0.2f}}});
    SgPointer<SgSkinPartition> partition = new SgSkinPartition;
    ASSERT_TRUE(partition->BuildPartitions(*mesh, *skin, 4, 2));
    ASSERT_EQ(partition->GetPartitionCount(), 1u);
    const SgSkinPartition::Partition& part = partition->GetPartitions()[0];
    const auto bones = VertexBones(part, 0);  // mesh vertex 0 is met first
    ASSERT_EQ(bones.size(), 2u);
    EXPECT_FLOAT_EQ(bones.at(0), 0.625f);
    EXPECT_FLOAT_EQ(bones.at(1), 0.375f);
}

TEST_F(SgSkinTest, OverlappingSetsMergeWithinThePartitionLimit) {
    // Triangles with bones {1,2} and {2,3}; with P = V = 3 one partition holds all three bones
    // and every vertex carries a weight for each of them, zeros included.
    SgPointer<SgTriShapeData> mesh = Mesh(6, {{0, 1, 2}, {3, 4, 5}});
    // Vertex 2 is split between bones 1 and 2, and vertex 5 between bones 2 and 3; bone 0 weights
    // nothing, so it appears in no partition.
    SgPointer<SgSkinData> skin =
        Skin({{}, {{0, 1}, {1, 1}, {2, 0.5f}}, {{2, 0.5f}, {3, 1}, {4, 1}, {5, 0.5f}}, {{5, 0.5f}}});
    SgPointer<SgSkinPartition> partition = new SgSkinPartition;
    ASSERT_TRUE(partition->BuildPartitions(*mesh, *skin, 3, 3));
    ASSERT_EQ(partition->GetPartitionCount(), 1u);
    const SgSkinPartition::Partition& part = partition->GetPartitions()[0];
    EXPECT_EQ(part.bones, (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_FALSE(part.hasBoneIndices);
    EXPECT_EQ(part.bonesPerVertex, 3u);
    // Without bone indices every vertex carries a slot for each partition bone, so the weights
    // hold three per vertex, with zeros as padding.
    EXPECT_EQ(part.weights.size(), 3u * part.vertexCount);
}

// The only triangle needs bones 0 and 1, more than a partition limit of 1 allows; the failed
// second build must leave the single partition from the first build in place.
TEST_F(SgSkinTest, BuildFailsWhenTheLimitWouldStripAVertexAndKeepsThePartitions) {
    SgPointer<SgTriShapeData> mesh = Mesh(3, {{0, 1, 2}});
    SgPointer<SgSkinData> skin = Skin({{{0, 1}}, {{1, 1}, {2, 1}}});
    SgPointer<SgSkinPartition> partition = new SgSkinPartition;
    ASSERT_TRUE(partition->BuildPartitions(*mesh, *skin, 2, 2));
    EXPECT_FALSE(partition->BuildPartitions(*mesh, *skin, 1, 1));
    EXPECT_EQ(partition->GetPartitionCount(), 1u);
}

TEST_F(SgSkinTest, WeightsSummingToZeroStayFinite) {
    SgPointer<SgTriShapeData> mesh = Mesh(3, {{0, 1, 2}});
    // Vertex 0 has only zero weights, on bones 0 and 1, so its sum is 0 and renormalising it would
    // divide by zero.
    SgPointer<SgSkinData> skin = Skin({{{0, 0.0f}, {1, 1.0f}, {2, 1.0f}}, {{0, 0.0f}}});
    SgPointer<SgSkinPartition> partition = new SgSkinPartition;
    ASSERT_TRUE(partition->BuildPartitions(*mesh, *skin, 2, 2));
    for (const float weight : partition->GetPartitions()[0].weights) {
        EXPECT_TRUE(std::isfinite(weight));
    }
}

// A skin of one bone node (with a rotation, translation and scale) over a root at the origin.
struct OneBone {
    SgPointer<SgNode> root = new SgNode;
    SgNode* bone = new SgNode;
    SgPointer<SgSkinData> data = new SgSkinData;
    SgPointer<SgSkinInstance> skin;

    // Root is updated before the instance is made so that the bone's world transform is computed
    // when BoneTransform reads it; skinToBone moves a vertex down by 1 before the bone's own
    // transform applies.
    explicit OneBone(const std::vector<SgSkinData::VertexWeight>& weights) {
        SgMatrix3x3 rotation;
        rotation.MakeZRotation(0.5f);
        bone->SetLocalRotation(rotation);
        bone->SetLocalTranslation({1.0f, 2.0f, 3.0f});
        bone->SetLocalScale(2.0f);
        root->AttachChild(bone);
        root->Update(0.0f, false);
        SgSkinData::BoneData record;
        record.skinToBone.translation = {0.0f, -1.0f, 0.0f};
        record.weights = weights;
        data->Bones().push_back(record);
        skin = new SgSkinInstance(data, root, {bone});
    }
    // This is the full transform a vertex of weight 1 on the only bone (index 0) receives.
    SgXform BoneTransform() const { return bone->GetWorldTransform() * data->GetBones()[0].skinToBone; }
};

TEST_F(SgSkinTest, OneBoneDeformMatchesTheBoneTransform) {
    OneBone one({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}});
    const SgVector3 positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    const SgVector3 normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    SgVector3 outPositions[3];
    SgVector3 outNormals[3];
    // A stride equal to sizeof(SgVector3) means the outputs are packed with no gaps.
    one.skin->DeformVertices(positions, normals, 3, outPositions, outNormals, sizeof(SgVector3));
    const SgXform m = one.BoneTransform();
    for (int i = 0; i < 3; ++i) {
        const SgVector3 expected = m.TransformPoint(positions[i]);
        EXPECT_NEAR(outPositions[i].x, expected.x, 1e-5f) << i;
        EXPECT_NEAR(outPositions[i].y, expected.y, 1e-5f) << i;
        EXPECT_NEAR(outPositions[i].z, expected.z, 1e-5f) << i;
        // Normals are expected to turn by the rotation part alone, without translation or the
        // scale of 2, and are compared with a looser tolerance than positions.
        const SgVector3 normal = m.rotation * normals[i];
        EXPECT_NEAR(outNormals[i].x, normal.x, 5e-3f) << i;
        EXPECT_NEAR(outNormals[i].y, normal.y, 5e-3f) << i;
        EXPECT_NEAR(outNormals[i].z, normal.z, 5e-3f) << i;
    }
}

// Weights are applied as given: vertex 0 gets half of the full transform, and vertex 1, with no
// weight, comes out as zero.
TEST_F(SgSkinTest, WeightsAreNotRenormalisedAndInterleavedBytesStayUntouched) {
    // Vertex 0 has weight 0.5 in all, vertex 1 none, and a weight names vertex 7 of 2.
    OneBone one({{0, 0.5f}, {7, 1.0f}});
    const SgVector3 positions[] = {{1, 1, 1}, {2, 2, 2}};
    // Two vertices of six floats each: the position, then three floats that must stay as set.
    constexpr float kMark = 12345.0f;
    float buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), kMark);
    // With a stride of six floats, vertex 0 is written to floats 0 to 2 and vertex 1 to floats 6
    // to 8; floats 3 to 5 and 9 to 11 must keep kMark.
    auto* out = reinterpret_cast<SgVector3*>(buffer);
    // Null normal input and output give a positions-only deform.
    one.skin->DeformVertices(positions, nullptr, 2, out, nullptr, 6 * sizeof(float));
    const SgVector3 full = one.BoneTransform().TransformPoint(positions[0]);
    EXPECT_NEAR(buffer[0], 0.5f * full.x, 1e-5f);
    EXPECT_NEAR(buffer[1], 0.5f * full.y, 1e-5f);
    EXPECT_NEAR(buffer[2], 0.5f * full.z, 1e-5f);
    EXPECT_EQ(buffer[6], 0.0f);
    EXPECT_EQ(buffer[7], 0.0f);
    EXPECT_EQ(buffer[8], 0.0f);
    for (const int pad : {3, 4, 5, 9, 10, 11}) {
        EXPECT_EQ(buffer[pad], kMark) << pad;
    }
}

TEST_F(SgSkinTest, SkinnedBoundFollowsTheBones) {
    SgTriShape* shape = nullptr;
    SgPointer<SgNode> root = halvorn::samples::BuildSkinnedStrip(4, 2, shape);
    root->Update(0.0f, false);
    const SgSphereBound before = shape->GetModelBound();
    // Moving the node in child slot 1 of the root to x = 14 and updating again must give a larger
    // model bound, so the bound is recomputed from the skin on Update.
    static_cast<SgNode*>(root.Get())->GetAt(1)->SetLocalTranslation({14.0f, 0.0f, 0.0f});
    root->Update(0.0f, false);
    EXPECT_GT(shape->GetModelBound().radius, before.radius);
}

}  // namespace

}  // namespace sg_skin_test
