#pragma once
// SpecialTargetDestroyedEvent: tells the HUD that a player destroyed a member of a special target
// group: where, how big, and how many of the group remain.

#include <cstdint>

#include "engine/core/math/SgVector3.h"
#include "framework/core/TGEvent.h"

class SpecialTargetDestroyedEvent : public TGEvent {
public:
    static constexpr std::int32_t TYPE_ID = 0x801D;

    // Position zero, radius 1.0, remaining count 0.
    explicit SpecialTargetDestroyedEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    const char* GetClassName() const override { return "SpecialTargetDestroyedEvent"; }
    // The TGEvent copy, then the three fields; false (fields unchanged) when the base copy fails or
    // `other` is of another kind.
    // Streams carry only the TGEvent fields.
    bool CopyFrom(const TGEvent& other) override;

    SgVector3 position;
    float radius = 1.0f;
    std::int32_t remaining = 0;
};
