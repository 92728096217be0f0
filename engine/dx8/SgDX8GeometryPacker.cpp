/*
 * Packs geometry into device vertex and index buffers through the vertex and index buffer
 * managers, keeping per key the record each geometry was packed into. RecordFor creates or finds a
 * shape's record and fixes its draw layout when it is made. Pack then fills the record's buffers,
 * or refreshes them when the revision stamp or the needed counts change. Skinned data goes through
 * PartitionsFor, which makes the skin's partitions fit the device's blend limits and builds one
 * record per partition for PackPartition. One separate record holds the latest screen polygon;
 * Purge drops one key's records and Clear drops them all.
 */
#include "engine/dx8/SgDX8GeometryPacker.h"

#include <algorithm>

#include "engine/dx8/SgDX8IndexBufferManager.h"
#include "engine/dx8/SgDX8VertexBufferManager.h"
#include "engine/geometry/shape/SgTriBasedGeomData.h"
#include "engine/geometry/skin/SgSkinData.h"
#include "engine/geometry/skin/SgSkinInstance.h"

using namespace platform::d3d8;

namespace {

// Takes a repacked device buffer in place of the held one, releasing the old; true when it changed.
template <class Buffer>
bool AdoptRepacked(Buffer*& held, Buffer* packed) {
    // Null means the manager produced nothing, and the same pointer means it repacked in place;
    // either way the held reference is kept as it is.
    if (packed == nullptr || packed == held) {
        return false;
    }
    // The old reference is released before the record takes ownership of the new one.
    if (held != nullptr) {
        held->Release();
    }
    held = packed;
    return true;
}

}  // namespace

SgDX8GeometryBufferData* SgDX8GeometryPacker::FindRecord(const void* key) const {
    const auto it = records_.find(key);
    return it != records_.end() ? it->second.get() : nullptr;
}

bool SgDX8GeometryPacker::Pack(SgDX8GeometryBufferData& record, const SgDX8ShapeInput& shape, bool skinned) {
    // Without positions there is nothing to pack and the record is left unchanged.
    if (shape.source.positions == nullptr) {
        return false;
    }
    // A final record that has a buffer is never repacked, even when the revision changes.
    if ((record.flags & SgDX8GeometryBufferData::kFinal) != 0 && record.vertexBuffer != nullptr) {
        return true;
    }
    // Kept to 16 bits to match the 16-bit indices; for example, 65537 vertices count as 1.
    const std::uint32_t n = shape.source.vertexCount & 0xFFFF;
    // Triangle lists read the shape's current list; strips use the list RecordFor stored in the
    // record.
    const std::uint16_t* indexList = shape.type == D3DPT_TRIANGLELIST ? shape.triangleList : record.indexList;
    // A list needs three indices per triangle, and a strip needs two more indices than it has
    // triangles. For example, strips of 5 and 4 indices store 5 primitives, so m = 5 + 2 * 2 = 9.
    const std::uint32_t m = record.primitiveType == D3DPT_TRIANGLELIST
                                ? 3u * shape.triangleCount
                                : record.primitiveCount + 2 * record.drawCallCount;
    // First pack: fresh buffers with offsets from 0, and counts and flags taken from this pack.
    if (record.vertexBuffer == nullptr) {
        record.vertexBufferWord = 0;
        record.indexBufferWord = 0;
        record.vertexBuffer = vertices_.PackShape(shape.source, nullptr, record.vertexBufferWord, true, D3DPOOL_MANAGED,
                                                  0, &record.vertexStride, &record.vertexFormat);
        if (indexList != nullptr) {
            record.indexBuffer = indices_.PackBuffer(indexList, nullptr, m, record.indexBufferWord, 0, D3DPOOL_MANAGED);
        }
        record.flags = 0;
        record.spare = 0;
        record.vertexCount = n;
        record.indexCount = m;
    } else {
        // Vertices are reused only when the revision matches and the buffer already holds at least
        // n; indices also need an index buffer holding at least m.
        const bool reuseVertices = record.dataStamp == shape.revision && record.vertexCount >= n;
        const bool reuseIndices =
            reuseVertices && indexList != nullptr && record.indexBuffer != nullptr && record.indexCount >= m;
        // Skinned shapes are repacked on every call, even when the stamp and count would allow
        // reuse.
        if (!reuseVertices || skinned) {
            IDirect3DVertexBuffer8* buffer =
                vertices_.PackShape(shape.source, record.vertexBuffer, record.vertexBufferWord, !reuseVertices,
                                    D3DPOOL_MANAGED, 0, &record.vertexStride, &record.vertexFormat);
            // The count follows only a new buffer; when the manager returns no buffer or the same
            // one, the old count stays.
            if (AdoptRepacked(record.vertexBuffer, buffer)) {
                record.vertexCount = n;
            }
        }
        if (indexList != nullptr && !reuseIndices) {
            IDirect3DIndexBuffer8* buffer =
                indices_.PackBuffer(indexList, record.indexBuffer, m, record.indexBufferWord, 0, D3DPOOL_MANAGED);
            if (AdoptRepacked(record.indexBuffer, buffer)) {
                record.indexCount = m;
            }
        }
    }
    record.dataStamp = shape.revision;
    // A strip set keeps the count its lengths give: the index count, and so how much of the list
    // is read, follows it, and a stored triangle count that disagrees must not stretch it.
    if (record.stripLengths.empty()) {
        record.primitiveCount = shape.triangleCount;
    }
    // Success depends only on the vertex buffer; a missing index buffer is not reported here.
    return record.vertexBuffer != nullptr;
}

