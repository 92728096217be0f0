#pragma once
// Extra data: records in a singly linked chain hanging from a named engine object, carrying data
// the scene graph does not interpret. SgExtraData itself carries a raw byte block.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/SgObject.h"
#include "engine/core/SgPointer.h"

class SgExtraData : public SgObject {
    SG_DECLARE_CLASS(SgExtraData, SgObject)

public:
    SgExtraData();
    // Frees the block and releases the rest of the chain (iteratively, however long it is).
    ~SgExtraData() override;

    // The size word, kept and stored for every kind of record; only a record whose exact class is
    // SgExtraData carries a block of that many bytes.
    std::uint32_t GetSize() const { return size_; }
    void SetSize(std::uint32_t size) { size_ = size; }
    // The raw block (empty for subclass records).
    std::span<const std::uint8_t> GetData() const { return data_; }
    // Gives a raw record the block and its size.
    void SetData(std::span<const std::uint8_t> bytes);

    SgExtraData* GetNext() const { return next_.Get(); }
    void SetNext(SgExtraData* next) { next_ = next; }

    SgObject* CreateClone() override;
    // Record after the SgObject part: next link id, size; then, for the exact class SgExtraData
    // with a size above 0, the block. A size beyond the bytes left fails the load.
    void LoadFromStream(SgStream& stream) override;
    // next := the record of the stored link id (a SgExtraData; a cycle fails the load).
    void LinkFromStream(SgStream& stream) override;
    // Registers the record and, when new, the next record.
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // Same class, equal sizes, equal blocks, and both nexts absent or equal.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines, "--- SgExtraData ---" and "m_uiSize".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // Records the pair; copies size, block (exact class only) and a copy of next.
    void CopyMembersTo(SgExtraData* copy);
    // The SgExtraData comparison without the next records.
    bool IsRecordEqualTo(const SgExtraData* other) const;

private:
    std::uint32_t size_ = 0;
    std::vector<std::uint8_t> data_;
    SgPointer<SgExtraData> next_;
};
