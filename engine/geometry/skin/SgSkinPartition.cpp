/*
 * Turns a skinned mesh into per-draw partitions in seven steps, and reads and writes them as part
 * of the object record. BuildPartitions gathers each vertex's normalised (bone, weight) list from
 * the skin data. It trims bones until every triangle fits the partition limit and every vertex the
 * weight limit. It then collects one sorted bone set per triangle, merges sets greedily while
 * their union fits, and gives each triangle to the first set that covers it. Finally it numbers
 * each partition's vertices locally and lays out its weights. The helpers in the anonymous
 * namespace expect bone sets sorted ascending and without duplicates, as BonesOf and Union produce
 * them.
 */
#include "engine/geometry/skin/SgSkinPartition.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/shape/SgGeometryStream.h"
#include "engine/geometry/shape/SgTriBasedGeomData.h"
#include "engine/geometry/skin/SgSkinData.h"

namespace {

using BonePair = std::pair<std::uint16_t, float>;
using BoneList = std::vector<BonePair>;
using BoneSet = std::vector<std::uint16_t>;

// Buckets of the map that collects a triangle's bones: ties between equally weighted bones go to
// the one met first walking the buckets in order, most recently added first within a bucket.
constexpr std::uint32_t kBuckets = 37;

// Scales the weights so they add up to 1; for example {0.2, 0.6} has sum 0.8, scale 1.25, and
// becomes {0.25, 0.75}. A sum that is infinite or NaN also leaves the list untouched.
void Normalize(BoneList& list) {
    float sum = 0.0f;
    for (const BonePair& pair : list) {
        sum += pair.second;
    }
    // A list whose weights add up to 0 has no meaningful proportions; it is kept as it is.
    if (sum == 0.0f || !std::isfinite(sum)) {
        return;
    }
    const float scale = 1.0f / sum;
    for (BonePair& pair : list) {
        pair.second *= scale;
    }
}

// std::includes needs both sets sorted ascending; an empty inner set is contained in any set.
bool Contains(const BoneSet& outer, const BoneSet& inner) {
    return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

BoneSet Union(const BoneSet& a, const BoneSet& b) {
    BoneSet result;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

// Walks both sorted sets in step like a merge and counts the values they have in common, so |a ∪
// b| = |a| + |b| − shared.
std::size_t SharedCount(const BoneSet& a, const BoneSet& b) {
    std::size_t shared = 0;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++shared;
            ++i;
            ++j;
        }
    }
    return shared;
}

// Removes element `index` with the last element taking its place.
template <class T>
void RemoveSwapLast(std::vector<T>& values, std::size_t index) {
    values[index] = std::move(values.back());
    values.pop_back();
}

// The three mesh vertex numbers of one triangle.
struct Corners {
    std::uint16_t v[3];
};

// Sorted and deduplicated so the result can go straight into Contains, Union and SharedCount.
BoneSet BonesOf(const std::vector<BoneList>& lists, const Corners& corners) {
    BoneSet bones;
    for (const std::uint16_t corner : corners.v) {
        for (const BonePair& pair : lists[corner]) {
            bones.push_back(pair.first);
        }
    }
    std::sort(bones.begin(), bones.end());
    bones.erase(std::unique(bones.begin(), bones.end()), bones.end());
    return bones;
}

// Step 2 for one triangle: drops its weakest bones until at most `limit` remain. False when a
// vertex would lose its last bone.
bool LimitTriangleBones(std::vector<BoneList>& lists, const Corners& corners, std::uint32_t limit) {
    // `added` is the order in which a bone was first met over the three corners, used to break
    // ties in the walk order.
    struct Entry {
        std::uint16_t bone;
        float weight;
        std::uint32_t added;
    };
    for (;;) {
        std::vector<Entry> entries;
        std::uint32_t added = 0;
        // A bone named by several corners counts with its largest weight on any of them.
        for (const std::uint16_t corner : corners.v) {
            for (const BonePair& pair : lists[corner]) {
                auto it =
                    std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.bone == pair.first; });
                if (it == entries.end()) {
                    entries.push_back({pair.first, pair.second, added++});
                } else if (pair.second > it->weight) {
                    it->weight = pair.second;
                }
            }
        }
        if (entries.size() <= limit) {
            return true;
        }
        // Ascending bucket (bone % kBuckets), then most recently added first; for example bones 1
        // and 38 share bucket 1, and if 38 was met later it comes first.
        const auto walkOrder = [](const Entry& a, const Entry& b) {
            const std::uint32_t bucketA = a.bone % kBuckets;
            const std::uint32_t bucketB = b.bone % kBuckets;
            return bucketA != bucketB ? bucketA < bucketB : a.added > b.added;
        };
        std::sort(entries.begin(), entries.end(), walkOrder);
        // Only a strictly smaller weight replaces the candidate, so among equal weights the first
        // one in walk order is dropped.
        const Entry* weakest = &entries[0];
        for (const Entry& entry : entries) {
            if (entry.weight < weakest->weight) {
                weakest = &entry;
            }
        }
        const std::uint16_t bone = weakest->bone;
        // The bone leaves every distinct corner of this triangle. Triangles handled earlier share
        // vertices but only lose bones through this, so they stay within the limit.
        for (int c = 0; c < 3; ++c) {
            const std::uint16_t corner = corners.v[c];
            if (c > 0 && (corner == corners.v[0] || (c == 2 && corner == corners.v[1]))) {
                continue;  // the same vertex twice in a degenerate triangle
            }
            BoneList& list = lists[corner];
            auto it = std::find_if(list.begin(), list.end(), [&](const BonePair& p) { return p.first == bone; });
            if (it == list.end()) {
                continue;
            }
            RemoveSwapLast(list, static_cast<std::size_t>(it - list.begin()));
            if (list.empty()) {
                return false;
            }
            // The vertex's remaining weights are scaled back to sum 1, which changes the weights
            // compared on the next pass.
            Normalize(list);
        }
    }
}

