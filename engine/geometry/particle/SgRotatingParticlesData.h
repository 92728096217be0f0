#pragma once
// Particle data with a rotation (quaternion) per particle slot.

#include "engine/core/math/SgQuat.h"
#include "engine/geometry/particle/SgParticlesData.h"

class SgRotatingParticlesData : public SgParticlesData {
    SG_DECLARE_CLASS(SgRotatingParticlesData, SgParticlesData)

public:
    using Rotations = std::unique_ptr<SgQuat[]>;

    SgRotatingParticlesData() = default;
    // The SgParticlesData constructor and an array of vertex-count identity rotations.
    SgRotatingParticlesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors);

    SgQuat* GetRotations() const { return rotations_.get(); }
    // Frees the old rotations and adopts `rotations` (vertex-count entries, or null).
    void SetRotations(Rotations rotations) { rotations_ = std::move(rotations); }

    // The last active rotation moves too.
    void RemoveParticle(std::uint16_t index) override;
    SgParticlesData* CopyParticleData() const override;

    // The SgParticlesData record, a rotations-present word (u32) and, when present, vertex-count
    // quaternions (w, x, y, z). A record without rotations gets identity rotations.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // The SgParticlesData fields and a copy of the rotations.
    void CopyRotatingFieldsTo(SgRotatingParticlesData* copy) const;

private:
    Rotations rotations_;
};
