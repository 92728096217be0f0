// The bulk vertex loops: both transform variants, table normalisation, normal builders and the
// strip walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/geometry/shape/SgTriStripData.h"
#include "engine/geometry/shape/SgTriStripsData.h"
#include "engine/geometry/shape/SgTrianglesData.h"
#include "engine/geometry/shape/SgVertexRoutines.h"
#include "tests/support/EngineTest.h"

namespace sg_vertex_routines_test {

namespace {

using halvorn::test::EngineTest;

// No class registration: these tests call the routines and construct data directly.
class SgVertexRoutinesTest : public EngineTest {};

TEST_F(SgVertexRoutinesTest, FastAndGenericTransformsAgree) {
    SgXform xform;
    // The axis (0, 0.6, 0.8) already has unit length.
    xform.rotation.MakeRotationAboutVector(0.7f, SgVector3(0.0f, 0.6f, 0.8f));
    xform.translation = {1.0f, -2.0f, 3.0f};
    xform.scale = 1.5f;
    std::vector<SgVector3> source(7);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = {static_cast<float>(i), 1.0f - static_cast<float>(i), 0.5f * static_cast<float>(i)};
    }
    using Routine = decltype(&SgTransformPointsGeneric);
    const std::array<std::array<Routine, 2>, 2> pairs = {
        {{&SgTransformPointsGeneric, &SgTransformPointsFast}, {&SgTransformVectorsGeneric, &SgTransformVectorsFast}}};
    for (const auto& pair : pairs) {
        std::vector<SgVector3> a(7);
        std::vector<SgVector3> b(7);
        pair[0](7, source.data(), a.data(), xform);
        pair[1](7, source.data(), b.data(), xform);
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].x, b[i].x, 1e-4f);
            EXPECT_NEAR(a[i].y, b[i].y, 1e-4f);
            EXPECT_NEAR(a[i].z, b[i].z, 1e-4f);
        }
    }
    const SgVector3 expected = xform.TransformPoint(source[3]);
    std::vector<SgVector3> out(7);
    SgTransformPoints(7, source.data(), out.data(), xform);
    // The dispatching entry point must match the transform's own TransformPoint, here on point 3.
    EXPECT_NEAR(out[3].x, expected.x, 1e-4f);
    // A count of 0 writes nothing.
    SgVector3 untouched{9, 9, 9};
    SgTransformPointsFast(0, source.data(), &untouched, xform);
    EXPECT_EQ(untouched, SgVector3(9, 9, 9));
}

TEST_F(SgVertexRoutinesTest, TableNormalisationKeepsZeroAndComesNearUnitLength) {
    std::vector<SgVector3> vectors = {{0, 0, 0}, {3, 4, 0}, {0, 0, 1}, {1e-3f, 2e-3f, 0}, {-7, 1, 2}};
    // A stride of sizeof(SgVector3) walks the tightly packed vector array.
    SgNormalizeVectors(vectors.data(), static_cast<std::uint32_t>(vectors.size()), sizeof(SgVector3));
    EXPECT_EQ(vectors[0], SgVector3());
    for (std::size_t i = 1; i < vectors.size(); ++i) {
        // Table-based normalisation is approximate, within 0.004 of unit length, e.g. for (3, 4,
        // 0) of length 5 and for the tiny (1e-3, 2e-3, 0).
        EXPECT_NEAR(SgVec3::Length(vectors[i]), 1.0f, 0.004f) << i;
    }
}

TEST_F(SgVertexRoutinesTest, DegenerateTriangleAddsNothingToTheNormals) {
    const SgVector3 vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    // The second triangle, (3, 3, 1), repeats a vertex and so has zero area.
    const std::uint16_t triangles[] = {0, 1, 2, 3, 3, 1};
    SgVector3 normals[4];
    SgBuildTriangleListNormals(vertices, 4, normals, triangles, 2, nullptr, 0, 4);
    // The first face (0,0,0), (1,0,0), (0,1,0) has its normal along +z.
    EXPECT_NEAR(normals[0].z, 1.0f, 0.004f);
    // Vertex 3 appears only in the degenerate face, so its normal stays zero.
    EXPECT_EQ(normals[3], SgVector3());
    // Vertex 1 gets only the first face's normal.
    EXPECT_NEAR(normals[1].z, 1.0f, 0.004f);
}

