/*
 * Streams, compares and lists one key array after the SgObject part. The content the array
 * accepts, and whether its keys are filled after reading, are fixed by the derived kind's
 * constructor.
 */
#include "engine/animation/SgKeyArrayData.h"

#include "engine/core/object/SgStream.h"

void SgKeyArrayData::ReplaceKeys(SgKeyArray keys) {
    if (keys.GetContent() == keys_.GetContent()) {
        keys_ = std::move(keys);
    }
}

void SgKeyArrayData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    keys_.LoadFromStream(stream, fillAfterLoad_);
}

void SgKeyArrayData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    keys_.SaveToStream(stream);
}

bool SgKeyArrayData::IsEqualTo(const SgObject* other) const {
    return SgObject::IsEqualTo(other) && keys_.IsEqualTo(static_cast<const SgKeyArrayData*>(other)->keys_);
}

void SgKeyArrayData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    // GetClassInfo gives the runtime class, so the header names the derived kind.
    lines.push_back(SgViewerHeaderString(GetClassInfo().GetName()));
    lines.push_back(SgViewerStringU32("m_uiNumKeys", GetNumKeys()));
}
