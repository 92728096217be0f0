/*
 * Streams, compares and describes SgPosData: each operation handles the SgObject part first, then
 * the keys_ array.
 */
#include "engine/animation/SgPosData.h"

#include "engine/core/SgStream.h"

void SgPosData::ReplaceKeys(SgKeyArray keys) {
    // Replaces the keys only when the new array reports the same content as the current one;
    // otherwise the argument is dropped and the old keys stay.
    if (keys.GetContent() == keys_.GetContent()) {
        keys_ = std::move(keys);
    }
}

void SgPosData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    keys_.LoadFromStream(stream);
}

void SgPosData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    keys_.SaveToStream(stream);
}

bool SgPosData::IsEqualTo(const SgObject* other) const {
    // The keys are compared only after the SgObject test passes, since && stops at the first
    // false.
    return SgObject::IsEqualTo(other) && keys_.IsEqualTo(static_cast<const SgPosData*>(other)->keys_);
}

void SgPosData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiNumKeys", GetNumKeys()));
}
