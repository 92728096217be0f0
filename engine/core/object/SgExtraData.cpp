/*
 * Implements the raw extra-data record and its chain. The block keeps up to 16 bytes inline and
 * larger ones in a vector. Loading reads the next link id and the size, and linking resolves that
 * id once every object exists. Saving registers the whole chain before records are written.
 * Cloning and comparing follow next_ record by record.
 */
#include "engine/core/object/SgExtraData.h"

#include <algorithm>
#include <cstring>

#include "engine/core/object/SgStream.h"

void SgExtraData::Block::Assign(std::span<const std::uint8_t> bytes) {
    // Switching to inline storage frees any earlier vector, because Span treats a non-empty large_
    // as the active storage.
    if (bytes.size() <= kInlineBytes) {
        large_.clear();
        large_.shrink_to_fit();
        std::copy(bytes.begin(), bytes.end(), small_.begin());
        smallSize_ = static_cast<std::uint8_t>(bytes.size());
    } else {
        large_.assign(bytes.begin(), bytes.end());
        // With smallSize_ at 0 the inline part is empty, and large_ is non-empty here, so Span
        // reads the vector.
        smallSize_ = 0;
    }
}

bool SgExtraData::Block::Read(SgStream& stream, std::size_t count) {
    // The block is emptied first, so a failed read leaves an empty block instead of old bytes.
    Assign({});
    if (count > kInlineBytes) {
        return stream.ReadBlock(count, large_);
    }
    if (!stream.ReadBytes(small_.data(), count)) {
        return false;
    }
    smallSize_ = static_cast<std::uint8_t>(count);
    return true;
}

bool SgExtraData::Block::operator==(const Block& other) const {
    const auto a = Span();
    const auto b = other.Span();
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

SgExtraData::SgExtraData() = default;

SgExtraData::~SgExtraData() {
    // Release the rest of the chain one record at a time instead of recursively.
    SgPointer<SgExtraData> next = std::move(next_);
    // Only a next record that this chain alone holds is unlinked here. A shared one is just
    // released when `next` leaves scope.
    while (next && next->GetRefCount() == 1) {
        SgPointer<SgExtraData> after = std::move(next->next_);
        // The assignment destroys the old record, whose next_ was already moved out, so its
        // destructor does not descend the chain.
        next = std::move(after);
    }
}

void SgExtraData::SetData(std::span<const std::uint8_t> bytes) {
    data_.Assign(bytes);
    size_ = static_cast<std::uint32_t>(bytes.size());
}

SgObject* SgExtraData::CreateClone() {
    auto* copy = new SgExtraData;
    CopyMembersTo(copy);
    return copy;
}

void SgExtraData::CopyMembersTo(SgExtraData* copy) {
    RecordClone(this, copy);
    copy->size_ = size_;
    copy->data_ = data_;
    // The copy uses CreateClone rather than Clone, so the copied chain shares the outer clone map.
    copy->next_ = next_ ? static_cast<SgExtraData*>(next_->CreateClone()) : nullptr;
}

void SgExtraData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    stream.ReadLinkId();
    stream.ReadUInt32(size_);
    if (IsExactly(kClassInfo) && size_ > 0) {
        data_.Read(stream, size_);
    }
}

void SgExtraData::LinkFromStream(SgStream& stream) {
    SgObject::LinkFromStream(stream);
    SgExtraData* next = stream.ResolveNextLink<SgExtraData>();
    if (next != nullptr && stream.AcceptChainLink(this, next)) {
        next_ = next;
    }
}

bool SgExtraData::RegisterForSave(SgStream& stream) {
    if (!SgObject::RegisterForSave(stream)) {
        return false;
    }
    if (next_) {
        next_->RegisterForSave(stream);
    }
    return true;
}

void SgExtraData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteLinkId(next_.Get());
    stream.WriteUInt32(size_);
    if (IsExactly(kClassInfo) && size_ > 0) {
        // The block is written at its stated size, so a record saves what it loads.
        const auto held = data_.Span();
        std::vector<std::uint8_t> block(held.begin(), held.end());
        // Pads with zeros when SetSize stated more bytes than the block holds, and cuts the block
        // when it stated fewer.
        block.resize(size_);
        stream.WriteBytes(block.data(), block.size());
    }
}

bool SgExtraData::IsRecordEqualTo(const SgExtraData* other) const {
    return SgObject::IsEqualTo(other) && size_ == other->size_ && data_ == other->data_;
}

bool SgExtraData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    // The base check matched the class names, so `other` is of this record's class.
    const auto* o = static_cast<const SgExtraData*>(other);
    if (!IsRecordEqualTo(o)) {
        return false;
    }
    if (!next_ || !o->next_) {
        // The records are equal here only when both chains end at this point.
        return !next_ && !o->next_;
    }
    return next_->IsEqualTo(o->next_.Get());
}

void SgExtraData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiSize", size_));
}