// Keeps the invariant that no set lies inside another. A set already covered (equal sets included)
// is dropped. Otherwise every set it covers is removed before it is appended.
void AddTriangleSet(std::vector<BoneSet>& sets, BoneSet set) {
    for (const BoneSet& existing : sets) {
        if (Contains(existing, set)) {
            return;
        }
    }
    for (std::size_t k = 0; k < sets.size();) {
        if (Contains(set, sets[k])) {
            RemoveSwapLast(sets, k);
        } else {
            ++k;
        }
    }
    sets.push_back(std::move(set));
}

// Greedy merging. Each round joins the pair sharing the most bones whose union has at most `limit`
// bones. For example, with limit 4, {1,2,3} and {2,3,4} share 2 and join into {1,2,3,4}; {5,6}
// would then give a union of 6, so merging stops.
void MergeSets(std::vector<BoneSet>& sets, std::uint32_t limit) {
    for (;;) {
        std::size_t bestI = 0;
        std::size_t bestJ = 0;
        std::int64_t bestScore = -1;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            for (std::size_t j = i + 1; j < sets.size(); ++j) {
                const std::size_t shared = SharedCount(sets[i], sets[j]);
                if (sets[i].size() + sets[j].size() - shared > limit) {
                    continue;
                }
                // Strictly greater keeps the first pair in (i, j) order among ties; bestScore
                // starts at −1, so disjoint sets that fit together still merge.
                if (static_cast<std::int64_t>(shared) > bestScore) {
                    bestScore = static_cast<std::int64_t>(shared);
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        if (bestScore < 0) {
            return;
        }
        // i < bestJ, so removing bestJ never moves the merged set.
        std::size_t i = bestI;
        sets[i] = Union(sets[i], sets[bestJ]);
        RemoveSwapLast(sets, bestJ);
        for (std::size_t k = 0; k < sets.size();) {
            // Sets now covered by the merged set are removed; when the merged set is the last
            // element, the swap moves it into slot k.
            if (k != i && Contains(sets[i], sets[k])) {
                if (sets.size() - 1 == i) {
                    i = k;  // the merged set moves into the freed place
                }
                RemoveSwapLast(sets, k);
            } else {
                ++k;
            }
        }
    }
}

}  // namespace

// Compares every field except rendererWord.
bool SgSkinPartition::Partition::operator==(const Partition& o) const {
    return vertexCount == o.vertexCount && triangleCount == o.triangleCount && boneCount == o.boneCount &&
           stripCount == o.stripCount && bonesPerVertex == o.bonesPerVertex && bones == o.bones &&
           vertexMap == o.vertexMap && weights == o.weights && triangles == o.triangles &&
           stripLengths == o.stripLengths && hasBoneIndices == o.hasBoneIndices && boneIndices == o.boneIndices;
}

bool SgSkinPartition::BuildPartitions(const SgTriBasedGeomData& mesh, const SgSkinData& skin,
                                      std::uint32_t bonesPerPartition, std::uint32_t bonesPerVertex) {
    const std::uint32_t p = bonesPerPartition;
    const std::uint32_t v = bonesPerVertex;
    // Bone indices are bytes, so a partition whose vertices name bones by index holds at most 256.
    if (p == 0 || v == 0 || p > 0xFFFF || (p != v && p > 256)) {
        return false;
    }
    const std::uint16_t vertexCount = mesh.GetVertexCount();

    // 1. Each vertex's (bone, weight) list, normalised.
    std::vector<BoneList> lists(vertexCount);
    const std::vector<SgSkinData::BoneData>& bones = skin.GetBones();
    // Bones beyond index 0xFFFF are not gathered, so every bone number fits the 16-bit lists.
    for (std::size_t b = 0; b < bones.size() && b <= 0xFFFF; ++b) {
        for (const SgSkinData::VertexWeight& weight : bones[b].weights) {
            if (weight.vertex < vertexCount) {
                lists[weight.vertex].emplace_back(static_cast<std::uint16_t>(b), weight.weight);
            }
        }
    }
    for (BoneList& list : lists) {
        Normalize(list);
    }

    std::vector<Corners> triangles;
    std::vector<std::uint32_t> triangleNumbers;
    for (std::uint32_t t = 0; t < mesh.GetTriangleCount(); ++t) {
        Corners corners{};
        mesh.GetTriangleIndices(static_cast<std::uint16_t>(t), corners.v[0], corners.v[1], corners.v[2]);
        // A triangle naming a vertex the mesh does not have is left out of every later step.
        if (corners.v[0] < vertexCount && corners.v[1] < vertexCount && corners.v[2] < vertexCount) {
            triangles.push_back(corners);
        }
    }

    // 2. No triangle uses more than P bones.
    for (const Corners& corners : triangles) {
        if (!LimitTriangleBones(lists, corners, p)) {
            return false;
        }
    }
    // 3. No vertex has more than V weights.
    for (BoneList& list : lists) {
        if (list.size() > v) {
            std::stable_sort(list.begin(), list.end(),
                             [](const BonePair& a, const BonePair& b) { return a.second > b.second; });
            list.resize(v);
            Normalize(list);
        }
    }
    // 4. One bone set per triangle, without sets inside others.
    std::vector<BoneSet> sets;
    for (const Corners& corners : triangles) {
        AddTriangleSet(sets, BonesOf(lists, corners));
    }
    // 5. Sets merged while they fit.
    MergeSets(sets, p);

    // 6. Each triangle goes to the first set that holds its bones.
    std::vector<std::vector<std::uint32_t>> assigned(sets.size());
    // Steps 4 and 5 keep each triangle's bone set inside some set, so every triangle finds one
    // here.
    for (std::uint32_t t = 0; t < triangles.size(); ++t) {
        const BoneSet needed = BonesOf(lists, triangles[t]);
        for (std::size_t k = 0; k < sets.size(); ++k) {
            if (Contains(sets[k], needed)) {
                assigned[k].push_back(t);
                break;
            }
        }
    }

    // 7. The partitions.
    std::vector<Partition> partitions(sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        Partition& part = partitions[k];
        part.bones = sets[k];
        part.boneCount = static_cast<std::uint16_t>(part.bones.size());
        // Mesh vertex to partition vertex, −1 until the vertex is first met; partition vertices
        // are numbered in the order the assigned triangles name them.
        std::vector<std::int32_t> partVertex(vertexCount, -1);
        for (const std::uint32_t t : assigned[k]) {
            for (const std::uint16_t corner : triangles[t].v) {
                if (partVertex[corner] < 0) {
                    partVertex[corner] = static_cast<std::int32_t>(part.vertexMap.size());
                    part.vertexMap.push_back(corner);
                }
                part.triangles.push_back(static_cast<std::uint16_t>(partVertex[corner]));
            }
        }
        part.vertexCount = static_cast<std::uint16_t>(part.vertexMap.size());
        part.triangleCount = static_cast<std::uint16_t>(assigned[k].size());
        // Dense layout: one weight per partition bone for each vertex, in the order of `bones`,
        // with 0 for bones the vertex does not use.
        if (p == v) {
            part.bonesPerVertex = part.boneCount;
            for (const std::uint16_t vertex : part.vertexMap) {
                for (const std::uint16_t bone : part.bones) {
                    float weight = 0.0f;
                    for (const BonePair& pair : lists[vertex]) {
                        if (pair.first == bone) {
                            weight = pair.second;
                            break;
                        }
                    }
                    part.weights.push_back(weight);
                }
            }
        } else {
            // Slot layout: V slots per vertex, each holding a weight and the byte position of its
            // bone in the ascending `bones` (found by lower_bound); unused slots hold weight 0 and
            // index 0.
            part.bonesPerVertex = static_cast<std::uint16_t>(v);
            part.hasBoneIndices = true;
            for (const std::uint16_t vertex : part.vertexMap) {
                const BoneList& list = lists[vertex];
                for (std::uint32_t slot = 0; slot < v; ++slot) {
                    if (slot < list.size()) {
                        const auto position = std::lower_bound(part.bones.begin(), part.bones.end(), list[slot].first);
                        part.weights.push_back(list[slot].second);
                        part.boneIndices.push_back(static_cast<std::uint8_t>(position - part.bones.begin()));
                    } else {
                        part.weights.push_back(0.0f);
                        part.boneIndices.push_back(0);
                    }
                }
            }
        }
    }
    // Partitions are replaced only here, so every earlier return leaves the previous ones in
    // place.
    partitions_ = std::move(partitions);
    return true;
}

// True for an object with no partitions.
bool SgSkinPartition::BonesBelow(std::uint32_t boneCount) const {
    for (const Partition& part : partitions_) {
        for (const std::uint16_t bone : part.bones) {
            if (bone >= boneCount) {
                return false;
            }
        }
    }
    return true;
}

// --- Engine object operations ----------------------------------------------------------------------

void SgSkinPartition::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    std::uint32_t count = 0;
    // Ten bytes of counts and the bone-index presence byte per partition at least.
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, 11)) {
        return;
    }
    // A partition that fails to load ends the read; the partitions read before it stay in the
    // list.
    partitions_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        Partition part;
        if (!LoadPartition(stream, part)) {
            return;
        }
        partitions_.push_back(std::move(part));
    }
}

