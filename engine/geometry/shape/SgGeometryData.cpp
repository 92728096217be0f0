/*
 * Implements the shared vertex store. Construction takes a fresh id from a process-wide counter
 * and computes the bound from the vertices. Array replacement frees only the arrays that really
 * change. The stream record puts a 32-bit presence word before each array, so loading can tell an
 * absent array from an empty one. The destructor tells renderers before the member arrays are
 * freed, because members are destroyed after the destructor body.
 */
#include "engine/geometry/shape/SgGeometryData.h"

#include <atomic>
#include <span>

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/shape/SgGeometryStream.h"

namespace {

// fetch_add gives each caller its own value, even across threads. When the 32-bit counter wraps
// and yields 0, a second fetch_add is taken, so 0 is never handed out.
std::uint32_t NextUniqueId() {
    static std::atomic<std::uint32_t> counter{1};
    std::uint32_t id = counter.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) {
        id = counter.fetch_add(1, std::memory_order_relaxed);
    }
    return id;
}

// reset() with the pointer already held would delete that array and keep a dangling pointer.
// Skipping equal pointers lets a caller pass back the current array to keep it.
template <class T>
void Replace(std::unique_ptr<T[]>& held, T* replacement) {
    if (held.get() != replacement) {
        held.reset(replacement);
    }
}

// Any nonzero word counts as present. On a failed read the word stays 0, so `present` is false and
// the result tells the caller to stop.
bool ReadPresence(SgStream& stream, bool& present) {
    std::uint32_t word = 0;
    const bool ok = stream.ReadUInt32(word);
    present = word != 0;
    return ok;
}

}  // namespace

// && stops at the first failed read, so v is not read after u fails.
bool SgTexCoord::LoadFromStream(SgStream& stream) { return stream.ReadFloat(u) && stream.ReadFloat(v); }

void SgTexCoord::SaveToStream(SgStream& stream) const {
    stream.WriteFloat(u);
    stream.WriteFloat(v);
}

SgGeometryData::SgGeometryData() : uniqueId_(NextUniqueId()) {}

// ComputeBound runs in the body, after the arrays have been moved in, so the bound comes from the
// given vertices.
SgGeometryData::SgGeometryData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors,
                               TexCoords texCoords)
    : vertexCount_(vertexCount),
      textureSets_(texCoords ? 1 : 0),
      vertices_(std::move(vertices)),
      normals_(std::move(normals)),
      colors_(std::move(colors)),
      texCoords_(std::move(texCoords)),
      uniqueId_(NextUniqueId()) {
    ComputeBound();
}

// The arrays are still whole here, because the unique_ptr members are released only after this
// body returns.
SgGeometryData::~SgGeometryData() { SgRenderer::BroadcastPurgeGeometryData(this); }

// Sets lie one after another. With 100 vertices, set 2 starts at entry 200. The product is taken
// in size_t, so large set and vertex counts cannot overflow int.
SgTexCoord* SgGeometryData::TexCoordsOfSet(std::uint16_t set) const {
    if (!texCoords_ || set >= textureSets_) {
        return nullptr;
    }
    return texCoords_.get() + static_cast<std::size_t>(set) * vertexCount_;
}

// The arrays and count are set before ComputeBound reads them. The set count drops back to 1 even
// when the array holds more sets, so SetTextureSets must follow for multi-set arrays. The revision
// is left unchanged.
void SgGeometryData::ReplaceArrays(std::uint16_t vertexCount, SgVector3* vertices, SgVector3* normals, SgRGBA* colors,
                                   SgTexCoord* texCoords) {
    Replace(vertices_, vertices);
    Replace(normals_, normals);
    Replace(colors_, colors);
    Replace(texCoords_, texCoords);
    vertexCount_ = vertexCount;
    textureSets_ = texCoords != nullptr ? 1 : 0;
    ComputeBound();
}

void SgGeometryData::ComputeBound() {
    // Without vertices the bound is the zero sphere rather than a read through null.
    if (vertexCount_ != 0 && vertices_) {
        bound_.ComputeFromPoints(std::span<const SgVector3>(vertices_.get(), vertexCount_));
    } else {
        bound_ = SgSphereBound();
    }
}

