/*
 * Stores an indexed triangle list and optional shared-normal groups on top of the
 * SgTriBasedGeomData arrays, and SgTriShapeDynamicData adds active vertex and triangle counts.
 * Index lookup, normal building, vertex comparison and remapping all read the list and the base
 * arrays. Load and save extend the base record with the list and then the groups, and the dynamic
 * variant appends its two counts after them. The list length is kept as its own count, separate
 * from the triangle count, and readers test both it and the array before indexing. Remapping
 * replaces the vertex arrays but leaves the list as it was.
 */
#include "engine/geometry/shape/SgTriShapeData.h"

#include <algorithm>
#include <cstring>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/shape/SgGeometryStream.h"

SgTriShapeData::SgTriShapeData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors,
                               TexCoords texCoords, std::uint16_t triangleCount,
                               std::unique_ptr<std::uint16_t[]> triangleList)
    : SgTriBasedGeomData(vertexCount, std::move(vertices), std::move(normals), std::move(colors), std::move(texCoords),
                         triangleCount),
      triListLength_(3u * triangleCount),
      triList_(std::move(triangleList)) {
    // Without a list the length drops to 0, so the length never claims indices that are not there,
    // while the triangle count stays as given.
    if (!triList_) {
        triListLength_ = 0;
    }
}

SgTriShapeData::~SgTriShapeData() = default;

void SgTriShapeData::SetSharedNormalGroups(std::unique_ptr<SgSharedNormalGroup[]> groups, std::uint16_t count) {
    groups_ = std::move(groups);
    // A null array forces the count to 0 whatever `count` says.
    groupCount_ = groups_ ? count : 0;
}

void SgTriShapeData::GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                                        std::uint16_t& i2) const {
    // Triangle 5 needs entries 15 to 17. With an 18-entry list the test 17 >= 18 fails and the
    // lookup goes ahead, while triangle 6 (entries 18 to 20) yields 0, 0, 0.
    const std::uint32_t first = 3u * index;
    if (first + 2 >= triListLength_ || !triList_) {
        i0 = i1 = i2 = 0;
        return;
    }
    i0 = triList_[first];
    i1 = triList_[first + 1];
    i2 = triList_[first + 2];
}

void SgTriShapeData::BuildVertexNormals() {
    AllocateNormals(true);
    // Takes the least of the active triangles, the triangle count and the whole triangles the list
    // holds; for example, 10 active triangles over a 24-entry list build from 8 triangles.
    const std::uint32_t triangles =
        std::min<std::uint32_t>({GetActiveTriangleCount(), GetTriangleCount(), triListLength_ / 3});
    SgBuildTriangleListNormals(GetVertices(), GetVertexCount(), GetNormals(), triList_.get(), triangles, groups_.get(),
                               groupCount_, GetActiveVertexCount());
    IncrementRevision();
}

int SgTriShapeData::CompareVertices(std::uint16_t a, std::uint16_t b, std::uint32_t flags) const {
    // Folds memcmp's sign to -1, 0 or 1, so callers see only those three values whatever the byte
    // difference.
    const auto compare = [](const void* x, const void* y, std::size_t bytes) {
        const int result = std::memcmp(x, y, bytes);
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    };
    // An index out of range makes the pair compare equal instead of reading past the arrays.
    if (a >= GetVertexCount() || b >= GetVertexCount()) {
        return 0;
    }
    // Arrays are tried in the order positions, normals, colours, texture sets, and the first that
    // differs decides. A flagged array that is absent is skipped as if equal.
    if ((flags & 1) != 0 && GetVertices() != nullptr) {
        if (const int r = compare(GetVertices() + a, GetVertices() + b, sizeof(SgVector3))) {
            return r;
        }
    }
    if ((flags & 2) != 0 && GetNormals() != nullptr) {
        if (const int r = compare(GetNormals() + a, GetNormals() + b, sizeof(SgVector3))) {
            return r;
        }
    }
    if ((flags & 4) != 0 && GetColors() != nullptr) {
        if (const int r = compare(GetColors() + a, GetColors() + b, sizeof(SgRGBA))) {
            return r;
        }
    }
    if ((flags & 8) != 0 && GetTextures() != nullptr) {
        for (std::uint16_t set = 0; set < GetTextureSets(); ++set) {
            // Each texture set is compared in turn, and the first set in which a and b differ
            // decides.
            const SgTexCoord* coords = TexCoordsOfSet(set);
            if (const int r = compare(coords + a, coords + b, sizeof(SgTexCoord))) {
                return r;
            }
        }
    }
    return 0;
}

