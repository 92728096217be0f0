#pragma once
// TGMouseEvent: a pointer position (x, y) as an input event. No event id is set.

#include <cstdint>

#include "framework/input/TGIEvent.h"

class TGMouseEvent : public TGIEvent {
public:
    static constexpr std::int32_t TYPE_ID = 1029;

    // Position (0, 0).
    explicit TGMouseEvent(std::uint32_t objectId = 0) : TGIEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGIEvent::IsA(typeId); }
    // Both forms: the event's fields, then x and y as 4-byte floats.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGMouseEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    float GetX() const { return x_; }
    float GetY() const { return y_; }
    void SetPosition(float x, float y) {
        x_ = x;
        y_ = y;
    }

private:
    bool WritePayload(TGStream& stream) const;
    bool ReadPayload(TGStream& stream);

    float x_ = 0.0f;
    float y_ = 0.0f;
};
