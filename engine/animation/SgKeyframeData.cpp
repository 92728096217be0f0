/*
 * Stores, streams, compares and lists the three transform channels of keyframe data, always in
 * rotation, position, scale order.
 */
#include "engine/animation/SgKeyframeData.h"

#include "engine/core/object/SgStream.h"

void SgKeyframeData::ReplaceRotationKeys(SgKeyArray keys) {
    // Only the channel's fixed content passes, so a channel never holds keys of another kind.
    if (keys.GetContent() == ROTATION_KEY) {
        rotations_ = std::move(keys);
    }
}

void SgKeyframeData::ReplacePositionKeys(SgKeyArray keys) {
    if (keys.GetContent() == POSITION_KEY) {
        positions_ = std::move(keys);
    }
}

void SgKeyframeData::ReplaceScaleKeys(SgKeyArray keys) {
    if (keys.GetContent() == FLOAT_KEY) {
        scales_ = std::move(keys);
    }
}

void SgKeyframeData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    // The && chain stops at the first channel that fails to read, leaving the later channels as
    // they were; the order must match SaveToStream.
    rotations_.LoadFromStream(stream) && positions_.LoadFromStream(stream) && scales_.LoadFromStream(stream);
}

void SgKeyframeData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    rotations_.SaveToStream(stream);
    positions_.SaveToStream(stream);
    scales_.SaveToStream(stream);
}

bool SgKeyframeData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgKeyframeData*>(other);
    // Channels are compared only after the SgObject part matches, and the comparison stops at the
    // first unequal one.
    return rotations_.IsEqualTo(o->rotations_) && positions_.IsEqualTo(o->positions_) && scales_.IsEqualTo(o->scales_);
}

void SgKeyframeData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiNumRotKeys", GetNumRotKeys()));
    lines.push_back(SgViewerStringU32("m_uiNumPosKeys", GetNumPosKeys()));
    lines.push_back(SgViewerStringU32("m_uiNumScaleKeys", GetNumScaleKeys()));
}
