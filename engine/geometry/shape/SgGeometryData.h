#pragma once
// The shared vertex store behind drawable shapes: positions, normals, colours and texture-coordinate
// sets with a bounding sphere, a process-unique id and a revision that tells renderers when the
// arrays changed. Shapes hold it by counted reference; clones share it.

#include <cstdint>
#include <memory>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgObject.h"
#include "engine/geometry/shape/SgTexCoord.h"

class SgGeometryData : public SgObject {
    SG_DECLARE_CLASS(SgGeometryData, SgObject)

public:
    using Vectors = std::unique_ptr<SgVector3[]>;
    using Colors = std::unique_ptr<SgRGBA[]>;
    using TexCoords = std::unique_ptr<SgTexCoord[]>;

    // Zero counts, no arrays, zero bound (the stream's create path).
    SgGeometryData();
    // Owns the arrays (each may be null). One texture set when coordinates are given; the bound is
    // computed from the vertices.
    SgGeometryData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors, TexCoords texCoords);
    // Tells every renderer to drop what it packed from this data, then frees the arrays.
    ~SgGeometryData() override;

    std::uint16_t GetVertexCount() const { return vertexCount_; }
    std::uint16_t GetTextureSets() const { return textureSets_; }
    const SgSphereBound& GetBound() const { return bound_; }
    void SetBound(const SgSphereBound& bound) { bound_ = bound; }
    SgVector3* GetVertices() const { return vertices_.get(); }
    SgVector3* GetNormals() const { return normals_.get(); }
    SgRGBA* GetColors() const { return colors_.get(); }
    // Every set, set after set: set k of vertex v is at k * vertex count + v.
    SgTexCoord* GetTextures() const { return texCoords_.get(); }
    // The coordinates of one set; null without coordinates or for a set not below the set count.
    SgTexCoord* TexCoordsOfSet(std::uint16_t set) const;

    // Replaces the arrays: each old array that is not the new one is freed, and the new ones
    // (allocated with new[]) are owned from then on; a pointer equal to the held array keeps it.
    // One texture set when coordinates are given, else none. The bound is recomputed from the new
    // vertices (zero without vertices).
    void ReplaceArrays(std::uint16_t vertexCount, SgVector3* vertices, SgVector3* normals, SgRGBA* colors,
                       SgTexCoord* texCoords);
    // Sets the texture-set count for a coordinate array holding that many sets.
    void SetTextureSets(std::uint16_t sets) { textureSets_ = sets; }
    // Allocates the normal array when missing; with `clear`, fills it with zeros.
    void AllocateNormals(bool clear);

    // Unique within the run; never 0.
    std::uint32_t GetUniqueId() const { return uniqueId_; }
    // 0 until the arrays change after creation.
    std::uint16_t GetRevision() const { return revision_; }
    // Marks the arrays changed: a wrap to 0 becomes 1.
    void IncrementRevision();

    // --- Active part (what is drawn) ---
    // No effect here.
    virtual void SetActiveVertexCount(std::uint16_t count) {}
    // The vertex count here.
    virtual std::uint16_t GetActiveVertexCount() const { return vertexCount_; }
    // Rebuilds the normal array from the vertices; no effect here.
    virtual void BuildVertexNormals() {}

    // --- Engine object operations ---
    // Record after the SgObject part: vertex count (u16); vertices presence (u32) and data; normals
    // presence and data; bound; colours presence and data; texture-set count (u16); coordinates
    // presence and data. The bound is kept as stored.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    void ComputeBound();

    std::uint16_t vertexCount_ = 0;
    std::uint16_t textureSets_ = 0;
    SgSphereBound bound_;
    Vectors vertices_;
    Vectors normals_;
    Colors colors_;
    TexCoords texCoords_;
    std::uint32_t uniqueId_;
    std::uint16_t revision_ = 0;
};