bool SgSkinPartition::LoadPartition(SgStream& stream, Partition& part) {
    using SgGeometryStream::ReadVector;
    if (!stream.ReadUInt16(part.vertexCount) || !stream.ReadUInt16(part.triangleCount) ||
        !stream.ReadUInt16(part.boneCount) || !stream.ReadUInt16(part.stripCount) ||
        !stream.ReadUInt16(part.bonesPerVertex)) {
        return false;
    }
    // Both the weights and the bone indices hold vertexCount × bonesPerVertex entries.
    const std::uint64_t weightCount = static_cast<std::uint64_t>(part.vertexCount) * part.bonesPerVertex;
    if (!ReadVector(stream, part.boneCount, part.bones) || !ReadVector(stream, part.vertexCount, part.vertexMap) ||
        !ReadVector(stream, weightCount, part.weights)) {
        return false;
    }
    for (const float weight : part.weights) {
        if (!std::isfinite(weight)) {
            return stream.Fail("SgSkinPartition: a weight is not a finite number");
        }
    }
    std::uint64_t indexCount = 3ull * part.triangleCount;
    // With strips, the index count is the sum of the strip lengths instead of 3 per triangle.
    if (part.stripCount != 0) {
        if (!ReadVector(stream, part.stripCount, part.stripLengths)) {
            return false;
        }
        indexCount = 0;
        for (const std::uint16_t length : part.stripLengths) {
            indexCount += length;
        }
    }
    if (!ReadVector(stream, indexCount, part.triangles)) {
        return false;
    }
    for (const std::uint16_t index : part.triangles) {
        if (index >= part.vertexCount) {
            return stream.Fail("SgSkinPartition: a triangle names a vertex beyond its partition");
        }
    }
    std::uint8_t hasIndices = 0;
    if (!stream.ReadUInt8(hasIndices)) {
        return false;
    }
    part.hasBoneIndices = hasIndices != 0;
    if (part.hasBoneIndices) {
        if (!ReadVector(stream, weightCount, part.boneIndices)) {
            return false;
        }
        for (const std::uint8_t index : part.boneIndices) {
            if (index >= part.boneCount) {
                return stream.Fail("SgSkinPartition: a bone index is beyond its partition's bones");
            }
        }
    }
    return true;
}

