#pragma once
// TGVoidPtrEvent: an event carrying an untyped pointer, meaningful only inside this process.

#include <cstdint>

#include "framework/core/TGEvent.h"

class TGVoidPtrEvent : public TGEvent {
public:
    static constexpr std::int32_t TYPE_ID = 266;

    // A null pointer.
    explicit TGVoidPtrEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    // A pointer cannot be saved: the full write and read fail.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGVoidPtrEvent"; }
    // Copies the pointer unchanged.
    bool CopyFrom(const TGEvent& other) override;
    // The network form carries no payload (the pointer stays as it was on reading).
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    void* GetPointer() const { return pointer_; }
    void SetPointer(void* pointer) { pointer_ = pointer; }

private:
    void* pointer_ = nullptr;
};
