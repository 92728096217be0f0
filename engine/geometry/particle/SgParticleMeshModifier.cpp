/*
 * Gives each new particle in mesh particle data its own clone of a mesh chosen by generation, and
 * keeps the mesh list as stream links. Loading happens in two passes: LoadFromStream reads the
 * count and consumes the ids, keeping only the count. LinkFromStream later resolves that many
 * links, in order, into the list.
 */
#include "engine/geometry/particle/SgParticleMeshModifier.h"

#include <algorithm>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleMeshesData.h"
#include "engine/geometry/particle/SgParticleSystemController.h"

void SgParticleMeshModifier::InitializeParticle(SgParticleRecord& particle) {
    auto* data = SgDynamicCast<SgParticleMeshesData>(GetData());
    if (data != nullptr && !meshes_.empty()) {
        // Generations past the end of the list reuse the last mesh: with 3 meshes, generation 0
        // takes mesh 0 and generation 5 takes mesh 2.
        const std::size_t index = std::min<std::size_t>(particle.generation, meshes_.size() - 1);
        // A null entry leaves the slot's mesh unchanged.
        if (meshes_[index]) {
            // The clone is held by the smart pointer while SetMesh takes it.
            const SgPointer<SgObject> copy(meshes_[index]->Clone());
            data->SetMesh(particle.vertexIndex, static_cast<SgAVObject*>(copy.Get()));
        }
    }
    SgParticleModifier::InitializeParticle(particle);
}

SgObject* SgParticleMeshModifier::CreateClone() {
    auto* copy = new SgParticleMeshModifier;
    CopyMembersTo(copy);
    for (const SgPointer<SgAVObject>& mesh : meshes_) {
        // Null entries stay null, so the clone's list lines up index for index.
        copy->meshes_.emplace_back(mesh ? static_cast<SgAVObject*>(mesh->CreateClone()) : nullptr);
    }
    return copy;
}

void SgParticleMeshModifier::LoadFromStream(SgStream& stream) {
    SgParticleModifier::LoadFromStream(stream);
    loadedCount_ = 0;
    std::uint32_t count = 0;
    // The count is checked with CheckCount before any id is read; any failed read returns with
    // loadedCount_ still 0, so LinkFromStream resolves nothing.
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, 4)) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!stream.ReadLinkId()) {
            return;
        }
    }
    loadedCount_ = count;
}

void SgParticleMeshModifier::LinkFromStream(SgStream& stream) {
    SgParticleModifier::LinkFromStream(stream);
    // The list is replaced outright, sized to the count kept by LoadFromStream.
    meshes_.assign(loadedCount_, nullptr);
    for (std::uint32_t i = 0; i < loadedCount_; ++i) {
        meshes_[i] = stream.ResolveNextLink<SgAVObject>();
    }
}

bool SgParticleMeshModifier::RegisterForSave(SgStream& stream) {
    if (!SgParticleModifier::RegisterForSave(stream)) {
        return false;
    }
    for (const SgPointer<SgAVObject>& mesh : meshes_) {
        if (mesh) {
            mesh->RegisterForSave(stream);
        }
    }
    return true;
}

void SgParticleMeshModifier::SaveToStream(SgStream& stream) {
    SgParticleModifier::SaveToStream(stream);
    stream.WriteUInt32(static_cast<std::uint32_t>(meshes_.size()));
    for (const SgPointer<SgAVObject>& mesh : meshes_) {
        stream.WriteLinkId(mesh.Get());
    }
}

bool SgParticleMeshModifier::IsEqualTo(const SgObject* other) const {
    if (!SgParticleModifier::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgParticleMeshModifier*>(other);
    if (meshes_.size() != o->meshes_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < meshes_.size(); ++i) {
        if (!meshes_[i] || !o->meshes_[i]) {
            if (meshes_[i] || o->meshes_[i]) {
                return false;
            }
        } else if (!meshes_[i]->IsEqualTo(o->meshes_[i].Get())) {
            return false;
        }
    }
    return true;
}

void SgParticleMeshModifier::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleModifier::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_kMeshes.GetSize()", GetMeshCount()));
}