// A new array is value-initialised, so `clear` matters only for an array that already exists,
// whose first vertex-count entries are zeroed.
void SgGeometryData::AllocateNormals(bool clear) {
    if (!normals_) {
        normals_ = std::make_unique<SgVector3[]>(vertexCount_);
        return;  // value-initialised: already zero
    }
    if (clear) {
        for (std::uint32_t i = 0; i < vertexCount_; ++i) {
            normals_[i] = SgVector3();
        }
    }
}

// The revision is 16 bits. After 65535 the increment wraps to 0, and 0 is turned into 1, so 0
// still means "unchanged since creation".
void SgGeometryData::IncrementRevision() {
    if (++revision_ == 0) {
        revision_ = 1;
    }
}

// Each read returns at the first failure, so later arrays keep what they held before the load. The
// bound is taken as stored, not recomputed.
void SgGeometryData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    bool present = false;
    if (!stream.ReadUInt16(vertexCount_) || !ReadPresence(stream, present)) {
        return;
    }
    if (present && !SgGeometryStream::ReadArray(stream, vertexCount_, vertices_)) {
        return;
    }
    if (!ReadPresence(stream, present) || (present && !SgGeometryStream::ReadArray(stream, vertexCount_, normals_))) {
        return;
    }
    if (!bound_.LoadFromStream(stream) || !ReadPresence(stream, present) ||
        (present && !SgGeometryStream::ReadArray(stream, vertexCount_, colors_))) {
        return;
    }
    if (!stream.ReadUInt16(textureSets_) || !ReadPresence(stream, present)) {
        return;
    }
    if (present) {
        // The element count is sets × vertices in 64 bits. For example, 4 sets of 60000 vertices
        // gives 240000 elements, more than 16 bits can hold.
        SgGeometryStream::ReadArray(stream, static_cast<std::uint64_t>(textureSets_) * vertexCount_, texCoords_);
    }
}

// WriteArray writes nothing for a null array, so the presence word alone tells the loader whether
// bytes follow. A present array with 0 vertices writes 1 and no bytes, and loads back as an empty,
// present array.
void SgGeometryData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteUInt16(vertexCount_);
    stream.WriteUInt32(vertices_ ? 1 : 0);
    SgGeometryStream::WriteArray(stream, vertices_.get(), vertexCount_);
    stream.WriteUInt32(normals_ ? 1 : 0);
    SgGeometryStream::WriteArray(stream, normals_.get(), vertexCount_);
    bound_.SaveToStream(stream);
    stream.WriteUInt32(colors_ ? 1 : 0);
    SgGeometryStream::WriteArray(stream, colors_.get(), vertexCount_);
    stream.WriteUInt16(textureSets_);
    stream.WriteUInt32(texCoords_ ? 1 : 0);
    SgGeometryStream::WriteArray(stream, texCoords_.get(), static_cast<std::uint64_t>(textureSets_) * vertexCount_);
}

bool SgGeometryData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgGeometryData*>(other);
    // The vertex counts are compared first, so ArraysEqual reads both sides over the same count.
    if (vertexCount_ != o->vertexCount_ ||
        !SgGeometryStream::ArraysEqual(vertices_.get(), o->vertices_.get(), vertexCount_) ||
        !SgGeometryStream::ArraysEqual(normals_.get(), o->normals_.get(), vertexCount_) || bound_ != o->bound_ ||
        !SgGeometryStream::ArraysEqual(colors_.get(), o->colors_.get(), vertexCount_)) {
        return false;
    }
    if ((texCoords_ == nullptr) != (o->texCoords_ == nullptr)) {
        return false;
    }
    // When both sides lack coordinates, their set counts are not compared. Otherwise both the set
    // count and every set must match.
    return !texCoords_ || (textureSets_ == o->textureSets_ &&
                           SgGeometryStream::ArraysEqual(texCoords_.get(), o->texCoords_.get(),
                                                         static_cast<std::uint64_t>(textureSets_) * vertexCount_));
}

void SgGeometryData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU16("m_usVertices", vertexCount_));
    lines.push_back(SgViewerStringPointer("m_pkVertex", vertices_.get()));
    lines.push_back(SgViewerStringPointer("m_pkNormal", normals_.get()));
    lines.push_back(bound_.ViewerString("m_kBound"));
    lines.push_back(SgViewerStringPointer("m_pkColor", colors_.get()));
    lines.push_back(SgViewerStringU16("m_usTextureSets", textureSets_));
    lines.push_back(SgViewerStringPointer("m_pkTexture", texCoords_.get()));
}
