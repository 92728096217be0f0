/*
 * Keeps a particle system's per-slot arrays (positions, optional normals and colours, size
 * factors) with an active count that marks the live prefix of the slots. Removal closes a gap by
 * moving the last live slot into it. Copying builds a same-sized object, then overwrites its
 * defaults with this object's fields. The stream record adds radius, active count and optional
 * sizes to the base geometry record, and reads them back in that order.
 */
#include "engine/geometry/particle/SgParticlesData.h"

#include <algorithm>
#include <cstring>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/shape/SgGeometryStream.h"

namespace {

// A zero count still yields a non-null empty array; each entry starts at size factor 1.
SgParticlesData::Sizes OnesArray(std::uint16_t count) {
    auto sizes = std::make_unique<float[]>(count);
    std::fill_n(sizes.get(), count, 1.0f);
    return sizes;
}

template <class T>
std::unique_ptr<T[]> CopyArray(const T* source, std::uint16_t count) {
    // An absent source array stays absent in the copy rather than becoming a filled array.
    if (source == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<T[]>(count);
    std::copy_n(source, count, copy.get());
    return copy;
}

}  // namespace

SgParticlesData::SgParticlesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors)
    : SgTriBasedGeomData(vertexCount, std::move(vertices), std::move(normals), std::move(colors), nullptr, vertexCount),
      active_(vertexCount),
      sizes_(OnesArray(vertexCount)) {}

// Clamped: with 100 vertices, a count of 150 gives 100 active.
void SgParticlesData::SetActiveVertexCount(std::uint16_t count) { active_ = std::min(count, GetVertexCount()); }

void SgParticlesData::GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                                         std::uint16_t& i2) const {
    i0 = i1 = i2 = index;
}

void SgParticlesData::RemoveParticle(std::uint16_t index) {
    // Also covers an empty system: with active 0 every index returns here, so active - 1 never
    // wraps to 65535.
    if (index >= active_) {
        return;
    }
    const std::uint16_t last = static_cast<std::uint16_t>(active_ - 1);
    // Example: with active 5, removing 1 copies slot 4 into slot 1 and leaves active 4; removing 4
    // copies nothing.
    if (index != last) {
        if (SgVector3* v = GetVertices()) {
            v[index] = v[last];
        }
        if (SgRGBA* c = GetColors()) {
            c[index] = c[last];
        }
        if (SgVector3* n = GetNormals()) {
            n[index] = n[last];
        }
        if (sizes_) {
            sizes_[index] = sizes_[last];
        }
    }
    active_ = last;
}

SgParticlesData* SgParticlesData::CopyParticleData() const {
    const std::uint16_t n = GetVertexCount();
    auto* copy =
        new SgParticlesData(n, CopyArray(GetVertices(), n), CopyArray(GetNormals(), n), CopyArray(GetColors(), n));
    // Must follow the constructor, which made every slot active with size 1; this restores the
    // real active count, sizes, radius and bound.
    CopyParticleFieldsTo(copy);
    return copy;
}

void SgParticlesData::CopyParticleFieldsTo(SgParticlesData* copy) const {
    copy->radius_ = radius_;
    copy->active_ = active_;
    // A null source leaves the copy's sizes null, replacing the ones array the constructor gave
    // it.
    copy->sizes_ = CopyArray(sizes_.get(), GetVertexCount());
    copy->SetBound(GetBound());
}

void SgParticlesData::LoadFromStream(SgStream& stream) {
    SgTriBasedGeomData::LoadFromStream(stream);
    stream.ReadFloat(radius_);
    stream.ReadUInt16(active_);
    std::uint32_t present = 0;
    stream.ReadUInt32(present);
    // A short or broken record stops here, before the active count is checked against the vertex
    // count.
    if (stream.HasFailed()) {
        return;
    }
    if (active_ > GetVertexCount()) {
        stream.Fail("particle data: active count above the vertex count");
        return;
    }
    if (present != 0) {
        SgGeometryStream::ReadArray(stream, GetVertexCount(), sizes_);
    } else {
        sizes_ = OnesArray(GetVertexCount());
    }
}

void SgParticlesData::SaveToStream(SgStream& stream) {
    SgTriBasedGeomData::SaveToStream(stream);
    stream.WriteFloat(radius_);
    stream.WriteUInt16(active_);
    stream.WriteUInt32(sizes_ ? 1 : 0);
    SgGeometryStream::WriteArray(stream, sizes_.get(), GetVertexCount());
}

bool SgParticlesData::IsEqualTo(const SgObject* other) const {
    if (!SgTriBasedGeomData::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgParticlesData*>(other);
    return radius_ == o->radius_ && active_ == o->active_ &&
           SgGeometryStream::ArraysEqual(sizes_.get(), o->sizes_.get(), GetVertexCount());
}

void SgParticlesData::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeomData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fRadius", radius_));
    lines.push_back(SgViewerStringU16("m_usActive", active_));
}
