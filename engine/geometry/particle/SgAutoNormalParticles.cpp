/*
 * Before drawing, overwrites the normal of each active particle with the negated camera direction,
 * so all of them face the viewer; cloning and the viewer text add only the class itself.
 */
#include "engine/geometry/particle/SgAutoNormalParticles.h"

#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"

void SgAutoNormalParticles::DrawShape(SgCamera& camera) {
    // Data without a normal array is drawn as it is, with no normals written.
    if (SgParticlesData* data = GetParticlesData(); data != nullptr && data->GetNormals() != nullptr) {
        const SgVector3 facing = -camera.GetWorldDirection();
        SgVector3* normals = data->GetNormals();
        // Only the active vertices are written; entries past the active count keep their old
        // values.
        for (std::uint16_t i = 0; i < data->GetActiveVertexCount(); ++i) {
            normals[i] = facing;
        }
    }
    DrawParticles(camera);
}

SgObject* SgAutoNormalParticles::CreateClone() {
    auto* copy = new SgAutoNormalParticles;
    CopyMembersTo(copy);
    return copy;
}

void SgAutoNormalParticles::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticles::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
