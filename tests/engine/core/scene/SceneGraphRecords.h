#pragma once
// Scene-file records of the scene-graph classes, written field by field in file order for the
// byte fixtures of the scene-graph tests.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/SceneBytes.h"

namespace halvorn::test {

// The fields of the scene-graph object's part of a record, set in a chain:
// AVRecord("root").Translation(1, 2, 3).Properties({1}).
struct AVRecord {
    explicit AVRecord(std::string_view objectName = {}) : name(objectName) {}
    AVRecord& Flags(std::uint16_t value) {
        flags = value;
        return *this;
    }
    AVRecord& Translation(float x, float y, float z) {
        translation = {x, y, z};
        return *this;
    }
    AVRecord& Rotation(const std::array<float, 9>& rows) {
        rotation = rows;
        return *this;
    }
    AVRecord& Scale(float value) {
        scale = value;
        return *this;
    }
    AVRecord& Velocity(float x, float y, float z) {
        velocity = {x, y, z};
        return *this;
    }
    AVRecord& Properties(std::vector<std::uint32_t> ids) {
        properties = std::move(ids);
        return *this;
    }
    // The bounding-volume presence word; the volume's own record is the caller's to write.
    AVRecord& VolumePresence(std::uint32_t value) {
        volumePresence = value;
        return *this;
    }

    std::string_view name;         // empty: no name
    std::uint16_t flags = 0x000C;  // has-bound flag and propagation mode USE_OBBS
    std::array<float, 3> translation = {0.0f, 0.0f, 0.0f};
    std::array<float, 9> rotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};  // row by row
    float scale = 1.0f;
    std::array<float, 3> velocity = {0.0f, 0.0f, 0.0f};
    std::vector<std::uint32_t> properties;
    std::uint32_t volumePresence = 0;
};

// Class name, named-object part (name, no extra data, no controller) and scene-graph object part.
inline SceneBytes& WriteAVRecord(SceneBytes& b, std::string_view className, const AVRecord& r) {
    b.ObjectHead(className, r.name);
    b.U16(r.flags);
    for (float v : r.translation) {
        b.F32(v);
    }
    for (float v : r.rotation) {
        b.F32(v);
    }
    b.F32(r.scale);
    for (float v : r.velocity) {
        b.F32(v);
    }
    b.U32(static_cast<std::uint32_t>(r.properties.size()));
    for (std::uint32_t id : r.properties) {
        b.U32(id);
    }
    return b.U32(r.volumePresence);
}

// A node record: the scene-graph object part, the child ids (kNone for an empty slot), the effect
// ids.
inline SceneBytes& WriteNodeRecord(SceneBytes& b, const AVRecord& r, const std::vector<std::uint32_t>& children,
                                   const std::vector<std::uint32_t>& effects = {}) {
    WriteAVRecord(b, "SgNode", r);
    b.U32(static_cast<std::uint32_t>(children.size()));
    for (std::uint32_t id : children) {
        b.U32(id);
    }
    b.U32(static_cast<std::uint32_t>(effects.size()));
    for (std::uint32_t id : effects) {
        b.U32(id);
    }
    return b;
}

// A property record whose kind adds nothing to the property part (dither, shade, ...).
inline SceneBytes& WritePlainPropertyRecord(SceneBytes& b, std::string_view className, std::uint16_t flags,
                                            std::string_view name = {}) {
    return b.ObjectHead(className, name).U16(flags);
}

// An ambient light record: the scene-graph object part, the affected-node words, dimmer and the
// three colours.
inline SceneBytes& WriteAmbientLightRecord(SceneBytes& b, const AVRecord& r, const std::vector<std::uint32_t>& nodes,
                                           float dimmer = 1.0f) {
    WriteAVRecord(b, "SgAmbientLight", r);
    b.U32(static_cast<std::uint32_t>(nodes.size()));
    for (std::uint32_t id : nodes) {
        b.U32(id);
    }
    b.F32(dimmer);
    for (int i = 0; i < 9; ++i) {
        b.F32(1.0f);
    }
    return b;
}

// The top-level list.
inline SceneBytes& WriteTopLevel(SceneBytes& b, const std::vector<std::uint32_t>& ids) {
    b.U32(static_cast<std::uint32_t>(ids.size()));
    for (std::uint32_t id : ids) {
        b.U32(id);
    }
    return b;
}

}  // namespace halvorn::test
