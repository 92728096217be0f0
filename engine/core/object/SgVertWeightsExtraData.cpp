/*
 * Per-vertex weight record. SetWeights truncates to 16 bits' worth of entries so that GetCount's
 * cast does not wrap, and the count SaveToStream writes matches the floats that follow it.
 */
#include "engine/core/object/SgVertWeightsExtraData.h"

#include <algorithm>

#include "engine/core/object/SgStream.h"

void SgVertWeightsExtraData::SetWeights(std::span<const float> weights) {
    // Example: 70000 weights keep the first 65535, while fewer are copied whole.
    weights_.assign(weights.begin(),
                    weights.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(weights.size(), 0xFFFF)));
}

SgObject* SgVertWeightsExtraData::CreateClone() {
    auto* copy = new SgVertWeightsExtraData;
    CopyMembersTo(copy);
    copy->weights_ = weights_;
    return copy;
}

void SgVertWeightsExtraData::LoadFromStream(SgStream& stream) {
    SgExtraData::LoadFromStream(stream);
    std::uint16_t count = 0;
    // A failed count read or a zero count leaves weights_ as it was.
    if (stream.ReadUInt16(count) && count > 0) {
        stream.ReadFloats(count, weights_);
    }
}

void SgVertWeightsExtraData::SaveToStream(SgStream& stream) {
    SgExtraData::SaveToStream(stream);
    stream.WriteUInt16(GetCount());
    for (std::uint16_t i = 0; i < GetCount(); ++i) {
        stream.WriteFloat(weights_[i]);
    }
}

bool SgVertWeightsExtraData::IsEqualTo(const SgObject* other) const {
    if (!SgExtraData::IsEqualTo(other)) {
        return false;
    }
    // Vector equality compares the sizes first, then each float in order.
    return weights_ == static_cast<const SgVertWeightsExtraData*>(other)->weights_;
}

void SgVertWeightsExtraData::AddViewerStrings(SgViewerStrings& lines) const {
    SgExtraData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
