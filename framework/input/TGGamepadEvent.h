#pragma once
// TGGamepadEvent: a change of one control of a game controller (event id 0x30003): the value,
// the controller (2 to 5), the control's code (a button number, an axis 0x100 to 0x108, a
// point-of-view direction 0x20 to 0x23) and its state (1 pressed, 2 released, 0 a new value).

#include <cstdint>

#include "framework/input/TGIEvent.h"

class TGGamepadEvent : public TGIEvent {
public:
    static constexpr std::int32_t TYPE_ID = 1030;
    static constexpr std::int32_t EVENT_ID = 0x30003;

    enum State : std::int32_t { STATE_VALUE = 0, STATE_PRESSED = 1, STATE_RELEASED = 2 };

    // Event id EVENT_ID, everything else 0.
    explicit TGGamepadEvent(std::uint32_t objectId = 0);

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGIEvent::IsA(typeId); }
    // Both forms: the event's fields, the value as a 4-byte float, then controller, code and
    // state in 4 bytes each.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGGamepadEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    float GetValue() const { return value_; }
    std::int32_t GetController() const { return controller_; }
    std::int32_t GetCode() const { return code_; }
    std::int32_t GetState() const { return state_; }
    void Set(float value, std::int32_t controller, std::int32_t code, std::int32_t state) {
        value_ = value;
        controller_ = controller;
        code_ = code;
        state_ = state;
    }

private:
    bool WritePayload(TGStream& stream) const;
    bool ReadPayload(TGStream& stream);

    float value_ = 0.0f;
    std::int32_t controller_ = 0;
    std::int32_t code_ = 0;
    std::int32_t state_ = 0;
};
