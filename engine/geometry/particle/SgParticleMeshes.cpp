/*
 * Draws a particle system through the data's mesh node. Each update places the per-particle
 * meshes, gives the node this object's world transform, updates it, and takes its world bound as
 * this object's own. Property and effect passes go to the base and then to the node, drawing goes
 * to the node only, and without data or a node the base bound is used.
 */
#include "engine/geometry/particle/SgParticleMeshes.h"

#include "engine/core/scene/SgCamera.h"

void SgParticleMeshes::UpdateDownward(float time, bool updateControllers) {
    // The time and flag are kept before the world transform step, which passes them on to the mesh
    // node.
    lastTime_ = time;
    lastUpdateControllers_ = updateControllers;
    if (updateControllers) {
        UpdateControllers(time);
    }
    ComputeWorldTransform();
    UpdateWorldBound();
}

void SgParticleMeshes::ComputeWorldTransform() {
    SgRotatingParticles::ComputeWorldTransform();
    SgParticleMeshesData* data = GetMeshesData();
    if (data == nullptr || data->GetMeshNode() == nullptr) {
        return;
    }
    data->UpdateMeshTransforms();
    SgNode* node = data->GetMeshNode();
    node->SetLocalRotation(GetWorldRotation());
    node->SetLocalTranslation(GetWorldTranslation());
    // A negative world scale becomes 0 for the node.
    node->SetLocalScale(GetWorldScale() < 0.0f ? 0.0f : GetWorldScale());
    node->UpdateDownward(lastTime_, lastUpdateControllers_);
    // Changed meshes get properties and effects rebuilt once; clearing the flag keeps later
    // updates from repeating it.
    if (data->GetMeshesChanged()) {
        node->UpdateProperties();
        node->UpdateEffects();
        data->ClearMeshesChanged();
    }
}

void SgParticleMeshes::UpdateWorldBound() {
    const SgParticleMeshesData* data = GetMeshesData();
    if (data == nullptr || data->GetMeshNode() == nullptr) {
        SgRotatingParticles::UpdateWorldBound();
        return;
    }
    // The node's bound is current here because ComputeWorldTransform updated the node first in
    // UpdateDownward.
    WorldBound() = data->GetMeshNode()->GetWorldBound();
}

void SgParticleMeshes::UpdatePropertiesDownward(SgPropertyBundle* state) {
    SgRotatingParticles::UpdatePropertiesDownward(state);
    if (const SgParticleMeshesData* data = GetMeshesData(); data != nullptr && data->GetMeshNode() != nullptr) {
        data->GetMeshNode()->UpdatePropertiesDownward(state);
    }
}

void SgParticleMeshes::UpdateEffectsDownward(SgEffectState* state) {
    SgRotatingParticles::UpdateEffectsDownward(state);
    if (const SgParticleMeshesData* data = GetMeshesData(); data != nullptr && data->GetMeshNode() != nullptr) {
        data->GetMeshNode()->UpdateEffectsDownward(state);
    }
}

void SgParticleMeshes::DrawShape(SgCamera& camera) {
    if (const SgParticleMeshesData* data = GetMeshesData(); data != nullptr && data->GetMeshNode() != nullptr) {
        data->GetMeshNode()->OnVisible(camera);
    }
}

SgObject* SgParticleMeshes::CreateClone() {
    auto* copy = new SgParticleMeshes;
    CopyMembersTo(copy);
    copy->lastTime_ = lastTime_;
    copy->lastUpdateControllers_ = lastUpdateControllers_;
    return copy;
}

void SgParticleMeshes::AddViewerStrings(SgViewerStrings& lines) const {
    SgRotatingParticles::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
