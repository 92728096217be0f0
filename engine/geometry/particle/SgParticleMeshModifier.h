#pragma once
// Gives each new particle of mesh particle data a copy of a mesh chosen by its generation.

#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/geometry/particle/SgParticleModifier.h"

class SgParticleMeshModifier : public SgParticleModifier {
    SG_DECLARE_CLASS(SgParticleMeshModifier, SgParticleModifier)

public:
    SgParticleMeshModifier() = default;

    std::uint32_t GetMeshCount() const { return static_cast<std::uint32_t>(meshes_.size()); }
    SgAVObject* GetMesh(std::uint32_t index) const { return index < meshes_.size() ? meshes_[index].Get() : nullptr; }
    void AddMesh(SgAVObject* mesh) { meshes_.emplace_back(mesh); }

    // With SgParticleMeshesData: a clone of mesh min(generation, last) becomes the mesh of the
    // particle's slot. Nothing without meshes.
    void InitializeParticle(SgParticleRecord& particle) override;

    // Clones take clones of the meshes.
    SgObject* CreateClone() override;
    // The modifier record, then the mesh count (u32) and that many mesh link ids.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // Meshes pairwise (null on both sides counts as equal).
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint32_t loadedCount_ = 0;
    std::vector<SgPointer<SgAVObject>> meshes_;
};
