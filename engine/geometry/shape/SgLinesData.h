#pragma once
// Model data of a polyline shape: the geometry arrays and one flag byte per vertex, whose meaning
// is the renderer's lines draw; the data only stores, streams and compares them.

#include <memory>

#include "engine/geometry/shape/SgGeometryData.h"

class SgLinesData : public SgGeometryData {
    SG_DECLARE_CLASS(SgLinesData, SgGeometryData)

public:
    SgLinesData() = default;
    // Owns the arrays; `flags` holds one byte per vertex or is null.
    SgLinesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors, TexCoords texCoords,
                std::unique_ptr<std::uint8_t[]> flags);
    ~SgLinesData() override;

    const std::uint8_t* GetFlags() const { return flags_.get(); }

    // The SgGeometryData record, then the flags (vertex-count bytes).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgGeometryData test; flags both absent, or both present and equal.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::unique_ptr<std::uint8_t[]> flags_;
};
