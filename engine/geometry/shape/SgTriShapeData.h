#pragma once
// Model data of an indexed triangle list: three 16-bit vertex indices per triangle and optional
// groups of vertices that share a normal.

#include <memory>

#include "engine/geometry/shape/SgTriBasedGeomData.h"
#include "engine/geometry/shape/SgVertexRoutines.h"

class SgTriShapeData : public SgTriBasedGeomData {
    SG_DECLARE_CLASS(SgTriShapeData, SgTriBasedGeomData)

public:
    SgTriShapeData() = default;
    // Owns the arrays; the list holds 3 x triangleCount indices, each below the vertex count.
    SgTriShapeData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors, TexCoords texCoords,
                   std::uint16_t triangleCount, std::unique_ptr<std::uint16_t[]> triangleList);
    ~SgTriShapeData() override;

    std::uint32_t GetTriListLength() const { return triListLength_; }
    const std::uint16_t* GetTriList() const { return triList_.get(); }
    std::uint16_t GetSharedNormalGroupCount() const { return groupCount_; }
    const SgSharedNormalGroup* GetSharedNormalGroups() const { return groups_.get(); }
    // Replaces the groups: one per vertex (`count` entries) whose members share its normal.
    void SetSharedNormalGroups(std::unique_ptr<SgSharedNormalGroup[]> groups, std::uint16_t count);

    void GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                            std::uint16_t& i2) const override;
    // Smooth normals of the active triangles, normalised over the active vertices.
    void BuildVertexNormals() override;

    // Orders vertices a and b by the arrays that `flags` names (bit 0 positions, 1 normals, 2
    // colours, 3 texture coordinates), comparing raw bytes as unsigned; -1, 0 or 1.
    int CompareVertices(std::uint16_t a, std::uint16_t b, std::uint32_t flags) const;
    // Moves each vertex to map[old] (0xFFFFFFFF drops it) in new arrays of `newCount` vertices;
    // the triangle list is the caller's to renumber. A map entry at or beyond `newCount` drops
    // the vertex too.
    void RemapVertices(std::uint16_t newCount, const std::uint32_t* map);

    // The SgTriBasedGeomData record, the list length (u32) and indices, the group count (u16) and
    // each group's count (u16) and indices. The list must hold 3 indices per triangle, each below
    // the vertex count, and group members must be below the vertex count; otherwise the load
    // fails.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTriBasedGeomData test and equal lists (the groups are not compared).
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint32_t triListLength_ = 0;
    std::unique_ptr<std::uint16_t[]> triList_;
    std::unique_ptr<SgSharedNormalGroup[]> groups_;
    std::uint16_t groupCount_ = 0;
};

// The same with active vertex and triangle counts, so that only a prefix of the mesh is drawn.
class SgTriShapeDynamicData : public SgTriShapeData {
    SG_DECLARE_CLASS(SgTriShapeDynamicData, SgTriShapeData)

public:
    SgTriShapeDynamicData() = default;
    using SgTriShapeData::SgTriShapeData;

    // Stored as given.
    void SetActiveVertexCount(std::uint16_t count) override { activeVertices_ = count; }
    std::uint16_t GetActiveVertexCount() const override { return activeVertices_; }
    void SetActiveTriangleCount(std::uint16_t count) override { activeTriangles_ = count; }
    std::uint16_t GetActiveTriangleCount() const override { return activeTriangles_; }

    // The SgTriShapeData record, then the active vertex and triangle counts (u16 each).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint16_t activeVertices_ = 0;
    std::uint16_t activeTriangles_ = 0;
};