// Writes the fields in the order LoadPartition reads them, but uses the vectors' actual sizes, so
// they must agree with the stored counts for the record to reload; rendererWord is not written.
void SgSkinPartition::SaveToStream(SgStream& stream) {
    using SgGeometryStream::WriteArray;
    SgObject::SaveToStream(stream);
    stream.WriteUInt32(GetPartitionCount());
    for (const Partition& part : partitions_) {
        stream.WriteUInt16(part.vertexCount);
        stream.WriteUInt16(part.triangleCount);
        stream.WriteUInt16(part.boneCount);
        stream.WriteUInt16(part.stripCount);
        stream.WriteUInt16(part.bonesPerVertex);
        WriteArray(stream, part.bones.data(), part.bones.size());
        WriteArray(stream, part.vertexMap.data(), part.vertexMap.size());
        WriteArray(stream, part.weights.data(), part.weights.size());
        if (part.stripCount != 0) {
            WriteArray(stream, part.stripLengths.data(), part.stripLengths.size());
        }
        WriteArray(stream, part.triangles.data(), part.triangles.size());
        stream.WriteUInt8(part.hasBoneIndices ? 1 : 0);
        if (part.hasBoneIndices) {
            WriteArray(stream, part.boneIndices.data(), part.boneIndices.size());
        }
    }
}

bool SgSkinPartition::IsEqualTo(const SgObject* other) const {
    return SgObject::IsEqualTo(other) && partitions_ == static_cast<const SgSkinPartition*>(other)->partitions_;
}

// Adds only the SgObject lines.
void SgSkinPartition::AddViewerStrings(SgViewerStrings& lines) const { SgObject::AddViewerStrings(lines); }
