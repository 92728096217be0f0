#pragma once
// TGStringEvent: an event carrying a wide string.

#include <cstdint>

#include "framework/core/TGEvent.h"
#include "framework/text/TGString.h"

class TGStringEvent : public TGEvent {
public:
    static constexpr std::int32_t TYPE_ID = 265;

    // An empty string.
    explicit TGStringEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    // Both forms: the event's fields, then the length (4 bytes) and each character (2 bytes).
    // A read of a negative length or of fewer characters than announced fails.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGStringEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    const TGString& GetString() const { return string_; }
    void SetString(const TGString& string) { string_ = string; }

private:
    TGString string_;
};
