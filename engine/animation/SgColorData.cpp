/*
 * Holds one colour key array on a shareable object, streamed and compared after the SgObject part
 * and shown by its key count.
 */
#include "engine/animation/SgColorData.h"

#include "engine/core/SgStream.h"

// An array of any other content is ignored and the current keys stay.
void SgColorData::SetKeys(SgKeyArray keys) {
    if (keys.GetContent() == COLOR_KEY) {
        keys_ = std::move(keys);
    }
}

void SgColorData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    // Read with fill false, so no derived fields are computed after the keys.
    keys_.LoadFromStream(stream, false);
}

void SgColorData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    keys_.SaveToStream(stream);
}

bool SgColorData::IsEqualTo(const SgObject* other) const {
    return SgObject::IsEqualTo(other) && keys_.IsEqualTo(static_cast<const SgColorData*>(other)->keys_);
}

void SgColorData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiNumKeys", GetNumKeys()));
}
