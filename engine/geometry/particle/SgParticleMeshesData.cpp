/*
 * Keeps a mesh node beside rotating particle data so that each particle slot can be drawn as a
 * mesh, with slot i's mesh held as child i of the node. Edits that drop or move slots (shrinking
 * the active count, removing a particle by moving the last slot into the gap) apply the same moves
 * to the node's children before the base data changes. Removal and SetMesh raise the
 * meshes-changed flag, which callers read and clear. UpdateMeshTransforms copies each active
 * slot's position, rotation and size into its child. Copy, stream and equality code carry the node
 * along with the base part.
 */
#include "engine/geometry/particle/SgParticleMeshesData.h"

#include <algorithm>

#include "engine/core/object/SgStream.h"

namespace {

// Copies `count` elements into a new owned array so a copied particle data gets arrays of its own.
// A null source gives null, so an array the data lacks (normals, colors) is still absent in the
// copy. A count of 0 with a non-null source gives an empty array.
template <class T>
std::unique_ptr<T[]> CopyMeshArray(const T* source, std::uint16_t count) {
    if (source == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<T[]>(count);
    std::copy_n(source, count, copy.get());
    return copy;
}

}  // namespace

// Both constructors create a node at once. node_ can still become null later, through a null link
// on load or a copy of data without a node.
SgParticleMeshesData::SgParticleMeshesData() : node_(new SgNode) {}

SgParticleMeshesData::SgParticleMeshesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors)
    : SgRotatingParticlesData(vertexCount, std::move(vertices), std::move(normals), std::move(colors)),
      node_(new SgNode) {}

void SgParticleMeshesData::SetMesh(std::uint16_t index, SgAVObject* mesh) {
    // Without a node the mesh is ignored and the flag is left as it was.
    if (node_) {
        node_->SetAt(index, mesh);
        meshesChanged_ = true;
    }
}

void SgParticleMeshesData::UpdateMeshTransforms() {
    if (!node_) {
        return;
    }
    const SgVector3* vertices = GetVertices();
    const SgQuat* rotations = GetRotations();
    const float* sizes = GetSizes();
    const std::uint16_t active = GetActiveVertexCount();
    // Stops at whichever is smaller, the active count or the node's child array count. With fewer
    // children than active slots, the extra slots get no mesh and nothing is read past the node's
    // array.
    for (std::uint16_t i = 0; i < active && i < node_->GetArrayCount(); ++i) {
        SgAVObject* child = node_->GetAt(i);
        if (child == nullptr) {
            continue;
        }
        if (vertices != nullptr) {
            child->SetLocalTranslation(vertices[i]);
        }
        if (rotations != nullptr) {
            SgMatrix3x3 rotation;
            rotations[i].ToMatrix(rotation);
            child->SetLocalRotation(rotation);
        }
        // Example: size 0.5 and radius 4 give scale 2. With no size array each mesh takes the
        // radius itself. A negative product is clamped to 0.
        const float scale = (sizes != nullptr ? sizes[i] : 1.0f) * GetRadius();
        child->SetLocalScale(scale < 0.0f ? 0.0f : scale);
    }
}

void SgParticleMeshesData::SetActiveVertexCount(std::uint16_t count) {
    if (node_) {
        // The loop runs before the base call because GetActiveVertexCount still returns the old
        // count here. The 32-bit index cannot wrap at the uint16 bound. Example: active 5, count 2
        // detaches children 2, 3 and 4; growing the count detaches nothing.
        for (std::uint32_t i = count; i < GetActiveVertexCount(); ++i) {
            node_->DetachChildAt(i);
        }
    }
    SgRotatingParticlesData::SetActiveVertexCount(count);
}

void SgParticleMeshesData::RemoveParticle(std::uint16_t index) {
    // Read before the base removal, which lowers the count.
    const std::uint16_t active = GetActiveVertexCount();
    if (node_ && index < active) {
        const std::uint16_t last = static_cast<std::uint16_t>(active - 1);
        if (index != last) {
            // Follows the base data's move of the last slot into the gap: the last child is
            // detached and set at `index`, replacing the removed particle's mesh, so child i still
            // matches slot i. Example: active 4, index 1: child 3 moves to 1. The counted pointer
            // keeps the mesh alive between the detach and the SetAt.
            SgPointer<SgAVObject> moved = node_->DetachChildAt(last);
            node_->SetAt(index, moved.Get());
        } else {
            node_->DetachChildAt(index);
        }
        meshesChanged_ = true;
    }
    SgRotatingParticlesData::RemoveParticle(index);
}

SgParticlesData* SgParticleMeshesData::CopyParticleData() const {
    // The arrays are copied at the full vertex count, not just the active part.
    const std::uint16_t n = GetVertexCount();
    auto* copy = new SgParticleMeshesData(n, CopyMeshArray(GetVertices(), n), CopyMeshArray(GetNormals(), n),
                                          CopyMeshArray(GetColors(), n));
    // Fills in the base-class state that the constructor does not take.
    CopyRotatingFieldsTo(copy);
    // The node is cloned with its meshes, one by one (inside a clone operation too).
    copy->node_ = node_ ? static_cast<SgNode*>(node_->Clone()) : nullptr;
    // The copy's meshes are new objects, so the copy starts flagged as changed.
    copy->meshesChanged_ = true;
    return copy;
}

void SgParticleMeshesData::LoadFromStream(SgStream& stream) {
    SgRotatingParticlesData::LoadFromStream(stream);
    // Only the id is read here; LinkFromStream resolves it in the same position that SaveToStream
    // writes it.
    stream.ReadLinkId();
}

void SgParticleMeshesData::LinkFromStream(SgStream& stream) {
    SgRotatingParticlesData::LinkFromStream(stream);
    node_ = stream.ResolveNextLink<SgNode>();
}

bool SgParticleMeshesData::RegisterForSave(SgStream& stream) {
    if (!SgRotatingParticlesData::RegisterForSave(stream)) {
        return false;
    }
    if (node_) {
        // The node is registered so that its link id in SaveToStream refers to a saved object.
        // When the base returns false, this stops and returns false without registering the node.
        node_->RegisterForSave(stream);
    }
    return true;
}

void SgParticleMeshesData::SaveToStream(SgStream& stream) {
    SgRotatingParticlesData::SaveToStream(stream);
    stream.WriteLinkId(node_.Get());
}

bool SgParticleMeshesData::IsEqualTo(const SgObject* other) const {
    if (!SgRotatingParticlesData::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgParticleMeshesData*>(other);
    if (!node_ || !o->node_) {
        // Both absent counts as equal; exactly one absent counts as unequal.
        return !node_ && !o->node_;
    }
    return node_->IsEqualTo(o->node_.Get());
}

void SgParticleMeshesData::AddViewerStrings(SgViewerStrings& lines) const {
    SgRotatingParticlesData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringPointer("m_spMeshes", node_.Get()));
}