SgDX8GeometryBufferData* SgDX8GeometryPacker::BuildScreenPolygon(std::uint32_t count, const SgVector3* positions,
                                                                 const float* texCoords, const SgRGBA* colors,
                                                                 float nearValue, float depthRange) {
    std::uint32_t stride = 0;
    std::uint32_t fvf = 0;
    // The manager places the polygon using the near distance and depth range, and writes back its
    // stride and format.
    IDirect3DVertexBuffer8* buffer =
        vertices_.PackScreenPolygon(count, positions, texCoords, colors, nearValue, depthRange, stride, fvf);
    if (buffer == nullptr) {
        return nullptr;
    }
    SgDX8GeometryBufferData& record = screenPolygon_;
    // The ring keeps its own reference; the record holds one more while it names the buffer.
    buffer->AddRef();
    // Releasing after the new reference is taken means a buffer handed out twice in a row keeps a
    // live count.
    record.ReleaseBuffers();
    record.vertexBuffer = buffer;
    record.dataStamp = 0;
    // Marked final so Pack never repacks it.
    record.flags = SgDX8GeometryBufferData::kFinal;
    record.vertexFormat = fvf;
    record.vertexStride = stride;
    record.vertexCount = count & 0xFFFF;
    record.indexCount = 0;
    record.spare = 0;
    record.primitiveType = D3DPT_TRIANGLEFAN;
    // A fan of count vertices draws count - 2 triangles; a quad of 4 draws 2.
    record.primitiveCount = count - 2;
    record.drawCallCount = 1;
    record.stripLengths.clear();
    record.indexList = nullptr;
    return &record;
}

SgDX8GeometryBufferData& SgDX8GeometryPacker::RecordFor(const SgDX8ShapeInput& shape) {
    // For a new key, operator[] inserts an empty slot, which is filled here; the draw layout is
    // fixed only at creation.
    std::unique_ptr<SgDX8GeometryBufferData>& slot = records_[shape.key];
    if (slot == nullptr) {
        slot = std::make_unique<SgDX8GeometryBufferData>();
        slot->primitiveType = shape.type;
        if (shape.type == D3DPT_TRIANGLESTRIP && shape.stripLengths != nullptr) {
            slot->stripLengths.assign(shape.stripLengths, shape.stripLengths + shape.stripCount);
            slot->drawCallCount = shape.stripCount;
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < shape.stripCount; ++i) {
                sum += shape.stripLengths[i];
            }
            // Each strip of length L draws L - 2 triangles, so the total is the sum minus 2 per
            // strip; a sum that is too small gives 0 instead of wrapping.
            slot->primitiveCount = sum >= 2 * shape.stripCount ? sum - 2 * shape.stripCount : 0;
            slot->indexList = shape.stripIndices;
        } else {
            slot->primitiveCount = shape.triangleCount;
            slot->drawCallCount = 1;
            // Types other than list and strip get no index list.
            slot->indexList = shape.type == D3DPT_TRIANGLELIST ? shape.triangleList : nullptr;
        }
    }
    SgDX8GeometryBufferData& record = *slot;
    if (shape.type == D3DPT_TRIANGLESTRIP) {
        // The data may have replaced its lists since the record was made.
        record.indexList = shape.stripIndices;
    }
    return record;
}

const SgDX8GeometryPacker::PartitionSet* SgDX8GeometryPacker::FindPartitionSet(const void* key) const {
    const auto it = partitionSets_.find(key);
    return it != partitionSets_.end() ? it->second.get() : nullptr;
}

