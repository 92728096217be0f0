#pragma once
// TGBufferEvent: an event carrying a block of bytes that it owns.

#include <cstdint>

#include "framework/core/TGByteBlock.h"
#include "framework/core/TGEvent.h"

class TGBufferEvent : public TGEvent {
public:
    static constexpr std::int32_t TYPE_ID = 268;

    // No buffer, size 0.
    explicit TGBufferEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    // Both forms: the event's fields, then the size (4 bytes) and, when it is at least 1, the bytes.
    bool SaveToStream(TGStream& stream) const override;
    // A size below 1 reads as no buffer. Otherwise the bytes must all arrive; memory grows only
    // as they do, so a hostile size cannot make the event allocate beyond the data.
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGBufferEvent"; }
    // Copies the bytes into a new buffer; when memory runs out the event has no buffer and size
    // 0, and the result is false.
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    const std::uint8_t* GetBuffer() const { return block_.Data(); }
    std::int32_t GetSize() const { return block_.Size(); }
    // When data is the buffer already held, only the size is replaced. Otherwise the held buffer
    // is freed (size 0); then, for data not null and a positive size, the event takes data
    // (adopt: a block from TGMalloc, freed with TGFree) or a copy of it. False only when the copy
    // cannot be allocated (the event then has no buffer). Data that is not taken stays the
    // caller's.
    bool SetBuffer(const void* data, std::int32_t size, bool adopt) { return block_.Set(data, size, adopt); }

private:
    bool ReadBuffer(TGStream& stream);

    TGByteBlock block_;
};
