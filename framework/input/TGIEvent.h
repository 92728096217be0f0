#pragma once
// TGIEvent: the base of the input events (keyboard, mouse, game controller); it adds nothing to
// TGEvent but its type id.

#include <cstdint>

#include "framework/core/TGEvent.h"

class TGIEvent : public TGEvent {
public:
    static constexpr std::int32_t TYPE_ID = 1027;

    // No event id is set.
    explicit TGIEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    const char* GetClassName() const override { return "TGIEvent"; }
    // Copies the event's fields; false when other is not an input event.
    bool CopyFrom(const TGEvent& other) override;
};
