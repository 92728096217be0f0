/*
 * Holds one float key array on a shareable object, streamed and compared after the SgObject part
 * and shown by its key count.
 */
#include "engine/animation/SgFloatData.h"

#include "engine/core/SgStream.h"

// An array of another content is ignored, so the held array's content never changes.
void SgFloatData::ReplaceKeys(SgKeyArray keys) {
    if (keys.GetContent() == keys_.GetContent()) {
        keys_ = std::move(keys);
    }
}

void SgFloatData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    // Default fill: the derived fields are computed once the keys are read.
    keys_.LoadFromStream(stream);
}

void SgFloatData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    keys_.SaveToStream(stream);
}

bool SgFloatData::IsEqualTo(const SgObject* other) const {
    return SgObject::IsEqualTo(other) && keys_.IsEqualTo(static_cast<const SgFloatData*>(other)->keys_);
}

void SgFloatData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiNumKeys", GetNumKeys()));
}
