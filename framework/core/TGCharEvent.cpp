/*
 * Streams a char event as the base event's fields followed by its value in one byte, with the full
 * form and the network form sharing the same helpers. Copying takes the base fields first, then
 * the value only when the other event is of this kind; on a mismatch the base fields are already
 * copied and the result is false.
 */
#include "framework/core/TGCharEvent.h"

#include "framework/core/TGStreamValues.h"

bool TGCharEvent::SaveToStream(TGStream& stream) const { return TGEvent::SaveToStream(stream) && WriteValue(stream); }

bool TGCharEvent::LoadFromStream(TGStream& stream) { return TGEvent::LoadFromStream(stream) && ReadValue(stream); }

bool TGCharEvent::CopyFrom(const TGEvent& other) {
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    value_ = static_cast<const TGCharEvent&>(other).value_;
    return true;
}

bool TGCharEvent::WriteToNetStream(TGStream& stream) const {
    return TGEvent::WriteToNetStream(stream) && WriteValue(stream);
}

bool TGCharEvent::ReadFromNetStream(TGStream& stream) {
    return TGEvent::ReadFromNetStream(stream) && ReadValue(stream);
}

bool TGCharEvent::WriteValue(TGStream& stream) const {
    return TGStreamValues::WriteU8(stream, static_cast<std::uint8_t>(value_));
}

bool TGCharEvent::ReadValue(TGStream& stream) {
    std::uint8_t value = 0;
    if (!TGStreamValues::ReadU8(stream, value)) {
        return false;
    }
    // Converting the byte back to char restores the same bit pattern, so a negative char written
    // by WriteValue reads back unchanged.
    value_ = static_cast<char>(value);
    return true;
}
