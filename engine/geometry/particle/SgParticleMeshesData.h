#pragma once
// Particle data whose particles are drawn as meshes: the child of the mesh node at index i is the
// mesh of particle slot i, placed at the slot's position, rotation and size.

#include "engine/core/scene/SgNode.h"
#include "engine/geometry/particle/SgRotatingParticlesData.h"

class SgParticleMeshesData : public SgRotatingParticlesData {
    SG_DECLARE_CLASS(SgParticleMeshesData, SgRotatingParticlesData)

public:
    // An empty mesh node.
    SgParticleMeshesData();
    SgParticleMeshesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors);

    SgNode* GetMeshNode() const { return node_.Get(); }
    // Puts `mesh` at `index` of the node (the mesh there before is released) and marks the meshes
    // changed.
    void SetMesh(std::uint16_t index, SgAVObject* mesh);
    bool GetMeshesChanged() const { return meshesChanged_; }
    void ClearMeshesChanged() { meshesChanged_ = false; }
    // Places every active slot's mesh: translation = position, rotation = the slot's rotation,
    // scale = size x radius (at least 0).
    void UpdateMeshTransforms();

    // The meshes of the slots from `count` up to the active count are released first.
    void SetActiveVertexCount(std::uint16_t count) override;
    // The last active mesh moves into the slot too.
    void RemoveParticle(std::uint16_t index) override;
    // The mesh node's children are cloned one by one.
    SgParticlesData* CopyParticleData() const override;

    // The SgRotatingParticlesData record, then the mesh node's link id.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The base test and equal mesh nodes (both absent counts as equal).
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgPointer<SgNode> node_;
    bool meshesChanged_ = false;
};
