#pragma once
// Model data of several indexed triangle strips whose index lists are stored end to end; a strip
// of length L has L - 2 triangles.

#include <memory>

#include "engine/geometry/shape/SgTriBasedGeomData.h"

class SgTriStripsData : public SgTriBasedGeomData {
    SG_DECLARE_CLASS(SgTriStripsData, SgTriBasedGeomData)

public:
    SgTriStripsData() = default;
    // Owns the arrays; the triangle count is the sum of (length - 2) over the strips.
    SgTriStripsData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors, TexCoords texCoords,
                    std::uint16_t triangleCount, std::uint16_t stripCount, std::unique_ptr<std::uint16_t[]> lengths,
                    std::unique_ptr<std::uint16_t[]> lists);
    ~SgTriStripsData() override;

    std::uint16_t GetStripCount() const { return stripCount_; }
    const std::uint16_t* GetStripLengths() const { return lengths_.get(); }
    const std::uint16_t* GetStripLists() const { return lists_.get(); }

    // Through one program-wide walk that remembers the last triangle asked, so that asking the
    // triangles in order costs constant time each; odd triangles of a strip swap their first two
    // indices. Main thread only.
    void GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                            std::uint16_t& i2) const override;
    // Normals from the faces of all strips.
    void BuildVertexNormals() override;

    // The SgTriBasedGeomData record, the strip count (u16) and, when non-zero, the lengths and
    // the lists. Strip lengths below 2, lengths whose triangles do not add up to the triangle
    // count and indices beyond the vertices fail the load.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint32_t ListLength() const;

    std::uint16_t stripCount_ = 0;
    std::unique_ptr<std::uint16_t[]> lengths_;
    std::unique_ptr<std::uint16_t[]> lists_;
};
