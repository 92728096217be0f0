/*
 * Loads, saves, compares and lists the visibility keys of an SgVisData. Each key is stored as a
 * 4-byte time and a 1-byte visible flag, so one key takes 5 bytes of the record.
 */
#include "engine/animation/SgVisData.h"

#include "engine/core/object/SgStream.h"

void SgVisData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    std::uint32_t count = 0;
    // With 5 bytes per key, a count of 1000 needs 5000 bytes left in an input whose size is known;
    // CheckCount fails the load otherwise.
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, 5)) {
        return;
    }
    // The keys grow as they arrive: the count is checked only when the input's size is known.
    std::vector<BoolKey> keys;
    for (std::uint32_t i = 0; i < count; ++i) {
        BoolKey key;
        // A read that fails returns straight away, so the keys read so far are dropped.
        if (!stream.ReadFloat(key.time) || !stream.ReadBool(key.value)) {
            return;
        }
        keys.push_back(key);
    }
    // keys_ is replaced only after every key has arrived, so a failed load leaves the previous
    // keys in place.
    keys_ = std::move(keys);
}

void SgVisData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteUInt32(GetNumKeys());
    for (const BoolKey& key : keys_) {
        stream.WriteFloat(key.time);
        stream.WriteBool(key.value);
    }
}

bool SgVisData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto& keys = static_cast<const SgVisData*>(other)->keys_;
    if (keys.size() != keys_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].time != keys[i].time || keys_[i].value != keys[i].value) {
            return false;
        }
    }
    return true;
}

void SgVisData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiNumVisKeys", GetNumKeys()));
}
