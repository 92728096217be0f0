/*
 * Gives the keyboard event its saved, network and copy forms: each writes or reads the base
 * event's part first, then the same payload through one pair of helpers (key code in 2 bytes, then
 * two 32-bit words), so a failed base step stops before the payload.
 */
#include "framework/input/TGKeyboardEvent.h"

#include "framework/core/TGStreamValues.h"

TGKeyboardEvent::TGKeyboardEvent(std::uint32_t objectId) : TGIEvent(objectId) { SetEventId(EVENT_ID); }

bool TGKeyboardEvent::SaveToStream(TGStream& stream) const {
    return TGIEvent::SaveToStream(stream) && WritePayload(stream);
}

bool TGKeyboardEvent::LoadFromStream(TGStream& stream) {
    return TGIEvent::LoadFromStream(stream) && ReadPayload(stream);
}

bool TGKeyboardEvent::CopyFrom(const TGEvent& other) {
    // A source that is not a keyboard event fails before the base copy runs; if the base copy
    // fails, the key code and words stay as they were.
    if (!other.IsA(TYPE_ID) || !TGIEvent::CopyFrom(other)) {
        return false;
    }
    const auto& keyboard = static_cast<const TGKeyboardEvent&>(other);
    keyCode_ = keyboard.keyCode_;
    firstWord_ = keyboard.firstWord_;
    secondWord_ = keyboard.secondWord_;
    return true;
}

bool TGKeyboardEvent::WriteToNetStream(TGStream& stream) const {
    return TGIEvent::WriteToNetStream(stream) && WritePayload(stream);
}

bool TGKeyboardEvent::ReadFromNetStream(TGStream& stream) {
    return TGIEvent::ReadFromNetStream(stream) && ReadPayload(stream);
}

bool TGKeyboardEvent::WritePayload(TGStream& stream) const {
    return TGStreamValues::WriteU16(stream, static_cast<std::uint16_t>(keyCode_)) &&
           TGStreamValues::WriteI32(stream, firstWord_) && TGStreamValues::WriteI32(stream, secondWord_);
}

bool TGKeyboardEvent::ReadPayload(TGStream& stream) {
    std::uint16_t keyCode = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    // Reads into locals first, so a short stream leaves all three fields unchanged even when the
    // key code alone was read.
    if (!TGStreamValues::ReadU16(stream, keyCode) || !TGStreamValues::ReadI32(stream, first) ||
        !TGStreamValues::ReadI32(stream, second)) {
        return false;
    }
    keyCode_ = keyCode;
    firstWord_ = first;
    secondWord_ = second;
    return true;
}
