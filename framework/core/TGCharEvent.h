/*
 * Declares a char-valued event that overrides TGEvent's type id, class name, stream and copy
 * hooks. The value is held in one private field, which the full form and the network form both
 * write as a single byte through shared private helpers.
 */
#pragma once
// TGCharEvent: an event carrying an 8-bit value.

#include <cstdint>

#include "framework/core/TGEvent.h"

class TGCharEvent : public TGEvent {
public:
    // 261 is reported by GetTypeId and accepted by IsA along with the base event's ids.
    static constexpr std::int32_t TYPE_ID = 261;

    // Value 0.
    explicit TGCharEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    // Both forms: the event's fields, then the value in 1 byte.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGCharEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    char GetValue() const { return value_; }
    void SetValue(char value) { value_ = value; }

private:
    bool WriteValue(TGStream& stream) const;
    bool ReadValue(TGStream& stream);

    char value_ = 0;
};
