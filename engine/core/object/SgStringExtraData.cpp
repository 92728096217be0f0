/*
 * Extra-data record holding an optional text. SetString, loading and cloning fill string_, while
 * saving, comparing and the viewer read it. GetString tells an absent text (null) apart from an
 * empty one ("").
 */
#include "engine/core/object/SgStringExtraData.h"

#include "engine/core/object/SgStream.h"

void SgStringExtraData::SetString(const char* text) {
    if (text != nullptr) {
        string_ = std::string(text);
    } else {
        string_.reset();
    }
}

SgObject* SgStringExtraData::CreateClone() {
    auto* copy = new SgStringExtraData;
    CopyMembersTo(copy);
    copy->string_ = string_;
    return copy;
}

void SgStringExtraData::LoadFromStream(SgStream& stream) {
    SgExtraData::LoadFromStream(stream);
    string_ = stream.ReadString();
}

void SgStringExtraData::SaveToStream(SgStream& stream) {
    SgExtraData::SaveToStream(stream);
    stream.WriteString(string_);
}

bool SgStringExtraData::IsEqualTo(const SgObject* other) const {
    // The class is checked before the other record is read as a string record.
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgStringExtraData*>(other);
    // Sizes come from the SgExtraData part. Comparing the optionals treats two absent texts as
    // equal, and an absent text against a present one as unequal.
    return GetSize() == o->GetSize() && string_ == o->string_;
}

void SgStringExtraData::AddViewerStrings(SgViewerStrings& lines) const {
    SgExtraData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringText("m_pString", GetString()));
}
