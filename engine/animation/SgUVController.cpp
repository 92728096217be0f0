/*
 * Scales and offsets one texture-coordinate set of a geometry target by four sampled float key
 * groups. Each update recomputes the coordinates from a snapshot of the data's first coordinates,
 * so results do not build on earlier updates. Controllers on the same data share that snapshot
 * through a table keyed by the data's unique id, and a snapshot lives while a controller holds it.
 * The controller also streams, clones and compares its texture set and key data.
 */
#include "engine/animation/SgUVController.h"

#include <algorithm>
#include <cfloat>
#include <unordered_map>
#include <vector>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "engine/geometry/shape/SgGeometryData.h"

// The snapshot is tagged with the data's id, vertex count and set count so that a change to any of
// them is detected.
struct SgUVController::Originals {
    std::uint32_t dataId = 0;
    std::uint16_t vertexCount = 0;
    std::uint16_t sets = 0;
    std::vector<SgTexCoord> coordinates;  // every set, as the data holds them
};

namespace {

// The first coordinates of each data object some controller animates, by the data's unique id;
// an entry lives as long as a controller holds it.
std::unordered_map<std::uint32_t, std::weak_ptr<SgUVController::Originals>>& OriginalsByData() {
    static std::unordered_map<std::uint32_t, std::weak_ptr<SgUVController::Originals>> table;
    return table;
}

// Same id with a different vertex or set count counts as a new data object.
bool Matches(const SgUVController::Originals& o, const SgGeometryData& data) {
    return o.dataId == data.GetUniqueId() && o.vertexCount == data.GetVertexCount() && o.sets == data.GetTextureSets();
}

std::shared_ptr<SgUVController::Originals> OriginalsOf(const SgGeometryData& data) {
    auto& table = OriginalsByData();
    const auto found = table.find(data.GetUniqueId());
    if (found != table.end()) {
        if (std::shared_ptr<SgUVController::Originals> held = found->second.lock(); held && Matches(*held, data)) {
            return held;
        }
    }
    // Before a new snapshot is made, entries whose controllers have all gone are swept out.
    std::erase_if(table, [](const auto& entry) { return entry.second.expired(); });
    auto originals = std::make_shared<SgUVController::Originals>();
    originals->dataId = data.GetUniqueId();
    originals->vertexCount = data.GetVertexCount();
    originals->sets = data.GetTextureSets();
    const SgTexCoord* all = data.GetTextures();
    // Set-major copy of vertexCount × sets coordinates, e.g. 100 vertices and 2 sets give 200; the
    // snapshot is whatever the data holds at this moment.
    originals->coordinates.assign(all, all + std::size_t{originals->vertexCount} * originals->sets);
    // Replaces a stale entry under the same id.
    table[data.GetUniqueId()] = originals;
    return originals;
}

}  // namespace

SgUVController::SgUVController(SgUVData* data) {
    if (data != nullptr) {
        SetUVData(data);
    }
}

SgUVController::~SgUVController() = default;

void SgUVController::SetUVData(SgUVData* data) {
    data_ = data;
    // New keys invalidate the per-group search hints.
    std::fill(std::begin(lastIndex_), std::end(lastIndex_), 0u);
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (std::uint32_t g = 0; data_ && g < SgUVData::kGroupCount; ++g) {
        float first = 0.0f, last = 0.0f;
        // The key range is the union of the groups' ranges; with no data or no keys it stays
        // FLT_MAX to -FLT_MAX.
        if (data_->GetKeys(static_cast<SgUVData::Group>(g)).GetTimeRange(first, last)) {
            lo = std::min(lo, first);
            hi = std::max(hi, last);
        }
    }
    SetKeyTimes(lo, hi);
}

void SgUVController::SetTarget(SgObjectNET* target) {
    // Offsets 0 and tiling 1 leave coordinates as they are.
    applied_[0] = applied_[1] = 0.0f;
    applied_[2] = applied_[3] = 1.0f;
    SgTimeController::SetTarget(target);
}

