/*
 * Stores morph targets, each a vertex array with float weight keys and its own key-search index.
 * The replace methods swap in one target's keys or vertices and reset that index so sampling
 * restarts from the first key. Loading builds all targets into a local vector and assigns it only
 * after every target is read, so a failed read leaves the previous targets in place.
 */
#include "engine/animation/SgMorphData.h"

#include "engine/core/object/SgStream.h"

void SgMorphData::ReplaceTargetKeys(std::uint32_t index, SgKeyArray keys) {
    // Out-of-range indices and keys of any content other than float are ignored, leaving the
    // object unchanged.
    if (index < targets_.size() && keys.GetContent() == FLOAT_KEY) {
        targets_[index].weights = std::move(keys);
        targets_[index].lastIndex = 0;
    }
}

void SgMorphData::ReplaceTargetVertices(std::uint32_t index, std::vector<SgVector3> vertices) {
    if (index < targets_.size()) {
        targets_[index].vertices = std::move(vertices);
        targets_[index].lastIndex = 0;
    }
}

bool SgMorphData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgMorphData*>(other);
    if (vertsPerTarget_ != o->vertsPerTarget_ || relativeTargets_ != o->relativeTargets_ ||
        targets_.size() != o->targets_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        // Vertices compare by value, element by element; the lastIndex search state is not
        // compared.
        if (targets_[i].vertices != o->targets_[i].vertices || !targets_[i].weights.IsEqualTo(o->targets_[i].weights)) {
            return false;
        }
    }
    return true;
}

void SgMorphData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    std::uint32_t targetCount = 0;
    std::uint8_t relative = 0;
    if (!stream.ReadUInt32(targetCount) || !stream.ReadUInt32(vertsPerTarget_) || !stream.ReadUInt8(relative)) {
        return;
    }
    // Any byte other than 1, such as 2, reads as not relative.
    relativeTargets_ = relative == 1;
    // Every target stores at least its key count and type.
    if (!stream.CheckCount(targetCount, 8)) {
        return;
    }
    // Targets grow as they arrive: the count is checked only when the input's size is known.
    std::vector<MorphTarget> targets;
    // One buffer is reused across targets for the raw floats, three per vertex.
    std::vector<float> coordinates;
    for (std::uint32_t k = 0; k < targetCount; ++k) {
        MorphTarget& target = targets.emplace_back();
        std::uint32_t keyCount = 0, keyType = 0;
        if (!stream.ReadUInt32(keyCount) || !stream.ReadUInt32(keyType) ||
            !target.weights.LoadKeys(stream, keyCount, keyType) ||
            !stream.ReadFloats(std::size_t{vertsPerTarget_} * 3, coordinates)) {
            return;
        }
        // Points are rebuilt from consecutive float triples: vertex v takes floats 3v, 3v+1 and
        // 3v+2, so vertex 2 uses floats 6, 7 and 8.
        target.vertices.resize(vertsPerTarget_);
        for (std::uint32_t v = 0; v < vertsPerTarget_; ++v) {
            target.vertices[v] = {coordinates[3 * v], coordinates[3 * v + 1], coordinates[3 * v + 2]};
        }
    }
    targets_ = std::move(targets);
}

void SgMorphData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteUInt32(GetNumTargets());
    stream.WriteUInt32(vertsPerTarget_);
    stream.WriteBool(relativeTargets_);
    for (const MorphTarget& target : targets_) {
        // The key array writes its count and, with keys, its type; the record always has both.
        stream.WriteUInt32(target.weights.GetCount());
        stream.WriteUInt32(target.weights.GetType());
        if (!target.weights.IsEmpty()) {
            target.weights.SaveKeys(stream);
        }
        for (std::uint32_t v = 0; v < vertsPerTarget_; ++v) {
            // A target holding fewer vertices than vertsPerTarget_ is padded with zero points, so
            // every record has the length the load expects.
            const SgVector3 p = v < target.vertices.size() ? target.vertices[v] : SgVector3::ZERO;
            stream.WriteFloat(p.x);
            stream.WriteFloat(p.y);
            stream.WriteFloat(p.z);
        }
    }
}

void SgMorphData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiNumTargets", GetNumTargets()));
    lines.push_back(SgViewerStringU32("m_uiNumVertsPerTarget", vertsPerTarget_));
}
