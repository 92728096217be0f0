/*
 * Builds particle data that always carries a normal array, and clones it deeply, so that the copy
 * owns separate vertex, colour and normal arrays.
 */
#include "engine/geometry/particle/SgAutoNormalParticlesData.h"

#include <algorithm>

SgAutoNormalParticlesData::SgAutoNormalParticlesData(std::uint16_t vertexCount, Vectors vertices, Colors colors)
    : SgParticlesData(vertexCount, std::move(vertices), nullptr, std::move(colors)) {
    AllocateNormals(false);
}

SgParticlesData* SgAutoNormalParticlesData::CopyParticleData() const {
    const std::uint16_t n = GetVertexCount();
    Vectors vertices;
    if (GetVertices() != nullptr) {
        vertices = std::make_unique<SgVector3[]>(n);
        std::copy_n(GetVertices(), n, vertices.get());
    }
    Colors colors;
    if (GetColors() != nullptr) {
        colors = std::make_unique<SgRGBA[]>(n);
        std::copy_n(GetColors(), n, colors.get());
    }
    // The constructor gives the copy its own normal array, so the source normals are copied
    // straight into it; absent vertex or colour arrays stay null in the copy.
    auto* copy = new SgAutoNormalParticlesData(n, std::move(vertices), std::move(colors));
    if (GetNormals() != nullptr) {
        // Copies n entries into the array the constructor allocated for the same vertex count.
        std::copy_n(GetNormals(), n, copy->GetNormals());
    }
    CopyParticleFieldsTo(copy);
    return copy;
}