void SgTriShapeData::RemapVertices(std::uint16_t newCount, const std::uint32_t* map) {
    const std::uint16_t oldCount = GetVertexCount();
    const std::uint16_t sets = GetTextureSets();
    // The new arrays are value-initialised, so a slot that no old vertex maps to stays zero.
    // Normals, colours and coordinates get new arrays only when the old ones exist.
    auto* vertices = new SgVector3[newCount]();
    auto* normals = GetNormals() != nullptr ? new SgVector3[newCount]() : nullptr;
    auto* colors = GetColors() != nullptr ? new SgRGBA[newCount]() : nullptr;
    // Texture sets lie one after another; with 2 sets and newCount 10, set 1 of new vertex 4 sits
    // at 1 * 10 + 4 = 14.
    auto* coords = GetTextures() != nullptr ? new SgTexCoord[static_cast<std::size_t>(sets) * newCount]() : nullptr;
    for (std::uint32_t i = 0; i < oldCount; ++i) {
        const std::uint32_t target = map[i];
        // Dropped and out-of-range targets are skipped. When two old vertices map to one target,
        // the later one wins.
        if (target == 0xFFFFFFFFu || target >= newCount) {
            continue;
        }
        if (GetVertices() != nullptr) {
            vertices[target] = GetVertices()[i];
        }
        if (normals != nullptr) {
            normals[target] = GetNormals()[i];
        }
        if (colors != nullptr) {
            colors[target] = GetColors()[i];
        }
        for (std::uint16_t set = 0; coords != nullptr && set < sets; ++set) {
            coords[static_cast<std::size_t>(set) * newCount + target] = TexCoordsOfSet(set)[i];
        }
    }
    ReplaceArrays(newCount, vertices, normals, colors, coords);
    // Without old texture coordinates the set count falls to 0 to match the null array.
    SetTextureSets(coords != nullptr ? sets : 0);
    IncrementRevision();
}

void SgTriShapeData::LoadFromStream(SgStream& stream) {
    SgTriBasedGeomData::LoadFromStream(stream);
    if (!stream.ReadUInt32(triListLength_)) {
        return;
    }
    // For example, 4 triangles need exactly 12 indices, so a stored 13 fails the load before any
    // index is read.
    if (triListLength_ != 3u * GetTriangleCount()) {
        stream.Fail("SgTriShapeData: the index list does not hold three indices per triangle");
        return;
    }
    // An empty list reads no array. A non-empty one must pass both the read and the index check
    // before the groups are read.
    if (triListLength_ != 0 && (!SgGeometryStream::ReadArray(stream, triListLength_, triList_) ||
                                !CheckIndices(stream, triList_.get(), triListLength_))) {
        return;
    }
    std::uint16_t groupCount = 0;
    // The group count must pass the stream's CheckCount before anything is allocated for it.
    if (!stream.ReadUInt16(groupCount) || !stream.CheckCount(groupCount, sizeof(std::uint16_t))) {
        return;
    }
    // Groups are built locally and installed only after all of them load, so a failure part way
    // leaves groups_ as it was.
    auto groups = std::make_unique<SgSharedNormalGroup[]>(groupCount);
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        SgSharedNormalGroup& group = groups[g];
        if (!stream.ReadUInt16(group.count)) {
            return;
        }
        if (group.count != 0 && (!SgGeometryStream::ReadArray(stream, group.count, group.indices) ||
                                 !CheckIndices(stream, group.indices.get(), group.count))) {
            return;
        }
    }
    // A zero count leaves any earlier groups in place rather than clearing them.
    if (groupCount != 0) {
        SetSharedNormalGroups(std::move(groups), groupCount);
    }
}

void SgTriShapeData::SaveToStream(SgStream& stream) {
    SgTriBasedGeomData::SaveToStream(stream);
    // Without a list the written length is 0, which the load then reads as an empty list.
    stream.WriteUInt32(triList_ ? triListLength_ : 0);
    SgGeometryStream::WriteArray(stream, triList_.get(), triListLength_);
    stream.WriteUInt16(groupCount_);
    for (std::uint32_t g = 0; g < groupCount_; ++g) {
        // The same rule applies to each group: a group without indices saves a count of 0.
        stream.WriteUInt16(groups_[g].indices ? groups_[g].count : 0);
        SgGeometryStream::WriteArray(stream, groups_[g].indices.get(), groups_[g].count);
    }
}

bool SgTriShapeData::IsEqualTo(const SgObject* other) const {
    if (!SgTriBasedGeomData::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgTriShapeData*>(other);
    // Lists are compared by length first, so ArraysEqual only runs over a length both objects
    // share.
    return triListLength_ == o->triListLength_ &&
           SgGeometryStream::ArraysEqual(triList_.get(), o->triList_.get(), triListLength_);
}

void SgTriShapeData::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeomData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiTriListLength", triListLength_));
    lines.push_back(SgViewerStringPointer("m_pusTriList", triList_.get()));
}

void SgTriShapeDynamicData::LoadFromStream(SgStream& stream) {
    SgTriShapeData::LoadFromStream(stream);
    // Both counts are read before either is clamped; for example, a stored 50 active vertices over
    // 40 vertices becomes 40.
    if (stream.ReadUInt16(activeVertices_) && stream.ReadUInt16(activeTriangles_)) {
        // Active counts beyond the data would have drawing read past its arrays.
        activeVertices_ = std::min(activeVertices_, GetVertexCount());
        activeTriangles_ = std::min(activeTriangles_, GetTriangleCount());
    }
}

void SgTriShapeDynamicData::SaveToStream(SgStream& stream) {
    SgTriShapeData::SaveToStream(stream);
    // Written after the whole SgTriShapeData record, matching the order LoadFromStream reads them.
    stream.WriteUInt16(activeVertices_);
    stream.WriteUInt16(activeTriangles_);
}

bool SgTriShapeDynamicData::IsEqualTo(const SgObject* other) const {
    if (!SgTriShapeData::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgTriShapeDynamicData*>(other);
    return activeVertices_ == o->activeVertices_ && activeTriangles_ == o->activeTriangles_;
}

void SgTriShapeDynamicData::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriShapeData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU16("m_usActiveVertices", activeVertices_));
    lines.push_back(SgViewerStringU16("m_usActiveTriangles", activeTriangles_));
}