SgDX8GeometryPacker::PartitionSet* SgDX8GeometryPacker::PartitionsFor(const void* key, SgTriBasedGeomData& data,
                                                                      SgSkinInstance& skin) {
    SgSkinData* skinData = skin.GetSkinData();
    if (skinData == nullptr) {
        return nullptr;
    }
    // Without bone indices a vertex blends the first matrices of its partition, and the vertex
    // formats carry at most 3 weights: partitions beyond the device's limits (or 4 weights) are
    // built again for them.
    const std::uint32_t perPartition = maxBlendMatrices_;
    // For example, a device limit of 6 allows 6 matrices per partition but only 4 per vertex,
    // while a limit of 2 allows 2 and 2.
    const std::uint32_t perVertex = std::min<std::uint32_t>(maxBlendMatrices_, 4);
    SgSkinPartition* partitions = skinData->GetPartition();
    const auto fits = [&](const SgSkinPartition& set) {
        return std::all_of(set.GetPartitions().begin(), set.GetPartitions().end(), [&](const auto& p) {
            return p.boneCount <= perPartition && p.bonesPerVertex >= 1 && p.bonesPerVertex <= perVertex;
        });
    };
    // Existing partitions are rebuilt when any of them has too many bones, or too many or zero
    // bones per vertex.
    if (partitions == nullptr || !fits(*partitions)) {
        SgPointer<SgSkinPartition> built(new SgSkinPartition);
        // A rebuild that fails, or still does not fit, gives null and leaves the skin data's
        // partitions unchanged.
        if (!built->BuildPartitions(data, *skinData, perPartition, perVertex) || !fits(*built)) {
            return nullptr;
        }
        skinData->SetPartition(built.Get());
        partitions = built.Get();
    }
    std::unique_ptr<PartitionSet>& slot = partitionSets_[key];
    // Records are rebuilt only when the partition object changed, so buffers of old partitions go
    // away with their records.
    if (slot == nullptr || slot->partitions.Get() != partitions) {
        slot = std::make_unique<PartitionSet>();
        slot->partitions = partitions;
        for (const SgSkinPartition::Partition& partition : partitions->GetPartitions()) {
            auto record = std::make_unique<SgDX8GeometryBufferData>();
            // Points into the partition's own triangle storage rather than copying it.
            record->indexList = partition.triangles.empty() ? nullptr : partition.triangles.data();
            // A partition without strips is drawn as one triangle list.
            if (partition.stripCount == 0) {
                record->primitiveType = D3DPT_TRIANGLELIST;
                record->primitiveCount = partition.triangleCount;
                record->drawCallCount = 1;
            } else {
                record->primitiveType = D3DPT_TRIANGLESTRIP;
                record->stripLengths = partition.stripLengths;
                record->drawCallCount = partition.stripCount;
                std::uint32_t sum = 0;
                for (const std::uint16_t length : partition.stripLengths) {
                    sum += length;
                }
                // Same strip arithmetic as RecordFor: lengths 6 and 5 over 2 strips give 11 - 4 =
                // 7 triangles.
                record->primitiveCount = sum >= 2u * partition.stripCount ? sum - 2u * partition.stripCount : 0;
            }
            slot->records.push_back(std::move(record));
        }
    }
    return slot.get();
}

bool SgDX8GeometryPacker::PackPartition(SgDX8GeometryBufferData& record, const SgDX8ShapeInput& shape,
                                        const SgSkinPartition::Partition& partition) {
    if (shape.source.positions == nullptr) {
        return false;
    }
    const std::uint32_t n = partition.vertexCount;
    // Same index count as Pack, but a list's triangle count comes from the record here, not from
    // the shape.
    const std::uint32_t m = record.primitiveType == D3DPT_TRIANGLELIST
                                ? 3u * record.primitiveCount
                                : record.primitiveCount + 2u * record.drawCallCount;
    // The list is the partition's own: it must hold what the record's counts read.
    if (record.indexList == nullptr || partition.triangles.size() < m) {
        return false;
    }
    SgDX8VertexSource source = shape.source;
    // The copy drops the skin pointer before packing, leaving the caller's source unchanged.
    source.skin = nullptr;
    if (record.vertexBuffer == nullptr) {
        record.vertexBufferWord = 0;
        record.indexBufferWord = 0;
        record.vertexBuffer = vertices_.PackPartition(source, partition, record.vertexBufferWord, D3DPOOL_MANAGED, 0,
                                                      &record.vertexStride, &record.vertexFormat);
        record.indexBuffer =
            indices_.PackBuffer(record.indexList, nullptr, m, record.indexBufferWord, 0, D3DPOOL_MANAGED);
        record.flags = 0;
        record.spare = 0;
        record.vertexCount = n;
        record.indexCount = m;
    } else {
        const bool reuseVertices = record.dataStamp == shape.revision && record.vertexCount >= n;
        const bool reuseIndices = reuseVertices && record.indexBuffer != nullptr && record.indexCount >= m;
        if (!reuseVertices) {
            IDirect3DVertexBuffer8* buffer = vertices_.PackPartition(source, partition, record.vertexBufferWord,
                                                                     D3DPOOL_MANAGED, 0, nullptr, nullptr);
            if (AdoptRepacked(record.vertexBuffer, buffer)) {
                record.vertexCount = n;
            }
        }
        if (!reuseIndices) {
            IDirect3DIndexBuffer8* buffer = indices_.PackBuffer(record.indexList, record.indexBuffer, m,
                                                                record.indexBufferWord, 0, D3DPOOL_MANAGED);
            if (AdoptRepacked(record.indexBuffer, buffer)) {
                record.indexCount = m;
            }
        }
    }
    record.dataStamp = shape.revision;
    // Unlike Pack, a partition counts as packed only with both buffers.
    return record.vertexBuffer != nullptr && record.indexBuffer != nullptr;
}

void SgDX8GeometryPacker::Purge(const void* key) {
    // Erasing destroys the records, whose destructors release their buffers.
    records_.erase(key);
    partitionSets_.erase(key);
}

void SgDX8GeometryPacker::Clear() {
    // The screen polygon record is a member, not a map entry, so it only has its buffers released.
    partitionSets_.clear();
    records_.clear();
    screenPolygon_.ReleaseBuffers();
}
