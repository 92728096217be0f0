/*
 * Adds a per-slot quaternion array to particle data and keeps it in step with the base arrays.
 * Removal, copying, streaming and comparison each run the base behaviour and then handle the
 * rotations. A new object starts with identity rotations, and a copy or a load replaces them.
 */
#include "engine/geometry/particle/SgRotatingParticlesData.h"

#include <algorithm>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/shape/SgGeometryStream.h"

namespace {

SgRotatingParticlesData::Rotations Identities(std::uint16_t count) {
    auto rotations = std::make_unique<SgQuat[]>(count);
    std::fill_n(rotations.get(), count, SgQuat::IDENTITY);
    return rotations;
}

template <class T>
std::unique_ptr<T[]> CopyRotationArray(const T* source, std::uint16_t count) {
    // A missing array stays missing in the copy.
    if (source == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<T[]>(count);
    std::copy_n(source, count, copy.get());
    return copy;
}

}  // namespace

SgRotatingParticlesData::SgRotatingParticlesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals,
                                                 Colors colors)
    : SgParticlesData(vertexCount, std::move(vertices), std::move(normals), std::move(colors)),
      rotations_(Identities(vertexCount)) {}

void SgRotatingParticlesData::RemoveParticle(std::uint16_t index) {
    const std::uint16_t active = GetActiveVertexCount();
    // Must run before the base call, which lowers the active count; after it, active - 1 would
    // name the wrong slot. Example: with active 5, index 1 takes rotation 4.
    if (index < active && rotations_) {
        rotations_[index] = rotations_[active - 1];
    }
    SgParticlesData::RemoveParticle(index);
}

SgParticlesData* SgRotatingParticlesData::CopyParticleData() const {
    const std::uint16_t n = GetVertexCount();
    // CopyRotatingFieldsTo overwrites the constructor's identity rotations and also copies the
    // sizes, active count, radius and bound.
    auto* copy = new SgRotatingParticlesData(n, CopyRotationArray(GetVertices(), n), CopyRotationArray(GetNormals(), n),
                                             CopyRotationArray(GetColors(), n));
    CopyRotatingFieldsTo(copy);
    return copy;
}

void SgRotatingParticlesData::CopyRotatingFieldsTo(SgRotatingParticlesData* copy) const {
    CopyParticleFieldsTo(copy);
    copy->rotations_ = CopyRotationArray(rotations_.get(), GetVertexCount());
}

void SgRotatingParticlesData::LoadFromStream(SgStream& stream) {
    SgParticlesData::LoadFromStream(stream);
    std::uint32_t present = 0;
    // A failed read of the presence word stops the load with the rotations untouched.
    if (!stream.ReadUInt32(present)) {
        return;
    }
    if (present != 0) {
        SgGeometryStream::ReadArray(stream, GetVertexCount(), rotations_);
    } else {
        rotations_ = Identities(GetVertexCount());
    }
}

void SgRotatingParticlesData::SaveToStream(SgStream& stream) {
    SgParticlesData::SaveToStream(stream);
    // Written after the whole base record, in the order LoadFromStream reads.
    stream.WriteUInt32(rotations_ ? 1 : 0);
    SgGeometryStream::WriteArray(stream, rotations_.get(), GetVertexCount());
}

bool SgRotatingParticlesData::IsEqualTo(const SgObject* other) const {
    if (!SgParticlesData::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgRotatingParticlesData*>(other);
    return SgGeometryStream::ArraysEqual(rotations_.get(), o->rotations_.get(), GetVertexCount());
}

void SgRotatingParticlesData::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticlesData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
