/*
 * Declares an event holding one signed 16-bit value under its own type id. IsA answers for that id
 * and, through TGEvent::IsA, for every base. Its file and network forms both append the value
 * after the event's fields.
 */
#pragma once
// TGShortEvent: an event carrying a 16-bit value.

#include <cstdint>

#include "framework/core/TGEvent.h"

class TGShortEvent : public TGEvent {
public:
    // IsA and the factory tell classes apart by this number, so it must not match another class's
    // id (e.g. 265, 267, 259).
    static constexpr std::int32_t TYPE_ID = 262;

    // Value 0.
    explicit TGShortEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    // Both forms: the event's fields, then the value in 2 bytes.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGShortEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    std::int16_t GetValue() const { return value_; }
    void SetValue(std::int16_t value) { value_ = value; }

private:
    // Shared by the file and network paths, so the value is encoded in one place.
    bool WriteValue(TGStream& stream) const;
    bool ReadValue(TGStream& stream);

    std::int16_t value_ = 0;
};
