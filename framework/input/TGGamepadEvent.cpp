/*
 * Writes and reads a game controller event as the input event's own fields followed by a fixed
 * payload: the value, then controller, code and state. The saved form and the network form use the
 * same payload, and CopyFrom takes the four fields from another gamepad event.
 */
#include "framework/input/TGGamepadEvent.h"

#include "framework/core/TGStreamValues.h"

// The event id is set here, so a fresh event already carries EVENT_ID before anything is loaded
// into it.
TGGamepadEvent::TGGamepadEvent(std::uint32_t objectId) : TGIEvent(objectId) { SetEventId(EVENT_ID); }

bool TGGamepadEvent::SaveToStream(TGStream& stream) const {
    return TGIEvent::SaveToStream(stream) && WritePayload(stream);
}

bool TGGamepadEvent::LoadFromStream(TGStream& stream) {
    return TGIEvent::LoadFromStream(stream) && ReadPayload(stream);
}

bool TGGamepadEvent::CopyFrom(const TGEvent& other) {
    // The type is checked before the base copy, so a non-gamepad source is refused before its
    // fields are copied.
    if (!other.IsA(TYPE_ID) || !TGIEvent::CopyFrom(other)) {
        return false;
    }
    const auto& pad = static_cast<const TGGamepadEvent&>(other);
    Set(pad.value_, pad.controller_, pad.code_, pad.state_);
    return true;
}

bool TGGamepadEvent::WriteToNetStream(TGStream& stream) const {
    return TGIEvent::WriteToNetStream(stream) && WritePayload(stream);
}

bool TGGamepadEvent::ReadFromNetStream(TGStream& stream) {
    return TGIEvent::ReadFromNetStream(stream) && ReadPayload(stream);
}

bool TGGamepadEvent::WritePayload(TGStream& stream) const {
    return TGStreamValues::WriteF32(stream, value_) && TGStreamValues::WriteI32(stream, controller_) &&
           TGStreamValues::WriteI32(stream, code_) && TGStreamValues::WriteI32(stream, state_);
}

// Reads into locals, so a stream that ends early leaves the four fields unchanged.
bool TGGamepadEvent::ReadPayload(TGStream& stream) {
    float value = 0.0f;
    std::int32_t controller = 0;
    std::int32_t code = 0;
    std::int32_t state = 0;
    if (!TGStreamValues::ReadF32(stream, value) || !TGStreamValues::ReadI32(stream, controller) ||
        !TGStreamValues::ReadI32(stream, code) || !TGStreamValues::ReadI32(stream, state)) {
        return false;
    }
    Set(value, controller, code, state);
    return true;
}