TEST_F(SgVertexRoutinesTest, StripActiveCountsFollowTheirRules) {
    SgPointer<SgTriStripData> strip =
        new SgTriStripData(6, std::make_unique<SgVector3[]>(6), nullptr, nullptr, nullptr, 4);
    // Fewer than three vertices make no triangle, and the active vertex count drops to 0.
    strip->SetActiveVertexCount(2);
    EXPECT_EQ(strip->GetActiveTriangleCount(), 0u);
    EXPECT_EQ(strip->GetActiveVertexCount(), 0u);
    strip->SetActiveVertexCount(6);
    // A strip of 6 vertices has 6 − 2 = 4 triangles.
    EXPECT_EQ(strip->GetActiveTriangleCount(), 4u);
    SgPointer<SgTrianglesData> list =
        new SgTrianglesData(9, std::make_unique<SgVector3[]>(9), nullptr, nullptr, nullptr, 3);
    list->SetActiveVertexCount(7);
    // A list with 7 active vertices keeps 7 / 3 = 2 whole triangles and trims to 2 × 3 = 6
    // vertices.
    EXPECT_EQ(list->GetActiveTriangleCount(), 2u);
    EXPECT_EQ(list->GetActiveVertexCount(), 6u);
}

// Copies the values into an owned array, the form the strips data constructor takes for lengths
// and indices.
std::unique_ptr<std::uint16_t[]> U16s(std::initializer_list<std::uint16_t> values) {
    auto array = std::make_unique<std::uint16_t[]>(values.size());
    std::copy(values.begin(), values.end(), array.get());
    return array;
}

TEST_F(SgVertexRoutinesTest, StripWalkGivesTheSameTrianglesInAnyOrder) {
    // Strips of 5, 2 and 4 indices: 3 + 0 + 2 triangles.
    SgPointer<SgTriStripsData> data =
        new SgTriStripsData(8, std::make_unique<SgVector3[]>(8), nullptr, nullptr, nullptr, 5, 3, U16s({5, 2, 4}),
                            U16s({0, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7}));
    SgPointer<SgTriStripsData> other = new SgTriStripsData(3, std::make_unique<SgVector3[]>(3), nullptr, nullptr,
                                                           nullptr, 1, 1, U16s({3}), U16s({0, 1, 2}));
    using Triangle = std::array<std::uint16_t, 3>;
    // Strip 0, 1, 2, 3, 4 gives three triangles with every second one's first two indices swapped;
    // strip 4, 5, 6, 7 gives (4, 5, 6) and (6, 5, 7).
    const std::vector<Triangle> expected = {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 5, 6}, {6, 5, 7}};
    const auto get = [](const SgTriStripsData& d, std::uint16_t i) {
        Triangle t{};
        d.GetTriangleIndices(i, t[0], t[1], t[2]);
        return t;
    };
    for (std::uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(get(*data, i), expected[i]) << i;
    }
    // The order repeats 2 and 3, and the fixed seed 7 keeps the shuffle the same on every run.
    std::vector<std::uint16_t> order = {3, 0, 4, 1, 2, 2, 3};
    std::mt19937 random(7);
    std::shuffle(order.begin(), order.end(), random);
    for (std::uint16_t i : order) {
        EXPECT_EQ(get(*data, i), expected[i]) << i;
        // A query on another object in between resets the walk.
        EXPECT_EQ(get(*other, 0), (Triangle{0, 1, 2}));
    }
}

}  // namespace

}  // namespace sg_vertex_routines_test
