#pragma once
// Model data of a particle system: one vertex per particle slot, of which the first "active"
// ones are live, with a per-slot size factor and the particle radius handed to the renderer.
// Removing a particle moves the last active slot into its place, so removal is constant time and
// the arrays never change size while a system runs.

#include <memory>

#include "engine/geometry/shape/SgTriBasedGeomData.h"

class SgParticlesData : public SgTriBasedGeomData {
    SG_DECLARE_CLASS(SgParticlesData, SgTriBasedGeomData)

public:
    using Sizes = std::unique_ptr<float[]>;

    // No vertices, active count 0, radius 1, no sizes (the stream's create path).
    SgParticlesData() = default;
    // Owns the arrays (normals and colours may be null); every slot active, radius 1, every size 1.
    // Particle i is the degenerate triangle i, so the triangle count is the vertex count.
    SgParticlesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors);

    float GetRadius() const { return radius_; }
    void SetRadius(float radius) { radius_ = radius; }
    float* GetSizes() const { return sizes_.get(); }
    // Frees the old sizes and adopts `sizes` (vertex-count entries, or null).
    void SetSizes(Sizes sizes) { sizes_ = std::move(sizes); }

    // Active := min(count, vertex count).
    void SetActiveVertexCount(std::uint16_t count) override;
    std::uint16_t GetActiveVertexCount() const override { return active_; }
    // Triangle i of a particle system is particle i: all three corners are vertex i.
    void GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                            std::uint16_t& i2) const override;
    // Removes the particle in slot `index`: the last active slot's position, colour, normal and
    // size move into it (nothing moves when it is the last), and the active count drops by one.
    // Nothing for an index at or beyond the active count.
    virtual void RemoveParticle(std::uint16_t index);

    // A new data object of this class holding copies of positions, normals, colours, sizes (and
    // what the derived classes add), the radius, the active count and the bound. A cloned particle
    // system writes into its own copy.
    virtual SgParticlesData* CopyParticleData() const;

    // The SgTriBasedGeomData record, then radius (float), active count (u16), a sizes-present word
    // (u32) and, when present, vertex-count floats. An active count above the vertex count fails
    // the load; a record without sizes gets every size 1.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The base test, radius, active count, and sizes both absent or both present and equal.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // Copies this object's particle fields and arrays into `copy`, made with the same vertex count.
    void CopyParticleFieldsTo(SgParticlesData* copy) const;

private:
    float radius_ = 1.0f;
    std::uint16_t active_ = 0;
    Sizes sizes_;
};
