#pragma once
// Scene-file records of the geometry classes, written field by field in file order for the byte
// fixtures of the geometry tests.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tests/engine/core/scene/SceneGraphRecords.h"
#include "tests/support/SceneBytes.h"

namespace halvorn::test {

// The geometry-data part of a record: the arrays are written when present.
struct GeomDataRecord {
    std::uint16_t vertexCount = 0;
    std::optional<std::vector<float>> vertices;  // 3 per vertex
    std::optional<std::vector<float>> normals;
    std::array<float, 4> bound = {0.0f, 0.0f, 0.0f, 0.0f};
    std::optional<std::vector<float>> colors;  // 4 per vertex
    std::uint16_t textureSets = 0;
    std::optional<std::vector<float>> texCoords;  // 2 per vertex per set
};

inline void WriteFloats(SceneBytes& b, const std::optional<std::vector<float>>& values) {
    b.U32(values ? 1 : 0);
    if (values) {
        for (float v : *values) {
            b.F32(v);
        }
    }
}

// Class name, then the geometry-data fields.
inline SceneBytes& WriteGeomData(SceneBytes& b, std::string_view className, const GeomDataRecord& r) {
    b.String(className);
    b.U16(r.vertexCount);
    WriteFloats(b, r.vertices);
    WriteFloats(b, r.normals);
    for (float v : r.bound) {
        b.F32(v);
    }
    WriteFloats(b, r.colors);
    b.U16(r.textureSets);
    WriteFloats(b, r.texCoords);
    return b;
}

// A shape record: the scene-graph object part, the data's and the skin instance's link ids.
inline SceneBytes& WriteShape(SceneBytes& b, std::string_view className, const AVRecord& r, std::uint32_t data,
                              std::uint32_t skin = SceneBytes::kNone) {
    WriteAVRecord(b, className, r);
    return b.U32(data).U32(skin);
}

inline SceneBytes& WriteU16s(SceneBytes& b, const std::vector<std::uint16_t>& values) {
    for (std::uint16_t v : values) {
        b.U16(v);
    }
    return b;
}

// Three vertices of one triangle in the z = 0 plane, with the bound the writer computes.
inline GeomDataRecord TriangleData() {
    GeomDataRecord r;
    r.vertexCount = 3;
    r.vertices = std::vector<float>{0, 0, 0, 2, 0, 0, 0, 2, 0};
    r.bound = {1.0f, 1.0f, 0.0f, 1.41421354f};
    return r;
}

}  // namespace halvorn::test
