#pragma once
// TGBoolEvent: an event carrying a truth value, kept as FLAG_BOOL_VALUE of the flags word.

#include <cstdint>

#include "framework/core/TGEvent.h"

class TGBoolEvent : public TGEvent {
public:
    static constexpr std::int32_t TYPE_ID = 260;

    // Value false.
    explicit TGBoolEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    // Both forms: the event's fields, then one byte, 1 for true and 0 for false. Reading takes
    // only the byte 1 as true.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGBoolEvent"; }
    // The value travels with the flags word that the base copies.
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    bool GetValue() const { return HasFlag(FLAG_BOOL_VALUE); }
    void SetValue(bool value) { SetFlag(FLAG_BOOL_VALUE, value); }

private:
    bool WriteValue(TGStream& stream) const;
    bool ReadValue(TGStream& stream);
};
