/*
 * Holds several strips as a length array plus one index array laid end to end, whose size is the
 * triangle count plus two per strip. Triangle lookup walks the lengths to find the strip holding a
 * triangle. It keeps that walk in one file-wide record keyed by the data's unique id, so
 * consecutive indices on the same data step forward instead of rescanning. The destructor clears
 * that key. Loading checks the strip lengths against the triangle count before it reads the index
 * array.
 */
#include "engine/geometry/shape/SgTriStripsData.h"

#include "engine/core/object/SgStream.h"
#include "engine/geometry/shape/SgGeometryStream.h"
#include "engine/geometry/shape/SgVertexRoutines.h"

namespace {

// The walk's place, shared by all strip data (main thread only).
struct StripWalk {
    // Unique id of the data the walk belongs to; the destructor of that data resets it.
    std::uint32_t dataId = 0;
    std::uint32_t lastTriangle = 0;
    // Strip index, the start of that strip in the list, and the triangle's place within the strip.
    std::uint32_t strip = 0;
    std::uint32_t position = 0;
    std::uint32_t offset = 0;
};

StripWalk g_walk;

}  // namespace

SgTriStripsData::SgTriStripsData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors,
                                 TexCoords texCoords, std::uint16_t triangleCount, std::uint16_t stripCount,
                                 std::unique_ptr<std::uint16_t[]> lengths, std::unique_ptr<std::uint16_t[]> lists)
    : SgTriBasedGeomData(vertexCount, std::move(vertices), std::move(normals), std::move(colors), std::move(texCoords),
                         triangleCount),
      stripCount_(stripCount),
      lengths_(std::move(lengths)),
      lists_(std::move(lists)) {}

SgTriStripsData::~SgTriStripsData() {
    if (g_walk.dataId == GetUniqueId()) {
        g_walk.dataId = 0;
    }
}

// Each strip of length L adds L - 2 triangles, so the lengths sum to the triangles plus 2 per
// strip. For example, lengths 5 and 4 give 3 + 2 triangles and 5 + 2 * 2 = 9 indices.
std::uint32_t SgTriStripsData::ListLength() const { return GetTriangleCount() + 2u * stripCount_; }

void SgTriStripsData::GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                                         std::uint16_t& i2) const {
    i0 = i1 = i2 = 0;
    if (!lengths_ || !lists_ || index >= GetTriangleCount()) {
        return;
    }
    // The walk works on a copy that is written back only after a successful lookup, so an early
    // return leaves the cache unchanged.
    StripWalk walk = g_walk;
    // Only the very next triangle on the same data reuses the walk: the offset moves on by one,
    // and the loop below carries it into the next strip if needed. Any other index restarts from
    // strip 0.
    if (walk.dataId == GetUniqueId() && index == walk.lastTriangle + 1) {
        walk.offset += 1;
    } else {
        walk.strip = 0;
        walk.position = 0;
        walk.offset = index;
    }
    // Lengths were checked at load (at least 2 each, adding up to the triangle count), so the walk
    // ends inside the strips.
    while (walk.strip < stripCount_ && walk.offset + 2u >= lengths_[walk.strip]) {
        walk.offset -= lengths_[walk.strip] - 2u;
        walk.position += lengths_[walk.strip];
        ++walk.strip;
    }
    if (walk.strip >= stripCount_) {
        return;
    }
    const std::uint16_t* s = lists_.get() + walk.position;
    if ((walk.offset & 1) != 0) {
        i0 = s[walk.offset + 1];
        i1 = s[walk.offset];
    } else {
        i0 = s[walk.offset];
        i1 = s[walk.offset + 1];
    }
    i2 = s[walk.offset + 2];
    walk.dataId = GetUniqueId();
    walk.lastTriangle = index;
    g_walk = walk;
}

void SgTriStripsData::BuildVertexNormals() {
    AllocateNormals(true);
    // A missing list passes zero strips, so the builder reads no lengths.
    SgBuildStripNormals(GetVertices(), GetVertexCount(), GetNormals(), lengths_.get(), lists_ ? stripCount_ : 0,
                        lists_.get());
    IncrementRevision();
}

void SgTriStripsData::LoadFromStream(SgStream& stream) {
    SgTriBasedGeomData::LoadFromStream(stream);
    // A missing or zero strip count is an error only when the record still claims triangles, and
    // an earlier stream failure is left as it is.
    if (!stream.ReadUInt16(stripCount_) || stripCount_ == 0) {
        if (!stream.HasFailed() && GetTriangleCount() != 0) {
            stream.Fail("SgTriStripsData: triangles without strips");
        }
        return;
    }
    if (!SgGeometryStream::ReadArray(stream, stripCount_, lengths_)) {
        return;
    }
    std::uint32_t triangles = 0;
    for (std::uint32_t i = 0; i < stripCount_; ++i) {
        // Checked before summing, since lengths_[i] - 2u would wrap for a length of 0 or 1.
        if (lengths_[i] < 2) {
            stream.Fail("SgTriStripsData: a strip is shorter than two indices");
            return;
        }
        triangles += lengths_[i] - 2u;
    }
    if (triangles != GetTriangleCount()) {
        stream.Fail("SgTriStripsData: the strip lengths do not add up to the triangle count");
        return;
    }
    // The index array is read only once the lengths agree, since only then does ListLength equal
    // the sum of the lengths.
    if (SgGeometryStream::ReadArray(stream, ListLength(), lists_)) {
        CheckIndices(stream, lists_.get(), ListLength());
    }
}

void SgTriStripsData::SaveToStream(SgStream& stream) {
    SgTriBasedGeomData::SaveToStream(stream);
    stream.WriteUInt16(stripCount_);
    // A zero count writes no arrays, matching the load, which stops after the count.
    if (stripCount_ != 0) {
        SgGeometryStream::WriteArray(stream, lengths_.get(), stripCount_);
        SgGeometryStream::WriteArray(stream, lists_.get(), ListLength());
    }
}

bool SgTriStripsData::IsEqualTo(const SgObject* other) const {
    if (!SgTriBasedGeomData::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgTriStripsData*>(other);
    return stripCount_ == o->stripCount_ &&
           SgGeometryStream::ArraysEqual(lengths_.get(), o->lengths_.get(), stripCount_) &&
           SgGeometryStream::ArraysEqual(lists_.get(), o->lists_.get(), ListLength());
}

void SgTriStripsData::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeomData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU16("m_usStrips", stripCount_));
    lines.push_back(SgViewerStringPointer("m_pusStripLengths", lengths_.get()));
    lines.push_back(SgViewerStringPointer("m_pusStripLists", lists_.get()));
}
