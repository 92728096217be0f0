/*
 * Declares the event class with type id 264, whose only payload is a float that starts at 0. The
 * overrides tie it into type checks, copying and both stream forms.
 */
#pragma once
// TGFloatEvent: an event carrying a 32-bit float.

#include <cstdint>

#include "framework/core/TGEvent.h"

class TGFloatEvent : public TGEvent {
public:
    // One of the ids 257 to 268 that RegisterEventClasses enters in the type-id factory.
    static constexpr std::int32_t TYPE_ID = 264;

    // Value 0.
    explicit TGFloatEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    // Falls back to the base chain, so IsA(TYPE_ID) is also true for any class that derives from
    // this one and chains to it.
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    // Both forms: the event's fields, then the value in 4 bytes.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGFloatEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    float GetValue() const { return value_; }
    void SetValue(float value) { value_ = value; }

private:
    bool WriteValue(TGStream& stream) const;
    bool ReadValue(TGStream& stream);

    float value_ = 0;
};