float SgUVController::Sample(SgUVData::Group group, std::uint32_t& lastIndex, float time, float none) {
    if (!data_ || data_->GetNumKeys(group) == 0) {
        return none;
    }
    return InterpolateFloatKeys(time, data_->GetKeys(group), lastIndex);
}

void SgUVController::Update(float time) {
    if (!IsActive() || (!IsUpdateForced() && time == GetLastTime())) {
        return;
    }
    // The timing state advances even when the checks below then return.
    const float s = ComputeScaledTime(time);
    auto* shape = SgDynamicCast<SgGeometry>(GetTarget());
    SgGeometryData* model = shape != nullptr ? shape->GetModelData() : nullptr;
    if (model == nullptr || textureSet_ >= model->GetTextureSets() || model->GetTextures() == nullptr) {
        return;
    }
    // lastIndex_ is ordered U offset, U tiling, V offset, V tiling, unlike applied_.
    const float uOffset = Sample(SgUVData::U_OFFSET, lastIndex_[0], s, 0.0f);
    const float vOffset = Sample(SgUVData::V_OFFSET, lastIndex_[2], s, 0.0f);
    const float uTiling = Sample(SgUVData::U_TILING, lastIndex_[1], s, 1.0f);
    const float vTiling = Sample(SgUVData::V_TILING, lastIndex_[3], s, 1.0f);
    if (!originals_ || !Matches(*originals_, *model)) {
        originals_ = OriginalsOf(*model);
    }
    const std::size_t count = model->GetVertexCount();
    // Set n starts n × vertex count into the snapshot.
    const SgTexCoord* from = originals_->coordinates.data() + textureSet_ * count;
    SgTexCoord* to = model->TexCoordsOfSet(textureSet_);
    for (std::size_t i = 0; i < count; ++i) {
        // Scales about 0.5: u = 1 with tiling 2 and offset 0.25 gives 2 × 0.5 + 0.5 - 0.25 = 1.25.
        // The U offset is subtracted, the V offset added.
        to[i].u = uTiling * (from[i].u - 0.5f) + 0.5f - uOffset;
        to[i].v = vTiling * (from[i].v - 0.5f) + 0.5f + vOffset;
    }
    applied_[0] = uOffset;
    applied_[1] = vOffset;
    applied_[2] = uTiling;
    applied_[3] = vTiling;
    model->IncrementRevision();
}

bool SgUVController::TargetIsRequiredType() const { return SgDynamicCast<SgGeometry>(GetTarget()) != nullptr; }

SgObject* SgUVController::CreateClone() {
    auto* copy = new SgUVController;
    CopyMembersTo(copy);
    copy->textureSet_ = textureSet_;
    // The key data is shared with the clone; the snapshot and search hints are not copied, so the
    // clone looks up the snapshot on its first update.
    copy->data_ = data_;
    std::copy(std::begin(applied_), std::end(applied_), copy->applied_);
    return copy;
}

void SgUVController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    stream.ReadUInt16(textureSet_);
    // The key data's link id, resolved in LinkFromStream after the base links.
    stream.ReadLinkId();
}

void SgUVController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    data_ = stream.ResolveNextLink<SgUVData>();
}

bool SgUVController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    if (data_) {
        // The key data is registered after the chain.
        data_->RegisterForSave(stream);
    }
    return true;
}

void SgUVController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteUInt16(textureSet_);
    stream.WriteLinkId(data_.Get());
}

bool SgUVController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgUVController*>(other);
    if (textureSet_ != o->textureSet_) {
        return false;
    }
    // Both without key data count as equal; only one without does not.
    if (!data_ || !o->data_) {
        return !data_ && !o->data_;
    }
    return data_->IsEqualTo(o->data_.Get());
}

void SgUVController::AddViewerStrings(SgViewerStrings& lines) const {
    SgTimeController::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
