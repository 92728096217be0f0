#pragma once
// Extra data: records in a singly linked chain hanging from a named engine object, carrying data
// the scene graph does not interpret. SgExtraData itself carries a raw byte block.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"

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
    std::span<const std::uint8_t> GetData() const { return data_.Span(); }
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
    // A byte block that keeps up to kInlineBytes in the record itself: most records carry a few
    // bytes, and a scene of many of them would otherwise pay one allocation each.
    class Block {
    public:
        static constexpr std::size_t kInlineBytes = 16;

        std::span<const std::uint8_t> Span() const {
            return large_.empty() ? std::span<const std::uint8_t>(small_.data(), smallSize_) : large_;
        }
        void Assign(std::span<const std::uint8_t> bytes);
        // Reads `count` bytes from the stream; empty (and false) when the stream ends first.
        bool Read(SgStream& stream, std::size_t count);
        bool operator==(const Block& other) const;

    private:
        std::array<std::uint8_t, kInlineBytes> small_{};
        std::uint8_t smallSize_ = 0;
        std::vector<std::uint8_t> large_;  // used only above kInlineBytes
    };

    std::uint32_t size_ = 0;
    Block data_;
    SgPointer<SgExtraData> next_;
};
