/*
 * Reads, writes, clones, compares and describes a record of text keys. Each entry streams as a
 * float time followed by a string; the record streams its SgExtraData part, a 32-bit count and
 * then the entries in order.
 */
#include "engine/animation/SgTextKeyExtraData.h"

#include "engine/core/object/SgStream.h"

void SgTextKeyEntry::SetText(const char* text) {
    if (text != nullptr) {
        text_ = std::string(text);
    } else {
        text_.reset();
    }
}

bool SgTextKeyEntry::LoadFromStream(SgStream& stream) {
    // A failed time read returns before the text is touched.
    if (!stream.ReadFloat(time_)) {
        return false;
    }
    text_ = stream.ReadString();
    return !stream.HasFailed();
}

void SgTextKeyEntry::SaveToStream(SgStream& stream) const {
    stream.WriteFloat(time_);
    stream.WriteString(text_);
}

SgObject* SgTextKeyExtraData::CreateClone() {
    auto* copy = new SgTextKeyExtraData;
    CopyMembersTo(copy);
    // The entries are copied by value, so the clone owns its own texts.
    copy->keys_ = keys_;
    return copy;
}

void SgTextKeyExtraData::LoadFromStream(SgStream& stream) {
    SgExtraData::LoadFromStream(stream);
    std::uint32_t count = 0;
    // Each key takes at least its time and the length of its text.
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, 8)) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        SgTextKeyEntry key;
        // Loading stops at the first bad entry; the entries read before it, and any keys already
        // in keys_, stay in the list.
        if (!key.LoadFromStream(stream)) {
            return;
        }
        keys_.push_back(std::move(key));
    }
}

void SgTextKeyExtraData::SaveToStream(SgStream& stream) {
    SgExtraData::SaveToStream(stream);
    stream.WriteUInt32(GetNumKeys());
    for (const SgTextKeyEntry& key : keys_) {
        key.SaveToStream(stream);
    }
}

bool SgTextKeyExtraData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgTextKeyExtraData*>(other);
    if (!IsRecordEqualTo(o)) {
        return false;
    }
    // Next records are compared recursively through their own IsEqualTo.
    if ((GetNext() == nullptr) != (o->GetNext() == nullptr) ||
        (GetNext() != nullptr && !GetNext()->IsEqualTo(o->GetNext()))) {
        return false;
    }
    // Vector equality compares entry by entry in order, both time and text.
    return keys_ == o->keys_;
}

void SgTextKeyExtraData::AddViewerStrings(SgViewerStrings& lines) const {
    SgExtraData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiNumKeys", GetNumKeys()));
}
